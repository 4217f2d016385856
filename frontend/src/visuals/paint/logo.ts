// The logo painter: the application's logo cut into slices that sway and stretch with the bands.
import { num } from '../paintPreset'
import { bandAt, colour, type Painter } from './kit'
import { count } from './radial'

export const logo: Painter = (f) => {
  const { ctx, bands, mid, cx, cy } = f
  const image = f.logo
  if (!image || image.width <= 0 || image.height <= 0) return
  ctx.globalCompositeOperation = 'source-over'
  const slices = count(f.preset.layers, 40)
  const beat = 1 + f.level * num(f.preset.react?.swell, 1) * 0.25 + 0.12 * f.punch
  const W = mid * num(f.preset.size, 0.4) * 1.5 * beat
  const H = (W * image.height) / image.width
  const top = cy - H / 2
  const amplitude = mid * (0.01 + 0.09 * f.level + 0.12 * f.punch)
  for (let e = 0; e < slices; e++) {
    const t = e / slices
    const v = bandAt(bands, t)
    const shift = Math.sin(7 * t + 0.09 * f.frame + 2 * f.phase) * amplitude * (0.4 + 2.2 * v)
    const width = W * (1 + 0.35 * v)
    ctx.drawImage(
      image.source,
      0,
      t * image.height,
      image.width,
      image.height / slices,
      cx - width / 2 + shift,
      top + t * H,
      width,
      H / slices + 1,
    )
  }
  ctx.globalCompositeOperation = 'source-atop'
  ctx.fillStyle = colour(f, 0, 0.4 * f.level, 0.1 + 0.18 * f.level + 0.12 * f.punch)
  ctx.fillRect(cx - W / 2, top, W, H)
  ctx.globalCompositeOperation = 'source-over'
}

// One 2D frame: the background (black, or the previous frame turned, zoomed and faded under
// the new one), the kaleidoscope copies and the painter, in additive composition.
import { num } from '../paintPreset'
import type { PaintFrame } from '../paint/kit'
import { painterOf } from '../paint/painters'

/** The copies of a kaleidoscope: the turn of each and whether it is flipped. */
export function mirrorCopies(mirror: unknown): Array<{ turn: number; flip: boolean }> {
  const n = Math.max(1, Math.floor(num(mirror, 1)))
  if (n <= 1) return [{ turn: 0, flip: false }]
  return Array.from({ length: n }, (_, r) => ({ turn: (r / n) * Math.PI * 2, flip: r % 2 === 1 }))
}

export function drawFrame(f: PaintFrame, trail: HTMLCanvasElement | OffscreenCanvas | null): void {
  const { ctx, w, h, preset } = f
  const feedback = preset.feedback
  ctx.globalCompositeOperation = 'source-over'
  ctx.globalAlpha = 1
  ctx.fillStyle = '#000'
  ctx.fillRect(0, 0, w, h)
  if (feedback && trail) {
    const turn = num(feedback.turn, 0) + f.punch * num(feedback.kick, 0)
    const zoom = num(feedback.zoom, 1) + f.punch * num(feedback.kick, 0)
    ctx.save()
    ctx.translate(w / 2, h / 2)
    ctx.rotate(turn)
    ctx.scale(zoom, zoom)
    ctx.drawImage(trail, -w / 2, -h / 2, w, h)
    ctx.restore()
    ctx.fillStyle = `rgba(0, 0, 0, ${num(feedback.fade, 0.1)})`
    ctx.fillRect(0, 0, w, h)
  }
  const copies = mirrorCopies(preset.mirror)
  const paint = painterOf(preset.paint)
  const composition = copies.length > 1 && feedback ? 'source-over' : 'lighter'
  for (const copy of copies) {
    ctx.save()
    if (copies.length > 1) {
      ctx.translate(w / 2, h / 2)
      ctx.rotate(copy.turn)
      if (copy.flip) ctx.scale(1, -1)
      ctx.translate(-w / 2, -h / 2)
    }
    ctx.globalCompositeOperation = composition
    paint(f)
    ctx.restore()
  }
  ctx.globalCompositeOperation = 'source-over'
  if (feedback && trail) {
    const t = trail.getContext('2d') as CanvasRenderingContext2D | null
    if (t) {
      t.globalCompositeOperation = 'copy'
      t.drawImage(ctx.canvas, 0, 0)
      t.globalCompositeOperation = 'source-over'
    }
  }
}

// Painters that keep moving things between frames: stars, rain, flow particles and the
// attractor's point; and the blobs and the aurora, which move with time alone.
import { num } from '../paintPreset'
import { bandAt, colour, dot, lineWidth, trailFactor, type Painter } from './kit'
import { count } from './radial'

const mod = (v: number, m: number) => ((v % m) + m) % m

export const stars: Painter = (f) => {
  const { ctx, w, h, mid, random } = f
  const field = f.memory.stars
  const make = () => ({ x: (random() - 0.5) * 2 * w, y: (random() - 0.5) * 2 * h, z: random() * 1.2 * w + 1 })
  if (field.length === 0) {
    const n = Math.round(Math.min(1100, (w * h) / 1900))
    for (let i = 0; i < n; i++) field.push(make())
  }
  const speed = 6 + 60 * f.level + 90 * f.punch
  ctx.lineCap = 'round'
  for (let i = 0; i < field.length; i++) {
    const star = field[i]
    const ox = w / 2 + (star.x * w) / star.z
    const oy = h / 2 + (star.y * w) / star.z
    star.z -= speed
    if (star.z <= 1) {
      field[i] = make()
      continue
    }
    const nx = w / 2 + (star.x * w) / star.z
    const ny = h / 2 + (star.y * w) / star.z
    const d = 1 - star.z / (1.2 * w)
    const index = mod(star.x, 60)
    ctx.strokeStyle = colour(f, index, 0.6 * d)
    ctx.globalAlpha = Math.max(0, 0.25 + 0.75 * d)
    ctx.lineWidth = Math.max(1, 0.006 * d * mid)
    ctx.beginPath()
    ctx.moveTo(ox, oy)
    ctx.lineTo(nx, ny)
    ctx.stroke()
    if (d > 0.45) dot(ctx, nx, ny, Math.max(1, 0.005 * d * mid), colour(f, index, 0.9))
  }
  ctx.globalAlpha = 1
}

export const blobs: Painter = (f) => {
  const { ctx, bands, w, h, mid, cx, cy } = f
  const n = bands.length
  if (n === 0) return
  const trail = trailFactor(f.preset)
  const share = Math.max(1, Math.floor(n / 11))
  const spread = num(f.preset.hue?.spread, 40)
  const swell = num(f.preset.react?.swell, 0)
  const items = Array.from({ length: 11 }, (_, e) => {
    const part = bands.slice(e * share, e * share + share)
    const u = part.length > 0 ? part.reduce((a, b) => a + b, 0) / part.length : 0
    return {
      u,
      x: cx + Math.cos(f.phase * (1 + 0.3 * e) + e) * 0.32 * w,
      y: cy + Math.sin(f.phase * (1.2 + 0.2 * e) + 2 * e) * 0.32 * h,
      r: Math.max(0, mid * (0.05 + 0.26 * u * (1 + swell))),
      hue: mod(f.hue + e * spread, 360),
    }
  })
  for (const b of items) {
    const g = ctx.createRadialGradient(b.x, b.y, 0, b.x, b.y, Math.max(b.r, 0.001))
    g.addColorStop(0, `hsla(${b.hue}, 100%, 72%, 0.85)`)
    g.addColorStop(0.5, `hsla(${b.hue}, 100%, 50%, 0.35)`)
    g.addColorStop(1, `hsla(${b.hue}, 100%, 40%, 0)`)
    ctx.fillStyle = g
    ctx.beginPath()
    ctx.arc(b.x, b.y, b.r, 0, Math.PI * 2)
    ctx.fill()
  }
  ctx.lineCap = 'round'
  items.forEach((b, e) => {
    const next = items[(e + 1) % items.length]
    const s = Math.min(1, b.u + next.u)
    ctx.strokeStyle = `hsla(${b.hue}, 100%, 65%, ${(0.1 + 0.3 * s) * trail})`
    ctx.lineWidth = Math.max(1, 0.012 * mid * s)
    ctx.beginPath()
    ctx.moveTo(b.x, b.y)
    ctx.lineTo(next.x, next.y)
    ctx.stroke()
  })
}

export const rain: Painter = (f) => {
  const { ctx, bands, w, h, random } = f
  const g = Math.max(10, Math.round(h / 34))
  const columns = Math.max(1, Math.floor(w / g))
  if (!f.memory.rain || f.memory.rain.columns !== columns) {
    f.memory.rain = {
      columns,
      drops: Array.from({ length: columns }, () => ({ y: random() * h, speed: 0.4 + 0.8 * random(), row: NaN })),
    }
  }
  ctx.font = `${g}px monospace`
  ctx.textBaseline = 'top'
  f.memory.rain.drops.forEach((drop, r) => {
    const v = bands.length > 0 ? (bands[r % bands.length] ?? 0) : 0
    const row = Math.floor(drop.y / g)
    if (row !== drop.row) {
      const glyph = String.fromCharCode(0x30a0 + Math.floor(random() * 96))
      if (Number.isFinite(drop.row)) {
        ctx.fillStyle = colour(f, r, 0.1 + 0.4 * v)
        ctx.fillText(glyph, r * g, drop.row * g)
      }
      ctx.fillStyle = colour(f, r, 0.75 + 0.2 * v, 1)
      ctx.fillText(glyph, r * g, row * g)
      drop.row = row
    }
    drop.y += g * drop.speed * (0.25 + 2.4 * f.level + 0.8 * f.punch)
    if (drop.y > h + g) {
      drop.y = -g
      drop.speed = 0.4 + 0.8 * random()
    }
  })
}

export const flow: Painter = (f) => {
  const { ctx, bands, w, h, mid, random } = f
  const swarm = f.memory.particles
  const make = (age: number) => ({ x: random() * w, y: random() * h, age })
  if (swarm.length === 0) {
    const n = Math.round(Math.min(900, (w * h) / 3000))
    for (let i = 0; i < n; i++) swarm.push(make(Math.floor(random() * 120)))
  }
  const tau = 0.006 * f.frame
  const step = mid * (0.003 + 0.012 * f.level + 0.015 * f.punch)
  const gain = 1 + 1.6 * f.level
  ctx.lineWidth = lineWidth(f, 0.7)
  ctx.lineCap = 'round'
  for (let i = 0; i < swarm.length; i++) {
    const p = swarm[i]
    const X = p.x / mid
    const Y = p.y / mid
    const alpha =
      (Math.sin(3.1 * X + 1.3 * tau) + Math.cos(3.7 * Y - tau) + Math.sin(2.3 * (X + Y) + 0.7 * tau)) * 0.66 * Math.PI * gain
    const nx = p.x + Math.cos(alpha) * step
    const ny = p.y + Math.sin(alpha) * step
    const v = bandAt(bands, p.x / w)
    ctx.strokeStyle = colour(f, alpha, 0.1 + 0.5 * v)
    ctx.globalAlpha = 0.3 + 0.7 * Math.min(1, v)
    ctx.beginPath()
    ctx.moveTo(p.x, p.y)
    ctx.lineTo(nx, ny)
    ctx.stroke()
    p.x = nx
    p.y = ny
    p.age += 1
    if (p.age > 150 || nx < 0 || ny < 0 || nx > w || ny > h) swarm[i] = make(0)
  }
  ctx.globalAlpha = 1
}

export const aurora: Painter = (f) => {
  const { ctx, bands, w, h, mid } = f
  const curtains = count(f.preset.layers, 4)
  const c = Math.max(3, Math.round(w / 110))
  const columns = Math.ceil(w / c)
  const tau = 0.012 * f.frame
  const sigma = num(f.preset.hue?.spread, 60)
  const tail = 0.05 * mid
  for (let e = 0; e < curtains; e++) {
    for (let j = 0; j < columns; j++) {
      const r = j / columns
      const v = bands.length > 0 ? (bands[Math.floor(r * bands.length) % bands.length] ?? 0) : 0
      const wobble = 0.09 * Math.sin(5.2 * r + tau * (0.8 + 0.3 * e) + 1.7 * e) + 0.035 * Math.sin(11.3 * r - 1.4 * tau + e)
      const base = h * (0.64 + 0.04 * e + wobble)
      const m = Math.max(1, mid * (0.16 + 0.62 * v + 0.2 * f.level))
      const kappa = mod(f.hue + 0.5 * e * sigma + r * sigma, 360)
      const total = m + tail
      const g = ctx.createLinearGradient(0, base - m, 0, base + tail)
      g.addColorStop(0, `hsla(${kappa}, 90%, 55%, 0)`)
      g.addColorStop((0.7 * m) / total, `hsla(${kappa}, 90%, 55%, ${0.05 + 0.1 * v})`)
      g.addColorStop(m / total, `hsla(${kappa + 25}, 95%, 70%, ${0.22 + 0.25 * v})`)
      g.addColorStop(1, `hsla(${kappa + 25}, 95%, 60%, 0)`)
      ctx.fillStyle = g
      ctx.fillRect(j * c, base - m, c + 1, total)
    }
  }
}

/** The Clifford attractor's constants at a frame. */
export function attractorConstants(frame: number, level: number, punch: number): [number, number, number, number] {
  const tau = 0.004 * frame
  return [
    -1.4 + 0.22 * Math.sin(0.9 * tau) + 0.12 * level,
    1.6 + 0.2 * Math.cos(0.7 * tau),
    1 + 0.15 * Math.sin(1.3 * tau),
    0.7 + 0.15 * Math.cos(1.1 * tau) + 0.05 * punch,
  ]
}

export const attractor: Painter = (f) => {
  const { ctx, mid, cx, cy } = f
  const [a, b, c, d] = attractorConstants(f.frame, f.level, f.punch)
  const scale = mid * 0.21 * (1 + f.level * num(f.preset.react?.swell, 0.6) * 0.25)
  const size = Math.max(1, 0.0022 * mid)
  const cos = Math.cos(0.3 * f.phase)
  const sin = Math.sin(0.3 * f.phase)
  let { x, y } = f.memory.point
  ctx.globalAlpha = 0.4
  for (let e = 0; e < 8; e++) {
    ctx.fillStyle = colour(f, e, 0.1)
    ctx.beginPath()
    for (let k = 0; k < 320; k++) {
      const nx = Math.sin(a * y) + c * Math.cos(a * x)
      const ny = Math.sin(b * x) + d * Math.cos(b * y)
      x = nx
      y = ny
      ctx.rect(cx + (x * cos - y * sin) * scale - size / 2, cy + (x * sin + y * cos) * scale - size / 2, size, size)
    }
    ctx.fill()
  }
  ctx.globalAlpha = 1
  f.memory.point = { x, y }
}

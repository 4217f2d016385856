// Painters drawn round the centre: the ring, the spiral, the rose, the sphere, the wormhole and
// the polygon tunnel.
import { num } from '../paintPreset'
import { TAU, bandAt, clamp, closedPath, colour, dot, lineWidth, openPath, param, sizeOf, trailFactor, waveStep, type Painter, type Point } from './kit'

/** A count parameter: at least one, whole. */
export const count = (value: unknown, fallback: number, least = 1) => Math.max(least, Math.round(param(value, fallback)))

export const ring: Painter = (f) => {
  const { ctx, bands, mid, cx, cy } = f
  const n = bands.length
  if (n === 0) return
  const trail = trailFactor(f.preset)
  const R = mid * (0.12 + f.level * 0.05)
  ctx.lineCap = 'round'
  ctx.strokeStyle = colour(f, 0, 0.2, (0.35 + f.level * 0.4) * trail)
  ctx.lineWidth = lineWidth(f, 0.6)
  ctx.beginPath()
  ctx.arc(cx, cy, 0.94 * R, 0, TAU)
  ctx.stroke()
  const arms = count(f.preset.arms, 2)
  const size = sizeOf(f)
  for (let l = 0; l < arms; l++) {
    const base = (l % 2 === 0 ? f.phase : -f.phase) + (l / arms) * TAU
    for (let d = 0; d < n; d++) {
      const v = clamp(bands[d], 0, 1)
      const a = base + (d * TAU) / (n * arms) - Math.PI / 2
      const [c, s] = [Math.cos(a), Math.sin(a)]
      const outer = R + v * mid * size
      const x0 = cx + c * R
      const y0 = cy + s * R
      const x1 = cx + c * outer
      const y1 = cy + s * outer
      const gradient = ctx.createLinearGradient(x0, y0, x1, y1)
      gradient.addColorStop(0, colour(f, d, -0.2, 0.55))
      gradient.addColorStop(1, colour(f, d, 0.45 * v, 0.9))
      ctx.strokeStyle = gradient
      ctx.lineWidth = lineWidth(f, 1.5)
      ctx.beginPath()
      ctx.moveTo(x0, y0)
      ctx.lineTo(x1, y1)
      ctx.stroke()
      if (v > 0.08) dot(ctx, x1, y1, lineWidth(f, 1.2 + v), colour(f, d, 0.3, 0.8 * trail))
    }
  }
}

export const spiral: Painter = (f) => {
  const { ctx, bands, mid, cx, cy } = f
  const n = bands.length
  if (n === 0) return
  const trail = trailFactor(f.preset)
  const arms = count(f.preset.arms, 1)
  const turns = param(f.preset.turns, 3.5)
  const size = sizeOf(f)
  const points = 12 * n
  for (let u = 0; u < arms; u++) {
    const offset = (u / arms) * TAU
    const spin = f.phase * (u % 2 === 0 ? 1 : -0.6)
    for (let j = 0; j < points; j++) {
      const fr = j / points
      const angle = spin + offset + fr * turns * TAU
      const radius = 0.06 * mid + fr * mid * size
      const v = bandAt(bands, fr)
      const x = cx + Math.cos(angle) * radius
      const y = cy + Math.sin(angle) * radius
      const r = Math.max(1, lineWidth(f, 0.5) + 0.02 * v * mid)
      dot(ctx, x, y, 3.2 * r, colour(f, fr + 0.1 * u, v, 0.09 * trail))
      dot(ctx, x, y, r, colour(f, fr + 0.1 * u, v + 0.2))
    }
  }
}

export const rose: Painter = (f) => {
  const { ctx, wave, mid, cx, cy } = f
  const trail = trailFactor(f.preset)
  const arms = param(f.preset.arms, 5)
  const size = sizeOf(f)
  const n = wave.length
  ctx.lineJoin = 'round'
  for (const [scale, speed, index] of [
    [1, 1, 0],
    [0.55, -1.4, 40],
  ]) {
    const D = mid * size * 0.9 * scale
    const pts: Point[] = []
    for (let i = 0; i <= 720; i++) {
      const theta = (i / 720) * TAU
      const s = n > 0 ? (wave[Math.floor((i / 720) * n) % n] ?? 0) : 0
      const rho = D * Math.abs(Math.cos(arms * theta + f.phase * speed)) * (1 + 0.35 * s)
      pts.push([cx + Math.cos(theta) * rho, cy + Math.sin(theta) * rho])
    }
    openPath(ctx, pts)
    ctx.strokeStyle = colour(f, index, 0.3, 0.16 * trail)
    ctx.lineWidth = lineWidth(f, 4)
    ctx.stroke()
    ctx.strokeStyle = colour(f, index, 0.45)
    ctx.lineWidth = lineWidth(f, scale === 1 ? 1 : 0.7)
    ctx.stroke()
  }
}

const GOLDEN = Math.PI * (3 - Math.sqrt(5))

/** The 900 points of the sphere before perspective: screen x, screen height and depth. */
export function spherePoint(i: number, phase: number): [number, number, number] {
  const z = 1 - (2 * i) / 899
  const rho0 = Math.sqrt(Math.max(0, 1 - z * z))
  const phi = i * GOLDEN + 2 * phase
  const x = Math.cos(phi) * rho0
  const y = Math.sin(phi) * rho0
  const tau = 0.5 * Math.sin(0.7 * phase) + 0.3
  return [x, z * Math.cos(tau) - y * Math.sin(tau), z * Math.sin(tau) + y * Math.cos(tau)]
}

export const sphere: Painter = (f) => {
  const { ctx, bands, mid, cx, cy } = f
  if (bands.length === 0) return
  const trail = trailFactor(f.preset)
  for (let i = 0; i < 900; i++) {
    const [x, y, depth] = spherePoint(i, f.phase)
    const v = bandAt(bands, i / 900)
    const rho = mid * (0.24 + 0.05 * f.level) * (1 + 0.9 * v)
    const q = 1.8 / (2.2 + depth)
    const sx = cx + x * rho * q * 1.6
    const sy = cy + y * rho * q * 1.6
    const size = Math.max(1, 0.004 * mid * q * (1 + 2.2 * v))
    dot(ctx, sx, sy, 3 * size, colour(f, i, v + 0.2 * q, 0.12 * trail))
    dot(ctx, sx, sy, size, colour(f, i, v + 0.2 * q))
  }
}

function circle(ctx: CanvasRenderingContext2D, x: number, y: number, r: number): void {
  ctx.beginPath()
  ctx.arc(x, y, r, 0, TAU)
}

export const wormhole: Painter = (f) => {
  const { ctx, mid, cx, cy } = f
  const trail = trailFactor(f.preset)
  const layers = count(f.preset.layers, 24)
  const p = (f.frame * (0.012 + 0.05 * f.level)) % 1
  let [lx, ly] = [cx, cy]
  for (let u = 0; u < layers; u++) {
    const o = u + p
    const radius = mid * 0.62 * Math.exp(-0.17 * o)
    if (radius < 1) continue
    const swing = mid * 0.08 * (1 - Math.exp(-0.17 * o))
    const x = cx + Math.cos(1.4 * f.phase + 0.35 * o) * swing
    const y = cy + Math.sin(1.1 * f.phase + 0.35 * o) * swing
    circle(ctx, x, y, radius)
    ctx.strokeStyle = colour(f, u, 0.3 - 0.02 * o, 0.14 * trail)
    ctx.lineWidth = lineWidth(f, 3.2)
    ctx.stroke()
    ctx.strokeStyle = colour(f, u, 0.3 - 0.02 * o)
    ctx.lineWidth = lineWidth(f, 0.9)
    ctx.stroke()
    ;[lx, ly] = [x, y]
  }
  const glow = ctx.createRadialGradient(lx, ly, 0, lx, ly, mid * (0.08 + 0.1 * f.level))
  glow.addColorStop(0, colour(f, 0, 0.9, 0.9 * trail))
  glow.addColorStop(1, colour(f, 0, 0.3, 0))
  ctx.fillStyle = glow
  ctx.fillRect(0, 0, f.w, f.h)
}

export const polytunnel: Painter = (f) => {
  const { ctx, bands, mid, cx, cy } = f
  const sides = count(f.preset.arms, 4, 3)
  const rings = count(f.preset.layers, 22)
  const p = (f.frame * (0.01 + 0.04 * f.level)) % 1
  const twist = param(f.preset.turns, 0.12)
  ctx.lineJoin = 'round'
  for (let d = 0; d <= rings + 3; d++) {
    const o = d + p - 4
    const radius = 0.7 * mid * Math.exp(-0.16 * o)
    if (radius < 2) continue
    const v = bands.length > 0 ? (bands[d % bands.length] ?? 0) : 0
    const drawn = radius * (1 + 0.18 * v + 0.06 * f.punch)
    const turn = 0.8 * f.phase + o * twist * (1 + 2 * f.level)
    const corners: Point[] = []
    for (let k = 0; k < sides; k++) {
      const a = turn + (k / sides) * TAU
      corners.push([cx + Math.cos(a) * drawn, cy + Math.sin(a) * drawn])
    }
    ctx.beginPath()
    corners.forEach(([x, y], k) => (k === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)))
    ctx.closePath()
    ctx.strokeStyle = colour(f, d, 0.2 + 0.5 * v - 0.01 * o)
    ctx.lineWidth = lineWidth(f, 1.1 * (0.4 + Math.exp(-0.1 * Math.max(0, o))))
    ctx.stroke()
  }
}

export const lissajous: Painter = (f) => {
  const { ctx, wave, mid, cx, cy } = f
  if (wave.length < 4) return
  const n = Math.floor(wave.length / 2)
  const R = mid * sizeOf(f) * 0.85
  const step = waveStep(wave.length)
  const spread = num(f.preset.hue?.spread, 0) || 30
  const sat = num(f.preset.hue?.sat, 95)
  ctx.lineJoin = 'round'
  for (let a = 0; a < 3; a++) {
    const pts: Point[] = []
    for (let i = 0; i < n; i += step) {
      const theta = f.phase * (1 + 0.12 * a) + (i / n) * TAU
      const rho = R * (1 - 0.05 * a) * (1 + 0.7 * wave[i])
      pts.push([cx + Math.cos(theta) * rho, cy + Math.sin(theta) * rho * (1 + 0.5 * (wave[n + i] ?? 0))])
    }
    closedPath(ctx, pts)
    const hue = (((f.hue + a * spread) % 360) + 360) % 360
    ctx.strokeStyle = `hsla(${hue}, ${sat}%, ${55 + 4 * a}%, ${0.9 - 0.15 * a})`
    ctx.lineWidth = lineWidth(f, 1 - 0.2 * a)
    ctx.stroke()
  }
}

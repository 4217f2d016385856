// Painters of lines and grids: bars, the scope, the mesh of past readings, moiré and the lattice.
import { colour, dot, lineWidth, openPath, sizeOf, trailFactor, waveStep, type PaintFrame, type Painter, type Point } from './kit'
import { count } from './radial'

/** One frame of a bar: it rises at once and falls by 0.3 of the way; its peak mark sinks by 0.009. */
export function stepBar(smooth: number, peak: number, value: number): [number, number] {
  const next = value >= smooth ? value : smooth + (value - smooth) * 0.3
  return [next, Math.max(0, next >= peak ? next : peak - 0.009)]
}

/** The bars' memory for this reading: made afresh from the reading when the band count changes. */
export function barMemory(f: PaintFrame): { smooth: number[]; peaks: number[] } {
  const m = f.memory
  if (!m.bars || m.bars.smooth.length !== f.bands.length) {
    m.bars = { smooth: [...f.bands], peaks: [...f.bands] }
    return m.bars
  }
  f.bands.forEach((v, r) => {
    const [s, p] = stepBar(m.bars!.smooth[r], m.bars!.peaks[r], v)
    m.bars!.smooth[r] = s
    m.bars!.peaks[r] = p
  })
  return m.bars
}

export const bars: Painter = (f) => {
  const { ctx, bands, w, h, mid } = f
  const n = bands.length
  if (n === 0) return
  const baseline = 0.64 * h
  const gap = Math.max(2, w / n / 6)
  const b = w / n - gap
  const c = Math.max(0, Math.min(b / 2, 0.025 * mid))
  const full = 0.9 * baseline
  const horizon = ctx.createLinearGradient(0, 0, w, 0)
  horizon.addColorStop(0, colour(f, 0, 0, 0))
  horizon.addColorStop(0.5, colour(f, 10, 0.3, 0.45))
  horizon.addColorStop(1, colour(f, 0, 0, 0))
  ctx.fillStyle = horizon
  ctx.fillRect(0, baseline, w, Math.max(1, 0.002 * h))
  const { smooth, peaks } = barMemory(f)
  const thick = Math.max(3, 0.008 * h)
  for (let r = 0; r < n; r++) {
    const x = r * (b + gap) + gap / 2
    const height = Math.max(0.7 * c, smooth[r] * full)
    const top = baseline - height
    const body = ctx.createLinearGradient(0, top, 0, baseline)
    body.addColorStop(0, colour(f, r, 0.7, 0.95))
    body.addColorStop(1, colour(f, r + 12, -0.35, 0.8))
    ctx.fillStyle = body
    ctx.beginPath()
    ctx.roundRect(x, top, b, height, [c, c, 0, 0])
    ctx.fill()
    const mirror = ctx.createLinearGradient(0, baseline + 2, 0, baseline + 2 + 0.55 * height)
    mirror.addColorStop(0, colour(f, r, 0.2, 0.32))
    mirror.addColorStop(1, colour(f, r, 0.2, 0))
    ctx.fillStyle = mirror
    ctx.fillRect(x, baseline + 2, b, 0.55 * height)
    ctx.fillStyle = colour(f, r + 40, 0.9, 0.95)
    ctx.beginPath()
    ctx.roundRect(x, baseline - peaks[r] * full - 1.6 * thick, b, thick, Math.min(c, thick / 2))
    ctx.fill()
  }
}

export const scope: Painter = (f) => {
  const { ctx, wave, w, h } = f
  const n = wave.length
  if (n < 2) return
  const trail = trailFactor(f.preset)
  const gradient = ctx.createLinearGradient(0, 0, w, 0)
  for (let k = 0; k <= 4; k++) gradient.addColorStop(k / 4, colour(f, 3 * k, 0.45))
  const layers = count(f.preset.layers, 3)
  const step = waveStep(n)
  const size = sizeOf(f)
  ctx.lineCap = 'round'
  ctx.lineJoin = 'round'
  for (let l = layers - 1; l >= 0; l--) {
    const factor = 1 + 0.35 * l
    const pts: Point[] = []
    for (let i = 0; i < n; i += step) pts.push([(i / (n - 1)) * w, h / 2 + wave[i] * h * size * factor])
    openPath(ctx, pts)
    ctx.strokeStyle = l === 0 ? gradient : colour(f, 8 * l, -0.1, 0.6)
    ctx.globalAlpha = l === 0 ? 0.95 : 0.22 * trail
    ctx.lineWidth = lineWidth(f, 0.6 + 1.1 * l)
    ctx.stroke()
    if (l === 0) {
      openPath(ctx, pts.map(([x, y]) => [x, h - y]))
      ctx.globalAlpha = 0.16 * trail
      ctx.lineWidth = lineWidth(f, 0.5)
      ctx.stroke()
    }
  }
  ctx.globalAlpha = 1
}

export const mesh: Painter = (f) => {
  const { ctx, bands, w, h, cx } = f
  if (bands.length === 0) return
  const history = f.memory.mesh
  history.unshift([...bands])
  if (history.length > 30) history.length = 30
  const composition = ctx.globalCompositeOperation
  for (let a = history.length - 1; a >= 0; a--) {
    const o = a / 30
    const near = 1 - o
    const factor = 0.35 + 0.65 * near
    const baseline = 0.38 * h + 0.62 * h * near * 0.86
    const row = history[a]
    const pts: Point[] = row.map((v, i) => [
      cx + (row.length > 1 ? i / (row.length - 1) - 0.5 : 0) * factor * w,
      baseline - v * 0.3 * h * (1 - 0.55 * o),
    ])
    // What lies behind is covered first, so nearer rows hide farther ones.
    ctx.globalCompositeOperation = 'source-over'
    if (openPath(ctx, pts)) {
      ctx.lineTo(pts[pts.length - 1][0], h)
      ctx.lineTo(pts[0][0], h)
      ctx.closePath()
      ctx.fillStyle = 'rgba(3, 4, 10, 0.94)'
      ctx.fill()
    }
    ctx.globalCompositeOperation = 'lighter'
    if (!openPath(ctx, pts)) continue
    ctx.strokeStyle = colour(f, a, 0.5 * near - 0.2, 0.2 * near + 0.05)
    ctx.lineWidth = lineWidth(f, 2.4 * (1 - 0.7 * o))
    ctx.stroke()
    ctx.strokeStyle = colour(f, a, 0.5 * near - 0.2)
    ctx.globalAlpha = 0.3 + 0.7 * near
    ctx.lineWidth = lineWidth(f, 0.6 * (1 - 0.7 * o))
    ctx.stroke()
    ctx.globalAlpha = 1
  }
  ctx.globalCompositeOperation = composition
}

export const moire: Painter = (f) => {
  const { ctx, mid, cx, cy } = f
  const layers = count(f.preset.layers, 26)
  const s = mid / layers
  const c = 0.06 + 0.25 * f.level
  const reach = Math.hypot(f.w, f.h)
  for (const [k, index] of [
    [1, 0],
    [-1, 30],
    [0, 60],
  ]) {
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(k !== 0 ? k * (0.6 * f.phase + c) : Math.PI / 3 + 0.2 * f.phase)
    ctx.strokeStyle = colour(f, index, 0.1)
    ctx.lineWidth = lineWidth(f, 0.6)
    ctx.globalAlpha = k === 0 ? 0.16 : 0.42
    ctx.beginPath()
    for (let j = -layers; j <= layers; j++) {
      const y = j * s + Math.sin(0.02 * f.frame + 0.3 * j) * 0.35 * s
      ctx.moveTo(-reach, y)
      ctx.lineTo(reach, y)
    }
    ctx.stroke()
    ctx.restore()
  }
  for (const [sign, index] of [
    [1, 15],
    [-1, 45],
  ]) {
    const reachOut = mid * (0.04 + 0.08 * f.level)
    const ox = cx + sign * Math.cos(1.3 * f.phase) * reachOut
    const oy = cy + sign * Math.sin(1.3 * f.phase) * reachOut
    ctx.strokeStyle = colour(f, index, 0.2)
    ctx.globalAlpha = 0.2
    ctx.lineWidth = lineWidth(f, 0.5)
    ctx.beginPath()
    for (let j = 1; j <= layers; j++) {
      ctx.moveTo(ox + 0.9 * j * s, oy)
      ctx.arc(ox, oy, 0.9 * j * s, 0, Math.PI * 2)
    }
    ctx.stroke()
  }
  ctx.globalAlpha = 1
}

interface Knot {
  x: number
  y: number
  u: number
  d: number
}

export const lattice: Painter = (f) => {
  const { ctx, w, h, mid, cx, cy } = f
  const trail = trailFactor(f.preset)
  const columns = count(f.preset.layers, 14)
  const s = w / columns
  const rows = Math.ceil(h / s) + 1
  const grid: Knot[][] = []
  for (let row = 0; row < rows; row++) {
    const line: Knot[] = []
    for (let col = 0; col <= columns; col++) {
      const x = col * s + (row % 2 === 1 ? s / 2 : 0)
      const y = row * s
      const dx = x - cx
      const dy = y - cy
      const far = Math.hypot(dx, dy)
      const d = far / mid
      const u = Math.sin(8 * d - 0.12 * f.frame + 2 * f.phase)
      const push = far > 0 ? (u * 0.16 * s * (0.4 + 2 * f.level)) / far : 0
      line.push({ x: x + dx * push, y: y + dy * push, u, d })
    }
    grid.push(line)
  }
  ctx.lineWidth = lineWidth(f, 0.4)
  const link = (a: Knot, b: Knot | undefined) => {
    if (!b) return
    const r = (Math.max(0, a.u) + Math.max(0, b.u)) / 2
    if (r < 0.15) return
    ctx.strokeStyle = colour(f, 60 * a.d, 0.4 * r, 0.4 * r * trail)
    ctx.beginPath()
    ctx.moveTo(a.x, a.y)
    ctx.lineTo(b.x, b.y)
    ctx.stroke()
  }
  grid.forEach((line, row) =>
    line.forEach((k, col) => {
      link(k, line[col + 1])
      link(k, grid[row + 1]?.[col])
      link(k, grid[row + 1]?.[row % 2 === 1 ? col + 1 : col - 1])
    }),
  )
  for (const line of grid) {
    for (const k of line) {
      const e = Math.max(0.5, (0.5 + 0.5 * k.u) * 0.3 * s * (0.4 + 2.2 * f.level))
      dot(ctx, k.x, k.y, 2.2 * e, colour(f, 60 * k.d, 0.4 * k.u, 0.16 * trail))
      dot(ctx, k.x, k.y, e, colour(f, 60 * k.d, 0.4 * k.u))
    }
  }
}

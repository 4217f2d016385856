// What every painter gets and the drawing rules they share: the colour of an item, the trail
// factor, line widths, the reacting size and smooth paths through points.
import { num, type PaintPreset } from '../paintPreset'

export type Point = readonly [number, number]

/** The painters' memories, kept by the view between frames and emptied when the preset changes. */
export interface PaintMemory {
  bars?: { smooth: number[]; peaks: number[] }
  mesh: number[][]
  stars: Array<{ x: number; y: number; z: number }>
  rain?: { columns: number; drops: Array<{ y: number; speed: number; row: number }> }
  particles: Array<{ x: number; y: number; age: number }>
  point: { x: number; y: number }
}

export function emptyMemory(): PaintMemory {
  return { mesh: [], stars: [], particles: [], point: { x: 0.1, y: 0 } }
}

export interface LogoImage {
  source: CanvasImageSource
  width: number
  height: number
}

/** One painter call: the picture, the reading, the preset and the view's reaction values. */
export interface PaintFrame {
  ctx: CanvasRenderingContext2D
  w: number
  h: number
  mid: number
  cx: number
  cy: number
  bands: readonly number[]
  wave: readonly number[]
  preset: PaintPreset
  level: number
  punch: number
  phase: number
  hue: number
  frame: number
  memory: PaintMemory
  /** The application's logo, once it has loaded. */
  logo: LogoImage | null
  random: () => number
}

export type Painter = (f: PaintFrame) => void

const TAU = Math.PI * 2
export { TAU }

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v))
const mod = (v: number, m: number) => ((v % m) + m) % m

/** The HSL colour of item t: hue from the running hue and the spread, lightness lifted by n. */
export function colour(f: PaintFrame, t: number, n = 0, a = 0.9, spread = num(f.preset.hue?.spread, 0)): string {
  const hue = mod(f.hue + t * spread, 360)
  const sat = num(f.preset.hue?.sat, 95)
  const top = num(f.preset.mirror, 1) > 1 ? 58 : 92
  const light = clamp(num(f.preset.hue?.light, 50) + n * 35, 8, top)
  return `hsla(${round3(hue)}, ${round3(sat)}%, ${round3(light)}%, ${round3(a)})`
}

const round3 = (v: number) => Math.round(v * 1000) / 1000

/** How strongly halos show under trails: faint trails keep them faint. */
export function trailFactor(preset: PaintPreset): number {
  return preset.feedback ? Math.min(1, num(preset.feedback.fade, 0.1) * 3.5) : 1
}

export function lineWidth(f: PaintFrame, factor = 1): number {
  return Math.max(1, f.mid * num(f.preset.weight, 0.008) * factor)
}

/** The base size, swelling with loudness. */
export function sizeOf(f: PaintFrame, swellDefault = 0.6): number {
  return num(f.preset.size, 0.4) * (1 + f.level * num(f.preset.react?.swell, swellDefault) * 0.4)
}

export const waveStep = (n: number) => Math.max(1, Math.floor(n / 200))

/** A preset's count parameter with its default. */
export const param = (value: unknown, fallback: number) => num(value, fallback)

/** An open path through the points: quadratic curves through the midpoints. */
export function openPath(ctx: CanvasRenderingContext2D, pts: readonly Point[]): boolean {
  const n = pts.length
  if (n < 2) return false
  ctx.beginPath()
  ctx.moveTo(pts[0][0], pts[0][1])
  for (let i = 1; i < n - 1; i++) {
    ctx.quadraticCurveTo(pts[i][0], pts[i][1], (pts[i][0] + pts[i + 1][0]) / 2, (pts[i][1] + pts[i + 1][1]) / 2)
  }
  ctx.lineTo(pts[n - 1][0], pts[n - 1][1])
  return true
}

/** A closed path through the points, starting between the last and the first. */
export function closedPath(ctx: CanvasRenderingContext2D, pts: readonly Point[]): boolean {
  const n = pts.length
  if (n < 2) return false
  ctx.beginPath()
  ctx.moveTo((pts[n - 1][0] + pts[0][0]) / 2, (pts[n - 1][1] + pts[0][1]) / 2)
  for (let i = 0; i < n; i++) {
    const next = pts[(i + 1) % n]
    ctx.quadraticCurveTo(pts[i][0], pts[i][1], (pts[i][0] + next[0]) / 2, (pts[i][1] + next[1]) / 2)
  }
  ctx.closePath()
  return true
}

export function dot(ctx: CanvasRenderingContext2D, x: number, y: number, r: number, fill: string): void {
  ctx.fillStyle = fill
  ctx.beginPath()
  ctx.arc(x, y, Math.max(0, r), 0, TAU)
  ctx.fill()
}

/** The band at a fraction of the reading (0 without bands). */
export function bandAt(bands: readonly number[], fraction: number): number {
  if (bands.length === 0) return 0
  return bands[clamp(Math.floor(fraction * bands.length), 0, bands.length - 1)] ?? 0
}

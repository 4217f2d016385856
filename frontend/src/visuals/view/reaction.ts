// How the picture follows the music: smoothed loudness, the beat, the turning phase, the running
// hue and the frame counter, updated once per drawn reading.
import { num, type PaintPreset as Preset } from '../paintPreset'

export interface Reaction {
  level: number
  punch: number
  phase: number
  hue: number
  frame: number
}

export const startReaction = (): Reaction => ({ level: 0, punch: 0, phase: 0, hue: 96, frame: 0 })

export function react(r: Reaction, bands: readonly number[], preset: Preset): void {
  const m = bands.length > 0 ? bands.reduce((a, b) => a + b, 0) / bands.length : 0
  r.level += (m - r.level) * (m > r.level ? 0.5 : 0.12)
  r.punch = Math.max(r.punch * 0.88, Math.max(0, m - r.level) * 4 * num(preset.react?.punch, 1))
  r.phase += 0.004 + r.punch * 0.02 * num(preset.react?.spin, 1)
  r.hue = (((r.hue + num(preset.hue?.drift, 0.25) + r.punch * 3) % 360) + 360) % 360
  r.frame += 1
}

/** A reading is silent when every band and every sample stays below 0.001. */
export function isSilent(bands: readonly number[], wave: readonly number[]): boolean {
  return bands.every((v) => !(v >= 0.001)) && wave.every((v) => !(Math.abs(v) >= 0.001))
}

/** The pixel size of a canvas: at most the device pixel ratio and about `budget` pixels. */
export function pixelSize(width: number, height: number, ratio: number, budget: number, quality = 1, least = 1): [number, number] {
  const w = Math.max(1, width)
  const h = Math.max(1, height)
  const scale = Math.min(ratio > 0 ? ratio : 1, Math.sqrt(budget / (w * h))) * quality
  return [Math.max(least, Math.round(w * scale)), Math.max(least, Math.round(h * scale))]
}

export const CANVAS_BUDGET = 1_300_000
export const SCENE_BUDGET = 1_200_000

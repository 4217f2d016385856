// A preset as the painters and the renderer read it. Pack presets arrive as their authors wrote
// them: every member is taken only when it has the right shape, and anything else falls back to
// the drawing's own default.
import type { Preset } from '../visualPacks/presets'

export interface Feedback {
  turn?: number
  zoom?: number
  fade?: number
  kick?: number
}

export interface HueSettings {
  start?: number
  drift?: number
  spread?: number
  sat?: number
  light?: number
}

export interface React {
  swell?: number
  spin?: number
  punch?: number
}

export interface PaintPreset {
  key: string
  paint: string
  scene?: string
  look?: number
  every?: number
  arms?: number
  layers?: number
  size?: number
  turns?: number
  weight?: number
  mirror?: number
  glow?: number
  /** Present (even empty) when the preset draws trails. */
  feedback?: Feedback
  hue?: HueSettings
  react?: React
}

/** A finite number, else the fallback. */
export function num(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback
}

const finite = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined)

function group<K extends string>(value: unknown, keys: readonly K[]): Partial<Record<K, number>> | undefined {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return undefined
  const out: Partial<Record<K, number>> = {}
  for (const k of keys) {
    const v = Object.hasOwn(value, k) ? finite((value as Record<string, unknown>)[k]) : undefined
    if (v !== undefined) out[k] = v
  }
  return out
}

const NUMBERS = ['look', 'every', 'arms', 'layers', 'size', 'turns', 'weight', 'mirror', 'glow'] as const

export function readPreset(p: Preset): PaintPreset {
  const out: PaintPreset = { key: p.key, paint: p.paint }
  if (typeof p.scene === 'string') out.scene = p.scene
  for (const k of NUMBERS) {
    const v = finite(p[k])
    if (v !== undefined) out[k] = v
  }
  const feedback = group(p.feedback, ['turn', 'zoom', 'fade', 'kick'])
  if (feedback) out.feedback = feedback
  const hue = group(p.hue, ['start', 'drift', 'spread', 'sat', 'light'])
  if (hue) out.hue = hue
  const react = group(p.react, ['swell', 'spin', 'punch'])
  if (react) out.react = react
  return out
}

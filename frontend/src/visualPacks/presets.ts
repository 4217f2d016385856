// The visualisation presets the player carries itself, and the names of the paint kinds a
// preset may use. Pack presets join these in the store (visualPacks.svelte.ts).

export const PAINT_KINDS = [
  'ring',
  'bars',
  'scope',
  'lissajous',
  'spiral',
  'rose',
  'moire',
  'wormhole',
  'sphere',
  'mesh',
  'stars',
  'blobs',
  'rain',
  'lattice',
  'logo',
  'flow',
  'aurora',
  'polytunnel',
  'attractor',
  'gl',
] as const
export type PaintKind = (typeof PAINT_KINDS)[number]

export function isPaintKind(value: unknown): value is PaintKind {
  return typeof value === 'string' && (PAINT_KINDS as readonly string[]).includes(value)
}

/**
 * One visualisation preset. A pack's preset is accepted on its `key` and `paint` alone (and a
 * registered `scene` for "gl"); its other members are passed on as the pack wrote them, so the
 * renderer checks each one and applies its default to anything missing or unusable.
 */
export interface Preset {
  key: string
  paint: PaintKind
  scene?: unknown
  look?: unknown
  every?: unknown
  arms?: unknown
  layers?: unknown
  size?: unknown
  turns?: unknown
  weight?: unknown
  mirror?: unknown
  glow?: unknown
  feedback?: unknown
  hue?: unknown
  react?: unknown
  [other: string]: unknown
}

/** The scene the player carries itself; no pack replaces it. */
export const BUILTIN_SCENE = 'eclipse'

/** The kind name that is never drawn itself: the screen picks a preset at random for it. */
export const RANDOM_KIND = 'random'

/** The preset that stands in for an unknown key. */
export const FALLBACK_KIND = 'logo'

export const BUILTIN_PRESETS: readonly Preset[] = [
  { key: 'random', paint: 'ring' },
  { key: 'logo', paint: 'logo', hue: { start: 96, drift: 0.2, spread: 20 }, react: { swell: 1 } },
  {
    key: 'logoWave',
    paint: 'logo',
    layers: 96,
    size: 0.66,
    feedback: { turn: 0, zoom: 1.006, fade: 0.32 },
    hue: { start: 190, drift: 0.5, spread: 40 },
    react: { swell: 2.6 },
  },
  {
    key: 'logoTunnel',
    paint: 'logo',
    layers: 48,
    size: 0.34,
    feedback: { turn: 0.012, zoom: 1.06, fade: 0.3, kick: 0.03 },
    hue: { start: 300, drift: 1, spread: 60 },
    react: { spin: 1.4, swell: 1.2 },
  },
  { key: 'eclipse', paint: 'gl', scene: 'eclipse', look: 0 },
  { key: 'eclipseEmber', paint: 'gl', scene: 'eclipse', look: 1 },
  { key: 'eclipseIce', paint: 'gl', scene: 'eclipse', look: 2 },
]

export const BUILTIN_GROUPS: readonly (readonly string[])[] = [
  ['logo', 'logoWave', 'logoTunnel'],
  ['eclipse', 'eclipseEmber', 'eclipseIce'],
]

export const BUILTIN_KEYS: ReadonlySet<string> = new Set(BUILTIN_PRESETS.map((p) => p.key))

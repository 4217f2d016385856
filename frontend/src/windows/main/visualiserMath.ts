// The drawing maths of the main window's visualiser: bar columns with their falling
// markers (in a 96 × 48 view), the scope line and the waterfall of past spectra (in a 100 × 100 view).

export const VISUALISER_MODES = ['bars', 'scope', 'waterfall', 'logo'] as const
export type VisualiserMode = (typeof VISUALISER_MODES)[number]

export const BAR_COLUMNS = 24
export const BAR_SEGMENTS = 16
export const WATERFALL_ROWS = 14
export const SCOPE_TRAILS = 3

export function modeAt(index: unknown): VisualiserMode {
  return typeof index === 'number' && Number.isInteger(index) && index >= 0 && index < VISUALISER_MODES.length
    ? VISUALISER_MODES[index]
    : 'bars'
}

export function nextMode(mode: VisualiserMode): VisualiserMode {
  return VISUALISER_MODES[(VISUALISER_MODES.indexOf(mode) + 1) % VISUALISER_MODES.length]
}

const clamp = (value: number, low: number, high: number) =>
  Number.isFinite(value) ? Math.min(high, Math.max(low, value)) : low

/** A column's lit segment count, 0 … 16. */
export function barLevel(level: number): number {
  return Math.round(clamp(level, 0, 1) * BAR_SEGMENTS)
}

/** How fast the markers fall: slow, normal or fast. */
export function falloffFactor(falloff: number): number {
  return falloff === 0 ? 0.5 : falloff === 2 ? 2 : 1
}

export interface Markers {
  peak: number
  echo: number
  trail: number
}

/** One 33 ms step of a column's markers (in segments), given its current level. */
export function stepMarkers(markers: Markers, level: number, factor: number): Markers {
  return {
    peak: Math.max(level, markers.peak - 0.35 * factor),
    echo: Math.max(level, markers.echo - 0.9 * factor),
    trail: Math.max(level, markers.trail - 0.28 * factor),
  }
}

export type SegmentKind = 'off' | 'lit' | 'echo' | 'trail' | 'peak'

/** What segment s (1 … 16) of a column shows. */
export function segmentKind(
  s: number,
  level: number,
  markers: Markers,
  options: { peaks: boolean; echo: boolean },
): SegmentKind {
  // The peak marker sits on top of whatever the segment would otherwise show.
  if (options.peaks && s > 0 && s === Math.round(markers.peak)) return 'peak'
  if (s <= level) return 'lit'
  if (options.echo) {
    if (s <= markers.echo) return 'echo'
    if (s <= markers.trail) return 'trail'
  }
  return 'off'
}

// Lit segments first, so that their glow lies under whatever is drawn above them.
export const SEGMENT_KINDS: readonly SegmentKind[] = ['lit', 'off', 'echo', 'trail', 'peak']

/** Where segment s (1 … 16) of a column sits in the bars' 96 × 48 view: its top left corner. */
export const SEGMENT_WIDTH = 3.2
export const SEGMENT_HEIGHT = 2.2
export const segmentCorner = (column: number, s: number): [number, number] => [column * 4 + 0.4, (BAR_SEGMENTS - s) * 3 + 0.5]

/**
 * The bars as one list of segment corners per kind of segment: the whole grid is drawn as five
 * fills, one per kind, so a frame costs one pass over the 384 segments and one repaint.
 */
export function barSegments(
  levels: readonly number[],
  markers: readonly Markers[],
  options: { peaks: boolean; echo: boolean },
): Record<SegmentKind, Array<[number, number]>> {
  const segments: Record<SegmentKind, Array<[number, number]>> = { off: [], lit: [], echo: [], trail: [], peak: [] }
  for (let column = 0; column < BAR_COLUMNS; column += 1) {
    const level = levels[column] ?? 0
    const marker = markers[column] ?? { peak: 0, echo: 0, trail: 0 }
    for (let s = 1; s <= BAR_SEGMENTS; s += 1) segments[segmentKind(s, level, marker, options)].push(segmentCorner(column, s))
  }
  return segments
}

/** The scope line's points in a 100 × 100 view; two zero points when there is too little to draw. */
export function scopePoints(wave: readonly number[]): Array<[number, number]> {
  if (wave.length < 2) return [[0, 50], [100, 50]]
  const last = wave.length - 1
  return wave.map((w, i) => [(100 * i) / last, 50 - clamp(w, -1, 1) * 46])
}

/** Opacity of the k-th older scope line (k = 1, 2, 3). */
export function trailOpacity(k: number): number {
  return 0.26 / k
}

export interface WaterfallRow {
  /** The filled outline in the 100 × 100 view: from the base line's left end over the levels to its right end. */
  outline: Array<[number, number]>
  opacity: number
}

/**
 * The waterfall, oldest row first so that newer rows cover it. `spectra` holds the
 * newest spectrum first.
 */
export function waterfallRows(spectra: readonly (readonly number[])[]): WaterfallRow[] {
  const rows: WaterfallRow[] = []
  const count = Math.min(spectra.length, WATERFALL_ROWS)
  for (let r = count - 1; r >= 0; r -= 1) {
    const n = r / (WATERFALL_ROWS - 1)
    const width = 100 * (1 - 0.44 * n)
    const left = (100 - width) / 2
    const base = 99 - 51 * n
    const height = 34 * (1 - 0.5 * n)
    const levels = spectra[r]
    const step = levels.length > 1 ? width / (levels.length - 1) : 0
    const outline: Array<[number, number]> = [[left, base]]
    levels.forEach((level, i) => outline.push([left + step * i, base - clamp(level, 0, 1) * height]))
    outline.push([left + width, base])
    rows.push({ outline, opacity: 1 - 0.82 * n })
  }
  return rows
}

/** The logo's pulse from the 24 levels. */
export function logoPulse(levels: readonly number[]): number {
  if (levels.length === 0) return 0.82
  const mean = levels.reduce((sum, level) => sum + (Number.isFinite(level) ? level : 0), 0) / levels.length
  return 0.82 + 0.5 * mean
}

// Draws the main window's visualiser into one canvas. Each frame of the spectrum or the waveform
// the program sends is one call of `feed`, which updates the mode's memory (markers, past lines,
// past spectra) and draws the picture once, unless it is the picture already shown. Nothing here
// is reactive: the page does no work between frames.
import { parseShadows } from '../../deck/insetShadow'
import { GlowAtlas, type CanvasMaker } from './glowAtlas'
import {
  BAR_COLUMNS,
  BAR_SEGMENTS,
  SCOPE_TRAILS,
  SEGMENT_HEIGHT,
  SEGMENT_KINDS,
  SEGMENT_WIDTH,
  WATERFALL_ROWS,
  barLevel,
  barSegments,
  falloffFactor,
  logoPulse,
  scopePoints,
  segmentCorner,
  segmentKind,
  stepMarkers,
  trailOpacity,
  waterfallRows,
  type Markers,
  type SegmentKind,
  type VisualiserMode,
} from './visualiserMath'

/** The skin's colours of the meter, as the canvas takes them. */
export interface MeterColours {
  on: string
  off: string
  peak: string
  /** The meter colour as three numbers "r g b", for its translucent shades. */
  rgb: string
  /** The lit segments' glow as a computed shadow list ("none" for none); its first shadow is drawn. */
  glow?: string
}

/** Where the picture lies on the canvas, in canvas pixels. */
export interface DrawBox {
  x: number
  y: number
  w: number
  h: number
}

export interface VisualiserOptions {
  peaks: boolean
  echo: boolean
  falloff: number
}

const makeCanvas: CanvasMaker = (width, height) => {
  const canvas = document.createElement('canvas')
  canvas.width = width
  canvas.height = height
  return canvas
}

const empty = (): Markers[] => Array.from({ length: BAR_COLUMNS }, () => ({ peak: 0, echo: 0, trail: 0 }))
const SHADES: Record<Exclude<SegmentKind, 'off' | 'lit' | 'peak'>, number> = { echo: 0.42, trail: 0.22 }
const FALL_SHADE = 0.28
const KIND_CODES: Record<SegmentKind, number> = { off: 0, lit: 1, echo: 2, trail: 3, peak: 4 }
// The widths of the lines in CSS px: they do not scale with the view, only with the page's zoom.
const ZERO_LINE = 1
const WAVE_LINE = 1.6
const FALL_LINE = 1

const sameList = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((v, i) => v === b[i])
const samePoints = (a: ReadonlyArray<readonly [number, number]>, b: ReadonlyArray<readonly [number, number]>) =>
  a.length === b.length && a.every(([x, y], i) => x === b[i][0] && y === b[i][1])

export class VisualiserPainter {
  private mode: VisualiserMode = 'bars'
  private active = false
  private options: VisualiserOptions = { peaks: true, echo: true, falloff: 1 }
  private levels: number[] = Array(BAR_COLUMNS).fill(0)
  private markers: Markers[] = empty()
  private scopeHistory: Array<Array<[number, number]>> = []
  private spectra: number[][] = []
  // What the canvas shows, so an answer that would draw the same picture draws nothing.
  private shownBars = new Uint8Array(BAR_COLUMNS * BAR_SEGMENTS)
  private dirty = true
  private width = 0
  private height = 0
  /** CSS px to canvas px: the page's zoom times the device pixel ratio. */
  private scale = 1
  private pulse = 0.82
  private box: DrawBox = { x: 0, y: 0, w: 0, h: 0 }

  // The skin's glow blurred once, made again when the glow, the colours or the grid's pixels change.
  private glow: { key: string; atlas: GlowAtlas | null } = { key: '', atlas: null }

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private colours: MeterColours,
    private readonly onPulse: (pulse: number) => void = () => {},
    private readonly offscreen: CanvasMaker = makeCanvas,
  ) {}

  setColours(colours: MeterColours): void {
    this.colours = colours
    this.redraw()
  }

  setOptions(options: VisualiserOptions): void {
    this.options = options
    this.redraw()
  }

  setMode(mode: VisualiserMode): void {
    if (mode === this.mode) return
    this.mode = mode
    if (mode !== 'bars') this.markers = empty()
    this.redraw()
  }

  setActive(active: boolean): void {
    if (active === this.active) return
    this.active = active
    if (!active) this.markers = empty()
    this.redraw()
  }

  /**
   * The canvas's size in its own pixels, how many of them one CSS px of the page is, and the box the
   * picture fills: the engine shows the canvas on whole screen pixels, while the element it fills
   * may start and end between them.
   */
  resize(width: number, height: number, scale: number, box: DrawBox = { x: 0, y: 0, w: width, h: height }): void {
    const same = (a: DrawBox, b: DrawBox) => a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h
    if (width === this.width && height === this.height && scale === this.scale && same(box, this.box)) return
    this.width = width
    this.height = height
    this.scale = scale
    this.box = box
    if (this.canvas.width !== width) this.canvas.width = width
    if (this.canvas.height !== height) this.canvas.height = height
    this.redraw()
  }

  /** One frame: 24 levels, or the waveform when `scope` is set; empty when the frames stopped. */
  feed(values: readonly number[], scope: boolean): void {
    if (scope) {
      const history = [scopePoints(values), ...this.scopeHistory.slice(0, SCOPE_TRAILS)]
      const same = history.length === this.scopeHistory.length && history.every((line, k) => samePoints(line, this.scopeHistory[k]))
      this.scopeHistory = history
      if (this.mode === 'scope' && (!same || this.dirty)) this.draw()
      return
    }
    this.levels = Array.from({ length: BAR_COLUMNS }, (_, i) => barLevel(values[i] ?? 0))
    if (!this.active || this.mode !== 'bars') this.markers = empty()
    else {
      const factor = falloffFactor(this.options.falloff)
      this.markers = this.markers.map((marker, i) => stepMarkers(marker, this.levels[i], factor))
    }
    const before = this.spectra
    this.spectra = values.length === 0 ? [] : [[...values], ...this.spectra.slice(0, WATERFALL_ROWS - 1)]
    const pulse = logoPulse(Array.from({ length: BAR_COLUMNS }, (_, i) => values[i] ?? 0))
    if (pulse !== this.pulse) {
      this.pulse = pulse
      if (this.mode === 'logo') this.onPulse(this.active ? pulse : 0.82)
    }
    if (this.mode === 'waterfall') {
      const same = before.length === this.spectra.length && before.every((row, i) => sameList(row, this.spectra[i]))
      if (!same || this.dirty) this.draw()
    } else if (this.mode === 'bars') this.draw()
  }

  private redraw(): void {
    this.dirty = true
    if (this.mode === 'logo') this.onPulse(this.active ? this.pulse : 0.82)
    this.draw()
  }

  private context(): CanvasRenderingContext2D | null {
    if (this.width < 1 || this.height < 1) return null
    return this.canvas.getContext('2d')
  }

  private draw(): void {
    const ctx = this.context()
    if (!ctx) return
    if (this.mode === 'bars') this.drawBars(ctx)
    else if (this.mode === 'scope') this.drawScope(ctx)
    else if (this.mode === 'waterfall') this.drawWaterfall(ctx)
    else if (this.dirty) ctx.clearRect(0, 0, this.width, this.height)
    this.dirty = false
  }

  private drawBars(ctx: CanvasRenderingContext2D): void {
    // The kind of every segment says the whole picture: when none changed, neither did it.
    const kinds = new Uint8Array(BAR_COLUMNS * BAR_SEGMENTS)
    for (let column = 0; column < BAR_COLUMNS; column += 1) {
      for (let s = 1; s <= BAR_SEGMENTS; s += 1)
        kinds[column * BAR_SEGMENTS + s - 1] = KIND_CODES[segmentKind(s, this.levels[column], this.markers[column], this.options)]
    }
    if (!this.dirty && kinds.every((code, i) => code === this.shownBars[i])) return
    this.shownBars = kinds
    const segments = barSegments(this.levels, this.markers, this.options)
    const { x: ox, y: oy, w, h } = this.box
    const sx = w / (BAR_COLUMNS * 4)
    const sy = h / (BAR_SEGMENTS * 3)
    const { colours } = this
    ctx.clearRect(0, 0, this.width, this.height)
    const fills: Record<SegmentKind, string> = {
      lit: colours.on,
      off: colours.off,
      echo: `rgb(${colours.rgb} / ${SHADES.echo})`,
      trail: `rgb(${colours.rgb} / ${SHADES.trail})`,
      peak: colours.peak,
    }
    const atlas = this.glowAtlas(fills, sx, sy, oy)
    for (const kind of SEGMENT_KINDS) {
      const list = segments[kind]
      if (list.length === 0) continue
      // The skin's glow lies under the lit segments and under each peak. The lit segments' glows
      // add up, as one blur of all of them does (the blur of shapes apart is the sum of theirs).
      if (atlas && kind === 'lit') this.litGlow(ctx, atlas, kinds)
      if (atlas && kind === 'peak') for (const [x, y] of list) atlas.peak(ctx, ox + x * sx, oy + y * sy)
      ctx.beginPath()
      for (const [x, y] of list) ctx.rect(ox + x * sx, oy + y * sy, SEGMENT_WIDTH * sx, SEGMENT_HEIGHT * sy)
      ctx.fillStyle = fills[kind]
      ctx.fill()
    }
  }

  /**
   * The lit segments' glow. A column's lit segments are always a run from its foot (the peak
   * marker never falls below the level, so it can only take the run's top), stamped whole.
   */
  private litGlow(ctx: CanvasRenderingContext2D, atlas: GlowAtlas, kinds: Uint8Array): void {
    const sx = this.box.w / (BAR_COLUMNS * 4)
    ctx.globalCompositeOperation = 'lighter'
    for (let column = 0; column < BAR_COLUMNS; column += 1) {
      let run = 0
      while (run < BAR_SEGMENTS && kinds[column * BAR_SEGMENTS + run] === KIND_CODES.lit) run += 1
      atlas.run(ctx, this.box.x + segmentCorner(column, 1)[0] * sx, run)
    }
    ctx.globalCompositeOperation = 'source-over'
  }

  private glowAtlas(fills: Record<SegmentKind, string>, sx: number, sy: number, oy: number): GlowAtlas | null {
    const grid = {
      width: SEGMENT_WIDTH * sx,
      height: SEGMENT_HEIGHT * sy,
      step: 3 * sy,
      rows: BAR_SEGMENTS,
      top: oy + segmentCorner(0, BAR_SEGMENTS)[1] * sy,
    }
    const key = [this.colours.glow ?? '', fills.lit, fills.peak, this.scale, ...Object.values(grid)].join('|')
    if (key !== this.glow.key) {
      const glow = parseShadows(this.colours.glow ?? '')[0]
      const atlas = glow ? new GlowAtlas(this.offscreen, glow, fills.lit, fills.peak, grid, this.scale) : null
      this.glow = { key, atlas: atlas?.ready ? atlas : null }
    }
    return this.glow.atlas
  }

  private polyline(ctx: CanvasRenderingContext2D, points: ReadonlyArray<readonly [number, number]>): void {
    const { x: ox, y: oy, w, h } = this.box
    const sx = w / 100
    const sy = h / 100
    ctx.beginPath()
    points.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(ox + x * sx, oy + y * sy) : ctx.lineTo(ox + x * sx, oy + y * sy)))
  }

  private drawScope(ctx: CanvasRenderingContext2D): void {
    const { colours } = this
    ctx.clearRect(0, 0, this.width, this.height)
    ctx.lineJoin = 'round'
    ctx.globalAlpha = 1
    ctx.strokeStyle = colours.off
    ctx.lineWidth = ZERO_LINE * this.scale
    this.polyline(ctx, [[0, 50], [100, 50]])
    ctx.stroke()
    ctx.strokeStyle = colours.on
    ctx.lineWidth = WAVE_LINE * this.scale
    // The older lines first, the oldest faintest, the newest on top at full strength.
    for (let k = this.scopeHistory.length - 1; k >= 0; k -= 1) {
      ctx.globalAlpha = k === 0 ? 1 : trailOpacity(k)
      this.polyline(ctx, this.scopeHistory[k])
      ctx.stroke()
    }
    ctx.globalAlpha = 1
  }

  private drawWaterfall(ctx: CanvasRenderingContext2D): void {
    const { colours } = this
    ctx.clearRect(0, 0, this.width, this.height)
    ctx.lineJoin = 'miter'
    ctx.lineWidth = FALL_LINE * this.scale
    ctx.fillStyle = `rgb(${colours.rgb} / ${FALL_SHADE})`
    ctx.strokeStyle = colours.on
    for (const row of waterfallRows(this.spectra)) {
      ctx.globalAlpha = row.opacity
      this.polyline(ctx, row.outline)
      ctx.closePath()
      ctx.fill()
      ctx.stroke()
    }
    ctx.globalAlpha = 1
  }
}

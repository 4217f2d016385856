// The bars' glow, blurred once. A shadow blur of the lit segments at every frame cost the web
// process about twelve times the rest of the bars' frame, and a blurred image stamped under each
// segment still six times: the engine pays for every image drawn, more between pixels. So one
// atlas holds, blurred in one go, the glow of every run of lit segments a column can show and of
// one peak, each made at a few fractions of a pixel: a frame stamps at most one run and one peak a
// column, each on whole pixels.
import type { Shadow } from '../../deck/insetShadow'

/** A canvas to draw into off screen, of the given size in pixels. */
export type CanvasMaker = (width: number, height: number) => HTMLCanvasElement | OffscreenCanvas

/** The fractions of a pixel a stamp is made at: a glow lies at most an eighth of a pixel off. */
const PHASES = 4

/** The segments' grid in canvas pixels. */
export interface GlowGrid {
  /** A segment's size. */
  width: number
  height: number
  /** From one row's top edge to the next one's, and how many rows a column has. */
  step: number
  rows: number
  /** The top edge of a column's highest row. */
  top: number
}

type Context = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D

/** A whole pixel and which of the phases between it and the next one a coordinate is nearest. */
function snap(v: number): [number, number] {
  let whole = Math.floor(v)
  let phase = Math.round((v - whole) * PHASES)
  if (phase === PHASES) [whole, phase] = [whole + 1, 0]
  return [whole, phase]
}

export class GlowAtlas {
  private readonly image: HTMLCanvasElement | OffscreenCanvas | null
  private readonly pad: number
  private readonly cell: number
  private readonly runHeight: number
  private readonly peakHeight: number
  private readonly dx: number
  private readonly dy: number
  /** Where a column's highest row lies from the whole pixel its runs are stamped at. */
  private readonly runTop: [number, number]

  constructor(
    make: CanvasMaker,
    glow: Shadow,
    /** The fills of the lit segments and of the peaks: a translucent fill casts a fainter glow. */
    lit: string,
    peak: string,
    private readonly grid: GlowGrid,
    /** Canvas pixels to a CSS pixel, for the glow's blur and offset. */
    scale: number,
  ) {
    const blur = glow.blur * scale
    // A blur reaches three standard deviations (half the blur each) and a pixel of rounding.
    this.pad = Math.ceil(1.5 * blur) + 1
    this.dx = glow.x * scale
    this.dy = glow.y * scale
    const top = grid.top + this.dy
    this.runTop = [Math.floor(top), top - Math.floor(top)]
    this.cell = Math.ceil(grid.width + 1) + 2 * this.pad
    this.runHeight = Math.ceil(this.runTop[1] + (grid.rows - 1) * grid.step + grid.height) + 2 * this.pad
    this.peakHeight = Math.ceil(grid.height + 1) + 2 * this.pad
    const across = Math.max(PHASES * grid.rows, PHASES * PHASES)
    this.image = make(across * this.cell, this.runHeight + this.peakHeight)
    const ctx = this.image.getContext('2d') as Context | null
    if (!ctx) {
      this.image = null
      return
    }
    // Only the shadows land on the atlas: the shapes are drawn an atlas's width to its left.
    const away = this.image.width + this.pad
    ctx.shadowColor = glow.color
    ctx.shadowBlur = blur
    ctx.shadowOffsetX = away
    const { width, height, step, rows } = grid
    ctx.beginPath()
    for (let phase = 0; phase < PHASES; phase += 1) {
      for (let count = 1; count <= rows; count += 1) {
        const left = (phase * rows + count - 1) * this.cell + this.pad + phase / PHASES - away
        for (let s = 1; s <= count; s += 1) ctx.rect(left, this.pad + this.runTop[1] + (rows - s) * step, width, height)
      }
    }
    ctx.fillStyle = lit
    ctx.fill()
    ctx.beginPath()
    for (let px = 0; px < PHASES; px += 1) {
      for (let py = 0; py < PHASES; py += 1) {
        const left = (px * PHASES + py) * this.cell + this.pad + px / PHASES - away
        ctx.rect(left, this.runHeight + this.pad + py / PHASES, width, height)
      }
    }
    ctx.fillStyle = peak
    ctx.fill()
  }

  get ready(): boolean {
    return this.image !== null
  }

  /** The glow of a column's lowest `count` segments, whose left edge is at x. */
  run(ctx: Context, x: number, count: number): void {
    if (!this.image || count < 1) return
    const [left, phase] = snap(x + this.dx)
    const { cell, pad, runHeight } = this
    const from = (phase * this.grid.rows + Math.min(count, this.grid.rows) - 1) * cell
    ctx.drawImage(this.image, from, 0, cell, runHeight, left - pad, this.runTop[0] - pad, cell, runHeight)
  }

  /** The glow of one peak whose top left corner is at (x, y). */
  peak(ctx: Context, x: number, y: number): void {
    if (!this.image) return
    const [left, px] = snap(x + this.dx)
    const [top, py] = snap(y + this.dy)
    const { cell, pad, peakHeight } = this
    ctx.drawImage(this.image, (px * PHASES + py) * cell, this.runHeight, cell, peakHeight, left - pad, top - pad, cell, peakHeight)
  }
}

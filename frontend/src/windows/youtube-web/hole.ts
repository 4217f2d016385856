/** The part of the bezel the site's page covers, in the window's logical pixels. */
export interface Hole {
  x: number
  y: number
  width: number
  height: number
}

interface Edges {
  left: number
  top: number
  right: number
  bottom: number
}

/**
 * Whole pixels inside the hole's box, the box's units times `scale` being the window's pixels: the
 * page never covers the bezel around it. What the scaling leaves below a thousandth of a pixel is
 * its rounding, not a pixel more or less.
 */
export function holeOf(box: Readonly<Edges>, scale = 1): Hole {
  const at = (v: number) => Math.round(v * scale * 1000) / 1000
  const x = Math.ceil(at(box.left))
  const y = Math.ceil(at(box.top))
  return { x, y, width: Math.floor(at(box.right)) - x, height: Math.floor(at(box.bottom)) - y }
}

/** Reports the hole only when its whole-pixel rectangle changed since the last report. */
export class HoleReporter {
  private last = ''

  constructor(private readonly report: (hole: Hole) => Promise<unknown>) {}

  /** The promise of the report made, or null when nothing changed. */
  update(box: Readonly<Edges>, scale = 1): Promise<unknown> | null {
    const hole = holeOf(box, scale)
    const key = `${hole.x},${hole.y},${hole.width},${hole.height}`
    if (key === this.last) return null
    this.last = key
    return this.report(hole)
  }
}

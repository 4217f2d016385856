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

/** Whole pixels inside the hole's box: the page never covers the bezel around it. */
export function holeOf(box: Readonly<Edges>): Hole {
  const x = Math.ceil(box.left)
  const y = Math.ceil(box.top)
  return { x, y, width: Math.floor(box.right) - x, height: Math.floor(box.bottom) - y }
}

/** Reports the hole only when its whole-pixel rectangle changed since the last report. */
export class HoleReporter {
  private last = ''

  constructor(private readonly report: (hole: Hole) => Promise<unknown>) {}

  /** The promise of the report made, or null when nothing changed. */
  update(box: Readonly<Edges>): Promise<unknown> | null {
    const hole = holeOf(box)
    const key = `${hole.x},${hole.y},${hole.width},${hole.height}`
    if (key === this.last) return null
    this.last = key
    return this.report(hole)
  }
}

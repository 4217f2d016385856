export interface Rect {
  x: number
  y: number
  width: number
  height: number
}

export interface SnapResult {
  x: number
  y: number
  held: boolean
}

/** Two edges closer than this (physical pixels) are pulled together. */
export const SNAP_TOLERANCE = 20

const near = (a: number, b: number) => Math.abs(a - b) <= SNAP_TOLERANCE

/** Where the window `w` goes when it snaps to the neighbour `n`, and whether it snaps at all. */
export function snapRect(w: Rect, n: Rect): SnapResult {
  const L = n.x
  const T = n.y
  const R = n.x + n.width
  const B = n.y + n.height
  const { x, y, width, height } = w
  const overlapH = x <= R + SNAP_TOLERANCE && x + width >= L - SNAP_TOLERANCE
  const overlapV = y <= B + SNAP_TOLERANCE && y + height >= T - SNAP_TOLERANCE
  let nx = x
  let ny = y
  let held = false
  if (overlapH) {
    held = true
    if (near(y, B)) ny = B
    else if (near(y + height, T)) ny = T - height
    else held = false
  }
  if (overlapV) {
    const before = held
    held = true
    if (near(x, R)) nx = R
    else if (near(x + width, L)) nx = L - width
    else held = before
  }
  if (held) {
    if (near(nx, L)) nx = L
    else if (near(nx + width, R)) nx = R - width
    if (near(ny, T)) ny = T
    else if (near(ny + height, B)) ny = B - height
  }
  return { x: nx, y: ny, held }
}

/** The window already sits snapped to this neighbour. */
export function touches(window: Rect, neighbour: Rect): boolean {
  const result = snapRect(window, neighbour)
  return result.held && result.x === window.x && result.y === window.y
}

/**
 * The best snapped position over the neighbours in list order: a neighbour the window
 * already touches (distance 0) ends the search without a move; ties go to the earlier one.
 */
export function bestSnap(window: Rect, neighbours: ReadonlyArray<Rect | null>): { x: number; y: number } | null {
  let best: { x: number; y: number; distance: number } | null = null
  for (const neighbour of neighbours) {
    if (!neighbour) continue
    const result = snapRect(window, neighbour)
    if (!result.held) continue
    const distance = Math.abs(result.x - window.x) + Math.abs(result.y - window.y)
    if (distance === 0) return null
    if (!best || distance < best.distance) best = { x: result.x, y: result.y, distance }
  }
  return best ? { x: best.x, y: best.y } : null
}

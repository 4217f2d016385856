export const DETENT_RANGE = 0.04
export const KEY_STEP = 0.02
export const KEY_STEP_LARGE = 0.1

export const clamp01 = (value: number) => Math.min(1, Math.max(0, value))

/** A value within 0.04 of the detent (inclusive) becomes the detent. */
export function applyDetent(value: number, snap: number | undefined): number {
  if (snap === undefined) return value
  return Math.abs(value - snap) <= DETENT_RANGE + 1e-9 ? snap : value
}

export interface TrackBox {
  left: number
  top: number
  width: number
  height: number
}

/** The value under the pointer; a vertical slider grows upwards. */
export function valueAt(box: TrackBox, x: number, y: number, vertical: boolean, snap?: number): number {
  const raw = vertical ? (box.top + box.height - y) / box.height : (x - box.left) / box.width
  return applyDetent(clamp01(Number.isFinite(raw) ? raw : 0), snap)
}

/** The new value for an arrow key, or null for a key the slider does not take. */
export function valueForKey(value: number, key: string, shift: boolean, vertical: boolean, snap?: number): number | null {
  const step = shift ? KEY_STEP_LARGE : KEY_STEP
  const up = vertical ? 'ArrowUp' : 'ArrowRight'
  const down = vertical ? 'ArrowDown' : 'ArrowLeft'
  if (key !== up && key !== down) return null
  const rising = key === up
  // Rounded so that repeated steps do not drift away from the 0.02 grid.
  const next = clamp01(Math.round((rising ? value + step : value - step) * 1e6) / 1e6)
  // A step towards the detent stops on it once it comes within reach; a step away from it (or on
  // past it) goes where it goes, or the keys could never leave the detent with a step smaller
  // than its reach.
  if (snap === undefined) return next
  const towards = rising ? value < snap - 1e-9 : value > snap + 1e-9
  const reached = rising ? next >= snap - DETENT_RANGE - 1e-9 : next <= snap + DETENT_RANGE + 1e-9
  return towards && reached ? snap : next
}

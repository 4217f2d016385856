export const PROGRESS_BLOCKS = 20
export const INDETERMINATE_STEP_MS = 130

/** How many of the 20 blocks are lit for a value; a value of 0 still lights one. */
export function litBlocks(value: number): number {
  const clamped = Math.min(1, Math.max(0, Number.isFinite(value) ? value : 0))
  return Math.max(1, Math.min(PROGRESS_BLOCKS, Math.ceil(clamped * PROGRESS_BLOCKS)))
}

/** The next count of an indeterminate bar: 1, 2, … 20, then 1 again. */
export function nextIndeterminate(count: number): number {
  return count >= PROGRESS_BLOCKS ? 1 : count + 1
}

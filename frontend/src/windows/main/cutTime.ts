// Reading the times typed into the cut dialog: seconds, minutes:seconds or
// hours:minutes:seconds, each part digits with an optional decimal part.

const PART = /^\d+(?:\.\d+)?$/

/** The seconds a field stands for, or null when it cannot be read. */
export function parseCutTime(text: string): number | null {
  const parts = text.trim().replace(',', '.').split(':')
  if (parts.length > 3 || !parts.every((part) => PART.test(part))) return null
  return parts.reduce((value, part) => value * 60 + Number(part), 0)
}

export type CutCheck = { start: number; end: number } | { problem: 'badTime' | 'badRange' }

/**
 * Checks the two fields. An end field still showing its first text stands for the exact
 * end value it was opened with; the end is limited to a known duration.
 */
export function checkCut(
  startText: string,
  endText: string,
  firstEndText: string,
  firstEnd: number,
  duration: number,
): CutCheck {
  const start = parseCutTime(startText)
  const end = endText === firstEndText ? firstEnd : parseCutTime(endText)
  if (start === null || end === null) return { problem: 'badTime' }
  if (!(end > start) || (duration > 0 && start >= duration)) return { problem: 'badRange' }
  return { start, end: duration > 0 ? Math.min(end, duration) : end }
}

/** Where the dialog's end starts: the playing position past 1 s, else the length. */
export function initialCutEnd(position: number, duration: number): number {
  return position > 1 ? position : duration
}

// The pure rules of the playlist window: which rows a search shows, their total,
// the window of rows that is drawn, pasted paths and where the selection goes.
import { formatTime } from '../../controls/track'
import type { Entry, EntrySource } from '../../records/playlist'

export const ROW_HEIGHT = 28
export const ROW_MARGIN = 8

export interface Row {
  index: number
  entry: Entry
}

/**
 * The rows a search shows. A queue of thousands of entries arrives again after every change, so
 * the rows are made only for the part of the list that is drawn, never one object per entry; with
 * no search every entry is a row, at its own index.
 */
export class Rows {
  constructor(
    private readonly entries: readonly Entry[],
    // The queue indices of the rows, or null when every entry is one.
    private readonly indices: readonly number[] | null,
  ) {}

  get length(): number {
    return this.indices === null ? this.entries.length : this.indices.length
  }

  /** The queue index of row `at`. */
  index(at: number): number {
    return this.indices === null ? at : this.indices[at]
  }

  /** Where the row of queue index `index` is, or -1 when the search hides it. */
  positionOf(index: number): number {
    if (this.indices === null) return index >= 0 && index < this.entries.length ? index : -1
    return this.indices.indexOf(index)
  }

  /** The rows from `first` up to `end` (not included). */
  slice(first: number, end: number): Row[] {
    const out: Row[] = []
    for (let at = Math.max(0, first); at < Math.min(end, this.length); ++at) {
      const index = this.index(at)
      out.push({ index, entry: this.entries[index] })
    }
    return out
  }

  /** The sum of the rows' known lengths in seconds. */
  totalDuration(): number {
    let sum = 0
    for (let at = 0; at < this.length; ++at) sum += knownSeconds(this.entries[this.index(at)].duration)
    return sum
  }
}

/** The entries whose title, lower-cased, contains the trimmed, lower-cased search text. */
export function matchingRows(entries: readonly Entry[], search: string): Rows {
  const needle = search.trim().toLowerCase()
  if (needle === '') return new Rows(entries, null)
  const indices: number[] = []
  entries.forEach((entry, index) => {
    if (entry.title.toLowerCase().includes(needle)) indices.push(index)
  })
  return new Rows(entries, indices)
}

/** The list formatter: "00:00" for nothing, "H:MM:SS" from an hour, else "MM:SS". */
export function formatTotal(seconds: number): string {
  if (!Number.isFinite(seconds) || !(seconds > 0)) return '00:00'
  const whole = Math.floor(seconds)
  const hours = Math.floor(whole / 3600)
  const minutes = Math.floor((whole % 3600) / 60)
  const rest = whole % 60
  const two = (value: number) => String(value).padStart(2, '0')
  return hours > 0 ? `${hours}:${two(minutes)}:${two(rest)}` : `${two(minutes)}:${two(rest)}`
}

const knownSeconds = (duration: number | null): number => (duration !== null && Number.isFinite(duration) ? duration : 0)

/** A row's length: "--:--" when the entry states none. */
export function entryLength(duration: number | null): string {
  return duration !== null && duration > 0 ? formatTime(duration) : '--:--'
}

export interface RowWindow {
  first: number
  count: number
  above: number
  below: number
}

/**
 * The rows drawn around the visible part of the list, with the empty space around them. The
 * window moves in blocks of ROW_MARGIN rows and keeps one to two blocks drawn on each side of
 * the visible rows, so most scroll steps leave the drawn rows as they are: a step then costs a
 * repaint of the list and no change of its rows.
 */
export function rowWindow(total: number, scroll: number, listOffset: number, viewport: number): RowWindow {
  const top = Math.max(0, Math.floor((scroll - listOffset) / ROW_HEIGHT))
  const first = Math.min(total, Math.max(0, Math.floor(top / ROW_MARGIN) * ROW_MARGIN - ROW_MARGIN))
  const count = Math.max(0, Math.min(total - first, Math.ceil(viewport / ROW_HEIGHT) + 3 * ROW_MARGIN))
  return { first, count, above: first * ROW_HEIGHT, below: (total - first - count) * ROW_HEIGHT }
}

/**
 * The scroll position rounded down to the start of its block of ROW_MARGIN rows: the drawn rows
 * depend on nothing finer, so rowWindow answers the same for it as for the position itself.
 */
export function blockStart(scroll: number): number {
  const block = ROW_MARGIN * ROW_HEIGHT
  return Math.max(0, Math.floor(scroll / block) * block)
}

/** Clipboard text as paths: one a line, trimmed, one pair of surrounding quotes removed. */
export function pastedPaths(text: string): string[] {
  return text
    .split(/\r\n|\r|\n/)
    .map((line) => {
      const trimmed = line.trim()
      return trimmed.length >= 2 && trimmed.startsWith('"') && trimmed.endsWith('"') ? trimmed.slice(1, -1) : trimmed
    })
    .filter((line) => line.length > 0)
}

/**
 * The selection after removing queue entry `removed`: the row shown after it, which
 * moves up one place in the queue, or the row before it when it was the last one shown.
 */
export function selectionAfterRemoval(rows: Rows, removed: number): number | null {
  const at = rows.positionOf(removed)
  if (at < 0 || rows.length <= 1) return null
  return at < rows.length - 1 ? rows.index(at + 1) - 1 : rows.index(at - 1)
}

export function sourceBadge(source: EntrySource): string {
  return source === 'youtube' ? 'YT' : source === 'spotify' ? 'SP' : source === 'stream' ? 'NET' : ''
}

/** A row's number: queue position + 1 with at least two digits and a dot. */
export function rowNumber(index: number): string {
  return `${String(index + 1).padStart(2, '0')}.`
}

/** The keys of the focused list that move its selection (the others scroll it). */
export const SELECTION_KEYS: readonly string[] = ['ArrowDown', 'ArrowUp', 'Home', 'End']

/**
 * The row (its place among the rows) a selection key moves the selection to: Down and Up by one
 * row, Home and End to the first and the last. Without a selection among the rows (none, or one
 * the search hides) Down and Up take `firstInView`, the first row in view. Null for another key or
 * no rows.
 */
export function rowAfterKey(key: string, rows: Rows, selected: number | null, firstInView: number): number | null {
  const last = rows.length - 1
  if (last < 0) return null
  const at = selected === null ? -1 : rows.positionOf(selected)
  const clamp = (n: number) => Math.min(last, Math.max(0, n))
  switch (key) {
    case 'Home':
      return 0
    case 'End':
      return last
    case 'ArrowDown':
      return at < 0 ? clamp(firstInView) : clamp(at + 1)
    case 'ArrowUp':
      return at < 0 ? clamp(firstInView) : clamp(at - 1)
    default:
      return null
  }
}

/** The scroll position that shows row `at` whole, moving the list as little as that takes. */
export function scrollToShow(at: number, top: number, client: number): number {
  const rowTop = at * ROW_HEIGHT
  const rowBottom = rowTop + ROW_HEIGHT
  if (rowTop < top) return rowTop
  if (rowBottom > top + client) return Math.max(0, rowBottom - client)
  return top
}

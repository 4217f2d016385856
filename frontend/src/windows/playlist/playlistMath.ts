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

export function matchingRows(entries: readonly Entry[], search: string): Row[] {
  const needle = search.trim().toLowerCase()
  const rows = entries.map((entry, index) => ({ index, entry }))
  return needle === '' ? rows : rows.filter((row) => row.entry.title.toLowerCase().includes(needle))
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

export function totalDuration(rows: readonly Row[]): number {
  return rows.reduce((sum, row) => sum + knownSeconds(row.entry.duration), 0)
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

/** The rows drawn around the visible part of the list, with the empty space around them. */
export function rowWindow(total: number, scroll: number, listOffset: number, viewport: number): RowWindow {
  const first = Math.min(total, Math.max(0, Math.floor((scroll - listOffset) / ROW_HEIGHT) - ROW_MARGIN))
  const count = Math.max(0, Math.min(total - first, Math.ceil(viewport / ROW_HEIGHT) + 2 * ROW_MARGIN))
  return { first, count, above: first * ROW_HEIGHT, below: (total - first - count) * ROW_HEIGHT }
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
export function selectionAfterRemoval(rows: readonly Row[], removed: number): number | null {
  const at = rows.findIndex((row) => row.index === removed)
  if (at < 0 || rows.length <= 1) return null
  return at < rows.length - 1 ? rows[at + 1].index - 1 : rows[at - 1].index
}

export function sourceBadge(source: EntrySource): string {
  return source === 'youtube' ? 'YT' : source === 'spotify' ? 'SP' : source === 'stream' ? 'NET' : ''
}

/** A row's number: queue position + 1 with at least two digits and a dot. */
export function rowNumber(index: number): string {
  return `${String(index + 1).padStart(2, '0')}.`
}

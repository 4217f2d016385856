// What the lyrics window shows for a sheet and a playback position, kept apart from the page so
// it can be checked without one.
import type { LyricLine, LyricsSheet } from '../../records/lyrics'
import type { PlaylistCurrent, PlaylistSnapshot } from '../../records/playlist'
import type { UiTexts } from '../../texts'

/** A line becomes current this long before its time, so the highlight is not felt as late. */
export const LINE_LEAD_SECONDS = 0.03

/** How often the playback position is asked for while a synced sheet is shown. */
export const POSITION_POLL_MS = 125

/**
 * Index of the line being sung at `position`: the last line whose time is at most
 * position + lead. Null before the first timed line and for an unsynced sheet. The lines are
 * in time order, so a binary search keeps long sheets cheap.
 */
export function currentLineAt(lines: readonly LyricLine[], synced: boolean, position: number): number | null {
  if (!synced || !Number.isFinite(position)) return null
  const limit = position + LINE_LEAD_SECONDS
  let low = 0
  let high = lines.length
  while (low < high) {
    const middle = (low + high) >>> 1
    const at = lines[middle].at
    // A line without a time never ends the search on its own: it sits where it was read.
    if (at === null || at <= limit) low = middle + 1
    else high = middle
  }
  for (let index = low - 1; index >= 0; index--) if (lines[index].at !== null) return index
  return null
}

/** "mm:ss" of a line's time: whole seconds, minutes not wrapped (4000 s is 66:40). */
export function lineTime(at: number): string {
  const seconds = Math.floor(Math.max(0, at))
  const two = (value: number) => String(value).padStart(2, '0')
  return `${two(Math.floor(seconds / 60))}:${two(seconds % 60)}`
}

/** The message shown instead of lines, or null when the sheet's lines are shown. */
export function sheetMessage(t: UiTexts['lyrics'], sheet: LyricsSheet | null): string | null {
  if (sheet && sheet.status === 'ok') return null
  switch (sheet?.status) {
    case 'empty':
      return t.noTrack
    case 'youtube':
      return t.youtube
    case 'missing-tags':
      return t.missingTags
    case 'instrumental':
      return t.instrumental
    default:
      return t.notFound
  }
}

/** The footer's texts: timing and source of an "ok" sheet, else the lookup service's name. */
export function footerTexts(t: UiTexts['lyrics'], sheet: LyricsSheet | null): string[] {
  if (!sheet || sheet.status !== 'ok') return ['LRCLIB']
  const names: Record<string, string> = t.sources
  const name = Object.hasOwn(names, sheet.source) ? names[sheet.source] : sheet.source
  return [sheet.synced ? 'LRC SYNC' : t.unsynced, `${t.source}: ${name}`]
}

/** Whether the sheet belongs to a Spotify entry, whose position comes from its player frame. */
export function isSpotifySheet(sheet: LyricsSheet | null): boolean {
  return sheet?.track_key.startsWith('spotify:') ?? false
}

/** The path of the queue's current entry, or "" when there is none. */
export function currentPathOfSnapshot(snapshot: Pick<PlaylistSnapshot, 'entries' | 'current'>): string {
  if (snapshot.current === null) return ''
  return snapshot.entries[snapshot.current]?.path ?? ''
}

export function currentPathOfCurrent(current: PlaylistCurrent): string {
  return current.path ?? ''
}

/** A seconds value from a player frame's report, or null when it is not a finite number. */
export function reportedSeconds(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null
}

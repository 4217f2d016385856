// What the lyrics lookup answers: the lines of the queue's current track.

/** One line; `at` is null for a line without a time. */
export interface LyricLine {
  at: number | null
  text: string
}

/** `lyrics_current`: lines only when `status` is "ok". */
export interface LyricsSheet {
  /** The path of the queue entry the sheet answers for ("spotify:…" for Spotify entries). */
  track_key: string
  artist: string
  title: string
  lines: LyricLine[]
  synced: boolean
  /** "embedded", "file", "lrclib", or "" without lines. */
  source: string
  /** "ok", "not-found", "instrumental", "missing-tags", "youtube" or "empty". */
  status: string
}

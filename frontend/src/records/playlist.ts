// The play queue as the backend sends it.

export type EntrySource = 'local' | 'youtube' | 'spotify' | 'stream'

export interface Entry {
  path: string
  title: string
  /** Seconds; null when the entry's length is not known. */
  duration: number | null
  source: EntrySource
}

/** The whole queue: every playlist command answers it, `playlist:changed` carries it. */
export interface PlaylistSnapshot {
  entries: Entry[]
  current: number | null
  name: string | null
}

/** `playlist:current`: the playing entry changed without the queue changing. */
export interface PlaylistCurrent {
  current: number | null
  path: string | null
}

/** A playable internet item: a catalogue track or a radio station ("#live" address). */
export interface RemoteTrack {
  title: string
  subtitle: string
  url: string
  /** Seconds; 0 when the catalogue gives none. */
  duration: number
}

// What the players outside the engine (the screen window's video player, the Spotify frame)
// and the windows following them tell each other through page events.

/** The transport requests every player page takes. */
export type TransportCommand =
  | { kind: 'stop' }
  | { kind: 'play' }
  | { kind: 'pause' }
  | { kind: 'seek'; seconds: number }
  | { kind: 'volume'; value: number }

/** A request to the screen window's player. */
export type ScreenCommand =
  | TransportCommand
  | { kind: 'cover'; path: string; title: string }
  | { kind: 'local-end' }
  | { kind: 'playlist'; list: string; title: string }
  | { kind: 'load'; video: string; title: string }

/** A player's state as it reports it; a page reads a missing or odd field as 0 or false. */
export interface ReportedPlayState {
  position?: unknown
  duration?: unknown
  playing?: unknown
  /** The screen player reached the end of its video. */
  ended?: unknown
  /** The problem the screen shows, or null. */
  error?: unknown
}

/** A video and its title as a player page read them; the title is empty when unknown. */
export interface TubeTrack {
  id: string
  title: string
}

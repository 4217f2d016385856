// What the Spotify account service and its player bridge tell the pages.
import type { ReportedPlayState, TransportCommand } from './players'

/** One of the account's lists: the liked songs ("liked") or a playlist. */
export interface SpotifyList {
  id: string
  title: string
  count: number
}

/** The account's status, as every Spotify account command answers it and `spotify:changed` carries it. */
export interface SpotifyStatus {
  configured: boolean
  connected: boolean
  user: string | null
  busy: boolean
  loading: boolean
  lists: SpotifyList[]
  loaded: string | null
  error: string | null
  redirect: string
}

/** A track found by a search. */
export interface SpotifyTrack {
  id: string
  title: string
  artist: string
  album: string
  duration: number
}

/** A request to the Spotify player page, sent by the main window's player as `spotify:command`. */
export type SpotifyCommand = { kind: 'load'; uri: string; title: string } | TransportCommand

/** The payload of `spotify:state`: the frame's rebroadcast of the page's report, `error` a text shown to the user. */
export type SpotifyState = ReportedPlayState

// Every event the pages follow or send, with its payload. `listen` and `emit` take their
// types from here. Payloads from other pages are still read defensively where a wrong one
// would do harm: the map says what a sender must send, not what arrives.
import type { VisualFrame } from '../records/audio'
import type { DeconstructStatus } from '../records/deconstruct'
import type { LibraryView } from '../records/library'
import type { ReportedPlayState, ScreenCommand } from '../records/players'
import type { Entry, PlaylistCurrent, PlaylistSnapshot } from '../records/playlist'
import type { SettingsSnapshot } from '../records/settings'
import type { Skin } from '../records/skins'
import type { SpotifyCommand, SpotifyState, SpotifyStatus } from '../records/spotify'
import type { YoutubeStatus } from '../records/youtube'
import type { Position } from './framework'

export interface Events {
  // ---- the queue and the library ----
  'playlist:changed': PlaylistSnapshot
  'playlist:current': PlaylistCurrent
  /** The playlist window asks the main window to play an entry. */
  'playlist:play': Entry
  'playlist:rejected': unknown
  'library:changed': LibraryView
  'youtube:changed': YoutubeStatus

  // ---- windows the main window's buttons follow ----
  'playlist:visible': boolean
  'eq:visible': boolean
  'library:visible': boolean

  // ---- settings ----
  'settings:restored': SettingsSnapshot
  'settings:lang': string
  'settings:grip': number
  'settings:thumb': boolean
  'screen:kind': string
  'screen:vis': boolean
  /** The CRT look of the screen window. */
  'screen:style': boolean
  /** Whether music plays, for the screen window's visualisation. */
  'visualisation:active': boolean
  'options:tab': unknown
  'skin:changed': Skin
  'skin:listed': unknown
  'plugins:installed': { name: string }
  'plugins:changed': unknown
  'deconstruct:changed': DeconstructStatus

  // ---- players ----
  'tube:command': ScreenCommand
  'tube:state': ReportedPlayState
  'tube:listening': null
  'tube:hung': unknown
  /** The title of the YouTube web window's page, for its title bar. */
  'youtube-web:title': string
  'spotify:command': SpotifyCommand
  'spotify:state': SpotifyState
  'spotify:changed': SpotifyStatus
  'handoff:done': unknown
  /** A transport command (its name) moved the engine, whichever window sent it, or "end": a track ran out. */
  'audio:transport': string
  /** The visual data this window watches, thirty frames a second (audio_visual_watch). */
  'audio:visual': VisualFrame

  // ---- the hosting window (sent by the framework to this window only) ----
  'nuvra://moved': Position
  'nuvra://focus': { focused: boolean }
  'nuvra://drag-over': Position
  'nuvra://drag-leave': unknown
  'nuvra://drag-drop': { paths?: string[] }
  'nuvra://close-requested': unknown
}

export type EventName = keyof Events
export type EventPayload<E extends EventName> = Events[E]

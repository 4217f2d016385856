// Every program command the pages call: its arguments and what it answers. `invoke` and
// `callCommand` take their types from here, so a misspelt command or argument name, a
// missing argument or a wrong result type fails the type check instead of the call.
import type { AudioState, EqSettings, EqStateRecord, TrackInfo } from '../records/audio'
import type { DeconstructStatus } from '../records/deconstruct'
import type { HandoffOffer } from '../records/handoff'
import type { CatalogueSource, Favorite, LibraryView, SourceItem } from '../records/library'
import type { LyricsSheet } from '../records/lyrics'
import type { PlaylistSnapshot, RemoteTrack } from '../records/playlist'
import type { TubeTrack } from '../records/players'
import type { SettingsSnapshot } from '../records/settings'
import type { Skin, SkinSummary } from '../records/skins'
import type { SpotifyStatus, SpotifyTrack } from '../records/spotify'
import type { TagsRecord } from '../records/tags'
import type { VisualPack } from '../records/visualPacks'
import type { YoutubeStatus } from '../records/youtube'

/** The spectrum or the waveform asked `with_state`: the values and the engine's state of the same moment. */
export interface VisualWithState {
  values: number[]
  state: AudioState
}

/** The arguments of a command that takes none. */
export type NoArgs = Record<string, never>

/** One value to set: the shape of most setters. */
type Value<T> = { value: T }

/** Targets of the maker's pages that the backend opens in the browser. */
export type MakerPage = 'site' | 'email' | 'terms' | 'privacy' | 'skins' | 'visuals' | 'addons'

/** A request to the stem-separation client; `op` picks the operation. */
export interface DeconstructRequest {
  op: string
  [field: string]: unknown
}

/** name: [arguments, result]. A result of `null` is an answer without a value. */
export interface Commands {
  // ---- windows ----
  window_ready: [{ label: string }, null]
  window_drag_started: [{ label: string }, null]
  window_drag_finished: [{ label: string }, null]
  playlist_toggle: [NoArgs, boolean]
  library_toggle: [NoArgs, boolean]
  lyrics_toggle: [NoArgs, boolean]
  eq_toggle: [NoArgs, boolean]
  turntable_toggle: [NoArgs, boolean]
  cassette_toggle: [NoArgs, boolean]
  playlist_visible: [NoArgs, boolean]
  library_visible: [NoArgs, boolean]
  lyrics_visible: [NoArgs, boolean]
  eq_visible: [NoArgs, boolean]
  turntable_visible: [NoArgs, boolean]
  cassette_visible: [NoArgs, boolean]
  tube_visible: [NoArgs, boolean]
  tube_show: [NoArgs, null]
  tube_hide: [NoArgs, null]
  lyrics_hide: [NoArgs, null]
  options_show: [{ tab?: string }, null]
  /** The tab a show asked for, taken once; null when none is pending. */
  options_tab: [NoArgs, string | null]
  show_about: [NoArgs, null]
  /** `shown`: the preset the screen window draws, empty for none. */
  screen_heartbeat: [{ shown?: string }, null]
  /** The kinds that once hung the screen window, in the order they were listed. */
  screen_blocked: [NoArgs, string[]]
  about_open: [{ target: MakerPage; lang?: string }, null]
  reveal: [{ path: string }, null]
  quit: [NoArgs, null]

  // ---- settings ----
  /** Null until the state file has been restored. */
  settings_snapshot: [NoArgs, SettingsSnapshot | null]
  language: [NoArgs, string]
  /** Answers the code as stored (normalised). */
  language_set: [Value<string>, string]
  screen_kind: [NoArgs, string]
  /** Answers the kind in force: the one sent, or the previous one when it was refused. */
  screen_kind_set: [Value<string>, string]
  screen_vis: [NoArgs, boolean]
  screen_vis_set: [Value<boolean>, boolean]
  screen_crt: [NoArgs, boolean]
  screen_crt_set: [Value<boolean>, boolean]
  visualisation_active: [NoArgs, boolean]
  set_visualiser_mode: [Value<number>, null]
  visual_style_set: [{ peaks: boolean; echo: boolean; falloff: number }, null]
  /** Answers the grip as stored (100 … 150). */
  slider_grip_set: [Value<number>, number]
  slider_round_set: [Value<boolean>, boolean]
  set_clock_countdown: [Value<boolean>, null]
  set_playback_modes: [{ shuffle: boolean; repeat: boolean }, null]
  visualisation_active_set: [Value<boolean>, boolean]

  // ---- audio engine ----
  audio_load: [{ path: string }, TrackInfo]
  audio_play: [NoArgs, null]
  audio_pause: [NoArgs, null]
  audio_stop: [NoArgs, null]
  audio_seek: [{ seconds: number }, null]
  audio_set_volume: [Value<number>, null]
  audio_set_balance: [Value<number>, null]
  audio_state: [NoArgs, AudioState]
  audio_listen: [NoArgs, null]
  audio_unlisten: [NoArgs, null]
  audio_spectrum: [{ with_state?: boolean }, number[] | VisualWithState]
  audio_waveform: [{ with_state?: boolean }, number[] | VisualWithState]
  /** Sends this window "audio:visual" frames until unwatched; `quiet`: none while the sound is silent. */
  audio_visual_watch: [{ spectrum?: boolean; waveform?: boolean; quiet?: boolean }, null]
  audio_visual_unwatch: [NoArgs, null]
  audio_extensions: [NoArgs, string[]]
  /** Null until the state file has been restored. */
  eq_state: [NoArgs, EqStateRecord | null]
  eq_set: [EqSettings, null]
  eq_on_set: [Value<boolean>, boolean]
  eq_save: [NoArgs, null]
  skip_silence: [NoArgs, boolean]
  skip_silence_set: [Value<boolean>, boolean]
  level_match: [NoArgs, boolean]
  level_match_set: [Value<boolean>, boolean]

  // ---- play queue ----
  playlist_view: [NoArgs, PlaylistSnapshot]
  playlist_add: [{ paths: string[] }, PlaylistSnapshot]
  playlist_select: [{ index: number }, PlaylistSnapshot]
  playlist_remove: [{ index: number }, PlaylistSnapshot]
  playlist_next: [NoArgs, PlaylistSnapshot]
  playlist_previous: [NoArgs, PlaylistSnapshot]
  playlist_clear: [NoArgs, PlaylistSnapshot]
  playlist_cut: [{ start: number; end: number }, PlaylistSnapshot]
  /** Replaces the queue with internet streams; answers how many entries it took. */
  playlist_load_streams: [{ items: RemoteTrack[]; name?: string | null }, number]

  // ---- library ----
  library_view: [NoArgs, LibraryView]
  library_create: [{ parent: number | null; name: string }, LibraryView]
  library_rename: [{ id: number; name: string }, LibraryView]
  library_remove: [{ id: number }, LibraryView]
  library_activate: [{ id: number }, LibraryView]
  library_set_favorite: [{ favorite: Favorite; enabled: boolean }, LibraryView]

  // ---- tags, handoff ----
  tags_read: [{ path: string }, TagsRecord]
  /** Answers the entry's new title. */
  tags_write: [{ path: string; tags: TagsRecord }, string]
  /** A data address of the file's cover picture; null when it has none. */
  cover: [{ path: string }, string | null]
  handoff_start: [NoArgs, HandoffOffer]
  handoff_stop: [NoArgs, null]

  // ---- internet sources ----
  /** `key` is the Jamendo client id, read for "jamendo" only. */
  source_search: [{ source: CatalogueSource; query: string; key: string | null }, SourceItem[]]
  /** Replaces the queue with a container's tracks; answers how many entries it took. */
  source_load: [{ source: CatalogueSource; id: string; key: string | null; name: string }, number]

  // ---- youtube account ----
  youtube_status: [NoArgs, YoutubeStatus]
  youtube_configure: [{ clientId: string; clientSecret: string }, YoutubeStatus]
  youtube_connect: [NoArgs, YoutubeStatus]
  youtube_disconnect: [NoArgs, YoutubeStatus]
  youtube_reload: [NoArgs, YoutubeStatus]
  youtube_load: [{ list: string }, YoutubeStatus]
  youtube_pin: [{ url: string }, YoutubeStatus]
  youtube_unpin: [{ id: string }, YoutubeStatus]
  youtube_progress: [{ active: boolean; stage: string; done: number; total: number }, YoutubeStatus]

  // ---- youtube player ----
  /** The address of the bridge page the screen window frames. */
  youtube_player_url: [NoArgs, string]
  /** Replaces the queue with a list read through the player. */
  youtube_adopt: [{ list: string; tracks: TubeTrack[] }, unknown]
  /** Plays a video the owner refuses to embed in the YouTube web window. */
  youtube_watch: [{ video: string }, null]
  /** The hole of the YouTube web window's frame, in its CSS pixels. */
  youtube_web_hole: [{ x: number; y: number; width: number; height: number }, null]

  // ---- spotify ----
  spotify_status: [NoArgs, SpotifyStatus]
  spotify_configure: [{ clientId: string }, SpotifyStatus]
  spotify_connect: [NoArgs, SpotifyStatus]
  spotify_disconnect: [NoArgs, SpotifyStatus]
  spotify_reload: [NoArgs, SpotifyStatus]
  /** Reads a list on a job of its own; `list` is "liked" or a playlist id. */
  spotify_load: [{ list: string; append: boolean }, SpotifyStatus]
  /** Appends tracks a search has shown; answers the queue index of the first. */
  spotify_add: [{ ids: string[] }, number]
  spotify_search: [{ query: string; offset: number }, SpotifyTrack[]]
  /** An access token for the player page; answered to the main window only. */
  spotify_token: [NoArgs, string]
  /** The address of the bridge page the main window frames. */
  spotify_player_url: [NoArgs, string]

  // ---- lyrics ----
  /** The sheet of the queue's current entry; a status sheet when there are no lines. */
  lyrics_current: [NoArgs, LyricsSheet]

  // ---- skins ----
  skin_list: [NoArgs, SkinSummary[]]
  skin_active: [NoArgs, Skin]
  /** Answers the skin as applied. */
  skin_set: [{ id: string }, Skin]
  skin_install: [{ path: string }, SkinSummary]
  skin_remove: [{ id: string }, null]
  skin_folder: [NoArgs, null]

  // ---- add-ons ----
  visual_packs: [NoArgs, VisualPack[]]
  /** Removes an add-on of either kind. */
  plugin_remove: [{ id: string }, null]

  // ---- stem separation ----
  /** Answers the feature's status; `available` false outside a working feature. */
  deconstruct: [{ request: DeconstructRequest }, DeconstructStatus]
}

export type CommandName = keyof Commands
export type CommandArgs<K extends CommandName> = Commands[K][0]
export type CommandResult<K extends CommandName> = Commands[K][1]

/** The arguments after a command's name: they may be left out when the command takes none. */
export type ArgsOf<K extends CommandName> = NoArgs extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>]

/** The commands that take no arguments. */
export type NoArgCommand = { [K in CommandName]: NoArgs extends CommandArgs<K> ? K : never }[CommandName]

/** The commands whose answer is a value of type R (a store's snapshot, a visibility). */
export type CommandAnswering<R> = { [K in CommandName]: CommandResult<K> extends R ? K : never }[CommandName]

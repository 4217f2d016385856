import type { CommandName } from '../shell/commandMap'
import { errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'
import { Subscriptions } from '../shell/subscriptions'
import type { SpotifyStatus, SpotifyTrack } from '../records/spotify'
import { distinctBy } from '../lists/distinct'

/** The status before the first answer. */
export const EMPTY_SPOTIFY_STATUS: SpotifyStatus = {
  configured: false,
  connected: false,
  user: null,
  busy: false,
  loading: false,
  lists: [],
  loaded: null,
  error: null,
  redirect: 'http://127.0.0.1',
}

/**
 * A window's copy of the Spotify account's status and its calls of the account commands. Every
 * `spotify:changed` and every answer replaces the whole status; outside the program it does nothing.
 */
export class SpotifyStore {
  status: SpotifyStatus = $state(EMPTY_SPOTIFY_STATUS)
  /** A status came from the program (the empty one before it says nothing). */
  answered = $state(false)

  private events: Subscriptions | null = null

  async start(): Promise<void> {
    if (!inFramework() || this.events) return
    this.events = new Subscriptions()
    await this.events.follow('spotify:changed', (status) => this.take(status))
    await this.apply('spotify_status', () => invoke('spotify_status'))
  }

  dispose(): void {
    this.events?.stop()
    this.events = null
  }

  private async apply(command: CommandName, call: () => Promise<SpotifyStatus>): Promise<void> {
    if (!inFramework()) return
    try {
      this.take(await call())
    } catch (error) {
      logMessage('error', `${command} nie powiodło się: ${errorText(error)}`)
    }
  }

  /** Each list once, so that one the service gave twice cannot break the panel. */
  private take(status: SpotifyStatus): void {
    this.status = { ...status, lists: distinctBy(status.lists, (list) => list.id) }
    this.answered = true
  }

  configure(clientId: string): Promise<void> {
    return this.apply('spotify_configure', () => invoke('spotify_configure', { clientId }))
  }

  connect(): Promise<void> {
    return this.apply('spotify_connect', () => invoke('spotify_connect'))
  }

  disconnect(): Promise<void> {
    return this.apply('spotify_disconnect', () => invoke('spotify_disconnect'))
  }

  reload(): Promise<void> {
    return this.apply('spotify_reload', () => invoke('spotify_reload'))
  }

  load(list: string, append: boolean): Promise<void> {
    return this.apply('spotify_load', () => invoke('spotify_load', { list, append }))
  }

  /** The failure goes to the caller. */
  async search(query: string, offset = 0): Promise<SpotifyTrack[]> {
    if (!inFramework()) return []
    return invoke('spotify_search', { query, offset })
  }

  /** The queue index of the first added track; nothing when the adding failed. */
  async add(ids: string[]): Promise<number | undefined> {
    if (!inFramework()) return undefined
    try {
      return await invoke('spotify_add', { ids })
    } catch (error) {
      logMessage('error', `nie mogę dodać utworu ze Spotify: ${errorText(error)}`)
      return undefined
    }
  }
}

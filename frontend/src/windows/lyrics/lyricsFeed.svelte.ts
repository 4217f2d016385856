// The lyrics window's state: the sheet of the queue's current entry, asked for again when that
// entry's path changes, and the playback position that picks the highlighted line.
import type { LyricsSheet } from '../../records/lyrics'
import { emit, errorText, inFramework, invoke } from '../../shell/framework'
import { logMessage } from '../../shell/log'
import { Subscriptions } from '../../shell/subscriptions'
import {
  currentLineAt,
  currentPathOfCurrent,
  currentPathOfSnapshot,
  isSpotifySheet,
  POSITION_POLL_MS,
  reportedSeconds,
} from './lyricsView'

export class LyricsFeed {
  sheet = $state.raw<LyricsSheet | null>(null)
  loading = $state(true)
  error = $state('')
  position = $state(0)
  /** Whether the page is shown: a hidden page does not poll. */
  pageVisible = $state(true)

  readonly spotify = $derived(isSpotifySheet(this.sheet))
  readonly lines = $derived(this.sheet?.status === 'ok' ? this.sheet.lines : [])
  readonly synced = $derived(this.sheet?.status === 'ok' && this.sheet.synced)
  readonly current = $derived(currentLineAt(this.lines, this.synced, this.position))
  /** Whether the position is asked of the audio engine: a shown, synced sheet not played by Spotify. */
  readonly polling = $derived(this.pageVisible && this.synced && !this.spotify)

  #requestNumber = 0
  #trackKey = ''
  #pollInFlight = false
  #events = new Subscriptions()

  /** Follows the queue and asks once; outside the program it does nothing. */
  start(): void {
    if (!inFramework()) {
      this.loading = false
      return
    }
    this.#events.follow('playlist:changed', (snapshot) => this.#follow(currentPathOfSnapshot(snapshot)))
    this.#events.follow('playlist:current', (payload) => this.#follow(currentPathOfCurrent(payload)))
    this.#events.follow('spotify:state', (state) => {
      if (!this.spotify) return
      const seconds = reportedSeconds(state.position)
      if (seconds !== null) this.position = seconds
    })
    void this.ask()
  }

  stop(): void {
    this.#events.stop()
  }

  /** Asks for the current entry's sheet; only the answer of the latest ask is applied. */
  async ask(): Promise<void> {
    if (!inFramework()) return
    const number = ++this.#requestNumber
    this.loading = true
    this.error = ''
    try {
      const answer = await invoke('lyrics_current')
      if (number !== this.#requestNumber) return
      this.sheet = answer
      this.#trackKey = answer.track_key
      this.position = 0
    } catch (failure) {
      if (number !== this.#requestNumber) return
      this.error = errorText(failure)
      logMessage('error', `nie mogę pobrać tekstu: ${this.error}`)
    } finally {
      if (number === this.#requestNumber) this.loading = false
    }
  }

  /** Starts polling the position while it is needed; yields the stop. */
  pollWhileNeeded(): () => void {
    if (!this.polling || !inFramework()) return () => {}
    void this.poll()
    const timer = setInterval(() => void this.poll(), POSITION_POLL_MS)
    return () => clearInterval(timer)
  }

  /** One position poll; skipped while the previous one is still under way. */
  async poll(): Promise<void> {
    if (this.#pollInFlight || !this.polling) return
    this.#pollInFlight = true
    try {
      const state = await invoke('audio_state')
      if (state.position !== null && Number.isFinite(state.position)) this.position = state.position
    } catch (failure) {
      logMessage('error', `nie mogę zsynchronizować tekstu: ${errorText(failure)}`)
    } finally {
      this.#pollInFlight = false
    }
  }

  /** Seeks the player to a line's time and highlights it at once; untimed lines do nothing. */
  async seek(at: number | null): Promise<void> {
    if (at === null || !inFramework()) return
    try {
      if (this.spotify) await emit('spotify:command', { kind: 'seek', seconds: at })
      else await invoke('audio_seek', { seconds: at })
      this.position = at
    } catch (failure) {
      logMessage('error', `nie mogę przejść do wersu: ${errorText(failure)}`)
    }
  }

  #follow(path: string): void {
    if (path === this.#trackKey) return
    this.#trackKey = path
    void this.ask()
  }
}

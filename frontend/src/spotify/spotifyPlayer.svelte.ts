import { emit, errorText, inFramework } from '../shell/framework'
import { logMessage } from '../shell/log'
import { Subscriptions } from '../shell/subscriptions'
import type { SpotifyCommand, SpotifyState } from '../records/spotify'

const fraction = (x: number): number => Math.min(1, Math.max(0, Number.isFinite(x) ? x : 0))
const numberOf = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0)

function send(command: SpotifyCommand): Promise<void> {
  return emit('spotify:command', command).catch((error) =>
    logMessage('error', `nie mogę wysłać polecenia do Spotify: ${errorText(error)}`),
  )
}

/**
 * The Spotify player as the main window sees it: the engine's player shape, acting through
 * `spotify:command` (which the main window's frame hands to the player page) and following
 * `spotify:state`.
 */
export class SpotifyPlayer {
  duration = $state(0)
  position = $state(0)
  playing = $state(false)
  stopped = $state(true)
  title = $state('')
  onFinished: () => void = () => {}
  /** A problem the player reported, told once until it clears. */
  onProblem: (text: string) => void = () => {}

  private events: Subscriptions | null = null
  private scrubbing = false
  private lastError: string | null = null

  start(): void {
    if (this.events || !inFramework()) return
    this.events = new Subscriptions()
    void this.events.follow('spotify:state', (state) => this.follow(state))
  }

  dispose(): void {
    this.events?.stop()
    this.events = null
  }

  async load(uri: string, title: string, volume: number): Promise<boolean> {
    this.title = title
    this.duration = 0
    this.position = 0
    this.playing = false
    this.stopped = true
    this.lastError = null
    void send({ kind: 'volume', value: fraction(volume) })
    void send({ kind: 'load', uri, title })
    return true
  }

  play(): void {
    this.playing = true
    this.stopped = false
    void send({ kind: 'play' })
  }

  pause(): void {
    this.playing = false
    void send({ kind: 'pause' })
  }

  toggle(): void {
    if (this.playing) this.pause()
    else this.play()
  }

  stop(): void {
    this.playing = false
    this.stopped = true
    this.position = 0
    void send({ kind: 'stop' })
  }

  async close(): Promise<void> {
    this.playing = false
    this.stopped = true
    this.position = 0
    this.duration = 0
    await send({ kind: 'stop' })
  }

  scrub(f: number): void {
    if (this.duration <= 0) return
    this.scrubbing = true
    this.position = fraction(f) * this.duration
  }

  seek(f: number): void {
    this.scrubbing = false
    if (this.duration <= 0) return
    this.position = fraction(f) * this.duration
    void send({ kind: 'seek', seconds: this.position })
  }

  setVolume(volume: number): void {
    void send({ kind: 'volume', value: fraction(volume) })
  }

  /** One report of the player page, as the frame rebroadcast it. */
  follow(state: SpotifyState): void {
    const error = typeof state.error === 'string' && state.error !== '' ? state.error : null
    if (error === null) this.lastError = null
    else if (error !== this.lastError) {
      this.lastError = error
      logMessage('warn', `odtwarzacz Spotify: ${error}`)
      this.onProblem(error)
    }
    const duration = numberOf(state.duration)
    if (duration > 0) this.duration = duration
    if (!this.scrubbing) this.position = numberOf(state.position)
    this.playing = state.playing === true
    if (this.playing) this.stopped = false
    if (state.ended === true) {
      this.playing = false
      this.stopped = true
      this.position = 0
      this.onFinished()
    }
  }
}

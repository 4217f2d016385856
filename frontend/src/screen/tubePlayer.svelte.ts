import { emit, errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'
import { Subscriptions } from '../shell/subscriptions'
import type { ReportedPlayState, ScreenCommand } from '../records/players'
import { TUBE_COMMAND, TUBE_STATE } from './screen'

/** The short-link host of the video site. */
export const YOUTUBE_SHORT_LINK = 'https://youtu.be'

const ID_RUN = /^[A-Za-z0-9_-]+/

const clamp = (x: number): number => Math.min(1, Math.max(0, Number.isFinite(x) ? x : 0))

/** The video id of a watch link ("…?v=ID" or "…&v=ID") or of a short link; null otherwise. */
export function videoIdOf(url: string): string | null {
  for (let i = url.indexOf('v='); i >= 0; i = url.indexOf('v=', i + 1)) {
    if (i === 0 || (url[i - 1] !== '?' && url[i - 1] !== '&')) continue
    const run = ID_RUN.exec(url.slice(i + 2))?.[0] ?? ''
    if (run.length >= 6) return run
  }
  const short = YOUTUBE_SHORT_LINK.replace(/^https?:\/\//, '') + '/'
  const at = url.indexOf(short)
  if (at >= 0) {
    const run = ID_RUN.exec(url.slice(at + short.length))?.[0] ?? ''
    if (run.length >= 6) return run
  }
  return null
}

function send(command: ScreenCommand): void {
  emit(TUBE_COMMAND, command).catch((error) => logMessage('error', `nie mogę wysłać polecenia do YouTube: ${errorText(error)}`))
}

const numberOf = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0)

/**
 * The screen window's video player as the other windows see it: the same shape as the engine's
 * player, acting through `tube:command` and following `tube:state`.
 */
export class TubePlayer {
  duration = $state(0)
  position = $state(0)
  playing = $state(false)
  stopped = $state(true)
  title = $state('')
  onFinished: () => void = () => {}

  private events: Subscriptions | null = null
  private scrubbing = false
  private lastError: string | null = null

  start(): void {
    if (this.events || !inFramework()) return
    this.events = new Subscriptions()
    void this.events.follow(TUBE_STATE, (state) => this.follow(state))
  }

  dispose(): void {
    this.events?.stop()
    this.events = null
  }

  async load(url: string, title: string, volume: number): Promise<boolean> {
    const video = videoIdOf(url)
    if (!video) {
      logMessage('warn', `nie rozumiem adresu filmu: ${url}`)
      return false
    }
    this.title = title
    this.duration = 0
    this.position = 0
    this.playing = false
    this.stopped = true
    this.lastError = null
    try {
      await invoke('tube_show')
    } catch (error) {
      logMessage('error', `nie mogę otworzyć okna YouTube: ${errorText(error)}`)
      return false
    }
    send({ kind: 'load', video, title })
    send({ kind: 'volume', value: clamp(volume) })
    return true
  }

  play(): void {
    this.playing = true
    this.stopped = false
    send({ kind: 'play' })
  }

  pause(): void {
    this.playing = false
    send({ kind: 'pause' })
  }

  toggle(): void {
    if (this.playing) this.pause()
    else this.play()
  }

  stop(): void {
    this.playing = false
    this.stopped = true
    this.position = 0
    send({ kind: 'stop' })
  }

  scrub(fraction: number): void {
    if (this.duration <= 0) return
    this.scrubbing = true
    this.position = clamp(fraction) * this.duration
  }

  seek(fraction: number): void {
    this.scrubbing = false
    if (this.duration <= 0) return
    const seconds = clamp(fraction) * this.duration
    this.position = seconds
    send({ kind: 'seek', seconds })
  }

  setVolume(volume: number): void {
    send({ kind: 'volume', value: clamp(volume) })
  }

  close(): void {
    this.playing = false
    this.stopped = true
    this.position = 0
    this.duration = 0
    send({ kind: 'stop' })
    invoke('tube_hide').catch((error) => logMessage('error', `nie mogę schować okna YouTube: ${errorText(error)}`))
  }

  /** One state report of the screen's player or of the YouTube web window. */
  follow(state: ReportedPlayState): void {
    const error = typeof state.error === 'string' && state.error !== '' ? state.error : null
    if (error !== null && error !== this.lastError) logMessage('warn', `odtwarzacz YouTube: ${error}`)
    this.lastError = error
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

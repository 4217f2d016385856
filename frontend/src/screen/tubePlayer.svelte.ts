import { errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'
import { fraction, ReportedPlayer } from '../shell/reportedPlayer.svelte'
import { Subscriptions } from '../shell/subscriptions'
import { TUBE_COMMAND, TUBE_LISTENING, TUBE_STATE } from './screen'

/** The short-link host of the video site. */
export const YOUTUBE_SHORT_LINK = 'https://youtu.be'

const ID_RUN = /^[A-Za-z0-9_-]+/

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

/**
 * The screen window's video player as the other windows see it: the same shape as the engine's
 * player, acting through `tube:command` and following `tube:state` (the screen's player or the
 * YouTube web window).
 */
export class TubePlayer extends ReportedPlayer<typeof TUBE_COMMAND> {
  /**
   * The video last sent to the screen and its volume, until the player is closed. A screen window
   * that starts listening only after it was sent (one slow to start on a busy machine, or one
   * started again) gets it once more: the command sent before it listened reached nobody.
   */
  private loaded: { video: string; title: string; volume: number } | null = null
  private screenEvents: Subscriptions | null = null

  constructor() {
    super(TUBE_COMMAND, TUBE_STATE, 'YouTube')
  }

  override start(): void {
    super.start()
    if (this.screenEvents || !inFramework()) return
    this.screenEvents = new Subscriptions()
    void this.screenEvents.follow(TUBE_LISTENING, () => this.resend())
  }

  override dispose(): void {
    super.dispose()
    this.screenEvents?.stop()
    this.screenEvents = null
  }

  private resend(): void {
    const loaded = this.loaded
    if (!loaded) return
    void this.send({ kind: 'load', video: loaded.video, title: loaded.title })
    void this.transport({ kind: 'volume', value: loaded.volume })
  }

  override setVolume(volume: number): void {
    if (this.loaded) this.loaded.volume = fraction(volume)
    super.setVolume(volume)
  }

  async load(url: string, title: string, volume: number): Promise<boolean> {
    const video = videoIdOf(url)
    if (!video) {
      logMessage('warn', `nie rozumiem adresu filmu: ${url}`)
      return false
    }
    this.begin(title)
    try {
      await invoke('tube_show')
    } catch (error) {
      logMessage('error', `nie mogę otworzyć okna YouTube: ${errorText(error)}`)
      return false
    }
    this.loaded = { video, title, volume: fraction(volume) }
    void this.send({ kind: 'load', video, title })
    void this.transport({ kind: 'volume', value: fraction(volume) })
    return true
  }

  close(): void {
    this.loaded = null
    this.halt()
    void this.transport({ kind: 'stop' })
    invoke('tube_hide').catch((error) => logMessage('error', `nie mogę schować okna YouTube: ${errorText(error)}`))
  }
}

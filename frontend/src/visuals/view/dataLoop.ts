// The visualisation's data loop: the program sends about thirty frames a second while it is
// started and the page is shown, and none while the page is hidden; after thirty silent frames
// it sends none until the sound is back, and none of those thirty is drawn once the music stopped.
import { isSilent } from './reaction'

const QUIET_AFTER = 30

export interface LoopHooks {
  /** Asks the program to send the frames (true) or to stop them (false); frames go to `take`. */
  watch: (on: boolean) => void
  /** Draws one frame. */
  draw: (bands: number[], wave: number[]) => void
  active: () => boolean
  hidden: () => boolean
}

export class DataLoop {
  private started = false
  private watching = false
  private silent = 0

  constructor(private readonly hooks: LoopHooks) {}

  get quiet(): boolean {
    return this.silent >= QUIET_AFTER
  }

  start(): void {
    this.started = true
    this.follow()
  }

  stop(): void {
    this.started = false
    this.follow()
  }

  /** The page was hidden or shown again: the frames stop or come again. */
  visibilityChanged(): void {
    this.follow()
  }

  /** One frame of the spectrum and the waveform (empty lists when they cannot be had). */
  take(bands: number[], wave: number[]): void {
    if (!this.watching || this.hooks.hidden()) return
    const stillActive = this.hooks.active()
    const silent = !stillActive || isSilent(bands, wave)
    if (stillActive && !(this.quiet && silent)) this.hooks.draw(bands, wave)
    this.silent = silent ? this.silent + 1 : 0
  }

  private follow(): void {
    const want = this.started && !this.hooks.hidden()
    if (want === this.watching) return
    this.watching = want
    this.hooks.watch(want)
  }
}

// The visualisation's data loop: about thirty readings a second while music plays, never two at
// a time, none while the page is hidden, and only every eighth tick after thirty silent readings.
import { isSilent } from './reaction'

export const TICK_MS = 33
const QUIET_AFTER = 30
const QUIET_EVERY = 8

export interface LoopHooks {
  /** The spectrum and the waveform; empty lists when they cannot be had. */
  read: () => Promise<[number[], number[]]>
  /** Draws one reading. */
  draw: (bands: number[], wave: number[]) => void
  active: () => boolean
  hidden: () => boolean
}

export class DataLoop {
  private timer: ReturnType<typeof setInterval> | undefined
  private busy = false
  private silent = 0
  private ticks = 0

  constructor(private readonly hooks: LoopHooks) {}

  get quiet(): boolean {
    return this.silent >= QUIET_AFTER
  }

  start(): void {
    if (this.timer !== undefined) return
    this.timer = setInterval(() => void this.tick(), TICK_MS)
  }

  stop(): void {
    clearInterval(this.timer)
    this.timer = undefined
  }

  /** One tick; resolves when its work (if any) is done. */
  async tick(): Promise<void> {
    if (this.busy || this.hooks.hidden()) return
    this.ticks += 1
    if (this.quiet && this.ticks % QUIET_EVERY !== 0) return
    this.busy = true
    try {
      const [bands, wave] = await this.hooks.read()
      const stillActive = this.hooks.active()
      const silent = !stillActive || isSilent(bands, wave)
      if (stillActive && !(this.quiet && silent)) this.hooks.draw(bands, wave)
      this.silent = silent ? this.silent + 1 : 0
    } finally {
      this.busy = false
    }
  }
}

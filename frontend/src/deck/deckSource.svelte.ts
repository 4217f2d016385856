import type { ReportedPlayState } from '../records/players'
import type { EventName, EventPayload } from '../shell/eventMap'
import { errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'
import { Subscriptions } from '../shell/subscriptions'

const POLL_MS = 125

export interface PlayState {
  position: number
  duration: number
  playing: boolean
}

export const stoppedState = (): PlayState => ({ position: 0, duration: 0, playing: false })

/** A state from the engine or a player's event; anything missing or not a number reads 0. */
function asPlayState(value: ReportedPlayState | null | undefined): PlayState {
  const number = (x: unknown) => (typeof x === 'number' && Number.isFinite(x) ? x : 0)
  return { position: number(value?.position), duration: number(value?.duration), playing: value?.playing === true }
}

/**
 * What the turntable and the cassette both follow: the engine's state polled every
 * 125 ms (held still while a record or reel is held) and the page events of the players.
 */
export class DeckFeed {
  // Replaced whole on every poll and every hold.
  local: PlayState = $state.raw(stoppedState())
  holding = $state(false)

  private timer: ReturnType<typeof setInterval> | undefined
  private readonly events = new Subscriptions()
  private disposed = false

  constructor(
    private readonly failure: string,
    private readonly onLocal: (state: PlayState) => void = () => {},
  ) {}

  start(): void {
    if (!inFramework()) return
    void this.poll()
    this.timer = setInterval(() => void this.poll(), POLL_MS)
  }

  follow<E extends EventName>(event: E, handler: (payload: EventPayload<E>) => void): void {
    void this.events.follow(event, handler)
  }

  dispose(): void {
    this.disposed = true
    clearInterval(this.timer)
    this.events.stop()
  }

  private async poll(): Promise<void> {
    try {
      const state = asPlayState(await invoke('audio_state'))
      if (this.disposed || this.holding) return
      this.local = state
      this.onLocal(state)
    } catch (error) {
      logMessage('error', `${this.failure}: ${errorText(error)}`)
    }
  }
}

export { asPlayState }

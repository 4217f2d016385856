import { errorText, inFramework, invoke, listen } from '../../shell/framework'
import { logMessage } from '../../shell/log'

const POLL_MS = 125

export interface PlayState {
  position: number
  duration: number
  playing: boolean
}

export const stoppedState = (): PlayState => ({ position: 0, duration: 0, playing: false })

/** A state from the engine or a player's event; anything missing or not a number reads 0. */
function asPlayState(value: { position?: unknown; duration?: unknown; playing?: unknown } | null | undefined): PlayState {
  const number = (x: unknown) => (typeof x === 'number' && Number.isFinite(x) ? x : 0)
  return { position: number(value?.position), duration: number(value?.duration), playing: value?.playing === true }
}

/**
 * What the turntable and the cassette both follow: the engine's state polled every
 * 125 ms (held still while a record or reel is held) and the page events of the players.
 */
export class DeckFeed {
  local: PlayState = $state(stoppedState())
  holding = $state(false)

  private timer: ReturnType<typeof setInterval> | undefined
  private unlisteners: Array<() => void> = []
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

  follow<T>(event: string, handler: (payload: T) => void): void {
    if (!inFramework()) return
    listen<T>(event, handler)
      .then((stop) => (this.disposed ? stop() : this.unlisteners.push(stop)))
      .catch(() => {})
  }

  dispose(): void {
    this.disposed = true
    clearInterval(this.timer)
    for (const stop of this.unlisteners.splice(0)) stop()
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

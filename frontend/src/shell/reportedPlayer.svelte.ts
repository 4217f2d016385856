import type { EventPayload } from './eventMap'
import { emit, errorText, inFramework } from './framework'
import { logMessage } from './log'
import { Subscriptions } from './subscriptions'
import type { ReportedPlayState, TransportCommand } from '../records/players'

type CommandEvent = 'tube:command' | 'spotify:command'
type StateEvent = 'tube:state' | 'spotify:state'

/** A fraction: clamped to 0…1, anything that is not a finite number read as 0. */
export const fraction = (x: number): number => Math.min(1, Math.max(0, Number.isFinite(x) ? x : 0))
const numberOf = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0)

/**
 * A player that runs in another page, as the windows driving it see it: the engine's player
 * shape, acting through one command event and following the state reports of another. The
 * page's own reports are the truth; the proxy only guesses ahead of them between two reports.
 */
export abstract class ReportedPlayer<C extends CommandEvent> {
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

  /** `service` names the player in the log ("odtwarzacz {service}: …"). */
  protected constructor(
    private readonly commands: C,
    private readonly states: StateEvent,
    private readonly service: string,
  ) {}

  start(): void {
    if (this.events || !inFramework()) return
    this.events = new Subscriptions()
    void this.events.follow(this.states, (state) => this.follow(state))
  }

  dispose(): void {
    this.events?.stop()
    this.events = null
  }

  /** Settles once the command is sent; a failure is logged, never thrown. */
  protected send(command: EventPayload<C>): Promise<void> {
    return emit(this.commands, command).catch((error) =>
      logMessage('error', `nie mogę wysłać polecenia do ${this.service}: ${errorText(error)}`),
    )
  }

  /** A transport request: every player's command event takes it. */
  protected transport(command: TransportCommand): Promise<void> {
    return this.send(command as EventPayload<C>)
  }

  /** A new track: nothing known of it yet. */
  protected begin(title: string): void {
    this.title = title
    this.duration = 0
    this.position = 0
    this.playing = false
    this.stopped = true
    this.lastError = null
  }

  /** Stopped with no track length: what closing the player leaves. */
  protected halt(): void {
    this.playing = false
    this.stopped = true
    this.position = 0
    this.duration = 0
  }

  play(): void {
    this.playing = true
    this.stopped = false
    void this.transport({ kind: 'play' })
  }

  pause(): void {
    this.playing = false
    void this.transport({ kind: 'pause' })
  }

  toggle(): void {
    if (this.playing) this.pause()
    else this.play()
  }

  stop(): void {
    this.playing = false
    this.stopped = true
    this.position = 0
    void this.transport({ kind: 'stop' })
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
    void this.transport({ kind: 'seek', seconds: this.position })
  }

  setVolume(volume: number): void {
    void this.transport({ kind: 'volume', value: fraction(volume) })
  }

  /** One state report of the player page; a drag in progress keeps its position. */
  follow(state: ReportedPlayState): void {
    const error = typeof state.error === 'string' && state.error !== '' ? state.error : null
    if (error === null) this.lastError = null
    else if (error !== this.lastError) {
      this.lastError = error
      logMessage('warn', `odtwarzacz ${this.service}: ${error}`)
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

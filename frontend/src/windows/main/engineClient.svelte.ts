import type { AudioState, TrackInfo, VisualFrame } from '../../records/audio'
import type { ArgsOf, CommandName } from '../../shell/commandMap'
import { errorText, inFramework, invoke, listen } from '../../shell/framework'
import { logMessage } from '../../shell/log'

const STATE_POLL_MS = 100
// The state is read only while it is shown moving. With the window not shown, or paused or stopped, nothing
// is read: a transport command (from any window) and the end of a track are told by "audio:transport", a
// local action or the window being shown again needs the answer, and each of them reads at once. Only while
// a remote player's sound is heard is the state read once a second.
const QUIET_POLL_MS = 1000
const HOLD_MS = 300

const clamp01 = (value: number) => (Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0)

/** What every player of the main window offers: the engine, and later the remote players. */
export interface Player {
  readonly duration: number
  readonly position: number
  readonly playing: boolean
  readonly stopped: boolean
  play(): void
  toggle(): void
  stop(): void
  scrub(p: number): void
  seek(p: number): void
}

/** The page-side mirror of the audio engine; one per main window. */
export class EngineClient implements Player {
  duration = $state(0)
  position = $state(0)
  playing = $state(false)
  stopped = $state(true)
  volume = $state(1)
  balance = $state(0.5)
  info: TrackInfo | null = $state(null)
  underruns = $state(0)
  transparent = $state(false)
  // The latest frames the program sent. Not reactive: each frame goes straight to the sinks
  // (the visualiser draws it), and nothing else on the page changes with it.
  spectrum: number[] = []
  wave: number[] = []
  private scope = $state(false)
  listening = $state(false)
  onFinished: () => void = () => {}

  private stateTimer: ReturnType<typeof setTimeout> | undefined
  private statePolling = false
  private stateInFlight = false
  private lastStateRead = Number.NEGATIVE_INFINITY
  private shown = true
  private visualActive = false
  // The program sends the frames while this is set (audio_visual_watch).
  private visualWatching = false
  private stopFrames: (() => void) | undefined
  private readonly visualSinks = new Set<(values: readonly number[], scope: boolean) => void>()
  private scrubbing = false
  private holdUntil = 0
  // After a transport command from anywhere the engine takes a moment to follow: read until then.
  private settleUntil = 0
  private loaded = false
  private finishHandled = false
  // Grows when a load is asked for and again when it is answered: a state read asked for at
  // another count speaks of another track (or of none yet) and is dropped, so that the end of
  // the old track, read before a load and answered after it, never ends the new one.
  private loadCount = 0
  // Loads go to the engine one at a time, in the order they were asked for; one overtaken by a
  // newer one before its turn is not sent at all.
  private loadTurn = 0
  private loading: Promise<void> = Promise.resolve()
  // The end of a track was told while a state read was on its way: read again at once after it.
  private readAgain = false
  // The end of a track was told: the next read goes out even while the visual frames bring the state.
  private endTold = false
  // Once the engine could not be reached the client stays down; a new window starts over.
  private disposed = false

  get scopeMode(): boolean {
    return this.scope
  }

  /** The scope shows the waveform, every other mode the spectrum: the watch follows the mode. */
  set scopeMode(scope: boolean) {
    if (scope === this.scope) return
    this.scope = scope
    if (this.visualWatching) this.watchVisual()
  }

  /** A track is loaded: play and stop have something to act on. */
  get isLoaded(): boolean {
    return this.loaded
  }

  private send<K extends CommandName>(command: K, ...args: ArgsOf<K>): void {
    if (!inFramework()) return
    invoke(command, ...args).catch((error) => logMessage('error', `${command} nie powiodło się: ${errorText(error)}`))
  }

  private hold(): void {
    this.holdUntil = performance.now() + HOLD_MS
    // After a local action the engine's answer matters at once, at the fast rate.
    this.pollStateSoon()
  }

  async adopt(): Promise<void> {
    if (!inFramework()) return
    try {
      const state = await invoke('audio_state')
      this.volume = clamp01(state.volume)
      this.balance = clamp01(state.balance)
    } catch (error) {
      logMessage('error', `nie mogę odczytać ustawień silnika: ${errorText(error)}`)
    }
  }

  /** Loads the track; false when it failed or a newer load was asked for before its turn. */
  async load(path: string): Promise<boolean> {
    if (!inFramework()) {
      logMessage('error', 'silnik audio działa tylko w programie')
      return false
    }
    const turn = ++this.loadTurn
    const before = this.loading
    let done = () => {}
    this.loading = new Promise<void>((resolve) => (done = resolve))
    try {
      await before
      if (turn !== this.loadTurn) return false
      return await this.loadNow(path)
    } finally {
      done()
    }
  }

  /** Whether a load newer than the last one answered has been asked for. */
  get loadPending(): boolean {
    return this.loadCount % 2 === 1
  }

  private async loadNow(path: string): Promise<boolean> {
    this.loadCount += 1
    try {
      const info = await invoke('audio_load', { path })
      this.loadCount += 1
      this.info = info
      this.duration = info.duration_seconds ?? 0
      this.position = 0
      this.playing = false
      this.stopped = true
      this.loaded = true
      this.finishHandled = false
      const bits = info.bits_per_sample !== null ? `${info.bits_per_sample} bit, ` : ''
      logMessage('info', `otwarto: ${info.codec}, ${bits}${info.sample_rate} Hz, ${info.channels} kan.`)
      this.send('audio_set_volume', { value: this.volume })
      this.send('audio_set_balance', { value: this.balance })
      this.startStatePoll()
      return true
    } catch (error) {
      this.loadCount += 1
      this.loaded = false
      logMessage('error', `nie udało się wczytać utworu: ${errorText(error)}`)
      return false
    }
  }

  play(): void {
    if (!this.loaded || this.playing) return
    this.playing = true
    this.stopped = false
    this.finishHandled = false
    this.hold()
    this.send('audio_play')
  }

  pause(): void {
    if (!this.playing) return
    this.playing = false
    this.hold()
    this.send('audio_pause')
  }

  toggle(): void {
    if (this.playing) this.pause()
    else this.play()
  }

  stop(): void {
    if (!this.loaded) return
    this.playing = false
    this.stopped = true
    this.position = 0
    this.hold()
    this.send('audio_stop')
  }

  scrub(p: number): void {
    if (!(this.duration > 0)) return
    this.scrubbing = true
    this.position = clamp01(p) * this.duration
  }

  seek(p: number): void {
    this.scrubbing = false
    if (!this.loaded || !(this.duration > 0)) return
    const seconds = clamp01(p) * this.duration
    this.position = seconds
    this.stopped = false
    this.hold()
    this.send('audio_seek', { seconds })
  }

  setVolume(value: number): void {
    this.volume = clamp01(value)
    this.send('audio_set_volume', { value: this.volume })
  }

  setBalance(value: number): void {
    this.balance = clamp01(value)
    this.send('audio_set_balance', { value: this.balance })
  }

  async listen(): Promise<boolean> {
    if (!inFramework()) return false
    try {
      await invoke('audio_listen')
      this.listening = true
      this.startStatePoll()
      return true
    } catch (error) {
      this.listening = false
      logMessage('warn', `podsłuch wyjścia niedostępny: ${errorText(error)}`)
      return false
    }
  }

  unlisten(): void {
    if (!this.listening) return
    this.listening = false
    this.send('audio_unlisten')
  }

  /** Hands every visual frame to `sink`, and the empty lists when the frames stop; answers how to stop. */
  onVisual(sink: (values: readonly number[], scope: boolean) => void): () => void {
    this.visualSinks.add(sink)
    return () => this.visualSinks.delete(sink)
  }

  private tellVisual(values: readonly number[], scope: boolean): void {
    for (const sink of this.visualSinks) sink(values, scope)
  }

  setVisualizationActive(active: boolean): void {
    if (active === this.visualActive) return
    this.visualActive = active
    if (active) this.startVisual()
    else this.stopVisual()
  }

  /** Whether the window is shown: while it is not, the state is not read. */
  setShown(shown: boolean): void {
    if (shown === this.shown) return
    this.shown = shown
    if (shown) this.pollStateSoon()
  }

  /**
   * A transport command moved the engine (perhaps from another window) or a track ran out ("end"):
   * read soon, and at once for the end, since the next track is asked for only once it is read.
   */
  engineMoved(what?: string): void {
    this.settleUntil = performance.now() + HOLD_MS
    if (what !== 'end') {
      this.pollStateSoon()
      return
    }
    if (!this.statePolling) return
    this.endTold = true
    if (this.stateInFlight) this.readAgain = true
    else this.scheduleStatePoll(0)
  }

  dispose(): void {
    this.disposed = true
    this.statePolling = false
    clearTimeout(this.stateTimer)
    this.stateTimer = undefined
    this.visualActive = false
    this.stopVisual()
    this.stopFrames?.()
    this.stopFrames = undefined
  }

  private startStatePoll(): void {
    if (this.statePolling || this.disposed) return
    this.statePolling = true
    this.scheduleStatePoll()
  }

  /**
   * 100 ms while the clock and the slider move on screen, once a second while a remote player's sound is
   * heard, and no timer at all (null) otherwise.
   */
  private statePeriod(): number | null {
    const now = performance.now()
    const moving = this.playing || now < this.holdUntil || now < this.settleUntil
    if (moving && this.shown) return STATE_POLL_MS
    return this.listening ? QUIET_POLL_MS : null
  }

  private scheduleStatePoll(period = this.statePeriod()): void {
    clearTimeout(this.stateTimer)
    this.stateTimer = undefined
    if (period !== null) this.stateTimer = setTimeout(() => void this.pollState(), period)
  }

  /** Brings the next state read forward to the fast rate (a quiet wait may have a second to run). */
  private pollStateSoon(): void {
    if (this.statePolling && !this.stateInFlight) this.scheduleStatePoll(STATE_POLL_MS)
  }

  private async pollState(): Promise<void> {
    this.stateTimer = undefined
    // While the visual frames come they bring the state along with one frame in three, so the
    // clock, the slider and the visualiser change in the same frame; this timer only stands by.
    const told = this.endTold
    this.endTold = false
    if (!told && this.visualWatching && performance.now() - this.lastStateRead < 2 * STATE_POLL_MS) {
      this.scheduleStatePoll()
      return
    }
    this.stateInFlight = true
    try {
      await this.readState()
    } finally {
      this.stateInFlight = false
      const again = this.readAgain
      this.readAgain = false
      if (this.statePolling && this.stateTimer === undefined) this.scheduleStatePoll(again ? 0 : undefined)
    }
  }

  private async readState(): Promise<void> {
    const count = this.loadCount
    let state: AudioState
    try {
      state = await invoke('audio_state')
    } catch (error) {
      this.lose(error)
      return
    }
    this.applyState(state, count)
  }

  private lose(error: unknown): void {
    this.dispose()
    logMessage('error', `utracono kontakt z silnikiem audio: ${errorText(error)}`)
  }

  private applyState(state: AudioState, count: number): void {
    this.lastStateRead = performance.now()
    // Read while a load was on its way, or before it was answered: another track's state.
    if (count !== this.loadCount || this.loadPending) return
    this.underruns = state.underruns
    this.transparent = state.transparent
    if (typeof state.duration === 'number' && state.duration > 0) this.duration = state.duration
    // The end is taken even during the hold after a local action: a track shorter than the hold
    // has ended by then, and its successor is wanted at once.
    if (state.finished) {
      if (this.finishHandled) return
      this.finishHandled = true
      this.playing = false
      this.stopped = true
      this.position = 0
      this.hold()
      this.send('audio_stop')
      this.onFinished()
      return
    }
    if (performance.now() < this.holdUntil || state.finished) return
    this.playing = state.playing
    if (!this.scrubbing && typeof state.position === 'number') this.position = state.position
  }

  private startVisual(): void {
    if (!inFramework() || this.disposed) return
    if (!this.stopFrames) {
      let stop: (() => void) | undefined
      void listen('audio:visual', (frame) => this.takeFrame(frame)).then((unlisten) => {
        if (this.disposed) unlisten()
        else stop = unlisten
      })
      this.stopFrames = () => stop?.()
    }
    this.visualWatching = true
    this.watchVisual()
  }

  /** Asks the program for the frames of the mode shown (a second ask changes what it sends). */
  private watchVisual(): void {
    const scope = this.scope
    invoke('audio_visual_watch', scope ? { waveform: true } : { spectrum: true }).catch((error) => {
      if (!this.visualWatching || scope !== this.scope) return
      this.visualActive = false
      this.stopVisual()
      logMessage('error', `wizualizacja zamilkła: ${errorText(error)}`)
    })
  }

  private stopVisual(): void {
    if (this.visualWatching) {
      this.visualWatching = false
      this.send('audio_visual_unwatch')
    }
    this.spectrum = []
    this.wave = []
    this.tellVisual(this.spectrum, false)
    this.tellVisual(this.wave, true)
  }

  private takeFrame(frame: VisualFrame): void {
    // A frame sent before the watch ended, or of the mode shown before.
    if (!this.visualWatching) return
    // The state comes in the same frame as the picture, so the clock, the slider and the
    // visualiser change in one update for one crossing.
    if (frame.state && this.statePolling) this.applyState(frame.state, this.loadCount)
    const values = this.scope ? frame.waveform : frame.spectrum
    if (!Array.isArray(values)) return
    if (this.scope) this.wave = values
    else this.spectrum = values
    this.tellVisual(values, this.scope)
  }
}

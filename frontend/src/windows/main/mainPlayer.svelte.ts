import type { ArgsOf, CommandName, CommandResult } from '../../shell/commandMap'
import { errorText, inFramework, invoke } from '../../shell/framework'
import { problemNoticeMs } from '../../controls/marquee'
import { logMessage } from '../../shell/log'
import { Subscriptions } from '../../shell/subscriptions'
import type { SettingsSnapshot } from '../../records/settings'
import { pollSettingsSnapshot } from '../../shell/settingsSnapshot'
import { sendLocalEnd, showCoverOnScreen } from '../../screen/screen'
import type { UiTexts } from '../../texts'
import type { Entry } from '../../records/playlist'
import { PlaylistStore } from '../../queue/playlistStore.svelte'
import { EngineClient, type Player } from './engineClient.svelte'
import { balanceNotice, gripFromSnapshot, volumeNotice } from './playerNotices'
import { TubePlayer } from '../../screen/tubePlayer.svelte'
import { plugSpotifyIntoMainWindow } from '../../spotify/mainWindow'
import { registerRemotePlayer, remotePlayer, type RemoteKind } from './remotePlayers'
import { modeAt, nextMode, VISUALISER_MODES, type VisualiserMode } from './visualiserMath'

const NOTICE_MS = 1200
const UNSUPPORTED_MS = 3500
const PROBLEM_MS = 6000

/** Everything the main window keeps: the engine mirror, the queue and the window's own state. */
export class MainPlayer {
  readonly engine = new EngineClient()
  readonly queue = new PlaylistStore()

  playlistVisible = $state(false)
  eqVisible = $state(false)
  countdown = $state(false)
  notice: string | null = $state(null)
  mode: VisualiserMode = $state('bars')
  peaks = $state(true)
  echo = $state(true)
  falloff = $state(1)
  grip = $state(100)
  round = $state(false)
  shuffle = $state(false)
  repeat = $state(false)
  remotePlaying = $state(false)
  remoteKind: RemoteKind = $state('youtube')
  cutEnd: number | null = $state(null)
  /** Whether the window is on screen (not minimised or hidden): only then is anything drawn. */
  shown = $state(true)

  /** An entry was asked to play since the window started: start-up then leaves the engine alone. */
  private chosen = false
  /** Counts the entries asked to play: one overtaken by a newer one while it loads is not played. */
  private plays = 0
  private noticeTimer: ReturnType<typeof setTimeout> | undefined
  private readonly events = new Subscriptions()
  private stopVisibility = () => {}

  constructor(private readonly texts: () => UiTexts) {
    // "youtube" entries play in the screen window; the main window keeps its one proxy.
    if (!remotePlayer('youtube')) registerRemotePlayer('youtube', new TubePlayer())
    // "spotify" entries play in the window's own invisible frame; what goes wrong there is told here.
    plugSpotifyIntoMainWindow((text) => this.showNotice(text, problemNoticeMs(text, PROBLEM_MS)))
  }

  get player(): Player {
    if (this.remotePlaying) return remotePlayer(this.remoteKind) ?? this.engine
    return this.engine
  }

  get visualisationActive(): boolean {
    if (this.remotePlaying) return (remotePlayer(this.remoteKind)?.playing ?? false) && this.engine.listening
    return this.engine.playing
  }

  /** The visualiser moves only while there is sound to show and a window to show it in. */
  get visualiserRunning(): boolean {
    return this.visualisationActive && this.shown
  }

  get title(): string {
    return this.queue.currentEntry?.title ?? this.texts().player.noTrack
  }

  get cutAllowed(): boolean {
    const entry = this.queue.currentEntry
    return !this.remotePlaying && (entry === null || entry.source === 'local')
  }

  showNotice(text: string, ms = NOTICE_MS): void {
    clearTimeout(this.noticeTimer)
    this.notice = text
    this.noticeTimer = setTimeout(() => (this.notice = null), ms)
  }

  private command<K extends CommandName>(failure: string, command: K, ...args: ArgsOf<K>): Promise<CommandResult<K> | undefined> {
    return invoke(command, ...args).catch((error) => {
      logMessage('error', `${failure}: ${errorText(error)}`)
      return undefined
    })
  }

  start(): void {
    if (!inFramework()) return
    const t = () => this.texts().player
    this.events.follow('playlist:play', (entry) => void this.playEntry(entry))
    this.events.follow('settings:restored', (snapshot) => this.applySnapshot(snapshot))
    this.events.follow('tube:hung', () => this.showNotice(t().screenHung, 5000))
    this.events.follow('plugins:installed', (payload) => this.showNotice(t().installed(payload.name), 4000))
    this.events.follow('playlist:rejected', () => this.showNotice(t().unsupported, UNSUPPORTED_MS))
    this.events.follow('handoff:done', () => {
      this.engine.pause()
      this.showNotice(t().handoffDone, 4000)
    })
    this.events.follow('audio:transport', (what) => this.engine.engineMoved(what))
    this.events.follow('playlist:visible', (visible) => (this.playlistVisible = visible))
    this.events.follow('eq:visible', (visible) => (this.eqVisible = visible))
    this.events.follow('settings:grip', (grip) => (this.grip = grip))
    this.events.follow('settings:thumb', (round) => (this.round = round))
    if (typeof document !== 'undefined') {
      const visibility = () => this.setShown(document.visibilityState !== 'hidden')
      document.addEventListener('visibilitychange', visibility)
      this.stopVisibility = () => document.removeEventListener('visibilitychange', visibility)
      visibility()
    }
    void this.startUp()
  }

  private async startUp(): Promise<void> {
    try {
      const snapshot = await pollSettingsSnapshot()
      if (!snapshot) logMessage('warn', 'ustawienia nie doczekały się wczytania stanu')
      else this.applySnapshot(snapshot)
      this.playlistVisible = await invoke('playlist_visible')
      this.eqVisible = await invoke('eq_visible')
    } catch (error) {
      logMessage('error', `nie mogę odczytać ustawień: ${errorText(error)}`)
    }
    this.engine.onFinished = () => {
      void sendLocalEnd()
      void this.queue.next()
    }
    for (const kind of ['youtube', 'spotify'] as const) {
      const remote = remotePlayer(kind)
      if (!remote) continue
      // Only the player that sounds moves the queue on: a report of another one that ended is
      // not the end of the current entry.
      remote.onFinished = () => {
        if (this.remotePlaying && this.remoteKind === kind) void this.queue.next()
      }
      remote.start()
    }
    await this.engine.adopt()
    await this.queue.start()
    // The restored entry is loaded ready to play, unless a play chosen while the window started
    // (sent once its page was ready) already loaded what to play.
    const entry = this.queue.currentEntry
    if (!this.chosen && entry?.source === 'local' && (await this.engine.load(entry.path)))
      void showCoverOnScreen(entry.path, entry.title)
  }

  applySnapshot(snapshot: SettingsSnapshot): void {
    this.countdown = snapshot.countdown
    this.shuffle = snapshot.shuffle
    this.repeat = snapshot.repeat
    this.peaks = snapshot.peaks
    this.echo = snapshot.echo
    this.falloff = snapshot.falloff
    this.round = snapshot.round
    this.mode = modeAt(snapshot.visual)
    this.engine.scopeMode = this.mode === 'scope'
    this.grip = gripFromSnapshot(snapshot.grip)
  }

  dispose(): void {
    this.events.stop()
    for (const kind of ['youtube', 'spotify'] as const) remotePlayer(kind)?.dispose?.()
    this.stopVisibility()
    this.engine.dispose()
    this.queue.dispose()
    clearTimeout(this.noticeTimer)
  }

  private endRemote(): void {
    if (!this.remotePlaying) return
    this.remotePlaying = false
    this.engine.unlisten()
    remotePlayer(this.remoteKind)?.close()
  }

  /** The play button: the active player plays what it has. With nothing loaded, a queue that has
   * entries but none current (files given at start, say) starts with the entry Next would choose. */
  play(): void {
    const nothingToPlay = !this.remotePlaying && !this.engine.isLoaded
    if (nothingToPlay && this.queue.current === null && this.queue.entries.length > 0) {
      void this.queue.next()
      return
    }
    this.player.play()
  }

  async playEntry(entry: Entry): Promise<void> {
    if (!inFramework()) return
    this.chosen = true
    const play = ++this.plays
    if (entry.source === 'youtube' || entry.source === 'spotify') {
      await this.playRemote(entry, entry.source)
      return
    }
    this.endRemote()
    const loaded = await this.engine.load(entry.path)
    // A newer entry was asked for meanwhile: that one is the current entry and it plays.
    if (play !== this.plays) return
    if (!loaded) {
      this.engine.stop()
      this.showNotice(this.texts().player.unsupported, UNSUPPORTED_MS)
      return
    }
    // A file that states no length (a CBR MP3 without a frame count, ADTS) plays as a stream does:
    // its clock runs and its end moves the queue on.
    void showCoverOnScreen(entry.path, entry.title)
    this.engine.play()
    logMessage('info', `odtwarzanie: ${entry.title}`)
  }

  private async playRemote(entry: Entry, kind: RemoteKind): Promise<void> {
    this.engine.stop()
    const other: RemoteKind = kind === 'youtube' ? 'spotify' : 'youtube'
    if (this.remotePlaying && this.remoteKind === other) remotePlayer(other)?.close()
    const player = remotePlayer(kind)
    if (!player) {
      // The player of this source is not part of this build yet.
      this.remotePlaying = false
      logMessage('warn', `brak odtwarzacza dla źródła ${kind}: ${entry.title}`)
      this.showNotice(this.texts().player.unsupported, UNSUPPORTED_MS)
      return
    }
    this.remoteKind = kind
    this.remotePlaying = true
    if (!(await player.load(entry.path, entry.title, this.engine.volume))) {
      player.stop()
      return
    }
    await this.engine.listen()
    player.play()
    logMessage('info', kind === 'spotify' ? `odtwarzanie ze Spotify: ${entry.title}` : `odtwarzanie z YouTube: ${entry.title}`)
  }

  setVolume(value: number): void {
    this.engine.setVolume(value)
    remotePlayer('youtube')?.setVolume(this.engine.volume)
    remotePlayer('spotify')?.setVolume(this.engine.volume)
    this.showNotice(volumeNotice(this.texts().player, this.engine.volume))
  }

  setBalance(value: number): void {
    this.engine.setBalance(value)
    this.showNotice(balanceNotice(this.texts().player, this.engine.balance))
  }

  toggleCountdown(): void {
    this.countdown = !this.countdown
    void this.command('nie mogę zapisać trybu zegara', 'set_clock_countdown', { value: this.countdown })
  }

  private sendModes(): void {
    void this.command('nie mogę zapisać trybów odtwarzania', 'set_playback_modes', { shuffle: this.shuffle, repeat: this.repeat })
  }

  toggleShuffle(): void {
    this.shuffle = !this.shuffle
    this.sendModes()
  }

  toggleRepeat(): void {
    this.repeat = !this.repeat
    this.sendModes()
  }

  nextVisualiser(): void {
    this.mode = nextMode(this.mode)
    this.engine.scopeMode = this.mode === 'scope'
    const value = VISUALISER_MODES.indexOf(this.mode)
    void this.command('nie mogę zapisać rodzaju wizualizacji', 'set_visualiser_mode', { value })
  }

  async toggleEqualizer(): Promise<void> {
    const visible = await this.command('nie mogę przełączyć korektora', 'eq_toggle')
    if (typeof visible === 'boolean') this.eqVisible = visible
  }

  async togglePlaylist(): Promise<void> {
    const visible = await this.command('nie mogę przełączyć listy', 'playlist_toggle')
    if (typeof visible === 'boolean') this.playlistVisible = visible
  }

  setShown(shown: boolean): void {
    this.shown = shown
    this.engine.setShown(shown)
  }

  /** Tells the program whether sound is being visualised (other windows follow it). */
  reportVisualisation(active: boolean): void {
    void this.command('nie mogę przekazać stanu wizualizacji', 'visualisation_active_set', { value: active })
  }
}

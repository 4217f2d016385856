import { currentWindow, errorText, inFramework, invoke } from '../../shell/framework'
import { logMessage } from '../../shell/log'
import { Subscriptions } from '../../shell/subscriptions'
import type { UiTexts } from '../../texts'
import { VisualPacks } from '../../visualPacks/visualPacks.svelte'

type ScreenTexts = UiTexts['screen']

const NOTICE_MS = 4000
const PAGER_MS = 2000
const HEARTBEAT_MS = 1000

/**
 * The screen window's side of the visualisation: the stored kind, the switch, whether music
 * plays and the CRT look (each read at start and followed through its event), the full-screen
 * flag, the menus and the notice of a kind the backend refused.
 */
export class ScreenVisuals {
  kind = $state('random')
  private visOn = $state(false)
  active = $state(false)
  crt = $state(false)
  fullscreen = $state(false)
  /** The key of the preset on screen, as the view reports it. */
  shown = $state('')
  /** The kinds listed as hung are known: until then no visualisation starts, so none can roll one. */
  ready = $state(false)
  /** The window is out of sight: nothing is drawn and nothing is polled. */
  hidden = $state(typeof document !== 'undefined' && document.hidden)
  notice = $state('')
  menu: 'family' | 'variant' | null = $state(null)
  pager = $state(false)
  readonly packs: VisualPacks

  private readonly events = new Subscriptions()
  private stopPacks = () => {}
  private noticeTimer: ReturnType<typeof setTimeout> | undefined
  private pagerTimer: ReturnType<typeof setTimeout> | undefined
  private beatTimer: ReturnType<typeof setInterval> | undefined
  private readonly visibility = () => this.followVisibility()

  constructor(
    private readonly lang: () => string,
    private readonly texts: () => ScreenTexts,
  ) {
    this.packs = new VisualPacks(lang)
  }

  /** The visualisation switch; with it off no preset is on screen. */
  get vis(): boolean {
    return this.visOn
  }

  set vis(on: boolean) {
    this.visOn = on
    if (!on) this.shown = ''
  }

  /** The family of the current kind and its keys, the variants. */
  get family(): number {
    return this.packs.familyOf(this.kind)
  }

  get variants(): string[] {
    return this.packs.families[this.family] ?? []
  }

  async start(): Promise<void> {
    this.stopPacks = this.packs.start()
    document.addEventListener('visibilitychange', this.visibility)
    this.followVisibility()
    if (!inFramework()) {
      this.ready = true
      return
    }
    void this.events.follow('screen:kind', (k) => typeof k === 'string' && (this.kind = k))
    void this.events.follow('screen:vis', (v) => (this.vis = v === true))
    void this.events.follow('visualisation:active', (v) => (this.active = v === true))
    void this.events.follow('screen:style', (v) => (this.crt = v === true))
    const read = async <T>(run: () => Promise<T>, apply: (v: T) => void) => {
      try {
        apply(await run())
      } catch {
        // the event brings the value later
      }
    }
    await Promise.all([
      this.readHung(),
      read(() => invoke('screen_kind'), (k) => (this.kind = k)),
      read(() => invoke('screen_vis'), (v) => (this.vis = v)),
      read(() => invoke('visualisation_active'), (v) => (this.active = v)),
      read(() => invoke('screen_crt'), (v) => (this.crt = v)),
      this.readFullscreen(),
    ])
  }

  dispose(): void {
    this.events.stop()
    this.stopPacks()
    document.removeEventListener('visibilitychange', this.visibility)
    clearInterval(this.beatTimer)
    clearTimeout(this.noticeTimer)
    clearTimeout(this.pagerTimer)
  }

  /**
   * The view puts a new preset on screen. The watchdog is told at once, before the first frame:
   * should that frame lock the page, the hang is blamed on this preset, not on the one before.
   */
  showing(key: string): Promise<unknown> | undefined {
    this.shown = key
    return this.beat()
  }

  /**
   * The backend's watchdog takes a page that stops beating for a hung one; a failed beat is not
   * worth a log line. Answers once the beat was heard (or failed).
   */
  private beat(): Promise<unknown> | undefined {
    if (!inFramework()) return undefined
    return invoke('screen_heartbeat', { shown: this.vis ? this.shown : '' }).catch(() => {})
  }

  /** Beats once a second while the window is in sight; the watchdog ignores a hidden window. */
  private followVisibility(): void {
    this.hidden = document.hidden
    clearInterval(this.beatTimer)
    this.beatTimer = undefined
    if (this.hidden) return
    this.beat()
    this.beatTimer = setInterval(() => this.beat(), HEARTBEAT_MS)
  }

  private async readHung(): Promise<void> {
    try {
      const kinds = await invoke('screen_blocked')
      this.packs.hung = new Set(Array.isArray(kinds) ? kinds.filter((k) => typeof k === 'string') : [])
    } catch {
      // without the list "random" draws from every preset, as before the first hang
    } finally {
      this.ready = true
    }
  }

  /** The window title while the visualisation shows: the preset's name. */
  title(): string {
    return this.packs.name(this.shown || this.kind)
  }

  async choose(key: string): Promise<void> {
    this.menu = null
    if (!inFramework()) return
    try {
      const answer = await invoke('screen_kind_set', { value: key })
      this.kind = answer
      if (answer !== key) {
        this.showNotice(this.texts().hungKind)
        return
      }
      if (!this.vis) this.vis = await invoke('screen_vis_set', { value: true })
    } catch (error) {
      logMessage('error', `nie mogę wybrać wizualizacji: ${errorText(error)}`)
    }
  }

  /** The family n steps away, wrapping round. */
  step(n: number): Promise<void> {
    const families = this.packs.families
    if (families.length === 0) return Promise.resolve()
    const index = (((this.family + n) % families.length) + families.length) % families.length
    return this.choose(families[index][0])
  }

  chooseFamily(index: number): Promise<void> {
    if (index === this.family) return this.choose(this.kind)
    const first = this.packs.families[index]?.[0]
    return first === undefined ? Promise.resolve() : this.choose(first)
  }

  async toggleVis(): Promise<void> {
    this.menu = null
    if (!inFramework()) return
    try {
      this.vis = await invoke('screen_vis_set', { value: !this.vis })
    } catch (error) {
      logMessage('error', `nie mogę przełączyć trybu ekranu: ${errorText(error)}`)
    }
  }

  async toggleCrt(): Promise<void> {
    if (!inFramework()) return
    try {
      this.crt = await invoke('screen_crt_set', { value: !this.crt })
    } catch (error) {
      logMessage('error', `nie mogę przełączyć wyglądu ekranu: ${errorText(error)}`)
    }
  }

  async openStore(): Promise<void> {
    this.menu = null
    if (!inFramework()) return
    try {
      await invoke('about_open', { target: 'visuals', lang: this.lang() })
    } catch (error) {
      logMessage('warn', `nie mogę otworzyć strony z wizualizacjami: ${errorText(error)}`)
    }
  }

  async toggleFullscreen(): Promise<void> {
    if (!inFramework()) return
    try {
      await currentWindow().setFullscreen(!this.fullscreen)
      this.fullscreen = !this.fullscreen
    } catch (error) {
      logMessage('error', `nie mogę przełączyć pełnego ekranu: ${errorText(error)}`)
    }
  }

  async readFullscreen(): Promise<void> {
    if (!inFramework()) return
    try {
      this.fullscreen = await currentWindow().isFullscreen()
    } catch {
      // the flag stays as it was
    }
  }

  /** The window's keys; answers whether the key was taken. */
  key(ev: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'altKey' | 'metaKey'>): boolean {
    if (ev.ctrlKey || ev.altKey || ev.metaKey) return false
    if (this.vis && (ev.key === 'ArrowLeft' || ev.key === 'ArrowRight')) {
      void this.step(ev.key === 'ArrowLeft' ? -1 : 1)
      return true
    }
    if ((ev.key === 'f' || ev.key === 'F') && !this.fullscreen) {
      void this.toggleFullscreen()
      return true
    }
    if (ev.key === 'Escape' && this.fullscreen) {
      void this.toggleFullscreen()
      return true
    }
    return false
  }

  /** A mouse move or press in full screen shows the pager buttons for two seconds. */
  wake(): void {
    if (!this.fullscreen) return
    this.pager = true
    clearTimeout(this.pagerTimer)
    this.pagerTimer = setTimeout(() => (this.pager = false), PAGER_MS)
  }

  private showNotice(text: string): void {
    this.notice = text
    clearTimeout(this.noticeTimer)
    this.noticeTimer = setTimeout(() => (this.notice = ''), NOTICE_MS)
  }
}

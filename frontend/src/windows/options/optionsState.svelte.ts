import { callCommand } from '../../shell/command'
import { errorText, inFramework, invoke } from '../../shell/framework'
import { logMessage } from '../../shell/log'
import { Subscriptions } from '../../shell/subscriptions'
import { pollSettingsSnapshot } from '../../shell/settingsSnapshot'
import { openFileDialog } from '../../controls/dist-js'
import type { SkinSummary } from '../../records/skins'
import { BUILTIN_SKIN, installSkin, listSkins, removeSkin, setSkin } from '../../skin/operations'
import type { UiTexts } from '../../texts'
import { isOptionTab, type OptionTab } from './tabs'

const CONFIRM_LAPSE_MS = 4000

export interface Note {
  text: string
  bad: boolean
}

/** The options window's own copy of the settings; the backend holds the truth. */
export class OptionsState {
  tab: OptionTab = $state('panel')
  visual = $state(0)
  peaks = $state(true)
  echo = $state(true)
  falloff = $state(1)
  grip = $state(100)
  round = $state(false)
  preview = $state(0.5)
  skipSilence = $state(true)
  levelMatch = $state(false)
  screenKind = $state('')
  skins: SkinSummary[] = $state.raw([])
  activeSkin = $state(typeof document === 'undefined' ? '' : (document.documentElement.dataset.skin ?? ''))
  confirming: string | null = $state(null)
  busy = $state(false)
  note: Note | null = $state(null)

  private confirmTimer: ReturnType<typeof setTimeout> | undefined
  private readonly events = new Subscriptions()

  constructor(private readonly texts: () => UiTexts) {}

  /** Everything the window reads and follows when it is mounted; yields the undo. */
  start(): () => void {
    if (inFramework()) void this.load()
    // The shell's applier marks the page root once its first skin_active answer arrives, which
    // may be after this window was mounted: follow the mark, not only its value at start.
    const root = typeof document === 'undefined' ? null : document.documentElement
    const marks = root && typeof MutationObserver !== 'undefined'
      ? new MutationObserver(() => (this.activeSkin = root.dataset.skin ?? ''))
      : null
    if (root && marks) {
      this.activeSkin = root.dataset.skin ?? ''
      marks.observe(root, { attributes: true, attributeFilter: ['data-skin'] })
    }
    return () => {
      marks?.disconnect()
      this.events.stop()
      clearTimeout(this.confirmTimer)
    }
  }

  private async load(): Promise<void> {
    void this.events.follow('screen:kind', (kind) => (this.screenKind = kind))
    callCommand('screen_kind').then((kind) => {
      if (typeof kind === 'string') this.screenKind = kind
    })
    invoke('skip_silence').then(
      (value) => (this.skipSilence = value),
      (error) => logMessage('warn', `nie znam nastawy pomijania ciszy: ${errorText(error)}`),
    )
    invoke('level_match').then(
      (value) => (this.levelMatch = value),
      (error) => logMessage('warn', `nie znam nastawy wyrównywania głośności: ${errorText(error)}`),
    )
    callCommand('options_tab').then((tab) => {
      if (isOptionTab(tab)) this.show(tab)
    })
    // The event switches the tab; taking the pending request afterwards keeps it
    // from being applied a second time.
    void this.events.follow('options:tab', (tab) => {
      if (isOptionTab(tab)) this.show(tab)
      callCommand('options_tab')
    })
    void this.events.follow('skin:changed', (skin) => (this.activeSkin = skin?.id ?? ''))
    void this.events.follow('skin:listed', () => void this.reloadSkins())
    try {
      const snapshot = await pollSettingsSnapshot()
      if (!snapshot) return
      this.visual = snapshot.visual
      this.peaks = snapshot.peaks
      this.echo = snapshot.echo
      this.falloff = snapshot.falloff
      this.grip = snapshot.grip
      this.round = snapshot.round
    } catch (error) {
      logMessage('error', `nie mogę odczytać ustawień: ${errorText(error)}`)
    }
  }

  show(tab: OptionTab): void {
    this.tab = tab
    if (tab === 'skin') void this.reloadSkins()
  }

  async reloadSkins(): Promise<void> {
    this.skins = await listSkins()
  }

  // ---- panel and sliders: the choice shows at once, a failure is only logged ----

  setMode(mode: number): void {
    this.visual = mode
    callCommand('set_visualiser_mode', { value: mode })
  }

  setStyle(change: Partial<{ peaks: boolean; echo: boolean; falloff: number }>): void {
    if (change.peaks !== undefined) this.peaks = change.peaks
    if (change.echo !== undefined) this.echo = change.echo
    if (change.falloff !== undefined) this.falloff = change.falloff
    callCommand('visual_style_set', { peaks: this.peaks, echo: this.echo, falloff: this.falloff })
  }

  setGrip(grip: number): void {
    this.grip = grip
    callCommand('slider_grip_set', { value: grip })
  }

  setRound(round: boolean): void {
    this.round = round
    callCommand('slider_round_set', { value: round })
  }

  // ---- program ----

  async setLevelMatch(value: boolean): Promise<void> {
    if (!inFramework()) {
      this.levelMatch = value
      return
    }
    try {
      this.levelMatch = await invoke('level_match_set', { value })
    } catch (error) {
      logMessage('warn', `nie mogę zmienić wyrównywania głośności: ${errorText(error)}`)
    }
  }

  async setSkipSilence(value: boolean): Promise<void> {
    if (!inFramework()) {
      this.skipSilence = value
      return
    }
    try {
      this.skipSilence = await invoke('skip_silence_set', { value })
    } catch (error) {
      logMessage('warn', `nie mogę zmienić pomijania ciszy: ${errorText(error)}`)
    }
  }

  // ---- skins ----

  skinName(skin: SkinSummary): string {
    return skin.id === BUILTIN_SKIN ? this.texts().skins.classic : skin.name
  }

  chooseSkin(id: string): void {
    // The mark follows skin:changed, not the press.
    void setSkin(id)
  }

  async pressRemove(skin: SkinSummary): Promise<void> {
    if (skin.builtin || this.busy) return
    if (this.confirming !== skin.id) {
      this.confirming = skin.id
      clearTimeout(this.confirmTimer)
      this.confirmTimer = setTimeout(() => (this.confirming = null), CONFIRM_LAPSE_MS)
      return
    }
    clearTimeout(this.confirmTimer)
    this.confirming = null
    this.busy = true
    const t = this.texts()
    try {
      await removeSkin(skin.id)
      this.note = { text: t.skins.removed(this.skinName(skin)), bad: false }
    } catch (error) {
      this.note = { text: t.skins.failed(errorText(error)), bad: true }
    }
    this.busy = false
  }

  async install(fromFolder: boolean): Promise<void> {
    if (!inFramework() || this.busy) return
    this.note = null
    const t = this.texts()
    let chosen: string | string[] | null
    try {
      chosen = await openFileDialog(
        fromFolder
          ? { title: t.skins.pickFolder, directory: true, multiple: false }
          : { title: t.skins.pickZip, multiple: false, filters: [{ name: t.skins.zipFiles, extensions: ['zip'] }] },
      )
    } catch (error) {
      logMessage('error', `nie mogę otworzyć okna wyboru: ${errorText(error)}`)
      return
    }
    const path = Array.isArray(chosen) ? chosen[0] : chosen
    if (!path) return
    this.busy = true
    try {
      const skin = await installSkin(path)
      this.note = { text: t.skins.installed(skin.name), bad: false }
    } catch (error) {
      this.note = { text: t.skins.failed(errorText(error)), bad: true }
      logMessage('warn', `nie udało się zainstalować skórki: ${errorText(error)}`)
    }
    this.busy = false
  }
}

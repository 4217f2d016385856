import type { VisualPack } from '../../records/visualPacks'
import { errorText, inFramework, invoke } from '../../shell/framework'
import { logMessage } from '../../shell/log'
import type { UiTexts } from '../../texts'
import { packKeys } from '../../visualPacks/derive'
import { BUILTIN_KEYS } from '../../visualPacks/presets'
import { VisualPacks } from '../../visualPacks/visualPacks.svelte'
import type { Note, OptionsState } from './optionsState.svelte'

/**
 * The visuals tab: the families of the built-in and the installed visualisations, the choice of
 * the screen's visualisation among them, and the uninstalling of a pack. The current kind is the
 * options window's copy (`OptionsState.screenKind`), which follows `screen:kind`.
 */
export class VisualsState {
  readonly store: VisualPacks
  /** The pack being uninstalled; no other uninstall starts meanwhile. */
  removing: string | null = $state(null)
  note: Note | null = $state(null)

  builtinFamilies: string[][] = $derived(this.familiesStartingIn(BUILTIN_KEYS))

  constructor(
    private readonly options: OptionsState,
    lang: () => string,
    private readonly texts: () => UiTexts,
  ) {
    this.store = new VisualPacks(lang)
  }

  start(): () => void {
    return this.store.start()
  }

  /** The families a pack brings: those whose first key is a preset of the pack's own. */
  packFamilies(pack: VisualPack): string[][] {
    return this.familiesStartingIn(packKeys(pack, this.store.presets))
  }

  pressed(family: readonly string[]): boolean {
    return family.includes(this.options.screenKind)
  }

  /** Shows the family on the screen: its current member when it holds the kind, else its first. */
  async choose(family: readonly string[]): Promise<void> {
    if (!inFramework() || family.length === 0) return
    const value = this.pressed(family) ? this.options.screenKind : family[0]
    try {
      this.options.screenKind = await invoke('screen_kind_set', { value })
      await invoke('screen_vis_set', { value: true })
    } catch (error) {
      logMessage('warn', `nie mogę wybrać wizualizacji: ${errorText(error)}`)
    }
  }

  /** Uninstalls the pack; the list follows through `plugins:changed`. */
  async remove(pack: VisualPack): Promise<void> {
    if (this.removing !== null || !inFramework()) return
    const o = this.texts().options
    const name = this.store.packName(pack)
    this.removing = pack.id
    this.note = null
    try {
      await invoke('plugin_remove', { id: pack.id })
      this.note = { text: o.visualPackRemoved(name), bad: false }
    } catch (error) {
      const text = errorText(error)
      logMessage('warn', `nie mogę usunąć pakietu ${pack.id}: ${text}`)
      this.note = { text: o.visualPackFailed(text), bad: true }
    } finally {
      this.removing = null
    }
  }

  private familiesStartingIn(keys: ReadonlySet<string>): string[][] {
    return this.store.families.filter((family) => keys.has(family[0]))
  }
}

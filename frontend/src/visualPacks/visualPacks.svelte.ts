import type { VisualPack } from '../records/visualPacks'
import { errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'
import { Subscriptions } from '../shell/subscriptions'
import { textsFor } from '../texts'
import {
  acceptPresets,
  allGroups,
  buildFamilies,
  own,
  packName,
  packScenes,
  packText,
  readPacks,
  sortPacks,
} from './derive'
import { BUILTIN_PRESETS, FALLBACK_KIND, RANDOM_KIND, type Preset } from './presets'
import { SceneTable } from './scenes'

/**
 * The visual packs of one page (the screen window, the options window): the installed packs in
 * their order, the presets they add to the built-in ones, the families of variants, and the
 * names of presets and variants in the page's language.
 */
export class VisualPacks {
  packs: VisualPack[] = $state.raw([])
  readonly scenes = new SceneTable()
  presets: Preset[] = $derived(acceptPresets(this.packs, (name) => this.scenes.has(name)))
  families: string[][] = $derived(buildFamilies(this.presets, allGroups(this.packs)))
  /** Kinds that once hung the screen window: "random" never draws them again. */
  hung: ReadonlySet<string> = $state.raw(new Set())

  private readonly events = new Subscriptions()

  /** `lang` gives the page's interface language when a name is asked for. */
  constructor(private readonly lang: () => string) {}

  /** Reads the installed packs; a failure is logged and keeps the packs known so far. */
  async load(): Promise<void> {
    if (!inFramework()) return
    let answer: unknown
    try {
      answer = await invoke('visual_packs')
    } catch (error) {
      logMessage('warn', `nie mogę wczytać pakietów wizualizacji: ${errorText(error)}`)
      return
    }
    const packs = readPacks(answer)
    for (const pack of packs) for (const [name, body] of packScenes(pack)) this.scenes.register(name, body)
    this.packs = sortPacks(packs)
  }

  /** Loads now and again after every change of the add-ons; yields the undo. */
  start(): () => void {
    void this.load()
    void this.events.follow('plugins:changed', () => void this.load())
    return () => this.events.stop()
  }

  preset(key: string): Preset {
    return this.presets.find((p) => p.key === key) ?? BUILTIN_PRESETS.find((p) => p.key === FALLBACK_KIND)!
  }

  familyOf(key: string): number {
    return Math.max(0, this.families.findIndex((f) => f.includes(key)))
  }

  /** A preset chosen uniformly among all but "random" and those listed as hung. */
  roll(): string {
    const keys = this.presets.map((p) => p.key).filter((k) => k !== RANDOM_KIND && !this.hung.has(k))
    return keys.length === 0 ? FALLBACK_KIND : keys[Math.floor(Math.random() * keys.length)]
  }

  name(key: string): string {
    return this.text('presets', key) ?? key
  }

  variant(key: string): string | undefined {
    return this.text('variants', key)
  }

  /** The pack's display name in the page's language. */
  packName(pack: VisualPack): string {
    return packName(pack, this.lang())
  }

  private text(section: 'presets' | 'variants', key: string): string | undefined {
    const lang = this.lang()
    const own_ = own(textsFor(lang)[section], key)
    return typeof own_ === 'string' ? own_ : packText(this.packs, lang, section, key)
  }
}

// The pure part of the visual-pack store: the packs' order, the presets they add, the families
// of variants and the names a pack gives. Everything a pack holds beyond its `id` and its
// `presets` array is unchecked, so each reader here skips what does not have the expected shape
// instead of letting one odd pack stop the others.
import type { VisualPack } from '../records/visualPacks'
import { isPolish } from '../texts'
import { BUILTIN_GROUPS, BUILTIN_PRESETS, isPaintKind, type Preset } from './presets'

type Table = Record<string, unknown>

function isTable(value: unknown): value is Table {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** A member of an object read from outside: own members only, so "constructor" is no text. */
export function own(table: unknown, key: string): unknown {
  return isTable(table) && Object.hasOwn(table, key) ? table[key] : undefined
}

function ownText(table: unknown, key: string): string | undefined {
  const value = own(table, key)
  return typeof value === 'string' ? value : undefined
}

function position(pack: VisualPack): number {
  // A pack without a usable position goes after every pack that has one.
  return typeof pack.order === 'number' && Number.isFinite(pack.order) ? pack.order : Infinity
}

const collator = new Intl.Collator()

/**
 * Packs by `order`, then by id in the locale's order, then by the ids' code units: a total order,
 * so the list reads the same whatever order the add-ons folder listed them in.
 */
export function sortPacks(packs: readonly VisualPack[]): VisualPack[] {
  return [...packs].sort((a, b) => {
    const pa = position(a)
    const pb = position(b)
    if (pa !== pb) return pa < pb ? -1 : 1
    const byLocale = collator.compare(a.id, b.id)
    if (byLocale !== 0) return byLocale
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0
  })
}

/**
 * The answer of `visual_packs` as far as it is a list of packs; the pages list packs by id, so a
 * second pack under an id already read is left out.
 */
export function readPacks(answer: unknown): VisualPack[] {
  if (!Array.isArray(answer)) return []
  const seen = new Set<string>()
  return answer.filter((p): p is VisualPack => {
    if (!isTable(p) || typeof p.id !== 'string' || !Array.isArray(p.presets) || seen.has(p.id)) return false
    seen.add(p.id)
    return true
  })
}

/** The scenes a pack brings, as name and body. */
export function packScenes(pack: VisualPack): Array<[string, string]> {
  if (!isTable(pack.scenes)) return []
  return Object.entries(pack.scenes).filter((e): e is [string, string] => typeof e[1] === 'string')
}

/** The built-in presets, then each pack's presets that add a key and can be drawn. */
export function acceptPresets(packs: readonly VisualPack[], hasScene: (name: string) => boolean): Preset[] {
  const out: Preset[] = [...BUILTIN_PRESETS]
  const taken = new Set(out.map((p) => p.key))
  for (const pack of packs) {
    for (const item of pack.presets) {
      if (!isTable(item) || typeof item.key !== 'string' || taken.has(item.key)) continue
      if (!isPaintKind(item.paint)) continue
      if (item.paint === 'gl' && (typeof item.scene !== 'string' || !hasScene(item.scene))) continue
      taken.add(item.key)
      out.push(item as Preset)
    }
  }
  return out
}

/**
 * The built-in groups, then each pack's groups, each as its string keys once: a family lists its
 * variants by key, so a key a pack repeats in a group counts where it first stands.
 */
export function allGroups(packs: readonly VisualPack[]): string[][] {
  const out = BUILTIN_GROUPS.map((g) => [...g])
  for (const pack of packs) {
    if (!Array.isArray(pack.groups)) continue
    for (const group of pack.groups) {
      if (Array.isArray(group)) out.push([...new Set(group.filter((k): k is string => typeof k === 'string'))])
    }
  }
  return out
}

/**
 * The families of variants, each a list of preset keys, at the place of its first key among the
 * presets; a preset in no group is a family of its own.
 */
export function buildFamilies(presets: readonly Preset[], groups: readonly (readonly string[])[]): string[][] {
  const keys = new Set(presets.map((p) => p.key))
  const records = new Map<string, string[]>()
  const grouped = new Set<string>()
  for (const group of groups) {
    const kept = group.filter((k) => keys.has(k))
    if (kept.length === 0) continue
    records.set(kept[0], kept)
    for (const k of kept) grouped.add(k)
  }
  const out: string[][] = []
  for (const { key } of presets) {
    const record = records.get(key)
    if (record) out.push(record)
    else if (!grouped.has(key)) out.push([key])
  }
  return out
}

/** Of a table by language: the language's own entry, else Polish or English, else Polish. */
function forLanguage(tables: unknown, lang: string): unknown {
  return own(tables, lang) ?? own(tables, isPolish(lang) ? 'pl' : 'en') ?? own(tables, 'pl')
}

/** The text a pack's `names` gives a preset key in a section, in the language. */
export function packText(packs: readonly VisualPack[], lang: string, section: 'presets' | 'variants', key: string): string | undefined {
  for (const pack of packs) {
    const text = ownText(own(forLanguage(pack.names, lang), section), key)
    if (text !== undefined) return text
  }
  return undefined
}

/** The pack's display name in the language, else its id. */
export function packName(pack: VisualPack, lang: string): string {
  const name = forLanguage(pack.name, lang)
  return typeof name === 'string' && name.trim() !== '' ? name : pack.id
}

/**
 * The keys of the presets the pack itself brought among those accepted: a key the pack lists
 * that a built-in preset or an earlier pack already took is not the pack's.
 */
export function packKeys(pack: VisualPack, accepted: readonly Preset[]): Set<string> {
  const own = new Set<unknown>(pack.presets)
  return new Set(accepted.filter((p) => own.has(p)).map((p) => p.key))
}

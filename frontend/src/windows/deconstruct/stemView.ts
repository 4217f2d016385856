// What the stem-separation window shows, worked out from the status alone.
import type { DeconstructStatus, JobStatus, MixStem } from '../../records/deconstruct'
import { isPolish, textsFor, type UiTexts } from '../../texts'

type Texts = UiTexts['deconstruct']

/** The stem feature speaks Polish for "pl" and "szl" and English for every other language. */
export function stemTexts(lang: string): Texts {
  return textsFor(isPolish(lang) ? 'pl' : 'en').deconstruct
}

// Notes that say what went wrong, beside the backend's own words.
const notesPl = {
  probeFailed: (why: string) => `Dodatek separacji nie odpowiada: ${why}`,
  entryUnusable: (why: string) => `Zapisane ścieżki tego utworu nie nadają się do odtwarzania: ${why}`,
}
export type StemNotes = typeof notesPl
const notesEn: StemNotes = {
  probeFailed: (why) => `The separation add-on does not answer: ${why}`,
  entryUnusable: (why) => `The saved stems of this track cannot be played: ${why}`,
}

export function stemNotes(lang: string): StemNotes {
  return isPolish(lang) ? notesPl : notesEn
}

/** A stem's level runs 0 … 1.5; its slider shows level ÷ 1.5, with a detent at level 1. */
export const MAX_LEVEL = 1.5
export const LEVEL_SNAP = 1 / MAX_LEVEL
export const LEVEL_DEBOUNCE_MS = 30
export const PURGE_CONFIRM_MS = 4000
export const INDENT_PX = 14
export const STEM_COLOURS = ['#e0703c', '#4cb8e8', '#e0c23c', '#a77be8', '#5ce08a', '#e86ca8', '#7be0d6', '#c0c0c0'] as const

const MIB = 1024 * 1024
const GIB = 1024 * MIB

/** 1.5 GB from a gibibyte on, else whole megabytes, never below 1 MB. */
export function sizeText(bytes: number): string {
  if (bytes >= GIB) return `${(bytes / GIB).toFixed(1)} GB`
  return `${Math.max(1, Math.round(bytes / MIB))} MB`
}

const own = <T extends object>(table: T, key: string): string | undefined =>
  Object.hasOwn(table, key) ? (table[key as keyof T] as string) : undefined

/** "Perkusja 1" for drums.1 of kind drums, "Warstwa 3" for a discovered layer-3. */
export function stemLabel(t: Texts, kind: string, id: string): string {
  if (kind === 'discovered') return `${t.layer} ${id.replace('layer-', '')}`
  const dot = id.indexOf('.')
  const root = dot < 0 ? id : id.slice(0, dot)
  const name = own(t.stems, kind) ?? own(t.stems, root) ?? root
  return dot < 0 ? name : `${name} ${id.slice(dot + 1)}`
}

/** The name of a stem row and its tooltip: the register and the typical frequency when known. */
export function stemName(t: Texts, stem: Pick<MixStem, 'kind' | 'id' | 'hz'>): { name: string; tooltip: string } {
  const label = stemLabel(t, stem.kind, stem.id)
  if (stem.hz === null || stem.hz === undefined) return { name: label, tooltip: label }
  const name = `${label} · ${t.register(stem.hz)}`
  return { name, tooltip: `${name} (~${stem.hz} Hz)` }
}

export const levelOf = (stem: Pick<MixStem, 'level'>): number =>
  typeof stem.level === 'number' && Number.isFinite(stem.level) ? Math.min(MAX_LEVEL, Math.max(0, stem.level)) : 0

export const levelPercent = (level: number): string => `${Math.round(level * 100)}%`

/** A stem is silent while muted, or while another stem is solo and it is not. */
export function isSilent(stem: MixStem, stems: readonly MixStem[]): boolean {
  return stem.muted || (stems.some((s) => s.solo) && !stem.solo)
}

export function phaseText(t: Texts, phase: string): string {
  return own(t.phases, phase) ?? ''
}

const PERCENT_PHASES = new Set(['separate', 'split', 'detect', 'extract', 'group'])

/** The bar's fraction and the line above it while a job runs. */
export function progress(t: Texts, job: Pick<JobStatus, 'phase' | 'done' | 'total'>): { fraction: number; text: string } {
  const fraction = job.total > 0 ? Math.min(1, job.done / job.total) : 0
  const text = phaseText(t, job.phase)
  if (job.phase === 'runtime' || job.phase === 'model') {
    return { fraction, text: job.total > 0 ? `${text} — ${sizeText(job.done)} / ${sizeText(job.total)}` : text }
  }
  if (PERCENT_PHASES.has(job.phase)) return { fraction, text: `${text} — ${Math.round(fraction * 100)}%` }
  return { fraction, text }
}

/** The warning that stands for the job and mix blocks, or null. */
export function blockingMessage(t: Texts, status: DeconstructStatus): string | null {
  // An add-on that did not answer has said nothing about this system.
  if (!status.supported && !status.plugin?.error) return t.unsupported
  if (!status.track) return t.noTrack
  if (!status.track.local) return t.remote
  return null
}

export type StemListRow =
  | { kind: 'group'; prefix: string; depth: number; name: string; count: number }
  | { kind: 'stem'; stem: MixStem; index: number; depth: number }

const depthOf = (id: string): number => id.split('.').length - 1

/** The stem rows, each after the group rows of the groups that begin at it. */
export function stemListRows(t: Texts, stems: readonly MixStem[]): StemListRow[] {
  const rows: StemListRow[] = []
  stems.forEach((stem, index) => {
    const previous = index > 0 ? stems[index - 1].id : null
    const parts = stem.id.split('.')
    for (let cut = 1; cut < parts.length; cut++) {
      const prefix = parts.slice(0, cut).join('.')
      if (previous !== null && previous.startsWith(`${prefix}.`)) continue
      rows.push({
        kind: 'group',
        prefix,
        depth: depthOf(prefix),
        name: stemLabel(t, stem.kind, prefix),
        count: stems.filter((s) => s.id.startsWith(`${prefix}.`)).length,
      })
    }
    rows.push({ kind: 'stem', stem, index, depth: depthOf(stem.id) })
  })
  return rows
}

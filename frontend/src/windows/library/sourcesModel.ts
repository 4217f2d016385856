// The pure side of the internet sources panel: the sources and their chips, the radio favourite,
// the loaded keys of result rows, the stored Jamendo key and the order of search answers.
import type { UiTexts } from '../../texts'
import type { CatalogueSource, Favorite, SourceItem } from '../../records/library'
import type { RemoteTrack } from '../../records/playlist'

export type SourceId = CatalogueSource
export type { SourceItem }

/** The sources in tab order; the build switch keeps jamendo out. */
export function sourceList(withJamendo: boolean): SourceId[] {
  const all: SourceId[] = ['audius', 'jamendo', 'radio', 'archive', 'podcasts']
  return withJamendo ? all : all.filter((source) => source !== 'jamendo')
}

type PresetKey = keyof UiTexts['sources']['presets']

// A chip is a plain word (label = query unless a query is given) or a preset text.
type ChipRow = { word: string; query?: string } | { preset: PresetKey; query?: string }

const musicWords = (words: string[]): ChipRow[] => words.map((word) => ({ word }))
const archiveMix = ' AND (mediatype:etree OR collection:netlabels OR collection:78rpm)'

const CHIPS: Record<SourceId, ChipRow[]> = {
  audius: musicWords(['lofi', 'ambient', 'electronic', 'hip hop', 'jazz', 'rock', 'chill', 'piano']),
  jamendo: musicWords(['pop', 'rock', 'electronic', 'jazz', 'ambient', 'classical', 'lounge', 'hip hop']),
  radio: [
    { preset: 'poland', query: 'cc:PL' },
    ...['jazz', 'rock', 'classical', 'pop', 'electronic', 'ambient', 'chillout', '80s'].map((word) => ({ word, query: `tag:${word}` })),
    { preset: 'news', query: 'tag:news' },
  ],
  archive: [
    { preset: 'live', query: 'mediatype:etree' },
    { preset: 'netlabels', query: 'collection:netlabels' },
    { preset: 'records78', query: 'collection:78rpm' },
    { preset: 'radioDrama', query: 'collection:oldtimeradio' },
    { preset: 'audiobooks', query: 'collection:librivoxaudio' },
    ...['jazz', 'blues', 'folk', 'classical'].map((word) => ({ word, query: word + archiveMix })),
  ],
  podcasts: (['news', 'science', 'history', 'tech', 'crime', 'comedy', 'business', 'culture', 'sport'] as const).map(
    (preset) => ({ preset }),
  ),
}

export interface Chip {
  label: string
  query: string
}

/** The chips of a source in the user's language: what each shows and what it searches for. */
export function chipsFor(source: SourceId, texts: UiTexts['sources']): Chip[] {
  return CHIPS[source].map((row) => {
    const label = 'word' in row ? row.word : texts.presets[row.preset]
    return { label, query: row.query ?? label }
  })
}

/** The id of a radio result list: its station ids, sorted, as JSON text. */
export function collectionId(results: readonly SourceItem[]): string {
  return JSON.stringify(results.map((item) => item.id).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)))
}

export function asTrack({ title, subtitle, url, duration }: RemoteTrack): RemoteTrack {
  return { title, subtitle, url, duration }
}

/** The stations of a radio result list. */
export function stations(results: readonly SourceItem[]): SourceItem[] {
  return results.filter((item) => !item.container)
}

/** The favourite a radio result list is stored as; its items keep every station. */
export function radioFavorite(results: readonly SourceItem[], title: string): Favorite {
  return { source: 'radio', id: collectionId(results), title, items: stations(results) }
}

/** The key a row is marked loaded by: all rows of a radio list share one. */
export function rowLoadedKey(source: SourceId, row: SourceItem, results: readonly SourceItem[]): string {
  return `${source}:${source === 'radio' ? collectionId(results) : row.id}`
}

/** The name a result list is loaded and favoured under. */
export function collectionTitle(chipLabel: string | null, text: string, tabLabel: string): string {
  const title = chipLabel ?? text.trim()
  return title === '' ? tabLabel : title
}

export const JAMENDO_KEY = 'nuvra.jamendoKey'

/** The stored Jamendo client id; "" when there is none or storage cannot be read. */
export function readJamendoKey(storage: Pick<Storage, 'getItem'> | undefined = globalThis.localStorage): string {
  try {
    return storage?.getItem(JAMENDO_KEY) ?? ''
  } catch {
    return ''
  }
}

/** Stores the key trimmed; a failed write is ignored. */
export function storeJamendoKey(key: string, storage: Pick<Storage, 'setItem'> | undefined = globalThis.localStorage): void {
  try {
    storage?.setItem(JAMENDO_KEY, key.trim())
  } catch {
    // nothing to do: the key is still used for this session
  }
}

/**
 * Numbers the searches so that an answer to a search the user has already replaced is dropped
 * instead of covering the newer results.
 */
export class RequestOrder {
  private last = 0
  start(): number {
    return ++this.last
  }
  isLatest(ticket: number): boolean {
    return ticket === this.last
  }
  /** Makes every answer still on its way stale (the source changed). */
  forget(): void {
    this.last++
  }
}

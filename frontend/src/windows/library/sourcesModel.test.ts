import { describe, expect, it } from 'vitest'
import { TEXT_TABLES } from '../../texts'
import {
  chipsFor,
  collectionId,
  collectionTitle,
  JAMENDO_KEY,
  radioFavorite,
  readJamendoKey,
  RequestOrder,
  rowLoadedKey,
  sourceList,
  storeJamendoKey,
  type SourceItem,
} from './sourcesModel'

const station = (id: string, title = id): SourceItem => ({ id, title, subtitle: '', url: `https://s/${id}#live`, duration: 0, container: false })
const pl = TEXT_TABLES.pl.sources
const en = TEXT_TABLES.en.sources

describe('sources', () => {
  it('lists the tabs in order, jamendo only with the build switch', () => {
    expect(sourceList(false)).toEqual(['audius', 'radio', 'archive', 'podcasts'])
    expect(sourceList(true)).toEqual(['audius', 'jamendo', 'radio', 'archive', 'podcasts'])
  })

  it.each([
    ['radio', 0, 'Polska', 'cc:PL'],
    ['radio', 1, 'jazz', 'tag:jazz'],
    ['radio', 8, '80s', 'tag:80s'],
    ['radio', 9, 'wiadomości', 'tag:news'],
    ['archive', 0, 'koncerty na żywo', 'mediatype:etree'],
    ['archive', 2, 'płyty 78 rpm', 'collection:78rpm'],
    ['archive', 5, 'jazz', 'jazz AND (mediatype:etree OR collection:netlabels OR collection:78rpm)'],
    ['audius', 3, 'hip hop', 'hip hop'],
    ['jamendo', 5, 'classical', 'classical'],
    ['podcasts', 1, 'nauka', 'nauka'],
  ] as const)('%s chip %i shows %s and searches %s', (source, index, label, query) => {
    expect(chipsFor(source, pl)[index]).toEqual({ label, query })
  })

  it('has the chip counts of each source and searches podcasts in the user language', () => {
    expect(['audius', 'jamendo', 'radio', 'archive', 'podcasts'].map((s) => chipsFor(s as never, pl).length)).toEqual([8, 8, 10, 9, 9])
    expect(chipsFor('podcasts', en)[1]).toEqual({ label: en.presets.science, query: en.presets.science })
  })

  it('names a radio list by its sorted station ids and keeps every station in its favourite', () => {
    const results = [station('b'), station('a'), { ...station('c'), container: true }, station('b')]
    expect(collectionId(results)).toBe('["a","b","b","c"]')
    const favorite = radioFavorite(results, 'radio')
    expect(favorite).toMatchObject({ source: 'radio', id: '["a","b","b","c"]', title: 'radio' })
    expect(favorite.items?.map((item) => item.title)).toEqual(['b', 'a', 'b'])
    // Every row of a radio list is loaded together; other rows by their own id.
    expect(rowLoadedKey('radio', results[0], results)).toBe(rowLoadedKey('radio', results[1], results))
    expect(rowLoadedKey('archive', results[2], results)).toBe('archive:c')
  })

  it.each([
    [null, '  jazz ', 'radio', 'jazz'],
    ['Polska', 'ignored', 'radio', 'Polska'],
    [null, '   ', 'radio', 'radio'],
    ['', '', 'podcasty', 'podcasty'],
  ])('titles the collection (chip %j, text %j)', (chip, text, tab, title) => {
    expect(collectionTitle(chip, text, tab)).toBe(title)
  })

  it('keeps the Jamendo key trimmed and reads a broken storage as no key', () => {
    const values = new Map<string, string>()
    const storage = { getItem: (k: string) => values.get(k) ?? null, setItem: (k: string, v: string) => void values.set(k, v) }
    expect(readJamendoKey(storage)).toBe('')
    storeJamendoKey('  abc123 ', storage)
    expect(values.get(JAMENDO_KEY)).toBe('abc123')
    expect(readJamendoKey(storage)).toBe('abc123')
    const broken = {
      getItem: () => {
        throw new Error('denied')
      },
      setItem: () => {
        throw new Error('full')
      },
    }
    expect(readJamendoKey(broken)).toBe('')
    expect(() => storeJamendoKey('x', broken)).not.toThrow()
  })

  it('lets only the newest search answer', () => {
    const order = new RequestOrder()
    const first = order.start()
    const second = order.start()
    expect(order.isLatest(first)).toBe(false)
    expect(order.isLatest(second)).toBe(true)
    order.forget()
    expect(order.isLatest(second)).toBe(false)
  })

  it('has the Polish texts of the panel', () => {
    expect(pl.notes.archive).toBe('Nagrania, koncerty i domena publiczna z Internet Archive. Wybierz pozycję, żeby zobaczyć jej utwory.')
    expect([pl.search, pl.save, pl.jamendoKey, pl.nothing, pl.loading, pl.live]).toEqual([
      'SZUKAJ',
      'ZAPISZ',
      'Klucz API Jamendo',
      'Nic nie znaleziono.',
      'WCZYTUJĘ…',
      'NA ŻYWO',
    ])
    expect(pl.jamendoKeyNote).toMatch(/^Jamendo wymaga darmowego klucza API\. Załóż aplikację na https:\/\/\S+ i wklej tu jej Client ID\.$/)
  })
})

import { describe, expect, it } from 'vitest'
import type { LyricLine, LyricsSheet } from '../../records/lyrics'
import { LANGUAGES, TEXT_TABLES } from '../../texts'
import { currentLineAt, currentPathOfSnapshot, footerTexts, isSpotifySheet, lineTime, sheetMessage } from './lyricsView'

const timed = (...times: (number | null)[]): LyricLine[] => times.map((at, index) => ({ at, text: `line ${index}` }))
const sheet = (over: Partial<LyricsSheet> = {}): LyricsSheet => ({
  track_key: '/music/a.flac',
  artist: 'Artist',
  title: 'Title',
  lines: timed(12, 15, 20),
  synced: true,
  source: 'file',
  status: 'ok',
  ...over,
})
const pl = TEXT_TABLES.pl.lyrics

describe('the current line for a position', () => {
  const lines = timed(12, 15, 15, 20.5)
  it.each([
    ['before the first line', 11.9, null],
    ['within the lead of the first line', 11.98, 0],
    ['just outside the lead', 11.96, null],
    ['exactly at the first line', 12, 0],
    ['between lines', 14.5, 0],
    ['two lines at one time: the later one', 15, 2],
    ['the last line', 20.5, 3],
    ['long after the end', 9999, 3],
    ['a position that is not a number', Number.NaN, null],
  ])('%s', (_, position, expected) => {
    expect(currentLineAt(lines, true, position)).toBe(expected)
  })

  it('is none for an unsynced sheet and an empty one', () => {
    expect(currentLineAt(lines, false, 100)).toBeNull()
    expect(currentLineAt([], true, 100)).toBeNull()
  })

  it('passes over untimed lines to the last timed one', () => {
    expect(currentLineAt(timed(1, 2, null), true, 50)).toBe(1)
    expect(currentLineAt(timed(null, 5), true, 1)).toBeNull()
  })

  it('agrees with a linear scan over a long sheet', () => {
    const many = timed(...Array.from({ length: 10_000 }, (_, index) => index * 0.37))
    for (const position of [0, 0.5, 123.456, 1849.98, 3699, 5000]) {
      let expected: number | null = null
      many.forEach((line, index) => {
        if (line.at !== null && line.at <= position + 0.03) expected = index
      })
      expect(currentLineAt(many, true, position)).toBe(expected)
    }
  })
})

describe('the time beside a line', () => {
  it.each([
    [0, '00:00'],
    [-3, '00:00'],
    [9.99, '00:09'],
    [75.9, '01:15'],
    [600, '10:00'],
    [4000, '66:40'],
  ])('%s s shows as %s', (at, shown) => expect(lineTime(at)).toBe(shown))
})

describe('what the sheet area says', () => {
  it.each([
    ['ok', null],
    ['empty', pl.noTrack],
    ['youtube', pl.youtube],
    ['missing-tags', pl.missingTags],
    ['instrumental', pl.instrumental],
    ['not-found', pl.notFound],
    ['something-new', pl.notFound],
  ])('status %s', (status, expected) => {
    expect(sheetMessage(pl, sheet({ status }))).toBe(expected)
  })

  it('says not found when there is no sheet', () => expect(sheetMessage(pl, null)).toBe(pl.notFound))
})

describe('the footer', () => {
  it.each([
    ['a synced file sheet', sheet(), ['LRC SYNC', 'Źródło: lokalny plik LRC/SRT']],
    ['an unsynced tag sheet', sheet({ synced: false, source: 'embedded' }), ['Tekst bez znaczników czasu', 'Źródło: znaczniki pliku']],
    ['a service sheet', sheet({ source: 'lrclib' }), ['LRC SYNC', 'Źródło: LRCLIB']],
    ['a source without a name', sheet({ source: 'toString' }), ['LRC SYNC', 'Źródło: toString']],
    ['a status sheet', sheet({ status: 'missing-tags', lines: [] }), ['LRCLIB']],
    ['no sheet', null, ['LRCLIB']],
  ])('%s', (_, shown, expected) => expect(footerTexts(pl, shown)).toEqual(expected))
})

describe('following the queue', () => {
  const entry = (path: string) => ({ path, title: path, duration: null, source: 'local' as const })
  it.each([
    ['the current entry', { entries: [entry('/a'), entry('/b')], current: 1 }, '/b'],
    ['no current entry', { entries: [entry('/a')], current: null }, ''],
    ['a current index past the end', { entries: [entry('/a')], current: 3 }, ''],
  ])('%s', (_, snapshot, path) => expect(currentPathOfSnapshot(snapshot)).toBe(path))

  it('knows Spotify sheets by their key', () => {
    expect(isSpotifySheet(sheet({ track_key: 'spotify:track:1' }))).toBe(true)
    expect(isSpotifySheet(sheet())).toBe(false)
    expect(isSpotifySheet(null)).toBe(false)
  })
})

describe('every language has every lyrics text', () => {
  it.each(LANGUAGES)('%s', (code) => {
    const texts = TEXT_TABLES[code].lyrics
    for (const [key, value] of Object.entries(texts)) {
      if (typeof value === 'string') expect(value.trim(), key).not.toBe('')
    }
    for (const source of ['embedded', 'file', 'lrclib'] as const) expect(texts.sources[source].trim()).not.toBe('')
  })
})

import { describe, expect, it } from 'vitest'
import { litBlocks } from '../controls/progressBlocks'
import { emptyYoutubeStatus, type YoutubeStatus } from '../records/youtube'
import { TEXT_TABLES } from '../texts'
import { emptyText, panelRows, stageLabel, stripCount, stripValue } from './youtubeModel'

const texts = TEXT_TABLES.pl.playlist

describe('the progress strip', () => {
  it('counts once the amount is known and runs before', () => {
    const cases: Array<[number, number, string, number | undefined]> = [
      [0, 5, '0 / 5', 0],
      [7, 5, '5 / 5', 1],
      [3, 0, 'CZEKAM NA DANE…', undefined],
    ]
    for (const [done, total, count, value] of cases) {
      const progress = { active: true, stage: 'tracks', done, total }
      expect(stripCount(progress, texts)).toBe(count)
      expect(stripValue(progress)).toBe(value)
    }
    // 0 of 5 still lights the smallest fill.
    expect(litBlocks(stripValue({ active: true, stage: 'tracks', done: 0, total: 5 }) as number)).toBe(1)
  })

  it('labels every stage and the unknown ones as waiting', () => {
    expect(stageLabel('details', texts)).toBe('POBIERANIE CZASÓW UTWORÓW')
    expect(stageLabel('toString', texts)).toBe('CZEKAM NA DANE…')
    expect(stageLabel('login', TEXT_TABLES.en.playlist)).toBe('CONNECTING TO YOUTUBE')
  })
})

describe('the panel', () => {
  const status = (over: Partial<YoutubeStatus>): YoutubeStatus => ({ ...emptyYoutubeStatus(), ...over })

  it('lists the pinned lists first and marks every row of the loaded id', () => {
    const rows = panelRows(
      status({
        connected: true,
        loaded: 'PLsame',
        pinned: [{ id: 'PLsame', title: 'Pin', count: 0 }],
        lists: [
          { id: 'LLme', title: 'Polubione', count: 0 },
          { id: 'PLsame', title: 'Konto', count: 12 },
        ],
      }),
    )
    expect(rows.map((r) => [r.kind, r.title, r.count, r.loaded])).toEqual([
      ['pinned', 'Pin', '', true],
      ['account', 'Polubione', '', false],
      ['account', 'Konto', '12', true],
    ])
  })

  it('says what an empty list box means', () => {
    const t = TEXT_TABLES.pl.library
    expect(emptyText(status({}), t)).toBe('')
    expect(emptyText(status({ connected: true }), t)).toBe('Konto nie ma żadnych playlist')
    expect(emptyText(status({ connected: true, loading: true }), t)).toBe('Pobieram playlisty…')
  })
})

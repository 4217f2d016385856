import { describe, expect, it } from 'vitest'
import { TEXT_TABLES } from '../texts'
import { buildProgramMenu, type Visibility } from './programMenu'

const hidden: Visibility = {
  playlist_visible: false,
  library_visible: false,
  tube_visible: false,
  eq_visible: false,
  turntable_visible: false,
  cassette_visible: false,
  lyrics_visible: false,
}

describe('program menu', () => {
  const t = TEXT_TABLES.en

  it('lists the items in order', () => {
    const { items } = buildProgramMenu(t, hidden, [])
    expect(items.map((item) => (item.separator ? '—' : (item.id ?? `[${item.text}]`)))).toEqual([
      'about',
      '—',
      'options',
      'skins',
      'visuals',
      'addons',
      '[Windows]',
      '—',
      'exit',
    ])
    expect(items[0].text).toBe('Nuvra')
    expect(items.slice(2, 6).map((item) => item.text)).toEqual(['Options', 'Skins', 'Visualisations', 'Add-ons'])
    expect(items[8].text).toBe('Exit')
  })

  it('has exactly seven windows without the stem add-on, checked by visibility', () => {
    const { items, actions } = buildProgramMenu(t, { ...hidden, eq_visible: true, lyrics_visible: true }, [])
    const windows = items[6].items!
    expect(windows.map((item) => item.text)).toEqual(['PLAYLIST', 'PLAYLISTS', 'SCREEN', 'EQUALISER', 'TURNTABLE', 'CASSETTE', 'LYRICS'])
    expect(windows.map((item) => item.checked)).toEqual([false, false, false, true, false, false, true])
    for (const item of windows) expect(actions[item.id!]).toBeTypeOf('function')
  })

  it('appends the items of optional modules', () => {
    const run = () => undefined
    const { items, actions } = buildProgramMenu(t, hidden, [{ id: 'deconstruct', text: 'STEMS', checked: true, run }])
    const windows = items[6].items!
    expect(windows).toHaveLength(8)
    expect(windows[7]).toEqual({ id: 'window:deconstruct', text: 'STEMS', checked: true })
    expect(actions['window:deconstruct']).toBe(run)
  })

  it('uses the current language', () => {
    const { items } = buildProgramMenu(TEXT_TABLES.pl, hidden, [])
    expect(items[6].text).toBe('Okna')
    expect(items[6].items!.map((item) => item.text)).toContain('KOREKTOR')
  })
})

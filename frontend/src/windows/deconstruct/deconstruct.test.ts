import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { DeconstructStatus, MixStem } from '../../records/deconstruct'
import { installFakeBridge, type FakeBridge } from '../../shell/testing/fakeBridge'
import { applyDetent, valueAt } from '../../controls/sliderValue'
import { TEXT_TABLES } from '../../texts'
import { en } from '../../texts/en'
import { pl } from '../../texts/pl'
import {
  LEVEL_SNAP,
  MAX_LEVEL,
  blockingMessage,
  isSilent,
  levelPercent,
  progress,
  sizeText,
  stemLabel,
  stemListRows,
  stemName,
  stemTexts,
} from './stemView'

const tp = pl.deconstruct
const te = en.deconstruct

const stem = (id: string, kind: string, over: Partial<MixStem> = {}): MixStem => ({
  id, kind, parent: null, hz: null, level: 1, muted: false, solo: false, ...over,
})

const status = (over: Partial<DeconstructStatus> = {}): DeconstructStatus => ({
  available: true,
  window_visible: true,
  plugin: { version: '1.2.0' },
  supported: true,
  missing_bytes: 0,
  auto_apply: false,
  track: { path: '/m/a.flac', title: 'A', local: true, analysis: null },
  job: null,
  mix: null,
  cache_bytes: 100,
  data_bytes: 200,
  ...over,
})

describe('texts and formatters', () => {
  it('writes sizes in whole megabytes, never below 1, and gigabytes with one decimal', () => {
    const cases: Array<[number, string]> = [
      [0, '1 MB'],
      [5_242_880, '5 MB'],
      [52_428_800, '50 MB'],
      [1_073_741_823, '1024 MB'],
      [1_073_741_824, '1.0 GB'],
      [1_610_612_736, '1.5 GB'],
    ]
    for (const [bytes, text] of cases) expect(sizeText(bytes), String(bytes)).toBe(text)
    expect(tp.download(sizeText(52_428_800))).toBe('Przy pierwszej analizie zostanie pobrane ok. 50 MB.')
  })

  it('counts stems and sub-groups in Polish and English', () => {
    const polish: Array<[number, string, string]> = [
      [1, '1 ścieżka', '1 podgrupa'],
      [3, '3 ścieżki', '3 podgrupy'],
      [5, '5 ścieżek', '5 podgrup'],
      [22, '22 ścieżek', '22 podgrup'],
    ]
    for (const [n, stems, groups] of polish) expect([tp.stemsCount(n), tp.splitInto(n)]).toEqual([stems, groups])
    expect([te.stemsCount(1), te.stemsCount(2), te.splitInto(1), te.splitInto(4)]).toEqual(['1 stem', '2 stems', '1 sub-group', '4 sub-groups'])
  })

  it('speaks Polish for pl and szl and English for every other language', () => {
    for (const code of Object.keys(TEXT_TABLES)) {
      const polish = code === 'pl' || code === 'szl'
      expect(stemTexts(code), code).toBe(polish ? tp : te)
    }
    expect(stemTexts('xx')).toBe(te)
  })

  it('names the register by the bounds 300 and 2500 Hz', () => {
    expect([299, 300, 2499, 2500].map((hz) => tp.register(hz))).toEqual(['niskie', 'średnie', 'średnie', 'wysokie'])
    expect([299, 2500].map((hz) => te.register(hz))).toEqual(['low', 'high'])
  })

  it('labels stems by kind, then by the root of the id, then by the root itself', () => {
    const cases: Array<[string, string, string, string]> = [
      ['discovered', 'layer-3', 'Warstwa 3', 'Layer 3'],
      ['drums', 'drums.1', 'Perkusja 1', 'Drums 1'],
      ['drums', 'drums.1.2', 'Perkusja 1.2', 'Drums 1.2'],
      ['weird', 'bass', 'Bas', 'Bass'],
      ['weird', 'thing.2', 'thing 2', 'thing 2'],
      ['electro_kick', 'k', 'Stopa / niski bit', 'Kick / low beat'],
      ['toString', 'toString', 'toString', 'toString'],
    ]
    for (const [kind, id, polish, english] of cases) {
      expect(stemLabel(tp, kind, id), id).toBe(polish)
      expect(stemLabel(te, kind, id), id).toBe(english)
    }
    expect(stemName(tp, stem('bass', 'bass', { hz: 80 }))).toEqual({ name: 'Bas · niskie', tooltip: 'Bas · niskie (~80 Hz)' })
    expect(stemName(tp, stem('vocals', 'vocals'))).toEqual({ name: 'Wokal', tooltip: 'Wokal' })
  })

  it('has the window in all thirteen tables, Silesian reading Polish', () => {
    for (const table of Object.values(TEXT_TABLES)) {
      expect(Object.keys(table.deconstruct.phases)).toEqual(Object.keys(tp.phases))
      expect(Object.keys(table.deconstruct.stems)).toHaveLength(34)
    }
    expect(TEXT_TABLES.szl.deconstruct).toBe(tp)
    expect(tp.install).toBe('ZAINSTALUJ NA NUVRA.APP')
    expect(te.notInstalled).toBe('Not installed — available on nuvra.app')
  })
})

describe('what the window shows', () => {
  it('groups split stems under a row of their prefix with its count and depth', () => {
    const stems = [stem('vocals', 'vocals'), stem('drums.1', 'drums'), stem('drums.2', 'drums'), stem('bass', 'bass')]
    const rows = stemListRows(tp, stems).map((r) => (r.kind === 'group' ? `group ${r.prefix} ${r.name} ${tp.splitInto(r.count)} @${r.depth}` : `${r.stem.id} @${r.depth}`))
    expect(rows).toEqual(['vocals @0', 'group drums Perkusja 2 podgrupy @0', 'drums.1 @1', 'drums.2 @1', 'bass @0'])
    const deeper = [...stems.slice(0, 3), stem('drums.1.1', 'drums'), stems[3]]
    const groups = stemListRows(tp, deeper).filter((r) => r.kind === 'group').map((r) => r.kind === 'group' && [r.prefix, r.count, r.depth])
    expect(groups).toEqual([['drums', 3, 0], ['drums.1', 1, 1]])
    // The first stem gets a row for every prefix.
    expect(stemListRows(tp, [stem('a.b.c', 'x')]).map((r) => (r.kind === 'group' ? r.prefix : r.stem.id))).toEqual(['a', 'a.b', 'a.b.c'])
  })

  it('shows the phase with sizes, a per cent or alone', () => {
    const cases: Array<[string, number, number, string, number]> = [
      ['runtime', 10_485_760, 104_857_600, 'Przygotowywanie analizy — 10 MB / 100 MB', 0.1],
      ['model', 5, 0, 'Pobieranie plików analizy', 0],
      ['separate', 45, 100, 'Rozdzielanie na ścieżki — 45%', 0.45],
      ['group', 3, 2, 'Rozdzielanie brzmień elektronicznych — 100%', 1],
      ['save', 1, 2, 'Zapisywanie ścieżek', 0.5],
      ['own-word', 1, 4, '', 0.25],
    ]
    for (const [phase, done, total, text, fraction] of cases) expect(progress(tp, { phase, done, total }), phase).toEqual({ text, fraction })
  })

  it('blocks the job for an unsupported system, no track or a stream, in that order', () => {
    const analysed = { path: '/m/a.flac', title: 'A', local: true, analysis: null }
    expect(blockingMessage(tp, status({ supported: false, track: analysed }))).toBe(tp.unsupported)
    // An add-on that did not answer its probe has not said the system is unsupported.
    expect(blockingMessage(tp, status({ supported: false, plugin: { version: '1', error: 'dodatek nie odpowiedział na czas' } }))).toBeNull()
    expect(blockingMessage(tp, status({ track: null }))).toBe('Nie wybrano utworu')
    expect(blockingMessage(tp, status({ track: { ...analysed, local: false } }))).toBe(tp.remote)
    expect(blockingMessage(tp, status())).toBeNull()
  })

  it('dims every other stem while one is solo, and a muted one even when solo', () => {
    const stems = [stem('a', 'x', { solo: true }), stem('b', 'x'), stem('c', 'x', { muted: true, solo: true })]
    expect(stems.map((s) => isSilent(s, stems))).toEqual([false, true, true])
    expect(isSilent(stems[1], [stems[1]])).toBe(false)
  })

  it('snaps the level slider to 1.0 near two thirds and reaches 1.5 at the far right', () => {
    const box = { left: 0, top: 0, width: 300, height: 14 }
    const at = (x: number) => valueAt(box, x, 7, false, LEVEL_SNAP) * MAX_LEVEL
    expect(at(200 + 0.035 * 300)).toBe(1)
    expect(at(200 - 0.04 * 300)).toBe(1)
    expect(levelPercent(at(200 + 0.035 * 300))).toBe('100%')
    expect(at(300)).toBe(1.5)
    expect(levelPercent(at(300))).toBe('150%')
    expect(applyDetent(0.5, LEVEL_SNAP) * MAX_LEVEL).toBe(0.75)
  })
})

describe('the store and the controls', () => {
  let bridge: FakeBridge
  let answer: DeconstructStatus
  const requests = () => bridge.commands('deconstruct').map((c) => (c.args as { request: unknown }).request)
  const settle = () => vi.advanceTimersByTimeAsync(0)

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    bridge = installFakeBridge('deconstruct')
    answer = status({
      mix: { using: true, stems: [stem('low', 'bass'), stem('mid', 'other'), stem('high', 'other')] },
      track: { path: '/m/a.flac', title: 'A', local: true, analysis: null },
    })
    bridge.answers.deconstruct = () => answer
  })
  afterEach(() => {
    bridge.remove()
    vi.useRealTimers()
  })

  it('keeps the measured sizes when a status comes without them, and follows events and the queue', async () => {
    const { DeconstructStore } = await import('./store.svelte')
    const store = new DeconstructStore()
    const stop = store.start()
    await settle()
    expect(store.status?.cache_bytes).toBe(100)
    bridge.fire('deconstruct:changed', status({ cache_bytes: null, data_bytes: 7, job: { engine: 'e', path: 'p', phase: 'separate', done: 1, total: 2, error: null, running: true } }))
    expect([store.status?.cache_bytes, store.status?.data_bytes, store.status?.job?.phase]).toEqual([100, 7, 'separate'])
    answer = status({ cache_bytes: null, data_bytes: null })
    bridge.fire('playlist:current', { current: 1, path: '/b' })
    await settle()
    // A refresh replaces the status without the fallback.
    expect(store.status?.cache_bytes).toBeNull()
    expect(requests()).toEqual([{ op: 'status' }, { op: 'status' }])
    answer = status({ available: false })
    bridge.fire('playlist:changed', { entries: [], current: null, name: null })
    await settle()
    expect(store.status).toBeNull()
    stop()
  })

  it('keeps a failed request’s text until the next success, logging it as a warning', async () => {
    const { DeconstructStore } = await import('./store.svelte')
    const store = new DeconstructStore()
    await store.refresh()
    bridge.answers.deconstruct = () => {
      throw 'analiza już trwa'
    }
    await store.run({ op: 'analyze' })
    expect(store.error).toBe('analiza już trwa')
    expect(store.status?.available).toBe(true)
    expect(bridge.commands('plugin:log|log').map((c) => [c.args.level, c.args.message])).toEqual([[4, 'dekonstrukcja: analiza już trwa']])
    bridge.answers.deconstruct = () => answer
    await store.run({ op: 'analyze' })
    expect(store.error).toBe('')
    bridge.answers.about_open = () => {
      throw 'nie mogę otworzyć przeglądarki'
    }
    await store.openCatalogue('en')
    expect(store.error).toBe('nie mogę otworzyć przeglądarki')
    expect(bridge.commands('about_open').map((c) => c.args)).toEqual([{ target: 'addons', lang: 'en' }])
  })

  it('shows stem changes at once, sends a level 30 ms after its last change and mute, solo and reset at once', async () => {
    const { DeconstructStore } = await import('./store.svelte')
    const { StemControls } = await import('./stemControls.svelte')
    const store = new DeconstructStore()
    await store.refresh()
    const controls = new StemControls(store)
    const levels = () => store.status?.mix?.stems.map((s) => s.level)
    controls.setLevel('low', 0.2)
    vi.advanceTimersByTime(20)
    controls.setLevel('mid', 1.2)
    controls.setLevel('low', 0.4)
    expect(levels()).toEqual([0.4, 1.2, 1])
    vi.advanceTimersByTime(20)
    expect(requests()).toEqual([{ op: 'status' }])
    vi.advanceTimersByTime(10)
    await settle()
    expect(requests().slice(1)).toEqual([{ op: 'set_stem', id: 'mid', level: 1.2 }, { op: 'set_stem', id: 'low', level: 0.4 }])
    // The answer replaces what was shown.
    expect(levels()).toEqual([1, 1, 1])
    bridge.answers.deconstruct = () => new Promise<DeconstructStatus>(() => {}) as unknown as DeconstructStatus
    const low = store.status!.mix!.stems[0]
    void controls.toggleMute(low)
    void controls.toggleSolo(store.status!.mix!.stems[2])
    expect(store.status?.mix?.stems.map((s) => [s.muted, s.solo])).toEqual([[true, false], [false, false], [false, true]])
    void controls.reset()
    expect(store.status?.mix?.stems.every((s) => s.level === 1 && !s.muted && !s.solo)).toBe(true)
    expect(requests().slice(3)).toEqual([{ op: 'set_stem', id: 'low', muted: true }, { op: 'set_stem', id: 'high', solo: true }, { op: 'reset_mix' }])
    controls.dispose()
  })

  it('purges only on a second press within 4 seconds', async () => {
    const { DeconstructStore } = await import('./store.svelte')
    const { StemControls } = await import('./stemControls.svelte')
    const store = new DeconstructStore()
    const controls = new StemControls(store)
    await controls.pressPurge()
    expect(controls.purgeArmed).toBe(true)
    vi.advanceTimersByTime(4000)
    expect(controls.purgeArmed).toBe(false)
    expect(requests()).toEqual([])
    await controls.pressPurge()
    vi.advanceTimersByTime(3999)
    await controls.pressPurge()
    expect(controls.purgeArmed).toBe(false)
    expect(requests()).toEqual([{ op: 'purge_data' }])
    vi.advanceTimersByTime(10_000)
    expect(controls.purgeArmed).toBe(false)
  })

  it('offers the window menu item only while the add-on is installed', async () => {
    const { deconstructMenuItem } = await import('./menuItem')
    const item = await deconstructMenuItem(() => 'de')
    expect(item && { ...item, run: undefined }).toEqual({ id: 'deconstruct', text: 'Nuvra DECONSTRUCTION', checked: true, run: undefined })
    expect((await deconstructMenuItem(() => 'szl'))?.text).toBe('DEKONSTRUKCJA Nuvra')
    await item!.run()
    expect(requests()).toEqual([{ op: 'status' }, { op: 'status' }, { op: 'toggle' }])
    answer = status({ plugin: null })
    expect(await deconstructMenuItem(() => 'en')).toBeNull()
    bridge.answers.deconstruct = () => {
      throw 'x'
    }
    expect(await deconstructMenuItem(() => 'en')).toBeNull()
  })

  // Last: the shell loaded outside a page has no event dispatcher for the tests above.
  it('asks nothing outside the program', async () => {
    bridge.remove()
    const { DeconstructStore } = await import('./store.svelte')
    const { deconstructMenuItem } = await import('./menuItem')
    const store = new DeconstructStore()
    store.start()()
    await store.run({ op: 'analyze' })
    await settle()
    expect(store.status).toBeNull()
    expect(await deconstructMenuItem(() => 'pl')).toBeNull()
    expect(bridge.sent).toEqual([])
  })
})

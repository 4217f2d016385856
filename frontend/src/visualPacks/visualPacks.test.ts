import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import type { VisualPack } from '../records/visualPacks'
import { installFakeBridge, type FakeBridge } from '../shell/testing/fakeBridge'
import { sortPacks } from './derive'
import type { VisualPacks } from './visualPacks.svelte'

let bridge: FakeBridge
let Store: typeof VisualPacks
// The shell's event dispatcher is set up when its module first loads inside a page.
beforeEach(async () => {
  bridge = installFakeBridge('options')
  Store = (await import('./visualPacks.svelte')).VisualPacks
})
afterEach(() => bridge.remove())

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))
const logged = () => bridge.commands('plugin:log|log').map((c) => c.args.message)

function pack(id: string, extra: Partial<VisualPack> = {}): VisualPack {
  return { id, presets: [], version: '1.0', ...extra }
}

async function storeWith(packs: unknown, lang = 'pl'): Promise<VisualPacks> {
  bridge.answers.visual_packs = () => packs as VisualPack[]
  const store = new Store(() => lang)
  await store.load()
  return store
}

const keys = (store: VisualPacks) => store.presets.map((p) => p.key)

describe('visual packs store', () => {
  it('without packs holds the seven built-in presets in three families', async () => {
    const store = await storeWith([])
    expect(keys(store)).toEqual(['random', 'logo', 'logoWave', 'logoTunnel', 'eclipse', 'eclipseEmber', 'eclipseIce'])
    expect(store.families).toEqual([['random'], ['logo', 'logoWave', 'logoTunnel'], ['eclipse', 'eclipseEmber', 'eclipseIce']])
    expect([store.preset('nothing').key, store.familyOf('nothing'), store.familyOf('eclipseIce')]).toEqual(['logo', 0, 2])
    expect([store.name('random'), store.variant('random'), store.name('logoWave'), store.variant('eclipse')]).toEqual([
      'Losowo',
      undefined,
      'Logo — fala',
      'Neon',
    ])
  })

  it('takes a pack preset only with a new key, a known paint and a registered scene', async () => {
    const store = await storeWith([
      pack('a', {
        presets: [
          { key: 'logo', paint: 'bars' }, // a built-in key
          { key: 'odd', paint: 'laser' },
          { key: 'lost', paint: 'gl', scene: 'nowhere' },
          { key: 'noScene', paint: 'gl' },
          'not an object',
          { key: 7, paint: 'ring' },
          { key: 'borrowed', paint: 'gl', scene: 'fog', look: 1 }, // the scene of pack b
          { key: 'own', paint: 'gl', scene: 'eclipse' },
          { key: 'aBars', paint: 'bars', arms: 'many' },
        ],
        scenes: { eclipse: 'void main() { fragColor = vec4(1.0); }', glow: 5 },
      }),
      pack('b', { presets: [{ key: 'aBars', paint: 'ring' }], scenes: { fog: 'void main() {}' } }),
    ])
    expect(keys(store).slice(7)).toEqual(['borrowed', 'own', 'aBars'])
    expect(store.preset('aBars')).toEqual({ key: 'aBars', paint: 'bars', arms: 'many' })
    expect([store.scenes.body('eclipse'), store.scenes.body('fog'), store.scenes.has('glow')]).toEqual([null, 'void main() {}', false])
  })

  it('builds families from groups, at the place of the first key that is a preset', async () => {
    const store = await storeWith([
      pack('p', {
        presets: ['one', 'two', 'three', 'solo'].map((key) => ({ key, paint: 'ring' })),
        groups: [['one', 'two', 'gone'], 'not a group', [5, 'three'], ['missing']],
      }),
    ])
    expect(store.families.slice(3)).toEqual([['one', 'two'], ['three'], ['solo']])
    expect(store.familyOf('two')).toBe(3)
  })

  it('names presets from the UI texts first, then from the packs in the page language', async () => {
    const names = { pl: { presets: { wave: 'Fala morska' }, variants: { wave: 'morska' } }, en: { presets: { wave: 'Sea wave' } } }
    const packs = [
      pack('p', { presets: [{ key: 'wave', paint: 'ring' }, { key: 'constructor', paint: 'ring' }], names, order: 1 }),
      pack('q', { names: { pl: { presets: { logo: 'Nie to logo', wave: 'Inna fala' } } }, order: 2 }),
    ]
    const cases: Array<[string, string, string | undefined, string]> = [
      ['pl', 'Fala morska', 'morska', 'Logo'],
      ['szl', 'Fala morska', 'morska', 'Logo'],
      ['de', 'Sea wave', undefined, 'Logo'],
      ['en', 'Sea wave', undefined, 'Logo'],
    ]
    for (const [lang, name, variant, logo] of cases) {
      const store = await storeWith(packs, lang)
      expect([store.name('wave'), store.variant('wave'), store.name('logo')], lang).toEqual([name, variant, logo])
      expect(store.name('constructor'), lang).toBe('constructor')
    }
  })

  it('shows a pack under its name in the page language, else its id', async () => {
    const store = await storeWith([], 'de')
    const cases: Array<[unknown, string, string]> = [
      [{ de: 'Neonlicht', pl: 'Neon', en: 'Neon light' }, 'de', 'Neonlicht'],
      [{ pl: 'Neon', en: 'Neon light' }, 'de', 'Neon light'],
      [{ pl: 'Neon', en: 'Neon light' }, 'szl', 'Neon'],
      [{ pl: 'Neon' }, 'fr', 'Neon'],
      [{ fr: '' }, 'fr', 'neon'],
      ['Neon', 'pl', 'neon'],
      [undefined, 'pl', 'neon'],
    ]
    for (const [name, lang, shown] of cases) {
      const p = pack('neon', { name })
      const s = new Store(() => lang)
      expect(s.packName(p), JSON.stringify(name) + lang).toBe(shown)
    }
    expect(store.packs).toEqual([])
  })

  it('keeps the packs it had when the list cannot be read, and reloads on every change', async () => {
    bridge.answers.visual_packs = () => [pack('a')]
    const store = new Store(() => 'pl')
    const stop = store.start()
    await settle()
    expect(store.packs.map((p) => p.id)).toEqual(['a'])
    bridge.answers.visual_packs = () => {
      throw 'praca w tle przerwana: brak'
    }
    bridge.fire('plugins:changed', null)
    await settle()
    expect(store.packs.map((p) => p.id)).toEqual(['a'])
    expect(logged()).toEqual(['nie mogę wczytać pakietów wizualizacji: praca w tle przerwana: brak'])
    bridge.answers.visual_packs = () => [pack('b'), { id: 3, presets: [] }, { id: 'c' }] as unknown as VisualPack[]
    bridge.fire('plugins:changed', null)
    await settle()
    expect(store.packs.map((p) => p.id)).toEqual(['b'])
    stop()
    bridge.answers.visual_packs = () => []
    bridge.fire('plugins:changed', null)
    await settle()
    expect(store.packs.map((p) => p.id)).toEqual(['b'])
  })

  it('rolls any preset but random', async () => {
    const store = await storeWith([pack('p', { presets: [{ key: 'mine', paint: 'stars' }] })])
    const seen = new Set<string>()
    for (let i = 0; i < 400; i++) seen.add(store.roll())
    expect([...seen].sort()).toEqual([...keys(store)].filter((k) => k !== 'random').sort())
  })
})

describe('pack order', () => {
  // Every arrangement of the same packs sorts alike: the order is total, ties go by id.
  function permutations<T>(items: T[]): T[][] {
    if (items.length <= 1) return [items]
    return items.flatMap((item, i) => permutations([...items.slice(0, i), ...items.slice(i + 1)]).map((rest) => [item, ...rest]))
  }
  const cases: Array<[string, VisualPack[], string[]]> = [
    ['by order whatever the ids', [pack('z', { order: 1 }), pack('a', { order: 2 })], ['z', 'a']],
    ['without order by id', [pack('b'), pack('a')], ['a', 'b']],
    ['equal order by id', [pack('b', { order: 1 }), pack('a', { order: 1 })], ['a', 'b']],
    [
      'mixed: positioned packs first, the rest by id',
      [pack('a', { order: 2 }), pack('b'), pack('c', { order: 1 }), pack('d', { order: 'first' }), pack('e', { order: Number.NaN })],
      ['c', 'a', 'b', 'd', 'e'],
    ],
    ['negative and fractional positions', [pack('x', { order: 0.5 }), pack('y', { order: -3 }), pack('w', { order: 0 })], ['y', 'w', 'x']],
  ]
  for (const [what, packs, ids] of cases) {
    it(what, () => {
      for (const arrangement of permutations(packs)) expect(sortPacks(arrangement).map((p) => p.id)).toEqual(ids)
    })
  }
})

import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import type { VisualPack } from '../../records/visualPacks'
import { installFakeBridge, type FakeBridge } from '../../shell/testing/fakeBridge'
import { en } from '../../texts/en'
import { pl } from '../../texts/pl'
import type { VisualsState } from './visualsState.svelte'

let bridge: FakeBridge
beforeEach(() => (bridge = installFakeBridge('options')))
afterEach(() => bridge.remove())

const logged = () => bridge.commands('plugin:log|log').map((c) => c.args.message)

const neon: VisualPack = {
  id: 'neon',
  version: '1.2',
  name: { pl: 'Neon', en: 'Neon light' },
  presets: [
    { key: 'neonRing', paint: 'ring' },
    { key: 'neonBars', paint: 'bars' },
    { key: 'neonStars', paint: 'stars' },
  ],
  groups: [['neonRing', 'neonBars']],
}
// It also lists a built-in key, which stays the built-in preset's, and one of neon's, which it
// takes, sorting first.
const bare: VisualPack = {
  id: 'bare',
  version: '',
  presets: [
    { key: 'bareRain', paint: 'rain' },
    { key: 'logo', paint: 'rain' },
    { key: 'neonStars', paint: 'rain' },
  ],
}

// A tab over the fake bridge, with the packs loaded and the screen showing `kind`.
async function tab(packs: VisualPack[] = [neon, bare], kind = 'logo', lang = 'pl'): Promise<VisualsState> {
  const { OptionsState } = await import('./optionsState.svelte')
  const { VisualsState } = await import('./visualsState.svelte')
  const options = new OptionsState(() => pl)
  options.screenKind = kind
  const visuals = new VisualsState(options, () => lang, () => (lang === 'en' ? en : pl))
  bridge.answers.visual_packs = () => packs
  await visuals.store.load()
  return visuals
}

describe('visuals tab', () => {
  it('offers the built-in families and each pack with the families it starts', async () => {
    const visuals = await tab()
    expect(visuals.builtinFamilies).toEqual([['random'], ['logo', 'logoWave', 'logoTunnel'], ['eclipse', 'eclipseEmber', 'eclipseIce']])
    expect(visuals.store.packs.map((p) => p.id)).toEqual(['bare', 'neon'])
    const [listedBare, listedNeon] = visuals.store.packs
    expect(visuals.packFamilies(listedNeon)).toEqual([['neonRing', 'neonBars']])
    expect(visuals.packFamilies(listedBare)).toEqual([['bareRain'], ['neonStars']])
    expect(visuals.builtinFamilies.map((f) => visuals.pressed(f))).toEqual([false, true, false])
  })

  it('shows the family\u2019s current member, or else its first, and then the visualisation', async () => {
    const visuals = await tab(undefined, 'logoTunnel')
    const cases: Array<[string[], string, string]> = [
      // family, what the backend answers, the kind afterwards
      [['logo', 'logoWave', 'logoTunnel'], 'logoTunnel', 'logoTunnel'],
      [['eclipse', 'eclipseEmber', 'eclipseIce'], 'eclipse', 'eclipse'],
      [['neonRing', 'neonBars'], 'eclipse', 'eclipse'], // refused: the kind in force comes back
    ]
    for (const [family, answer, after] of cases) {
      bridge.answers.screen_kind_set = () => answer
      await visuals.choose(family)
      expect(visuals.builtinFamilies.concat(visuals.packFamilies(visuals.store.packs[1])).filter((f) => visuals.pressed(f)), family[0]).toEqual(
        [visuals.builtinFamilies.find((f) => f.includes(after))],
      )
    }
    expect(bridge.commands('screen_kind_set').map((c) => c.args.value)).toEqual(['logoTunnel', 'eclipse', 'neonRing'])
    expect(bridge.commands('screen_vis_set').map((c) => c.args)).toEqual([{ value: true }, { value: true }, { value: true }])
    bridge.answers.screen_vis_set = () => {
      throw 'okno ekranu zamknięte'
    }
    await visuals.choose(['random'])
    expect(logged()).toEqual(['nie mogę wybrać wizualizacji: okno ekranu zamknięte'])
  })

  it('uninstalls one pack at a time and says how it went', async () => {
    const visuals = await tab()
    bridge.answers.plugin_remove = () => null
    const first = visuals.remove(neon)
    expect(visuals.removing).toBe('neon')
    await visuals.remove(bare) // refused while the first runs
    await first
    expect(visuals.note).toEqual({ text: 'Odinstalowano pakiet „Neon”.', bad: false })
    bridge.answers.plugin_remove = () => {
      throw 'nie mogę usunąć dodatku: program dodatku właśnie pracuje'
    }
    await visuals.remove(bare)
    expect(visuals.note).toEqual({ text: 'Nie udało się odinstalować: nie mogę usunąć dodatku: program dodatku właśnie pracuje', bad: true })
    expect(logged()).toEqual(['nie mogę usunąć pakietu bare: nie mogę usunąć dodatku: program dodatku właśnie pracuje'])
    expect(bridge.commands('plugin_remove').map((c) => c.args)).toEqual([{ id: 'neon' }, { id: 'bare' }])
    expect(visuals.removing).toBeNull()
  })

  it('puts what a pack says into the page as text, never as markup', async () => {
    const evil: VisualPack = {
      id: 'evil',
      version: '<b>9</b>',
      name: { en: '<img src=x onerror=alert(1)>' },
      presets: [{ key: 'evilKey', paint: 'ring' }],
      names: { en: { presets: { evilKey: '<script>alert(2)</script>' } } },
    }
    const visuals = await tab([evil], 'logo', 'en')
    const { render } = await import('svelte/server')
    const VisualsTab = (await import('./VisualsTab.svelte')).default
    const { body } = render(VisualsTab, { props: { visuals, t: en } })
    expect(body).not.toMatch(/<img|<script|<b>/)
    expect(body).toContain('&lt;img src=x onerror=alert(1)>')
    expect(body).toContain('&lt;script>alert(2)&lt;/script>')
    expect(body).toContain('version &lt;b>9&lt;/b>')
    expect(body).toContain('aria-label="Uninstall the pack “&lt;img src=x onerror=alert(1)>”"')
  })
})

import { afterEach, describe, expect, it, vi } from 'vitest'
import type { SettingsSnapshot } from '../records/settings'
import { installFakeBridge } from '../shell/testing/fakeBridge'
// Loaded once up front so the fresh copies below reuse the compiled module.
import './store.svelte'

async function freshStore() {
  vi.resetModules()
  const { language } = await import('./store.svelte')
  return language
}

const snapshot = (lang: string): SettingsSnapshot => ({
  countdown: false,
  shuffle: false,
  repeat: false,
  visual: 0,
  peaks: true,
  echo: true,
  falloff: 1,
  grip: 100,
  round: false,
  lang,
})

describe('language store', () => {
  afterEach(() => vi.unstubAllGlobals())

  it('shows Polish until the restored settings arrive, then their language', async () => {
    let asked = 0
    installFakeBridge().answers.settings_snapshot = () => {
      asked += 1
      return asked < 3 ? null : snapshot('de')
    }
    vi.stubGlobal('document', { documentElement: { lang: 'pl' } })
    // The store starts itself when its module loads in a page.
    const language = await freshStore()
    expect(language.lang).toBe('pl')
    await vi.waitFor(() => expect(language.lang).toBe('de'))
    expect(asked).toBe(3)
    expect(language.t.eq.title).toBe('EQUALIZER')
  })

  it('follows settings:lang from the backend', async () => {
    const bridge = installFakeBridge()
    bridge.answers.settings_snapshot = () => snapshot('pl')
    vi.stubGlobal('document', { documentElement: { lang: 'pl' } })
    const language = await freshStore()
    await vi.waitFor(() => expect(language.lang).toBe('pl'))
    bridge.fire('settings:lang', 'ja')
    expect(language.lang).toBe('ja')
    expect(language.t.window.close).toBe('閉じる')
  })

  it.each([
    ['the stored code when language_set answers', () => 'pl', 'pl'],
    [
      'the asked code when language_set fails',
      () => {
        throw 'nie'
      },
      'vi',
    ],
  ])('takes %s', async (_, answer, expected) => {
    installFakeBridge().answers.language_set = answer
    const language = await freshStore()
    await language.set('vi')
    expect(language.lang).toBe(expected)
  })

  it('changes only this page outside the program', async () => {
    vi.stubGlobal('window', {})
    const language = await freshStore()
    await language.set('ko')
    expect(language.lang).toBe('ko')
  })
})

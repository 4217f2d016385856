import { afterEach, describe, expect, it, vi } from 'vitest'
import { fakeProgram } from '../shell/testing/fakeProgram'
// Loaded once up front so the fresh copies below reuse the compiled module.
import './store.svelte'

async function freshStore() {
  vi.resetModules()
  const { language } = await import('./store.svelte')
  return language
}

describe('language store', () => {
  afterEach(() => vi.unstubAllGlobals())

  it('shows Polish until the restored settings arrive, then their language', async () => {
    let asked = 0
    fakeProgram((m) => {
      if (m.cmd !== 'settings_snapshot') return { ok: true, value: null }
      asked += 1
      return { ok: true, value: asked < 3 ? null : { lang: 'de' } }
    })
    vi.stubGlobal('document', { documentElement: { lang: 'pl' } })
    // The store starts itself when its module loads in a page.
    const language = await freshStore()
    expect(language.lang).toBe('pl')
    await vi.waitFor(() => expect(language.lang).toBe('de'))
    expect(asked).toBe(3)
    expect(language.t.eq.title).toBe('EQUALIZER')
  })

  it('follows settings:lang from the backend', async () => {
    const { page } = fakeProgram((m) => ({ ok: true, value: m.cmd === 'settings_snapshot' ? { lang: 'pl' } : null }))
    vi.stubGlobal('document', { documentElement: { lang: 'pl' } })
    const language = await freshStore()
    await vi.waitFor(() => expect(language.lang).toBe('pl'))
    ;(page.__nuvra_event as (n: string, p: unknown, s: string) => void)('settings:lang', 'ja', 'backend')
    expect(language.lang).toBe('ja')
    expect(language.t.window.close).toBe('閉じる')
  })

  it.each([
    ['the stored code when language_set answers', { ok: true, value: 'pl' }, 'pl'],
    ['the asked code when language_set fails', { ok: false, error: 'nie' }, 'vi'],
  ])('takes %s', async (_, reply, expected) => {
    fakeProgram((m) => (m.cmd === 'language_set' ? reply : { ok: true, value: null }))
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

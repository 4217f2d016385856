import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { SkinSummary } from '../../records/skins'
import { installFakeBridge, type FakeBridge } from '../../shell/testing/fakeBridge'
import { pl } from '../../texts/pl'

let bridge: FakeBridge
beforeEach(() => (bridge = installFakeBridge('options')))
afterEach(() => {
  vi.useRealTimers()
  bridge.remove()
})

const classic: SkinSummary = { id: 'builtin:classic', name: 'Klasyczna', author: 'Nuvra', builtin: true }
const neon: SkinSummary = { id: 'disk:neon', name: 'Neon', author: '', builtin: false }
const sea: SkinSummary = { id: 'disk:morze', name: 'Morze', author: 'Ala', builtin: false }

async function tab() {
  const { OptionsState } = await import('./optionsState.svelte')
  return new OptionsState(() => pl)
}

const logged = () => bridge.commands('plugin:log|log').map((c) => c.args.message)

describe('skins tab', () => {
  it('asks twice before removing, forgets the question after 4 s and moves it to another skin', async () => {
    vi.useFakeTimers()
    const state = await tab()
    await state.pressRemove(classic)
    expect(state.confirming).toBeNull()
    await state.pressRemove(neon)
    expect(state.confirming).toBe('disk:neon')
    await state.pressRemove(sea)
    expect(state.confirming).toBe('disk:morze')
    vi.advanceTimersByTime(4000)
    expect(state.confirming).toBeNull()
    await state.pressRemove(sea) // a press after the lapse starts over
    expect(bridge.commands('skin_remove')).toHaveLength(0)
    await state.pressRemove(sea)
    expect(bridge.commands('skin_remove').map((c) => c.args)).toEqual([{ id: 'disk:morze' }])
    expect([state.confirming, state.busy, state.note]).toEqual([null, false, { text: 'Usunięto skórkę „Morze”.', bad: false }])
  })

  it('shows a failed removal as bad without logging it', async () => {
    const state = await tab()
    bridge.answers.skin_remove = () => {
      throw 'nie mogę usunąć skórki: No such file or directory'
    }
    await state.pressRemove(neon)
    await state.pressRemove(neon)
    expect(state.note).toEqual({ text: 'Nie udało się: nie mogę usunąć skórki: No such file or directory', bad: true })
    expect(logged()).toEqual([])
  })

  it('installs the chosen package or folder without choosing it, and does nothing on cancel', async () => {
    const state = await tab()
    const dialogs: Array<Record<string, unknown>> = []
    let chosen: string[] | null = ['/home/u/neon.zip']
    bridge.answers['plugin:dialog|open'] = (args) => (dialogs.push(args), chosen)
    bridge.answers.skin_install = () => neon
    await state.install(false)
    expect(state.note).toEqual({ text: 'Zainstalowano skórkę „Neon”.', bad: false })
    chosen = ['/home/u/Morze']
    bridge.answers.skin_install = () => {
      throw 'w paczce nie ma pliku skin.json'
    }
    await state.install(true)
    expect(state.note).toEqual({ text: 'Nie udało się: w paczce nie ma pliku skin.json', bad: true })
    expect(logged()).toEqual(['nie udało się zainstalować skórki: w paczce nie ma pliku skin.json'])
    chosen = null
    await state.install(true)
    expect(state.note).toBeNull() // cleared when the install starts
    expect(dialogs).toEqual([
      { title: 'Wybierz paczkę ze skórką', multiple: false, filters: [{ name: 'Paczki ZIP', extensions: ['zip'] }] },
      { title: 'Wybierz katalog ze skórką', directory: true, multiple: false },
      { title: 'Wybierz katalog ze skórką', directory: true, multiple: false },
    ])
    expect(bridge.commands('skin_install').map((c) => c.args)).toEqual([{ path: '/home/u/neon.zip' }, { path: '/home/u/Morze' }])
    expect(bridge.commands('skin_set')).toHaveLength(0)
  })

  it('starts no install and no removal while busy', async () => {
    const state = await tab()
    state.busy = true
    await state.install(true)
    await state.pressRemove(neon)
    await state.pressRemove(neon)
    expect([bridge.sent.length, state.confirming]).toEqual([0, null])
  })

  it('names the classic skin in the UI language and the others by their own name', async () => {
    const state = await tab()
    expect([state.skinName(classic), state.skinName(sea)]).toEqual(['Klasyczna', 'Morze'])
    const { en } = await import('../../texts/en')
    const { OptionsState } = await import('./optionsState.svelte')
    const english = new OptionsState(() => en)
    expect([english.skinName(classic), english.skinName({ ...sea, name: 'Klasyczna' })]).toEqual(['Classic', 'Klasyczna'])
  })
})

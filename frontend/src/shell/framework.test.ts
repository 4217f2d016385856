import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeBridge } from './testing/fakeBridge'

async function loadFramework() {
  vi.resetModules()
  return import('./framework')
}

describe('page bridge', () => {
  beforeEach(() => vi.unstubAllGlobals())
  afterEach(() => vi.unstubAllGlobals())

  it('resolves with the value and rejects with the error text as it stands', async () => {
    const bridge = installFakeBridge('options')
    bridge.answers.skin_list = () => [{ id: 'a', name: 'A', author: '', builtin: false }]
    bridge.answers.skin_set = () => {
      throw 'nie ma takiej skórki'
    }
    const { invoke } = await loadFramework()
    await expect(invoke('skin_list')).resolves.toEqual([{ id: 'a', name: 'A', author: '', builtin: false }])
    await expect(invoke('skin_set', { id: 'x' })).rejects.toBe('nie ma takiej skórki')
  })

  it('sends commands and framework operations in their two shapes', async () => {
    const { sent } = installFakeBridge('options')
    const { invoke, currentWindow } = await loadFramework()
    await invoke('window_ready', { label: 'options' })
    await currentWindow().setPosition({ x: 10.4, y: 20.6 })
    expect(sent).toEqual([
      { cmd: 'window_ready', args: { label: 'options' } },
      { op: 'plugin:window|set_position', args: { label: 'options', x: 10, y: 21 } },
    ])
  })

  it('hands events to their listeners until they unlisten', async () => {
    const bridge = installFakeBridge('options')
    const { listen } = await loadFramework()
    const got: unknown[] = []
    const stop = await listen('settings:lang', (payload, source) => got.push([payload, source]))
    bridge.fire('settings:lang', 'de', 'backend')
    bridge.fire('other:event', 1, 'main')
    stop()
    bridge.fire('settings:lang', 'fr', 'backend')
    expect(got).toEqual([['de', 'backend']])
  })

  it('destroys a window whose page holds nothing back on a close request, and only then', async () => {
    const bridge = installFakeBridge('options')
    const { onCloseRequested } = await loadFramework()

    const stop = onCloseRequested((request) => request.preventDefault())
    bridge.fire('nuvra://close-requested', {}, 'options')
    await Promise.resolve()
    expect(bridge.commands('plugin:window|destroy')).toHaveLength(0)

    stop()
    bridge.fire('nuvra://close-requested', {}, 'options')
    await Promise.resolve()
    expect(bridge.sent.filter((m) => m.op === 'plugin:window|destroy')).toEqual([
      { op: 'plugin:window|destroy', args: { label: 'options' } },
    ])
  })

  it('finds another window only when it exists', async () => {
    const bridge = installFakeBridge('options')
    bridge.answers['plugin:window|get_all_windows'] = () => ['main', 'options']
    const { windowByLabel } = await loadFramework()
    expect((await windowByLabel('main'))?.label).toBe('main')
    expect(await windowByLabel('tube')).toBeNull()
  })

  it('skips everything outside the program', async () => {
    vi.stubGlobal('window', {})
    const { inFramework, invoke, listen } = await loadFramework()
    expect(inFramework()).toBe(false)
    await expect(invoke('skin_list')).rejects.toBeDefined()
    await expect(listen('skin:changed', () => {})).rejects.toBeDefined()
  })
})

describe('command wrapper', () => {
  afterEach(() => vi.unstubAllGlobals())

  it('logs a failure as "<command> nie powiodło się: <error>" at level 5 and yields nothing', async () => {
    const bridge = installFakeBridge('options')
    bridge.answers.eq_toggle = () => {
      throw 'okno zniknęło'
    }
    vi.resetModules()
    const { callCommand } = await import('./command')
    await expect(callCommand('eq_toggle')).resolves.toBeUndefined()
    await vi.waitFor(() => expect(bridge.commands('plugin:log|log')).toHaveLength(1))
    const log = bridge.commands('plugin:log|log')[0].args as { level: number; message: string; location: string }
    expect(log.level).toBe(5)
    expect(log.message).toBe('eq_toggle nie powiodło się: okno zniknęło')
    expect(log.location).toMatch(/:\d+:\d+$/)
  })

  it('yields the result of a command that succeeds, null included', async () => {
    const bridge = installFakeBridge('options')
    bridge.answers.options_tab = () => null
    bridge.answers.language = () => 'skin'
    vi.resetModules()
    const { callCommand } = await import('./command')
    await expect(callCommand('options_tab')).resolves.toBeNull()
    await expect(callCommand('language')).resolves.toBe('skin')
  })

  it('calls nothing outside the program', async () => {
    vi.stubGlobal('window', {})
    vi.resetModules()
    const { callCommand } = await import('./command')
    await expect(callCommand('quit')).resolves.toBeUndefined()
  })
})

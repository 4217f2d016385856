import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge'

const logOf = (bridge: FakeBridge) => bridge.commands('plugin:log|log').map((call) => call.args.message)

describe('hide actions', () => {
  afterEach(() => vi.unstubAllGlobals())

  it.each([
    ['cassette', 'cassette_toggle', 'nie mogę schować kasety: zepsute'],
    ['equalizer', 'eq_toggle', 'nie mogę schować korektora: zepsute'],
    ['library', 'library_toggle', 'nie mogę schować zbioru list: zepsute'],
    ['playlist', 'playlist_toggle', 'nie mogę schować listy: zepsute'],
    ['turntable', 'turntable_toggle', 'nie mogę schować gramofonu: zepsute'],
    ['options', 'plugin:window|hide', 'nie mogę schować opcji: zepsute'],
    ['tube', 'plugin:event|emit', 'nie mogę schować okna: zepsute'],
    ['lyrics', 'lyrics_hide', null],
    ['about', 'plugin:window|hide', null],
  ] as const)('%s runs %s and reports its failure as %j', async (label, call, message) => {
    const bridge = installFakeBridge(label)
    bridge.answers[call] = () => {
      throw 'zepsute'
    }
    vi.resetModules()
    const { hideWindow } = await import('./hideActions')
    await hideWindow(label)
    expect(bridge.commands(call).length).toBeGreaterThan(0)
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(logOf(bridge)).toEqual(message === null ? [] : [message])
  })

  it('stops the screen player before hiding the screen window', async () => {
    const { sent } = installFakeBridge('tube')
    vi.resetModules()
    const { hideWindow } = await import('./hideActions')
    await hideWindow('tube')
    expect(sent).toEqual([
      { op: 'plugin:event|emit', args: { event: 'tube:command', payload: { kind: 'stop' } } },
      { cmd: 'tube_hide', args: {} },
    ])
  })

  it.each([
    ['playlist', 'playlist_toggle', 'playlist:visible'],
    ['equalizer', 'eq_toggle', 'eq:visible'],
    ['library', 'library_toggle', 'library:visible'],
  ] as const)('hiding %s by %s tells the main window through %s', async (label, toggle, event) => {
    const bridge = installFakeBridge(label)
    bridge.answers[toggle] = () => false
    const { sent } = bridge
    vi.resetModules()
    const { hideWindow } = await import('./hideActions')
    await hideWindow(label)
    expect(sent).toEqual([
      { cmd: toggle, args: {} },
      { op: 'plugin:event|emit', args: { event, payload: false } },
    ])
  })

  it('registers no close interception for the main and YouTube web windows', async () => {
    vi.resetModules()
    const { hasHideAction } = await import('./hideActions')
    expect((['main', 'youtube-web'] as const).map(hasHideAction)).toEqual([false, false])
  })
})

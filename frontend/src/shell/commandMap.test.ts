import { afterEach, describe, expect, it, vi } from 'vitest'
import type { PlaylistSnapshot } from '../records/playlist'
import { installFakeBridge } from './testing/fakeBridge'

// The type check runs over this file as over every other: each `@ts-expect-error` line must be
// a type error, or the check fails with an unused directive. The calls also run, so what the
// typed wrappers send is what the command map says.
describe('command map', () => {
  afterEach(() => vi.unstubAllGlobals())

  it('sends each command with its own argument names and refuses others at compile time', async () => {
    const bridge = installFakeBridge()
    bridge.answers.playlist_view = () => ({ entries: [], current: null, name: null })
    // @ts-expect-error: a fake answer has the command's result type too
    bridge.answers.eq_visible = () => 'yes'
    delete bridge.answers.eq_visible
    const { sent } = bridge
    vi.resetModules()
    const { callCommand } = await import('./command')
    const { invoke } = await import('./framework')

    await callCommand('playlist_add', { paths: ['/m/a.flac'] })
    // @ts-expect-error: the argument is called `paths`
    await callCommand('playlist_add', { path: ['/m/a.flac'] })
    // @ts-expect-error: a list of paths, not one
    await callCommand('playlist_add', { paths: '/m/a.flac' })
    // @ts-expect-error: the argument is required
    await callCommand('audio_seek')
    // @ts-expect-error: an argument the command does not take
    await invoke('audio_play', { seconds: 3 })
    // @ts-expect-error: no such command
    await invoke('playlist_ad', { paths: [] })
    await invoke('audio_play')
    await invoke('library_create', { parent: null, name: '' })

    const snapshot: PlaylistSnapshot | undefined = await callCommand('playlist_view')
    // @ts-expect-error: the queue is no number
    const count: number = await invoke('playlist_view')
    const visible: boolean = await invoke('eq_visible')
    expect([snapshot?.entries, count, visible]).toEqual([[], { entries: [], current: null, name: null }, null])

    expect(sent.filter((m) => m.cmd).map((m) => [m.cmd, m.args])).toEqual([
      ['playlist_add', { paths: ['/m/a.flac'] }],
      ['playlist_add', { path: ['/m/a.flac'] }],
      ['playlist_add', { paths: '/m/a.flac' }],
      ['audio_seek', {}],
      ['audio_play', { seconds: 3 }],
      ['playlist_ad', { paths: [] }],
      ['audio_play', {}],
      ['library_create', { parent: null, name: '' }],
      ['playlist_view', {}],
      ['playlist_view', {}],
      ['eq_visible', {}],
    ])
  })
})

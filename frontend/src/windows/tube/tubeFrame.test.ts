import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeBridge, type FakeBridge } from '../../shell/testing/fakeBridge'
import { en } from '../../texts/en'
import { playerErrorText, siteOf, TubeFrame } from './tubeFrame.svelte'

let bridge: FakeBridge
beforeEach(() => (bridge = installFakeBridge('tube')))
afterEach(() => bridge.remove())

const PAGE = 'http://127.0.0.1:4000/'
const page = (kind: string, fields: Record<string, unknown> = {}) => ({ source: 'nuvra-youtube', kind, ...fields })

function frame(fetchJson: (url: string) => Promise<unknown> = async () => ({})) {
  const posted: Array<[unknown, string]> = []
  const target = { postMessage: (m: unknown, origin: string) => posted.push([m, origin]) } as unknown as Window
  const f = new TubeFrame(() => en.screen, fetchJson)
  f.url = PAGE
  f.attach(target)
  const message = (data: unknown, from: { source?: unknown; origin?: string } = {}) =>
    f.onMessage({ data, source: from.source ?? target, origin: from.origin ?? 'http://127.0.0.1:4000' } as MessageEvent)
  const states = () => bridge.commands('plugin:event|emit').map((c) => c.args).filter((a) => a.event === 'tube:state').map((a) => a.payload)
  return { f, posted, message, states, kinds: () => posted.map(([m]) => (m as { kind: string }).kind) }
}

describe('the screen frame', () => {
  it('holds commands back until the page is ready, then sends them in order to its origin', async () => {
    const { f, posted, message } = frame()
    await f.onCommand({ kind: 'load', video: 'dQw4w9WgXcQ', title: 'Song' })
    await f.onCommand({ kind: 'volume', value: 0.5 })
    expect(posted).toEqual([])
    message(page('ready'))
    await f.onCommand({ kind: 'seek', seconds: 12.5 })
    expect(posted).toEqual([
      [{ source: 'nuvra', kind: 'load', value: 'dQw4w9WgXcQ' }, 'http://127.0.0.1:4000'],
      [{ source: 'nuvra', kind: 'volume', value: 0.5 }, 'http://127.0.0.1:4000'],
      [{ source: 'nuvra', kind: 'seek', value: 12.5 }, 'http://127.0.0.1:4000'],
    ])
    expect(f.title).toBe('Song')
  })

  it('counts only its own page’s messages', async () => {
    const { message, states } = frame()
    message(page('state', { position: 1 }), { source: {} })
    message(page('state', { position: 1 }), { origin: 'https://evil.example' })
    message({ source: 'other', kind: 'state', position: 1 })
    message(null)
    message('state')
    await Promise.resolve()
    expect(states()).toEqual([])
  })

  it('turns each state report into one tube:state, an end in one of them', async () => {
    const { f, states } = frame()
    await f.onPage(page('state', { position: 3, duration: 200, playing: true, ended: false }))
    await f.onPage(page('state', { playing: 'yes', ended: true }))
    await f.onPage(page('state', {}))
    expect(states()).toEqual([
      { position: 3, duration: 200, playing: true, ended: false, error: null },
      { position: 0, duration: 0, playing: false, ended: true, error: null },
      { position: 0, duration: 0, playing: false, ended: false, error: null },
    ])
  })

  it.each([
    [2, en.screen.badId],
    [5, en.screen.noEmbed],
    [100, en.screen.gone],
    [101, en.screen.blocked],
    [150, en.screen.blocked],
    [7, 'The YouTube player reported an error (7).'],
  ])('error %i shows %s', (code, text) => {
    expect(playerErrorText(en.screen, code)).toBe(text)
  })

  it('hands a refused video to the YouTube web window once and drops its own reports of it', async () => {
    const { f, states } = frame()
    await f.onCommand({ kind: 'load', video: 'dQw4w9WgXcQ', title: 'Song' })
    await f.onPage(page('error', { code: 150 }))
    await f.onPage(page('error', { code: 150 }))
    expect(bridge.commands('youtube_watch').map((c) => c.args)).toEqual([{ video: 'dQw4w9WgXcQ' }])
    expect(f.problem).toBe(en.screen.blocked)
    await f.onPage(page('state', { position: 1 }))
    expect(states()).toEqual([])
    // The next video is the frame's own again.
    await f.onCommand({ kind: 'load', video: 'aaaaaaaaaaa', title: 'Next' })
    expect(f.problem).toBe('')
    await f.onPage(page('state', { position: 1 }))
    expect(states()).toHaveLength(1)
  })

  it('shows the problem with the state and a missing player script', async () => {
    const { f, states } = frame()
    await f.onPage(page('api-error'))
    expect(f.problem).toBe(en.screen.noApi)
    await f.onPage(page('state', {}))
    expect(states()[0]).toMatchObject({ error: en.screen.noApi })
  })

  it('reads a playlist’s titles six at a time and hands the list over with them', async () => {
    const asked: string[] = []
    const { f } = frame(async (url) => {
      asked.push(url)
      if (url.endsWith('/v0000000004')) throw new Error('offline')
      return { title: 'T ' + url.slice(-2) }
    })
    f.url = PAGE + '?site=http://127.0.0.1:9000'
    const ids = Array.from({ length: 13 }, (_, i) => 'v' + String(i).padStart(10, '0'))
    await f.onPage(page('playlist', { list: 'PLx', ids: [...ids, 'bad id', 7] }))
    expect(asked[0]).toBe('http://127.0.0.1:9000/oembed?format=json&url=https://youtu.be/v0000000000')
    expect(bridge.commands('youtube_progress').map((c) => c.args.done)).toEqual([0, 6, 12, 13])
    const adopt = bridge.commands('youtube_adopt')[0].args as { list: string; tracks: Array<{ id: string; title: string }> }
    expect(adopt.list).toBe('PLx')
    expect(adopt.tracks.map((t) => t.id)).toEqual(ids)
    expect(adopt.tracks[4].title).toBe('')
    expect(adopt.tracks[5].title).toBe('T 05')
  })

  it('leaves the queue alone when the page found no videos', async () => {
    const { f } = frame()
    await f.onPage(page('playlist', { list: 'PLx', ids: [] }))
    expect(f.problem).toBe(en.screen.noList)
    expect(bridge.commands('youtube_adopt')).toEqual([])
    expect(bridge.commands('youtube_progress').map((c) => c.args.active)).toEqual([false])
  })

  it('stops the video for a local track’s cover and shows the cover', async () => {
    bridge.answers.cover = () => 'data:image/png;base64,AA=='
    const { f, message, kinds } = frame()
    message(page('ready'))
    await f.onCommand({ kind: 'cover', path: '/m/a.flac', title: 'Local' })
    expect(kinds()).toEqual(['stop'])
    expect(f.mode).toBe('local')
    expect(f.cover).toBe('data:image/png;base64,AA==')
    await f.onCommand({ kind: 'load', video: 'dQw4w9WgXcQ', title: 'Song' })
    expect(f.mode).toBe('tube')
    expect(f.cover).toBeNull()
  })

  it.each([
    ['http://127.0.0.1:4000/', 'https://www.youtube.com'],
    ['http://127.0.0.1:4000/?site=http://127.0.0.1:9000', 'http://127.0.0.1:9000'],
    ['http://127.0.0.1:4000/?site=https://evil.example', 'https://www.youtube.com'],
    ['nonsense', 'https://www.youtube.com'],
  ])('the page %s names the site %s', (url, site) => {
    expect(siteOf(url)).toBe(site)
  })
})

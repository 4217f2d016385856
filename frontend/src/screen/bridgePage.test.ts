// The bridge page "youtube-player.html" as the screen window's frame runs it: its script runs here
// over a stand-in of the window, the frame's parent and the video site's player API.
import { readFileSync } from 'node:fs'
import { runInNewContext } from 'node:vm'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

const html = readFileSync(new URL('../../public/youtube-player.html', import.meta.url), 'utf8')
const script = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]).join('\n')

const HOST = 'nuvra-app://app'
type Sent = Record<string, unknown> & { kind: string }

interface StandIn {
  calls: Array<[string, ...unknown[]]>
  playlist: string[] | null
  time: number
  duration: number
}

function bridge(search = '') {
  const sent: Sent[] = []
  const parent = { postMessage: (data: Sent, target: string) => (target === '*' ? sent.push(data) : undefined) }
  const listeners: Array<(ev: unknown) => void> = []
  const shownOrHidden: Array<() => void> = []
  const document = {
    hidden: false,
    createElement: () => ({}) as { src: string },
    head: { appendChild: (s: { src: string }) => scripts.push(s) },
    addEventListener: (type: string, f: () => void) => type === 'visibilitychange' && shownOrHidden.push(f),
  }
  const scripts: Array<{ src: string; onerror?: () => void }> = []
  const player: StandIn = { calls: [], playlist: null, time: 0, duration: 0 }
  let options: { playerVars: Record<string, unknown>; events: Record<string, (e?: unknown) => void> } | null = null
  class Player {
    constructor(_element: string, o: typeof options) {
      options = o
    }
    loadVideoById = (id: string) => player.calls.push(['loadVideoById', id])
    cuePlaylist = (o: unknown) => player.calls.push(['cuePlaylist', o])
    playVideo = () => player.calls.push(['playVideo'])
    pauseVideo = () => player.calls.push(['pauseVideo'])
    stopVideo = () => player.calls.push(['stopVideo'])
    seekTo = (t: number, ahead: boolean) => player.calls.push(['seekTo', t, ahead])
    setVolume = (v: number) => player.calls.push(['setVolume', v])
    getCurrentTime = () => player.time
    getDuration = () => player.duration
    getPlaylist = () => player.playlist
  }
  const sandbox: Record<string, unknown> = {
    parent,
    location: { search, origin: 'http://127.0.0.1:4000' },
    document,
    addEventListener: (type: string, f: (ev: unknown) => void) => type === 'message' && listeners.push(f),
    setInterval,
    clearInterval,
    setTimeout,
    URL,
    URLSearchParams,
    YT: { Player },
  }
  sandbox.window = sandbox
  runInNewContext(script, sandbox)
  const post = (data: unknown, from: { source?: unknown; origin?: string } = {}) => {
    for (const f of listeners) f({ data, source: from.source ?? parent, origin: from.origin ?? HOST })
  }
  const create = () => (sandbox.onYouTubeIframeAPIReady as () => void)()
  return {
    sent,
    scripts,
    player,
    post,
    create,
    /** The window goes out of sight or comes back. */
    hide: (hidden: boolean) => {
      document.hidden = hidden
      for (const f of shownOrHidden) f()
    },
    options: () => options,
    events: () => options!.events,
    kinds: () => sent.map((m) => m.kind),
    of: (kind: string) => sent.filter((m) => m.kind === kind),
  }
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('the bridge page', () => {
  it('loads the player script from the video site, or a stand-in on this machine only', () => {
    expect(bridge().scripts[0].src).toBe('https://www.youtube.com/iframe_api')
    expect(bridge('?site=http://127.0.0.1:8123').scripts[0].src).toBe('http://127.0.0.1:8123/iframe_api')
    for (const other of ['?site=https://evil.example', '?site=http://127.0.0.2:80', '?site=javascript:alert(1)', '?site=x'])
      expect(bridge(other).scripts[0].src).toBe('https://www.youtube.com/iframe_api')
  })

  it('reports a missing player script, then the player once it is ready', () => {
    const b = bridge()
    b.scripts[0].onerror!()
    expect(b.kinds()).toEqual(['api-error'])
    b.create()
    expect(b.options()!.playerVars).toEqual({
      enablejsapi: 1,
      controls: 1,
      rel: 0,
      playsinline: 1,
      origin: 'http://127.0.0.1:4000',
      widget_referrer: 'https://nuvra.app',
    })
    b.events().onReady()
    b.events().onError({ data: 150 })
    expect(b.sent).toEqual([
      { source: 'nuvra-youtube', kind: 'api-error' },
      { source: 'nuvra-youtube', kind: 'ready' },
      { source: 'nuvra-youtube', kind: 'error', code: 150 },
    ])
  })

  it('turns each host message into its player call', () => {
    const b = bridge()
    b.create()
    const cases: Array<[unknown, Array<[string, ...unknown[]]>]> = [
      [{ source: 'nuvra', kind: 'load', value: 'dQw4w9WgXcQ' }, [['loadVideoById', 'dQw4w9WgXcQ']]],
      [{ source: 'nuvra', kind: 'play' }, [['playVideo']]],
      [{ source: 'nuvra', kind: 'pause' }, [['pauseVideo']]],
      [{ source: 'nuvra', kind: 'stop' }, [['stopVideo']]],
      [{ source: 'nuvra', kind: 'seek', value: 12.25 }, [['seekTo', 12.25, true]]],
      [{ source: 'nuvra', kind: 'volume', value: 0.5 }, [['setVolume', 50]]],
      [{ source: 'nuvra', kind: 'volume', value: 0.333 }, [['setVolume', 33]]],
      // Ignored: no data, another source, an unknown kind, a bad number.
      [null, []],
      ['load', []],
      [{ source: 'other', kind: 'play' }, []],
      [{ kind: 'play' }, []],
      [{ source: 'nuvra', kind: 'rewind' }, []],
      [{ source: 'nuvra', kind: 'seek', value: 'x' }, []],
      [{ source: 'nuvra', kind: 'volume', value: Number.NaN }, []],
    ]
    for (const [message, calls] of cases) {
      b.player.calls = []
      b.post(message)
      expect(b.player.calls, JSON.stringify(message)).toEqual(calls)
    }
  })

  it('never hands a malformed video id to the player, and says the id is invalid', () => {
    const b = bridge()
    b.create()
    for (const id of ['short', 'dQw4w9WgXcQx', 'dQw4w9WgXc"', "');alert(1)//", 42]) b.post({ source: 'nuvra', kind: 'load', value: id })
    expect(b.player.calls).toEqual([])
    expect(b.of('error').map((m) => m.code)).toEqual([2, 2, 2, 2, 2])
  })

  it('takes commands only from its parent in the program', () => {
    const b = bridge()
    b.create()
    b.post({ source: 'nuvra', kind: 'play' }, { origin: 'https://evil.example' })
    b.post({ source: 'nuvra', kind: 'play' }, { source: {} })
    expect(b.player.calls).toEqual([])
  })

  it('does nothing before the player exists', () => {
    const b = bridge()
    b.post({ source: 'nuvra', kind: 'play' })
    b.post({ source: 'nuvra', kind: 'load', value: 'dQw4w9WgXcQ' })
    expect(b.player.calls).toEqual([])
  })

  it('reports its state four times a second, an end in exactly one report', () => {
    const b = bridge()
    vi.advanceTimersByTime(250)
    expect(b.of('state')).toEqual([{ source: 'nuvra-youtube', kind: 'state', position: 0, duration: 0, playing: false, ended: false }])
    b.create()
    b.player.time = 3.5
    b.player.duration = 200
    b.events().onStateChange({ data: 1 })
    vi.advanceTimersByTime(250)
    expect(b.of('state').at(-1)).toMatchObject({ position: 3.5, duration: 200, playing: true, ended: false })
    b.events().onStateChange({ data: 3 }) // buffering is not playing
    vi.advanceTimersByTime(250)
    expect(b.of('state').at(-1)).toMatchObject({ playing: false })
    b.events().onStateChange({ data: 0 })
    vi.advanceTimersByTime(1000)
    expect(b.of('state').slice(-4).map((m) => m.ended)).toEqual([true, false, false, false])
    expect(b.of('state')).toHaveLength(7)
  })

  it('stops reporting out of sight with nothing playing, after the last stop and end went out', () => {
    const b = bridge()
    b.create()
    b.events().onStateChange({ data: 1 })
    b.hide(true)
    vi.advanceTimersByTime(500)
    expect(b.of('state')).toHaveLength(2) // a video playing out of sight is still followed
    b.events().onStateChange({ data: 0 })
    vi.advanceTimersByTime(5000)
    expect(b.of('state').slice(2).map((m) => [m.playing, m.ended])).toEqual([[false, true]])
    expect(vi.getTimerCount()).toBe(0)
    b.hide(false)
    vi.advanceTimersByTime(250)
    expect(b.of('state')).toHaveLength(4)
    b.hide(true)
    b.events().onStateChange({ data: 1 })
    vi.advanceTimersByTime(250)
    expect(b.of('state').at(-1)).toMatchObject({ playing: true })
  })

  it('reports "stop" as not playing at once', () => {
    const b = bridge()
    b.create()
    b.events().onStateChange({ data: 1 })
    b.post({ source: 'nuvra', kind: 'stop' })
    vi.advanceTimersByTime(250)
    expect(b.of('state').at(-1)).toMatchObject({ playing: false })
  })

  it('cues a playlist and reports its ids, or none after forty empty looks', () => {
    const b = bridge()
    b.create()
    b.post({ source: 'nuvra', kind: 'playlist', value: 'PLabc123' })
    expect(b.player.calls).toEqual([['cuePlaylist', { listType: 'playlist', list: 'PLabc123' }]])
    vi.advanceTimersByTime(500)
    b.player.playlist = ['aaaaaaaaaaa', 'bbbbbbbbbbb']
    vi.advanceTimersByTime(250)
    expect(b.of('playlist')).toEqual([{ source: 'nuvra-youtube', kind: 'playlist', list: 'PLabc123', ids: ['aaaaaaaaaaa', 'bbbbbbbbbbb'] }])

    const empty = bridge()
    empty.create()
    empty.post({ source: 'nuvra', kind: 'playlist', value: 'PLnothing' })
    vi.advanceTimersByTime(39 * 250 - 1)
    expect(empty.of('playlist')).toEqual([])
    vi.advanceTimersByTime(1)
    expect(empty.of('playlist')).toEqual([{ source: 'nuvra-youtube', kind: 'playlist', list: 'PLnothing', ids: [] }])
    vi.advanceTimersByTime(5000)
    expect(empty.of('playlist')).toHaveLength(1)
  })
})

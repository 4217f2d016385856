import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeBridge, type FakeBridge } from '../shell/testing/fakeBridge'
import { en } from '../texts/en'
import { pl } from '../texts/pl'
import type { SpotifyCommand } from '../records/spotify'
import { pageMessage, playerProblemText, SpotifyRelay } from './spotifyRelay.svelte'
import { SpotifyPlayer } from './spotifyPlayer.svelte'
import { SpotifySearch } from './spotifySearch.svelte'

let bridge: FakeBridge
beforeEach(() => (bridge = installFakeBridge('main')))
afterEach(() => bridge.remove())

const PAGE = 'http://127.0.0.1:4100/?sdk=http%3A%2F%2F127.0.0.1%3A9'
const ORIGIN = 'http://127.0.0.1:4100'
const page = (kind: string, fields: Record<string, unknown> = {}) => ({ source: 'nuvra-spotify', kind, ...fields })
const emitted = (event: string) =>
  bridge.commands('plugin:event|emit').map((c) => c.args).filter((a) => a.event === event).map((a) => a.payload)
const logged = (level: number) =>
  bridge.commands('plugin:log|log').filter((c) => c.args.level === level).map((c) => c.args.message as string)

function relay(texts = en.spotify) {
  const r = new SpotifyRelay(() => texts)
  r.url = PAGE
  const frameWindow = () => {
    const posted: Array<[Record<string, unknown>, string]> = []
    const w = { postMessage: (m: Record<string, unknown>, origin: string) => posted.push([m, origin]) } as unknown as Window
    return { w, posted }
  }
  const first = frameWindow()
  r.attach(first.w)
  const message = (data: unknown, from: { source?: unknown; origin?: string } = {}) =>
    r.onMessage({ data, source: from.source ?? first.w, origin: from.origin ?? ORIGIN } as MessageEvent)
  const command = (c: SpotifyCommand) => r.post(pageMessage(c))
  return { r, posted: first.posted, message, command, frameWindow }
}

describe('the Spotify frame of the main window', () => {
  it('keeps only the latest command of each kind until the page boots, then posts at once', () => {
    const { posted, message, command } = relay()
    command({ kind: 'volume', value: 0.2 })
    command({ kind: 'load', uri: 'spotify:track:abc', title: 'Song' })
    command({ kind: 'volume', value: 0.7 })
    command({ kind: 'seek', seconds: 12.5 })
    command({ kind: 'seek', seconds: 30 })
    expect(posted).toEqual([])
    message(page('boot'))
    command({ kind: 'pause' })
    expect(posted).toEqual([
      [{ source: 'nuvra', kind: 'load', value: 'spotify:track:abc' }, ORIGIN],
      [{ source: 'nuvra', kind: 'volume', value: 0.7 }, ORIGIN],
      [{ source: 'nuvra', kind: 'seek', value: 30 }, ORIGIN],
      [{ source: 'nuvra', kind: 'pause' }, ORIGIN],
    ])
  })

  it('hears only its own frame’s page', async () => {
    const { message, posted, command } = relay()
    command({ kind: 'play' })
    message(page('boot'), { source: {} })
    message(page('boot'), { origin: 'https://evil.example' })
    message({ source: 'nuvra-youtube', kind: 'boot' })
    message(null)
    message('boot')
    message(page('token', { id: 1 }), { origin: 'null' })
    await Promise.resolve()
    expect(posted).toEqual([])
    expect(bridge.commands('spotify_token')).toEqual([])
  })

  it('answers each token request with its id, or with the failure', async () => {
    const { r, posted } = relay()
    r.attach(null)
    const frame = relay()
    bridge.answers.spotify_token = () => 'access-1'
    await frame.r.onPage(page('boot'))
    await frame.r.onPage(page('token', { id: 3 }))
    bridge.answers.spotify_token = () => {
      throw 'konto nie jest połączone'
    }
    await frame.r.onPage(page('token', { id: 4 }))
    expect(frame.posted).toEqual([
      [{ source: 'nuvra', kind: 'token', id: 3, value: 'access-1' }, ORIGIN],
      [{ source: 'nuvra', kind: 'token', id: 4, error: 'konto nie jest połączone' }, ORIGIN],
    ])
    expect(logged(5)).toContain('nie mogę odnowić tokenu Spotify: konto nie jest połączone')
    expect(posted).toEqual([])
  })

  it('rebroadcasts reports without the track and problems as texts for the user', async () => {
    const { r } = relay(pl.spotify)
    await r.onPage(page('state', { position: 3.5, duration: 200, playing: true, ended: false, track: { id: 'x' } }))
    await r.onPage(page('state', { playing: 'yes', ended: true }))
    await r.onPage(page('error', { errorKind: 'initialization_error', message: 'Failed to initialize player', fatal: true }))
    await r.onPage(page('error', { message: 'Spotify 404', fatal: false }))
    expect(emitted('spotify:state')).toEqual([
      { position: 3.5, duration: 200, playing: true, ended: false, error: null },
      { position: 0, duration: 0, playing: false, ended: true, error: null },
      { position: 0, duration: 0, playing: false, ended: false, error: pl.spotify.unsupported },
      { position: 0, duration: 0, playing: false, ended: false, error: 'Spotify 404' },
    ])
    expect(logged(4)).toEqual(['odtwarzacz Spotify: Failed to initialize player', 'odtwarzacz Spotify: Spotify 404'])
  })

  it.each([
    ['account_error', en.spotify.premium],
    ['initialization_error', en.spotify.unsupported],
    ['sdk-load', en.spotify.sdk],
    ['authentication_error', 'Invalid token scopes.'],
    [undefined, 'Invalid token scopes.'],
  ])('a problem of kind %s reads %s', (kind, text) => {
    expect(playerProblemText(en.spotify, kind, 'Invalid token scopes.')).toBe(text)
  })

  it('makes a new frame wait for its own boot', () => {
    const { r, message, command, frameWindow } = relay()
    message(page('boot'))
    const next = frameWindow()
    r.attach(null)
    r.attach(next.w)
    command({ kind: 'load', uri: 'spotify:track:n1', title: 'N' })
    expect(next.posted).toEqual([])
    r.onMessage({ data: page('boot'), source: next.w, origin: ORIGIN } as MessageEvent)
    expect(next.posted).toEqual([[{ source: 'nuvra', kind: 'load', value: 'spotify:track:n1' }, ORIGIN]])
  })
})

describe('the Spotify player proxy', () => {
  const commands = () => emitted('spotify:command')

  it('loads with the volume first and acts on the track through commands', async () => {
    const p = new SpotifyPlayer()
    expect(await p.load('spotify:track:abc', 'A — Song', 1.4)).toBe(true)
    p.play()
    p.scrub(0.5)
    p.seek(0.5) // no length known yet: nothing to seek in
    p.follow({ position: 10, duration: 200, playing: true, ended: false, error: null })
    p.scrub(0.5)
    p.follow({ position: 20, duration: 200, playing: true, ended: false, error: null })
    expect(p.position).toBe(100) // a drag is not overtaken by a report
    p.seek(0.25)
    p.setVolume(-1)
    p.toggle()
    await p.close()
    await Promise.resolve()
    expect(commands()).toEqual([
      { kind: 'volume', value: 1 },
      { kind: 'load', uri: 'spotify:track:abc', title: 'A — Song' },
      { kind: 'play' },
      { kind: 'seek', seconds: 50 },
      { kind: 'volume', value: 0 },
      { kind: 'pause' },
      { kind: 'stop' },
    ])
    expect([p.duration, p.position, p.playing, p.stopped]).toEqual([0, 0, false, true])
  })

  it('follows the reports, tells a problem once and moves on at the end', () => {
    const p = new SpotifyPlayer()
    let finished = 0
    const problems: string[] = []
    p.onFinished = () => finished++
    p.onProblem = (text) => problems.push(text)
    p.follow({ position: 5, duration: 120, playing: true, ended: false, error: null })
    expect([p.position, p.duration, p.playing, p.stopped]).toEqual([5, 120, true, false])
    for (let i = 0; i < 3; i++) p.follow({ position: 0, duration: 0, playing: false, ended: false, error: en.spotify.premium })
    expect(problems).toEqual([en.spotify.premium])
    expect(p.duration).toBe(120)
    p.follow({ position: 1, duration: 120, playing: true, ended: false, error: null })
    p.follow({ position: 0, duration: 0, playing: false, ended: false, error: en.spotify.premium })
    expect(problems).toHaveLength(2)
    p.follow({ position: 0, duration: 120, playing: false, ended: true, error: null })
    expect(finished).toBe(1)
    expect([p.position, p.playing, p.stopped]).toEqual([0, false, true])
    expect(logged(4)).toEqual([`odtwarzacz Spotify: ${en.spotify.premium}`, `odtwarzacz Spotify: ${en.spotify.premium}`])
  })
})

describe('the Spotify panel’s search', () => {
  const track = (id: string) => ({ id, title: 'T' + id, artist: 'A', album: '', duration: 60 })
  const pages = (sizes: number[], asked: Array<[string, number]>) => async (query: string, offset: number) => {
    asked.push([query, offset])
    const size = sizes.shift()
    if (size === undefined) throw 'Spotify odmówił (429): slow down'
    return Array.from({ length: size }, (_, i) => track(String(offset + i)))
  }

  it('replaces the results with a new search, appends the next pages and stops at an empty one', async () => {
    const asked: Array<[string, number]> = []
    const s = new SpotifySearch(pages([10, 10, 0, 3], asked))
    await s.run()
    expect(s.results).toEqual([])
    s.query = ' daft punk '
    await s.run()
    expect(s.more).toBe(true)
    await s.run(true)
    await s.run(true)
    expect(s.results).toHaveLength(20)
    expect(s.exhausted).toBe(true)
    expect(s.more).toBe(false)
    await s.run()
    expect(s.results.map((t) => t.id)).toEqual(['0', '1', '2'])
    expect(asked).toEqual([[' daft punk ', 0], [' daft punk ', 10], [' daft punk ', 20], [' daft punk ', 0]])
  })

  it('keeps the results of a failed page, says why and runs one request at a time', async () => {
    const asked: Array<[string, number]> = []
    const s = new SpotifySearch(pages([10], asked))
    s.query = 'x'
    const first = s.run()
    await s.run()
    await first
    await s.run(true)
    expect(asked).toEqual([['x', 0], ['x', 10]])
    expect(s.results).toHaveLength(10)
    expect(s.error).toBe('Spotify odmówił (429): slow down')
    expect(s.searching).toBe(false)
    expect(logged(4)).toEqual(['wyszukiwanie Spotify: Spotify odmówił (429): slow down'])
  })
})

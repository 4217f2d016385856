import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { AudioState } from '../../records/audio'
import type { LyricsSheet } from '../../records/lyrics'
import { installFakeBridge, type FakeBridge } from '../../shell/testing/fakeBridge'
import type { LyricsFeed } from './lyricsFeed.svelte'

let bridge: FakeBridge
let feed: LyricsFeed

const sheet = (over: Partial<LyricsSheet> = {}): LyricsSheet => ({
  track_key: '/music/a.flac',
  artist: 'Artist',
  title: 'Title',
  lines: [
    { at: 12, text: 'one' },
    { at: 15, text: 'two' },
    { at: null, text: 'untimed' },
  ],
  synced: true,
  source: 'file',
  status: 'ok',
  ...over,
})
const audio = (position: number | null): AudioState => ({
  position, duration: 60, playing: true, finished: false, volume: 1, balance: 0.5,
  sample_rate: 44100, source_rate: 44100, channels: 2, underruns: 0, transparent: false,
})
const entry = (path: string) => ({ path, title: path, duration: null, source: 'local' as const })
const settle = () => vi.advanceTimersByTimeAsync(0)

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] })
  bridge = installFakeBridge('lyrics')
  bridge.answers.lyrics_current = () => sheet()
  bridge.answers.audio_state = () => audio(0)
  // Loaded after the fake page exists, so the shell's event dispatcher is installed on it.
  const { LyricsFeed } = await import('./lyricsFeed.svelte')
  feed = new LyricsFeed()
})

afterEach(() => {
  feed.stop()
  bridge.remove()
  vi.useRealTimers()
})

describe('asking for the sheet', () => {
  it('asks once on start and again only when the current path changes', async () => {
    // The backend answers for the queue's current entry at the time of the ask.
    let playing = '/music/a.flac'
    bridge.answers.lyrics_current = () => sheet({ track_key: playing })
    feed.start()
    await settle()
    expect(feed.sheet?.track_key).toBe('/music/a.flac')
    expect(feed.loading).toBe(false)
    const events: Array<[string, { path?: string | null; current: number | null; entries?: { path: string }[]; name?: null }, number]> = [
      // Same path as the sheet: adding files around the current entry asks nothing.
      ['playlist:changed', { entries: [entry('/music/a.flac'), entry('/b')], current: 0, name: null }, 1],
      ['playlist:current', { current: 1, path: '/b' }, 2],
      ['playlist:current', { current: 1, path: '/b' }, 2],
      // Clearing the queue asks once; further events without a current entry ask nothing.
      ['playlist:changed', { entries: [], current: null, name: null }, 3],
      ['playlist:changed', { entries: [entry('/c')], current: null, name: null }, 3],
      ['playlist:current', { current: null, path: null }, 3],
      ['playlist:changed', { entries: [entry('/c')], current: 5, name: null }, 3],
    ]
    for (const [name, payload, asks] of events) {
      playing = payload.entries ? (payload.entries[payload.current ?? -1]?.path ?? '') : (payload.path ?? '')
      bridge.fire(name, payload)
      await settle()
      expect(bridge.commands('lyrics_current'), `${name} ${JSON.stringify(payload)}`).toHaveLength(asks)
    }
  })

  it('applies only the latest answer when asks overlap', async () => {
    feed.start()
    await settle()
    let calls = 0
    bridge.answers.lyrics_current = () => {
      calls++
      return sheet({ track_key: calls === 1 ? '/older' : '/newer', title: calls === 1 ? 'older' : 'newer' })
    }
    // Both asks start before either answer arrives.
    const older = feed.ask()
    const newer = feed.ask()
    await Promise.all([older, newer])
    expect(calls).toBe(2)
    expect(feed.sheet?.title).toBe('newer')
    expect(feed.loading).toBe(false)
  })

  it('keeps a failure as its error text and clears it on the next ask', async () => {
    bridge.answers.lyrics_current = () => {
      throw 'brak sieci'
    }
    feed.start()
    await settle()
    expect(feed.error).toBe('brak sieci')
    expect(feed.loading).toBe(false)
    bridge.answers.lyrics_current = () => sheet()
    await feed.ask()
    expect(feed.error).toBe('')
    expect(feed.sheet?.status).toBe('ok')
  })
})

describe('following the position', () => {
  it.each([
    ['a synced sheet of an engine entry', true, sheet(), true],
    ['an unsynced sheet', false, sheet({ synced: false }), true],
    ['a status sheet', false, sheet({ status: 'not-found', lines: [], synced: false }), true],
    ['a Spotify sheet', false, sheet({ track_key: 'spotify:track:abc' }), true],
    ['a synced sheet on a hidden page', false, sheet(), false],
  ])('%s polls: %s', async (_, polls, answer, visible) => {
    bridge.answers.lyrics_current = () => answer
    bridge.answers.audio_state = () => audio(15.2)
    feed.pageVisible = visible
    feed.start()
    await settle()
    const stop = feed.pollWhileNeeded()
    await vi.advanceTimersByTimeAsync(500)
    stop()
    expect(bridge.commands('audio_state').length > 0).toBe(polls)
    if (polls) expect(feed.current).toBe(1)
  })

  it('runs one poll at a time', async () => {
    feed.start()
    await settle()
    const first = feed.poll()
    const second = feed.poll()
    await Promise.all([first, second])
    expect(bridge.commands('audio_state')).toHaveLength(1)
  })

  it('takes a Spotify sheet position from the player frame reports', async () => {
    bridge.answers.lyrics_current = () => sheet({ track_key: 'spotify:track:abc' })
    feed.start()
    await settle()
    bridge.fire('spotify:state', { position: 12.5 })
    await settle()
    expect(feed.current).toBe(0)
    bridge.fire('spotify:state', { position: 'soon' })
    await settle()
    expect(feed.position).toBe(12.5)
  })
})

describe('seeking to a line', () => {
  it.each([
    ['an engine entry seeks the engine', sheet(), 15, 'audio_seek', 1],
    ['a Spotify entry asks its player frame', sheet({ track_key: 'spotify:track:abc' }), 15, 'plugin:event|emit', 1],
    ['an untimed line does nothing', sheet(), null, 'audio_seek', null],
  ])('%s', async (_, answer, at, command, line) => {
    bridge.answers.lyrics_current = () => answer
    feed.start()
    await settle()
    await feed.seek(at)
    expect(bridge.commands('audio_seek')).toHaveLength(command === 'audio_seek' && at !== null ? 1 : 0)
    if (command === 'plugin:event|emit') {
      expect(bridge.commands(command).map((c) => c.args)).toContainEqual({
        event: 'spotify:command',
        payload: { kind: 'seek', seconds: 15 },
      })
    }
    expect(feed.current).toBe(line)
  })

  it('keeps the highlight where it was when the seek fails', async () => {
    bridge.answers.audio_seek = () => {
      throw 'nie gra'
    }
    feed.start()
    await settle()
    await feed.seek(15)
    expect(feed.current).toBeNull()
  })
})

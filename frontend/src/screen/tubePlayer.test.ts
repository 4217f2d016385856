import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeBridge, type FakeBridge } from '../shell/testing/fakeBridge'
import { TubePlayer, videoIdOf } from './tubePlayer.svelte'

let bridge: FakeBridge
beforeEach(() => (bridge = installFakeBridge('main')))
afterEach(() => bridge.remove())

const commands = () =>
  bridge.commands('plugin:event|emit').map((c) => c.args).filter((a) => a.event === 'tube:command').map((a) => a.payload)
const warnings = () => bridge.commands('plugin:log|log').map((c) => c.args.message as string)
const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('the YouTube player proxy', () => {
  it.each([
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/watch?list=PL1&v=dQw4w9WgXcQ&t=3', 'dQw4w9WgXcQ'],
    ['https://youtu.be/dQw4w9WgXcQ?t=1', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/watch?v=abcde', null],
    ['https://www.youtube.com/watch?xv=dQw4w9WgXcQ', null],
    ['https://www.youtube.com/playlist?list=PL123456789', null],
    ['/music/song.flac', null],
  ])('finds the video of %s: %s', (url, id) => {
    expect(videoIdOf(url)).toBe(id)
  })

  it('loads a video in the screen window at the clamped volume', async () => {
    const player = new TubePlayer()
    expect(await player.load('https://www.youtube.com/watch?v=dQw4w9WgXcQ', 'Song', 1.7)).toBe(true)
    await settle()
    expect(bridge.commands('tube_show')).toHaveLength(1)
    expect(commands()).toEqual([
      { kind: 'load', video: 'dQw4w9WgXcQ', title: 'Song' },
      { kind: 'volume', value: 1 },
    ])
    expect(player.title).toBe('Song')
  })

  it('refuses a link without a video and sends nothing', async () => {
    const player = new TubePlayer()
    expect(await player.load('https://www.youtube.com/watch?v=abcde', 'Song', 1)).toBe(false)
    expect(bridge.commands('tube_show')).toEqual([])
    expect(commands()).toEqual([])
  })

  it('a screen window that does not open makes load fail', async () => {
    bridge.answers.tube_show = () => {
      throw 'okno odtwarzacza YouTube nie zgłosiło gotowości'
    }
    const player = new TubePlayer()
    expect(await player.load('https://youtu.be/dQw4w9WgXcQ', 'Song', 1)).toBe(false)
    expect(commands()).toEqual([])
  })

  it('seeks and scrubs only once the duration is known, at clamped fractions', async () => {
    const player = new TubePlayer()
    player.seek(0.5)
    player.scrub(0.5)
    expect(player.position).toBe(0)
    player.follow({ position: 10, duration: 200, playing: true, ended: false })
    player.scrub(2)
    expect(player.position).toBe(200)
    player.follow({ position: 11, duration: 200, playing: true })
    expect(player.position).toBe(200) // a drag is not overwritten by the reports
    player.seek(-1)
    player.seek(0.25)
    await settle()
    expect(commands()).toEqual([
      { kind: 'seek', seconds: 0 },
      { kind: 'seek', seconds: 50 },
    ])
  })

  it('follows the reports and calls back once per end', () => {
    const player = new TubePlayer()
    let finished = 0
    player.onFinished = () => (finished += 1)
    player.follow({ position: 5, duration: 0, playing: true })
    expect([player.playing, player.stopped, player.position, player.duration]).toEqual([true, false, 5, 0])
    player.follow({ position: 199, duration: 200, playing: false, ended: true })
    expect([player.playing, player.stopped, player.position, player.duration]).toEqual([false, true, 0, 200])
    player.follow({ position: 0, duration: 200, playing: false, ended: false })
    expect(finished).toBe(1)
  })

  it('logs a reported error once until a report comes without it', async () => {
    const player = new TubePlayer()
    for (const error of ['Film usunięty', 'Film usunięty', null, 'Film usunięty']) player.follow({ error })
    await settle()
    expect(warnings()).toEqual(['odtwarzacz YouTube: Film usunięty', 'odtwarzacz YouTube: Film usunięty'])
  })

  it('stops and hides the screen window on close', async () => {
    const player = new TubePlayer()
    player.follow({ position: 5, duration: 200, playing: true })
    player.close()
    await settle()
    expect([player.playing, player.stopped, player.position, player.duration]).toEqual([false, true, 0, 0])
    expect(commands()).toEqual([{ kind: 'stop' }])
    expect(bridge.commands('tube_hide')).toHaveLength(1)
  })
})

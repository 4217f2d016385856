import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

import type { AudioState, VisualFrame } from '../../records/audio'
import { installFakeBridge, type FakeBridge } from '../../shell/testing/fakeBridge'

let bridge: FakeBridge
let answers: FakeBridge['answers']
const commands = (name: string) => bridge.commands(name)
const info = (duration: number | null) => ({
  codec: 'flac',
  sample_rate: 44100,
  channels: 2,
  bits_per_sample: 16,
  duration_seconds: duration,
  total_frames: (duration ?? 0) * 44100,
})
const state = (over: Partial<AudioState> = {}): AudioState => ({
  position: 1,
  duration: 10,
  playing: true,
  finished: false,
  volume: 1,
  balance: 0.5,
  sample_rate: 48000,
  source_rate: 44100,
  channels: 2,
  underruns: 0,
  transparent: false,
  ...over,
})

beforeEach(() => {
  // The hold after a local action is measured with performance.now(): fake it with the timers so
  // the tests never depend on how fast the machine is.
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'performance'] })
  bridge = installFakeBridge()
  answers = bridge.answers
})

afterEach(() => {
  vi.useRealTimers()
  bridge.remove()
})

describe('engine client', () => {
  it('handles a finish reported twice once', async () => {
    const { EngineClient } = await import('./engineClient.svelte')
    const engine = new EngineClient()
    const finished = vi.fn()
    engine.onFinished = finished
    answers.audio_load = () => info(10)
    answers.audio_state = () => state({ finished: true, playing: false })
    expect(await engine.load('/a.flac')).toBe(true)
    engine.play()
    await vi.advanceTimersByTimeAsync(1000)
    expect(finished).toHaveBeenCalledTimes(1)
    expect(commands('audio_stop')).toHaveLength(1)
    expect(engine.stopped).toBe(true)
    engine.dispose()
  })

  it('plays on unseen without reading and takes the end of the track when it is told', async () => {
    const { EngineClient } = await import('./engineClient.svelte')
    const engine = new EngineClient()
    const finished = vi.fn()
    engine.onFinished = finished
    answers.audio_load = () => info(10)
    answers.audio_state = () => state({ playing: true })
    await engine.load('/a.flac')
    engine.setShown(false)
    engine.play()
    await vi.advanceTimersByTimeAsync(1000)
    const reads = commands('audio_state').length
    await vi.advanceTimersByTimeAsync(20000)
    expect(commands('audio_state').length).toBe(reads)
    answers.audio_state = () => state({ playing: false, finished: true })
    engine.engineMoved()
    await vi.advanceTimersByTimeAsync(150)
    expect(finished).toHaveBeenCalledTimes(1)
    expect(engine.stopped).toBe(true)
    engine.dispose()
  })

  it('ignores the engine for 300 ms after a local action', async () => {
    const { EngineClient } = await import('./engineClient.svelte')
    const engine = new EngineClient()
    answers.audio_load = () => info(10)
    answers.audio_state = () => state({ playing: false, position: 7 })
    await engine.load('/a.flac')
    engine.play()
    await vi.advanceTimersByTimeAsync(250)
    expect(engine.playing).toBe(true)
    await vi.advanceTimersByTimeAsync(200)
    expect([engine.playing, engine.position]).toEqual([false, 7])
    engine.dispose()
  })

  it.each([
    ['playing on screen', true, true, 30],
    ['playing with the window not shown', true, false, 0],
    ['paused on screen', false, true, 0],
    ['paused with the window not shown', false, false, 0],
  ])('reads the state %s about %i times in 3 s', async (_name, playing, shown, polls) => {
    const { EngineClient } = await import('./engineClient.svelte')
    const engine = new EngineClient()
    answers.audio_load = () => info(100)
    answers.audio_state = () => state({ playing, duration: 100 })
    await engine.load('/a.flac')
    engine.setShown(shown)
    if (playing) engine.play()
    await vi.advanceTimersByTimeAsync(1000) // the hold after play reads fast for a moment
    const before = commands('audio_state').length
    await vi.advanceTimersByTimeAsync(3000)
    const read = commands('audio_state').length - before
    expect(read).toBeGreaterThanOrEqual(polls - 1)
    expect(read).toBeLessThanOrEqual(polls + 1)
    engine.dispose()
  })

  it('takes the picture and, one frame in three, the state from the frames the program sends while the visualiser runs', async () => {
    const { EngineClient } = await import('./engineClient.svelte')
    const engine = new EngineClient()
    let position = 1
    let frame = 0
    answers.audio_load = () => info(100)
    answers.audio_state = () => state({ playing: true, duration: 100 })
    const stop = sendFrames(() => ({
      spectrum: Array(24).fill(0.5),
      ...(frame++ % 3 === 0 ? { state: state({ playing: true, duration: 100, position: (position += 0.1) }) } : {}),
    }))
    const drawn: number[][] = []
    engine.onVisual((values) => drawn.push([...values]))
    await engine.load('/a.flac')
    engine.play()
    engine.setVisualizationActive(true)
    await vi.advanceTimersByTimeAsync(1000)
    const from = bridge.sent.length
    const frames = drawn.length
    const sentFrames = frame
    await vi.advanceTimersByTimeAsync(3000)
    const sent = bridge.sent.slice(from)
    expect(commands('audio_visual_watch').map((call) => call.args)).toEqual([{ spectrum: true }])
    // No round trip at all: the picture and the clock come with the frames.
    expect(sent.filter((m) => ['audio_state', 'audio_spectrum', 'audio_waveform'].includes(m.cmd ?? ''))).toEqual([])
    expect(frame - sentFrames).toBeGreaterThanOrEqual(85)
    expect(engine.position).toBeCloseTo(position, 6)
    expect(drawn.length - frames).toBe(frame - sentFrames)
    expect(drawn.at(-1)).toEqual(Array(24).fill(0.5))
    stop()
    engine.dispose()
  })

  it('asks for the frames of the mode shown, and for none once the visualiser stops', async () => {
    const { EngineClient } = await import('./engineClient.svelte')
    const engine = new EngineClient()
    const stop = sendFrames(() => ({ spectrum: [0.25], waveform: [-0.5] }))
    const drawn: Array<[number[], boolean]> = []
    engine.onVisual((values, scope) => drawn.push([[...values], scope]))
    engine.setVisualizationActive(true)
    await vi.advanceTimersByTimeAsync(100)
    engine.scopeMode = true
    await vi.advanceTimersByTimeAsync(100)
    expect(drawn.at(-1)).toEqual([[-0.5], true])
    engine.setVisualizationActive(false)
    const shown = drawn.length
    await vi.advanceTimersByTimeAsync(200)
    expect(drawn.slice(shown - 2)).toEqual([
      [[], false],
      [[], true],
    ])
    expect(bridge.sent.filter((m) => m.cmd?.startsWith('audio_visual')).map((m) => [m.cmd, m.args])).toEqual([
      ['audio_visual_watch', { spectrum: true }],
      ['audio_visual_watch', { waveform: true }],
      ['audio_visual_unwatch', {}],
    ])
    stop()
    engine.dispose()
  })

  it('reads the state at once when the window is shown again or a transport command moved the engine', async () => {
    const { EngineClient } = await import('./engineClient.svelte')
    const engine = new EngineClient()
    answers.audio_load = () => info(100)
    answers.audio_state = () => state({ playing: false, position: 3, duration: 100 })
    await engine.load('/a.flac')
    engine.setShown(false)
    await vi.advanceTimersByTimeAsync(1500)
    const quiet = commands('audio_state').length
    engine.setShown(true)
    await vi.advanceTimersByTimeAsync(150)
    expect(commands('audio_state').length).toBe(quiet + 1)
    // Paused, nothing is read however long it stays so.
    await vi.advanceTimersByTimeAsync(5000)
    expect(commands('audio_state').length).toBe(quiet + 1)
    // Another window resumed the engine, which follows a moment after the command: the first read
    // still finds it paused, and the reads go on until it plays, then at the fast rate.
    let reads = 0
    answers.audio_state = () => state({ playing: reads++ > 0, position: 4, duration: 100 })
    engine.engineMoved()
    await vi.advanceTimersByTimeAsync(150)
    expect(engine.playing).toBe(false)
    await vi.advanceTimersByTimeAsync(100)
    expect([engine.playing, engine.position]).toEqual([true, 4])
    const playing = commands('audio_state').length
    await vi.advanceTimersByTimeAsync(1000)
    expect(commands('audio_state').length).toBeGreaterThanOrEqual(playing + 9)
    engine.dispose()
  })

  it('hands a transport command from any window to the engine mirror', async () => {
    const { MainPlayer } = await import('./mainPlayer.svelte')
    const { pl } = await import('../../texts/pl')
    const main = new MainPlayer(() => pl)
    const moved = vi.spyOn(main.engine, 'engineMoved')
    main.start()
    bridge.fire('audio:transport', 'audio_play', 'lyrics')
    expect(moved).toHaveBeenCalledTimes(1)
    main.dispose()
  })

  it('sends the kept volume and balance with every load and logs the track', async () => {
    const { EngineClient } = await import('./engineClient.svelte')
    const engine = new EngineClient()
    answers.audio_load = () => info(42.5)
    engine.volume = 0.3
    engine.balance = 0.7
    await engine.load('/a.flac')
    expect(engine.duration).toBe(42.5)
    expect(commands('audio_set_volume').map((call) => call.args.value)).toEqual([0.3])
    expect(commands('audio_set_balance').map((call) => call.args.value)).toEqual([0.7])
    expect(commands('plugin:log|log').some((call) => call.args.message === 'otwarto: flac, 16 bit, 44100 Hz, 2 kan.')).toBe(
      true,
    )
    engine.dispose()
  })

  it.each([
    [0.5, 5],
    [1.4, 10],
    [-1, 0],
  ])('seeks position %f of a 10 s track to %f s', async (p, seconds) => {
    const { EngineClient } = await import('./engineClient.svelte')
    const engine = new EngineClient()
    answers.audio_load = () => info(10)
    await engine.load('/a.flac')
    engine.seek(p)
    expect(commands('audio_seek').map((call) => call.args.seconds)).toEqual([seconds])
    engine.dispose()
  })
})

/** The program's visual frames, thirty a second, from the window's first watch until stopped. */
function sendFrames(frame: () => VisualFrame): () => void {
  let timer: ReturnType<typeof setInterval> | undefined
  answers.audio_visual_watch = () => {
    timer ??= setInterval(() => bridge.fire('audio:visual', frame()), 33)
    return null
  }
  return () => clearInterval(timer)
}

/** An answer that arrives when the test settles it. */
function later<T>(): { answer: Promise<T>; settle: (value: T) => void } {
  let settle: (value: T) => void = () => {}
  const answer = new Promise<T>((resolve) => (settle = resolve))
  return { answer, settle }
}

/** An engine client playing a 10 s track, past the hold after its Play. */
async function playingEngine() {
  const { EngineClient } = await import('./engineClient.svelte')
  const engine = new EngineClient()
  const finished = vi.fn()
  engine.onFinished = finished
  answers.audio_load = () => info(10)
  answers.audio_state = () => state({ playing: true })
  await engine.load('/a.flac')
  engine.play()
  await vi.advanceTimersByTimeAsync(1000)
  return { engine, finished }
}

describe('the end of a track', () => {
  it('is read at once when the engine tells it, not at the next poll', async () => {
    const { engine, finished } = await playingEngine()
    answers.audio_state = () => state({ playing: false, finished: true })
    const reads = commands('audio_state').length
    engine.engineMoved('end')
    await vi.advanceTimersByTimeAsync(1)
    expect(commands('audio_state').length).toBe(reads + 1)
    expect(finished).toHaveBeenCalledTimes(1)
    engine.dispose()
  })

  it('is read at once while the visual frames bring the state along', async () => {
    const { engine, finished } = await playingEngine()
    let frameState = state({ playing: true })
    const stop = sendFrames(() => ({ spectrum: [0.5], state: frameState }))
    engine.setVisualizationActive(true)
    await vi.advanceTimersByTimeAsync(500)
    answers.audio_state = () => state({ playing: false, finished: true })
    frameState = state({ playing: true, position: 9.9 })
    engine.engineMoved('end')
    await vi.advanceTimersByTimeAsync(1)
    expect(finished).toHaveBeenCalledTimes(1)
    stop()
    engine.dispose()
  })

  it('of the old track, read before the next track loaded and answered after, does not end the new one', async () => {
    const { engine, finished } = await playingEngine()
    // A read goes out while the old track is at its end; its answer is slow.
    const slow = later<AudioState>()
    answers.audio_state = () => slow.answer
    await vi.advanceTimersByTimeAsync(150)
    answers.audio_state = () => state({ playing: true, position: 0.1 })
    expect(await engine.load('/b.flac')).toBe(true)
    engine.play()
    await vi.advanceTimersByTimeAsync(400)
    slow.settle(state({ playing: false, finished: true, position: 10 }))
    await vi.advanceTimersByTimeAsync(1000)
    expect(finished).not.toHaveBeenCalled()
    expect(engine.playing).toBe(true)
    engine.dispose()
  })

  it('an entry overtaken by a newer one while it loads is not played, and the loads reach the engine in order', async () => {
    const { MainPlayer } = await import('./mainPlayer.svelte')
    const { pl } = await import('../../texts/pl')
    const main = new MainPlayer(() => pl)
    const first = later<ReturnType<typeof info>>()
    answers.audio_load = () => first.answer
    answers.audio_state = () => state({ playing: false })
    const a = main.playEntry({ path: '/a.flac', title: 'a', duration: 10, source: 'local' })
    await vi.advanceTimersByTimeAsync(1)
    answers.audio_load = () => info(10)
    const b = main.playEntry({ path: '/b.flac', title: 'b', duration: 10, source: 'local' })
    const c = main.playEntry({ path: '/c.flac', title: 'c', duration: 10, source: 'local' })
    await vi.advanceTimersByTimeAsync(1)
    // The newer loads wait for the older answer, so the engine cannot take them out of order.
    expect(commands('audio_load').map((call) => call.args.path)).toEqual(['/a.flac'])
    first.settle(info(10))
    await Promise.all([a, b, c])
    expect(commands('audio_load').map((call) => call.args.path)).toEqual(['/a.flac', '/c.flac'])
    expect(commands('audio_play')).toHaveLength(1)
    expect(main.notice).toBeNull()
    main.dispose()
  })
})

describe('playing an entry', () => {
  it.each([
    ['a local file with a length plays', 'local', 10],
    ['a local file without a length plays', 'local', null],
    ['a stream without a length plays', 'stream', null],
  ] as const)('%s', async (_name, source, duration) => {
    const { MainPlayer } = await import('./mainPlayer.svelte')
    const { pl } = await import('../../texts/pl')
    const main = new MainPlayer(() => pl)
    answers.audio_load = () => info(duration)
    await main.playEntry({ path: '/x', title: 'x', duration, source })
    expect(commands('audio_play')).toHaveLength(1)
    expect(commands('plugin:event|emit').filter((call) => call.args.event === 'tube:command')).toHaveLength(1)
    main.dispose()
  })

  // The restored current entry is loaded ready to play when the window starts; a play chosen
  // meanwhile (another window's, sent once this page is ready) is what stays loaded, and plays.
  it.each([
    ['without a play the restored entry is loaded and waits', null, ['/restored.flac'], 0],
    ['a play chosen while the window starts is not undone', '/chosen.flac', ['/chosen.flac'], 1],
  ] as const)('%s', async (_name, chosen, loads, plays) => {
    const { MainPlayer } = await import('./mainPlayer.svelte')
    const { pl } = await import('../../texts/pl')
    answers.playlist_view = () => ({
      entries: [{ path: '/restored.flac', title: 'r', duration: 10, source: 'local' }],
      current: 0,
      name: null,
    })
    answers.audio_load = () => info(10)
    answers.audio_state = () => state({ playing: false })
    const main = new MainPlayer(() => pl)
    main.start()
    if (chosen) bridge.fire('playlist:play', { path: chosen, title: 'c', duration: 10, source: 'local' })
    await vi.advanceTimersByTimeAsync(5000)
    expect(commands('audio_load').map((call) => call.args.path)).toEqual(loads)
    expect(commands('audio_play')).toHaveLength(plays)
    main.dispose()
  })

  it('stops and shows a notice when the entry cannot be loaded', async () => {
    const { MainPlayer } = await import('./mainPlayer.svelte')
    const { pl } = await import('../../texts/pl')
    const main = new MainPlayer(() => pl)
    answers.audio_load = () => {
      throw 'nie'
    }
    await main.playEntry({ path: '/x.txt', title: 'x', duration: 0, source: 'local' })
    expect(main.notice).toBe(pl.player.unsupported)
    expect(commands('audio_play')).toHaveLength(0)
    main.dispose()
  })
})

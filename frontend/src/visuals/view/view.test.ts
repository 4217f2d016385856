import { describe, expect, it } from 'vitest'
import { DataLoop } from './dataLoop'
import { historyRow, isSoftwareRenderer, pace, startPace } from './quality'
import { isSilent, pixelSize, react, startReaction } from './reaction'

describe('the reaction values', () => {
  it('follow loudness quickly up and slowly down, with a beat that decays', () => {
    const r = startReaction()
    react(r, [0.8, 0.8], { key: 'a', paint: 'ring' })
    expect(r.level).toBeCloseTo(0.4)
    expect(r.punch).toBeCloseTo(1.6)
    expect(r.phase).toBeCloseTo(0.004 + 1.6 * 0.02)
    expect(r.hue).toBeCloseTo(96 + 0.25 + 1.6 * 3)
    expect(r.frame).toBe(1)
    react(r, [], { key: 'a', paint: 'ring', react: { punch: 2 }, hue: { drift: 400 } })
    expect(r.level).toBeCloseTo(0.4 * 0.88)
    expect(r.punch).toBeCloseTo(1.6 * 0.88)
    expect(r.hue).toBeGreaterThanOrEqual(0)
    expect(r.hue).toBeLessThan(360)
  })

  it('calls a reading silent only when everything stays below 0.001', () => {
    expect(isSilent([], [])).toBe(true)
    expect(isSilent([0.0009], [-0.0009])).toBe(true)
    expect(isSilent([0.001], [])).toBe(false)
    expect(isSilent([], [-0.002])).toBe(false)
  })

  it('sizes canvases within the pixel budget and the device pixel ratio', () => {
    expect(pixelSize(800, 600, 1, 1_300_000)).toEqual([800, 600])
    expect(pixelSize(800, 600, 2, 1_300_000)).toEqual([1317, 987])
    expect(pixelSize(0, 0, 1, 1_300_000)).toEqual([1, 1])
    expect(pixelSize(1000, 1000, 1, 1_200_000, 0.4, 2)).toEqual([400, 400])
  })
})

describe('the scene renderer', () => {
  it('lowers the resolution in steps of 15 % down to 40 % under slow frames and never raises it', () => {
    const p = startPace()
    const seen = [p.quality]
    for (let i = 0; i < 2000; i++) {
      pace(p, 0.05)
      if (p.quality !== seen[seen.length - 1]) seen.push(p.quality)
    }
    expect(seen.slice(0, 3).map((q) => +q.toFixed(4))).toEqual([1, 0.85, 0.7225])
    expect(seen[seen.length - 1]).toBe(0.4)
    for (let i = 0; i < 500; i++) pace(p, 0.001)
    expect(p.quality).toBe(0.4)
    const fast = startPace()
    for (let i = 0; i < 500; i++) pace(fast, 1 / 60)
    expect(fast.quality).toBe(1)
  })

  it('resamples the bands to the 64 bytes of a history row', () => {
    expect([...historyRow([])]).toEqual(new Array(64).fill(0))
    const row = historyRow([0, 1])
    expect([row[0], row[63], row[21]]).toEqual([0, 255, Math.round((21 / 63) * 255)])
    expect([...historyRow([2, -1])].slice(0, 1)).toEqual([255])
    expect(historyRow([0.5]).every((v) => v === 128)).toBe(true)
  })

  it('knows the adapters that draw on the processor', () => {
    for (const name of ['llvmpipe (LLVM 15.0.6, 256 bits)', 'Google SwiftShader', 'softpipe']) expect(isSoftwareRenderer(name)).toBe(true)
    expect(isSoftwareRenderer('AMD Radeon RX 6600 (radeonsi, navi23)')).toBe(false)
  })
})

describe('the data loop', () => {
  function loop(reading: () => [number[], number[]], options: { active?: () => boolean; hidden?: () => boolean } = {}) {
    const drawn: number[][] = []
    let reads = 0
    const l = new DataLoop({
      read: async () => {
        reads += 1
        return reading()
      },
      draw: (bands) => drawn.push(bands),
      active: options.active ?? (() => true),
      hidden: options.hidden ?? (() => false),
    })
    return { l, drawn, reads: () => reads }
  }

  it('after thirty silent readings asks only every eighth tick and draws nothing until sound returns', async () => {
    let sound = false
    const { l, drawn, reads } = loop(() => [sound ? [0.5] : [0], []])
    for (let i = 0; i < 30; i++) await l.tick()
    expect([reads(), drawn.length, l.quiet]).toEqual([30, 30, true])
    for (let i = 0; i < 16; i++) await l.tick()
    expect([reads(), drawn.length]).toEqual([32, 30])
    sound = true
    for (let i = 0; i < 8 && reads() === 32; i++) await l.tick()
    expect([reads(), drawn.length, l.quiet]).toEqual([33, 31, false])
    await l.tick()
    expect([reads(), drawn.length]).toEqual([34, 32])
  })

  it('never overlaps a reading, skips a hidden page and draws nothing once music stopped', async () => {
    let hidden = true
    let active = true
    let release = () => {}
    const { l, drawn, reads } = loop(() => [[0.5], []], { hidden: () => hidden, active: () => active })
    await l.tick()
    expect(reads()).toBe(0)
    hidden = false
    const slow = new DataLoop({
      read: () => new Promise((resolve) => (release = () => resolve([[0.5], []]))),
      draw: () => drawn.push([]),
      active: () => true,
      hidden: () => false,
    })
    const first = slow.tick()
    await slow.tick() // still busy: skipped
    release()
    await first
    expect(drawn).toHaveLength(1)
    active = false
    await l.tick()
    expect([reads(), drawn.length]).toEqual([1, 1])
  })
})

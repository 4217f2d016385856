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
  function loop(options: { active?: () => boolean; hidden?: () => boolean } = {}) {
    const drawn: number[][] = []
    const watches: boolean[] = []
    const l = new DataLoop({
      watch: (on) => watches.push(on),
      draw: (bands) => drawn.push(bands),
      active: options.active ?? (() => true),
      hidden: options.hidden ?? (() => false),
    })
    return { l, drawn, watches }
  }

  it('after thirty silent frames draws nothing until sound returns', () => {
    const { l, drawn } = loop()
    l.start()
    for (let i = 0; i < 30; i++) l.take([0], [])
    expect([drawn.length, l.quiet]).toEqual([30, true])
    for (let i = 0; i < 16; i++) l.take([0], [0.0005])
    expect(drawn).toHaveLength(30)
    l.take([0.5], [])
    expect([drawn.length, l.quiet]).toEqual([31, false])
    l.take([0], [])
    expect(drawn).toHaveLength(32)
  })

  it('watches only while started and shown, takes no frame meanwhile and draws nothing once music stopped', () => {
    let hidden = true
    let active = true
    const { l, drawn, watches } = loop({ hidden: () => hidden, active: () => active })
    l.start()
    l.take([0.5], [])
    expect([watches, drawn]).toEqual([[], []])
    hidden = false
    l.visibilityChanged()
    l.visibilityChanged()
    l.take([0.5], [])
    expect([watches, drawn.length]).toEqual([[true], 1])
    hidden = true
    l.visibilityChanged()
    l.take([0.5], [])
    hidden = false
    l.visibilityChanged()
    active = false
    l.take([0.5], [])
    l.stop()
    l.stop()
    active = true
    l.take([0.5], [])
    expect([watches, drawn.length]).toEqual([[true, false, true, false], 1])
  })
})

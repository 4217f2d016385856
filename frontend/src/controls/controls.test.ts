import { describe, expect, it } from 'vitest'
import { lightLayers } from './lights'
import { litBlocks, nextIndeterminate } from './progressBlocks'
import { applyDetent, valueAt, valueForKey } from './sliderValue'
import { formatTime } from './track'

describe('formatTime', () => {
  it.each([
    [0, '00:00'],
    [59.9, '00:59'],
    [61, '01:01'],
    [187.4, '03:07'],
    [3599, '59:59'],
    [3600, '60:00'],
    [6000, '100:00'],
    [-1, '--:--'],
    [Number.POSITIVE_INFINITY, '--:--'],
    [Number.NaN, '--:--'],
  ])('%s s → %s', (seconds, text) => {
    expect(formatTime(seconds)).toBe(text)
  })
})

describe('progress blocks', () => {
  it.each([
    [0, 1],
    [0.05, 1],
    [0.051, 2],
    [0.5, 10],
    [0.999, 20],
    [1, 20],
    [-3, 1],
    [7, 20],
    [Number.NaN, 1],
  ])('value %s lights %s', (value, lit) => {
    expect(litBlocks(value)).toBe(lit)
  })

  it('cycles 1 … 20 and starts again', () => {
    const seen = [1]
    for (let step = 0; step < 21; step += 1) seen.push(nextIndeterminate(seen[seen.length - 1]))
    expect(seen.slice(0, 20)).toEqual(Array.from({ length: 20 }, (_, index) => index + 1))
    expect(seen.slice(20)).toEqual([1, 2])
  })
})

describe('slider values', () => {
  const box = { left: 100, top: 50, width: 200, height: 100 }

  it.each([
    ['0.53 with detent 0.5', 206, 0.5],
    ['0.46 with detent 0.5', 192, 0.5],
    ['0.54 with detent 0.5 (the edge)', 208, 0.5],
    ['0.55 with detent 0.5', 210, 0.55],
    ['left of the slider', 20, 0],
    ['right of the slider', 900, 1],
  ])('horizontal: %s', (_, x, value) => {
    expect(valueAt(box, x, 0, false, 0.5)).toBeCloseTo(value, 10)
  })

  it('grows upwards when vertical', () => {
    expect(valueAt(box, 0, 150, true)).toBe(0)
    expect(valueAt(box, 0, 50, true)).toBe(1)
    expect(valueAt(box, 0, 75, true)).toBeCloseTo(0.75, 10)
  })

  it.each([
    ['Right at 0.99', 0.99, 'ArrowRight', false, false, 1],
    ['Shift+Left at 0.05', 0.05, 'ArrowLeft', true, false, 0],
    ['Right at 0.5', 0.5, 'ArrowRight', false, false, 0.52],
    ['Shift+Right at 0.5', 0.5, 'ArrowRight', true, false, 0.6],
    ['Up on a vertical slider', 0.5, 'ArrowUp', false, true, 0.52],
    ['Down on a vertical slider', 0.5, 'ArrowDown', false, true, 0.48],
    ['Up on a horizontal slider', 0.5, 'ArrowUp', false, false, null],
    ['Right on a vertical slider', 0.5, 'ArrowRight', false, true, null],
    ['Home', 0.5, 'Home', false, false, null],
  ])('%s', (_, value, key, shift, vertical, expected) => {
    const next = valueForKey(value, key, shift, vertical)
    if (expected === null) expect(next).toBeNull()
    else expect(next).toBeCloseTo(expected, 10)
  })

  it('stops key steps on the detent on the way to it and lets them leave it', () => {
    expect(valueForKey(0.44, 'ArrowRight', false, false, 0.5)).toBe(0.5)
    expect(valueForKey(0.56, 'ArrowLeft', false, false, 0.5)).toBe(0.5)
    expect(valueForKey(0.45, 'ArrowRight', true, false, 0.5)).toBe(0.5) // a large step over it
    // From the detent, and on away from it, each step moves.
    expect(valueForKey(0.5, 'ArrowRight', false, false, 0.5)).toBeCloseTo(0.52, 10)
    expect(valueForKey(0.52, 'ArrowRight', false, false, 0.5)).toBeCloseTo(0.54, 10)
    expect(valueForKey(0.5, 'ArrowDown', false, true, 0.5)).toBeCloseTo(0.48, 10)
    expect(valueForKey(0.48, 'ArrowDown', false, true, 0.5)).toBeCloseTo(0.46, 10)
    expect(applyDetent(0.3, undefined)).toBe(0.3)
  })
})

describe('light layers', () => {
  it('builds one gradient per source relative to the element, in layout pixels', () => {
    const layers = lightLayers([{ x: 110, y: 60 }, { x: 300, y: 20 }], { x: 100, y: 50 }, 0.625)
    expect(layers).toBe(
      'radial-gradient(circle 80px at 16.0px 16.0px, var(--light-core), var(--light-edge) 30%, transparent 75%), ' +
        'radial-gradient(circle 80px at 320.0px -48.0px, var(--light-core), var(--light-edge) 30%, transparent 75%)',
    )
  })
})

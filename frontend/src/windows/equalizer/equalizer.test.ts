import { describe, expect, it } from 'vitest'
import { EQ_PRESETS, matchPreset, parametersAtDefaults } from './eq'
import {
  curvePath,
  frequencyText,
  frequencyToPosition,
  gainText,
  gainToPosition,
  positionToFrequency,
  positionToGain,
  positionToQuality,
  qualityToPosition,
} from './eqMapping'

const DEFAULT_BANDS = [60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000]
const DEFAULT_QS = DEFAULT_BANDS.map(() => 1.41)

describe('slider mappings', () => {
  it.each([
    [0.5, 20, 20000, 630],
    [0, 20, 20000, 20],
    [1, 20, 20000, 20000],
    [0.2, 20, 20000, 80],
    [0.75, 20, 20000, 3550],
    [0.9, 20, 20000, 10000],
  ])('frequency position %f of %i…%i Hz gives %i Hz', (position, min, max, hz) =>
    expect(positionToFrequency(position, min, max)).toBe(hz),
  )

  it.each([
    [632.46, 0.5],
    [10, 0],
    [40000, 1],
  ])('frequency %f Hz sits at %f', (hz, position) => expect(frequencyToPosition(hz, 20, 20000)).toBeCloseTo(position, 4))

  it.each([
    [0.5, 0],
    [1, 12],
    [0, -12],
    [0.52, 0.5],
    [0.51, 0],
    [0.7, 5],
    [0.26, -6],
    [0.27, -5.5],
  ])('gain position %f gives %f dB', (position, gain) => expect(positionToGain(position, 12)).toBe(gain))

  it.each([
    [0, 0.5],
    [12, 1],
    [-6, 0.25],
    [30, 1],
  ])('gain %f dB sits at %f', (gain, position) => expect(gainToPosition(gain, 12)).toBe(position))

  it.each([
    [0, 0.1],
    [1, 10],
    [0.5, 1],
    [0.6, 1.6],
  ])('Q position %f gives %f', (position, q) => expect(positionToQuality(position, 0.1, 10)).toBeCloseTo(q, 9))

  it('Q position inverts', () => expect(qualityToPosition(1, 0.1, 10)).toBeCloseTo(0.5, 9))
})

describe('value texts', () => {
  it.each([
    [3, '+3.0 dB'],
    [0, '0.0 dB'],
    [-2.5, '-2.5 dB'],
    [-0.01, '0.0 dB'],
  ])('gain %f reads %s', (gain, text) => expect(gainText(gain)).toBe(text))

  it.each([
    [60, '60'],
    [310, '310'],
    [1000, '1k'],
    [12500, '12.5k'],
    [2500, '2.5k'],
    [12000, '12k'],
  ])('frequency %f reads %s', (hz, text) => expect(frequencyText(hz)).toBe(text))
})

describe('presets', () => {
  it('holds nineteen presets of ten bands', () => {
    expect(EQ_PRESETS).toHaveLength(19)
    expect(EQ_PRESETS.every((preset) => preset.gains.length === 10)).toBe(true)
  })

  it.each([
    [[0.04, -0.04, 0, 0, 0, 0, 0, 0, 0, 0.04], 'flat'],
    [[0.05, 0, 0, 0, 0, 0, 0, 0, 0, 0], null],
    [[8, 7, 6, 3, 1, -2, -4, -5, -6, -6], 'bass'],
    [[5, 3, -4, -6, -2, 3, 6, 8, 8, 8.03], 'rock'],
    [[0, 0, 0], null],
    [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10], null],
  ])('gains %j match %s', (gains, key) => expect(matchPreset(gains)?.key ?? null).toBe(key))

  it.each([
    [DEFAULT_BANDS, DEFAULT_QS, true],
    [DEFAULT_BANDS.map((f, i) => (i === 3 ? 630 : f)), DEFAULT_QS, false],
    [DEFAULT_BANDS.map((f) => f + 0.4), DEFAULT_QS, true],
    [DEFAULT_BANDS, DEFAULT_QS.map((q) => q + 0.004), true],
    [DEFAULT_BANDS, DEFAULT_QS.map((q) => q + 0.01), false],
    [DEFAULT_BANDS.slice(1), DEFAULT_QS, false],
  ])('bands and Qs at defaults: %#', (bands, qs, expected) =>
    expect(parametersAtDefaults(bands, qs, DEFAULT_BANDS, DEFAULT_QS)).toBe(expected),
  )
})

describe('response curve', () => {
  it('is empty with fewer than two gains', () => expect(curvePath([3], [60], DEFAULT_BANDS, 12, 20, 20000)).toBe(''))

  it('runs from the left edge through Bézier segments to the right edge', () => {
    const path = curvePath([12, -12], [20, 20000], [], 12, 20, 20000)
    expect(path).toBe('M0.00,4.00 L0.00,4.00 C50.00,4.00 50.00,96.00 100.00,96.00 L100.00,96.00')
  })

  it('sorts the points by frequency and falls back to default bands', () => {
    const path = curvePath([0, 6], [20000], [20000, 20], 12, 20, 20000)
    expect(path.startsWith('M0.00,27.00 L0.00,27.00')).toBe(true)
    expect(path.endsWith('L100.00,50.00')).toBe(true)
  })
})

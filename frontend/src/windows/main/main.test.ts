import { describe, expect, it } from 'vitest'
import { pl } from '../../texts/pl'
import { checkCut, initialCutEnd, parseCutTime } from './cutTime'
import { balanceNotice, clockText, gripFromSnapshot, volumeNotice } from './playerNotices'
import {
  BAR_COLUMNS,
  BAR_SEGMENTS,
  SEGMENT_KINDS,
  barLevel,
  barSegments,
  falloffFactor,
  logoPulse,
  modeAt,
  nextMode,
  scopePoints,
  segmentKind,
  stepMarkers,
  trailOpacity,
  waterfallRows,
} from './visualiserMath'

describe('bars', () => {
  it.each([
    [0, 0],
    [0.5, 8],
    [1, 16],
    [1.7, 16],
    [-0.2, 0],
    [Number.NaN, 0],
    [0.53, 8],
  ])('level %f lights %i segments', (level, segments) => expect(barLevel(level)).toBe(segments))

  it.each([
    [0, 0.5],
    [1, 1],
    [2, 2],
    [7, 1],
  ])('falloff %i falls with factor %f', (falloff, factor) => expect(falloffFactor(falloff)).toBe(factor))

  it('markers fall at their own speeds and never below the level', () => {
    expect(stepMarkers({ peak: 10, echo: 10, trail: 10 }, 4, 1)).toEqual({ peak: 9.65, echo: 9.1, trail: 9.72 })
    expect(stepMarkers({ peak: 10, echo: 10, trail: 10 }, 4, 2)).toEqual({ peak: 9.3, echo: 8.2, trail: 9.44 })
    expect(stepMarkers({ peak: 3, echo: 3, trail: 3 }, 12, 1)).toEqual({ peak: 12, echo: 12, trail: 12 })
  })

  const markers = { peak: 12.4, echo: 9, trail: 11 }
  it.each([
    [3, true, true, 'lit'],
    [5, true, true, 'lit'],
    [6, true, true, 'echo'],
    [9, true, true, 'echo'],
    [10, true, true, 'trail'],
    [11, true, true, 'trail'],
    [12, true, true, 'peak'],
    [13, true, true, 'off'],
    [7, true, false, 'off'],
    [12, false, true, 'off'],
  ] as const)('segment %i (peaks %s, echo %s) shows %s', (s, peaks, echo, kind) => {
    expect(segmentKind(s, 5, markers, { peaks, echo })).toBe(kind)
  })

  it('draws every segment of the grid exactly once, in the kind each one shows', () => {
    const levels = Array.from({ length: BAR_COLUMNS }, (_, i) => i % (BAR_SEGMENTS + 1))
    const columnMarkers = levels.map((level) => ({ peak: Math.min(16, level + 3), echo: level + 1, trail: level + 2 }))
    const segments = barSegments(levels, columnMarkers, { peaks: true, echo: true })
    const seen = new Map<string, string>()
    for (const kind of SEGMENT_KINDS) {
      for (const [x, y] of segments[kind]) {
        const key = `${x},${y}`
        expect(seen.has(key), key).toBe(false)
        seen.set(key, kind)
      }
    }
    expect(seen.size).toBe(BAR_COLUMNS * BAR_SEGMENTS)
    for (let column = 0; column < BAR_COLUMNS; column += 1) {
      for (let s = 1; s <= BAR_SEGMENTS; s += 1) {
        const key = `${column * 4 + 0.4},${(BAR_SEGMENTS - s) * 3 + 0.5}`
        expect(seen.get(key), key).toBe(segmentKind(s, levels[column], columnMarkers[column], { peaks: true, echo: true }))
      }
    }
  })

  // The glow is stamped a run of lit segments at a time: whatever the levels do, the markers
  // stepped through them leave a column's lit segments a run from its foot.
  it.each([
    [0, true, true],
    [1, true, false],
    [2, false, true],
  ] as const)('with falloff %i (peaks %s, echo %s) lit segments are a run from the foot', (falloff, peaks, echo) => {
    let seed = 7
    const random = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31
    let marker = { peak: 0, echo: 0, trail: 0 }
    for (let step = 0; step < 2000; step += 1) {
      const level = barLevel(random() < 0.2 ? random() : Math.abs(Math.sin(step / 9)) * random())
      marker = stepMarkers(marker, level, falloffFactor(falloff))
      const kinds = Array.from({ length: BAR_SEGMENTS }, (_, i) => segmentKind(i + 1, level, marker, { peaks, echo }))
      const lit = kinds.filter((kind) => kind === 'lit').length
      expect(kinds.slice(0, lit).every((kind) => kind === 'lit'), `step ${step}: ${kinds.join(' ')}`).toBe(true)
    }
  })

  it.each([
    ['silence with no markers', 0, undefined, { lit: 0, off: 16 }],
    ['a full column', 16, { peak: 16, echo: 16, trail: 16 }, { lit: 15, peak: 1 }],
    ['a falling column', 4, { peak: 9, echo: 6, trail: 8 }, { lit: 4, echo: 2, trail: 2, peak: 1, off: 7 }],
  ] as const)('one column showing %s', (_name, level, marker, counts) => {
    const segments = barSegments([level], marker ? [marker] : [], { peaks: true, echo: true })
    const firstColumn = (kind: (typeof SEGMENT_KINDS)[number]) => segments[kind].filter(([x]) => x < 4).length
    for (const kind of SEGMENT_KINDS) expect(firstColumn(kind), kind).toBe((counts as Record<string, number>)[kind] ?? 0)
  })
})

describe('scope', () => {
  it.each([
    [[], [[0, 50], [100, 50]]],
    [[0.3], [[0, 50], [100, 50]]],
    [[1, -1], [[0, 4], [100, 96]]],
    [[0, 2, -0.5], [[0, 50], [50, 4], [100, 73]]],
  ])('wave %j draws %j', (wave, points) => expect(scopePoints(wave)).toEqual(points))

  it.each([
    [1, 0.26],
    [2, 0.13],
    [3, 0.0867],
  ])('older line %i has opacity %f', (k, opacity) => expect(trailOpacity(k)).toBeCloseTo(opacity, 4))
})

describe('waterfall', () => {
  const flat = (level: number) => Array.from({ length: 24 }, () => level)

  it('draws at most 14 rows, oldest first, fading with age', () => {
    const rows = waterfallRows(Array.from({ length: 20 }, () => flat(1)))
    expect(rows).toHaveLength(14)
    expect(rows[0].opacity).toBeCloseTo(0.18, 6)
    expect(rows[13].opacity).toBe(1)
  })

  it('places the newest row full width on the base line and the oldest narrowed and raised', () => {
    const rows = waterfallRows(Array.from({ length: 14 }, () => flat(1)))
    const near = (points: Array<[number, number]>) => points.map(([x, y]) => [Math.round(x * 100) / 100, Math.round(y * 100) / 100])
    expect(near(rows[13].outline.slice(0, 2))).toEqual([[0, 99], [0, 65]])
    expect(near(rows[13].outline.slice(-1))).toEqual([[100, 99]])
    // n = 1: width 56 from x 22, base 48, full height 17
    expect(near(rows[0].outline.slice(0, 2))).toEqual([[22, 48], [22, 31]])
    expect(near(rows[0].outline.slice(-1))).toEqual([[78, 48]])
  })
})

describe('modes', () => {
  it.each([
    [0, 'bars'],
    [2, 'waterfall'],
    [3, 'logo'],
    [4, 'bars'],
    [-1, 'bars'],
    [1.5, 'bars'],
    [null, 'bars'],
  ])('index %j is %s', (index, mode) => expect(modeAt(index)).toBe(mode))

  it('cycles in order and wraps', () => {
    expect(['bars', 'scope', 'waterfall', 'logo'].map((mode) => nextMode(mode as never))).toEqual([
      'scope',
      'waterfall',
      'logo',
      'bars',
    ])
  })

  it('pulses the logo with the mean level', () => {
    expect(logoPulse([])).toBe(0.82)
    expect(logoPulse([1, 0, 1, 0])).toBeCloseTo(1.07, 6)
  })
})

describe('notices and clock', () => {
  it.each([
    [0.25, 'BALANS: 50% LEWO'],
    [0.5, 'BALANS: ŚRODEK'],
    [0.75, 'BALANS: 50% PRAWO'],
    [0.502, 'BALANS: ŚRODEK'],
    [0, 'BALANS: 100% LEWO'],
  ])('balance %f reads %s', (balance, text) => expect(balanceNotice(pl.player, balance)).toBe(text))

  it('volume reads as a rounded percentage', () => expect(volumeNotice(pl.player, 0.456)).toBe('GŁOŚNOŚĆ: 46%'))

  it.each([
    [65, 200, false, '01:05'],
    [65, 200, true, '-02:15'],
    [0, 0, true, '--:--'],
    [Number.NaN, 0, false, '--:--'],
    [210, 200, true, '-00:00'],
  ])('position %f of %f (countdown %s) shows %s', (position, duration, countdown, text) =>
    expect(clockText(position, duration, countdown)).toBe(text),
  )

  it.each([
    [90, 100],
    [170, 150],
    [0, 100],
    [undefined, 100],
    [120, 120],
  ])('snapshot grip %j becomes %i', (grip, value) => expect(gripFromSnapshot(grip)).toBe(value))
})

describe('cut dialog times', () => {
  it.each([
    ['75', 75],
    [' 1:15 ', 75],
    ['1:02:03', 3723],
    ['0:07,5', 7.5],
    ['00:00', 0],
    ['1:2:3:4', null],
    ['1:-2', null],
    ['', null],
    ['abc', null],
    ['1,5,5', null],
  ])('%j reads %j', (text, seconds) => expect(parseCutTime(text)).toBe(seconds))

  it.each([
    ['00:00', '03:20', 200.4, 200.4, { start: 0, end: 200.4 }],
    ['00:10', '00:40', 200.4, 200.4, { start: 10, end: 40 }],
    ['00:10', '05:00', 90, 200.4, { start: 10, end: 200.4 }],
    ['00:50', '00:40', 200.4, 200.4, { problem: 'badRange' }],
    ['03:30', '04:00', 100, 200.4, { problem: 'badRange' }],
    ['x', '00:40', 200.4, 200.4, { problem: 'badTime' }],
  ] as const)('start %s end %s gives %j', (start, end, firstEnd, duration, result) => {
    expect(checkCut(start, end, '03:20', firstEnd, duration)).toEqual(result)
  })

  it.each([
    [30, 200, 30],
    [0.5, 200, 200],
  ])('opened at %f of %f ends at %f', (position, duration, end) => expect(initialCutEnd(position, duration)).toBe(end))
})

import { describe, expect, it } from 'vitest'

import { fakeContext } from '../../visuals/testing/fakeContext'
import { VisualiserPainter } from './visualiserPainter'
import type { VisualiserMode } from './visualiserMath'

const COLOURS = { on: '#3f6', off: 'rgb(0 255 102 / 0.12)', peak: '#bfc', rgb: '0 255 102' }
const levels = (k: number) => Array.from({ length: 24 }, (_, c) => 0.5 + 0.45 * Math.sin(k / 3 + c))
const wave = (k: number) => Array.from({ length: 128 }, (_, i) => Math.sin(i / 9 + k))

function painter(mode: VisualiserMode) {
  const fake = fakeContext(130, 56)
  const canvas = { width: 0, height: 0, getContext: () => fake.ctx } as unknown as HTMLCanvasElement
  const pulses: number[] = []
  const p = new VisualiserPainter(canvas, COLOURS, (pulse) => pulses.push(pulse))
  p.resize(130, 56, 0.625)
  p.setMode(mode)
  p.setActive(true)
  fake.calls.length = 0
  return { p, fake, pulses, fills: () => fake.named('fill').length + fake.named('stroke').length }
}

describe('the visualiser painter', () => {
  // Every answer of the poll is one draw of the canvas, and an answer that would draw the picture
  // already shown draws nothing.
  it.each([
    ['bars', false, levels, 0.01],
    ['waterfall', false, levels, 0.01],
    ['scope', true, wave, 0.02],
  ] as const)('%s: draws each new answer once and a repeated picture not at all', (mode, scope, values, still) => {
    const { p, fake, fills } = painter(mode)
    for (let k = 1; k <= 5; k += 1) {
      const before = fake.named('clearRect').length
      p.feed(values(k), scope)
      expect(fake.named('clearRect').length - before, `answer ${k}`).toBe(1)
    }
    expect(fills()).toBeGreaterThan(0)
    // A still picture: the same answer until the markers, past lines and rows have caught up with it.
    const flat = Array.from({ length: scope ? 128 : 24 }, () => still)
    for (let k = 0; k < 120; k += 1) p.feed(flat, scope)
    const settled = fake.calls.length
    for (let k = 0; k < 30; k += 1) p.feed(flat, scope)
    expect(fake.calls.length).toBe(settled)
  })

  it('fills the bars as at most one path per kind of segment', () => {
    const { p, fake } = painter('bars')
    p.feed(levels(1), false)
    expect(fake.named('fill').length).toBeLessThanOrEqual(5)
    expect(fake.named('rect')).toHaveLength(24 * 16)
  })

  it('draws nothing in the logo mode, whose pulse follows the levels only while active', () => {
    const { p, fake, pulses } = painter('logo')
    p.feed(levels(1), false)
    p.feed(levels(2), false)
    expect(fake.named('fill')).toHaveLength(0)
    expect(pulses.at(-1)).toBeGreaterThan(0.82)
    p.setActive(false)
    expect(pulses.at(-1)).toBe(0.82)
  })
})

describe("the bars' glow", () => {
  const GLOW = 'rgba(0, 255, 102, 0.5) 0px 0px 4px 0px'

  // The visible canvas and each atlas the painter makes, each on its own recording context.
  function glowing(glow: string) {
    const fake = fakeContext(260, 112)
    const canvas = { width: 0, height: 0, getContext: () => fake.ctx } as unknown as HTMLCanvasElement
    const atlases: Array<{ width: number; height: number; fake: ReturnType<typeof fakeContext> }> = []
    const maker = (width: number, height: number) => {
      const atlas = { width, height, fake: fakeContext(width, height) }
      atlases.push(atlas)
      return { width, height, getContext: () => atlas.fake.ctx } as unknown as HTMLCanvasElement
    }
    const p = new VisualiserPainter(canvas, { ...COLOURS, glow }, () => {}, maker)
    p.resize(260, 112, 2, { x: 0.3, y: 0.6, w: 259.4, h: 111.2 })
    p.setMode('bars')
    p.setActive(true)
    fake.calls.length = 0
    return { p, fake, atlases }
  }

  // Each fill of the frame with the glow stamped just before it and the composition they used.
  function fillsOf(fake: ReturnType<typeof fakeContext>) {
    const fills: Array<{ style: unknown; rects: number[][]; stamps: number[][]; composite: unknown }> = []
    let rects: number[][] = []
    let stamps: number[][] = []
    let composite: unknown = 'source-over'
    let stamped: unknown = composite
    let style: unknown
    for (const [name, args] of fake.calls) {
      if (name === 'beginPath') rects = []
      else if (name === 'rect') rects.push(args as number[])
      else if (name === '=fillStyle') style = args[0]
      else if (name === '=globalCompositeOperation') composite = args[0]
      else if (name === 'drawImage') {
        stamps.push(args.slice(1) as number[])
        stamped = composite
      } else if (name === 'fill') {
        expect(composite, 'a fill').toBe('source-over')
        fills.push({ style, rects, stamps, composite: stamped })
        stamps = []
        stamped = composite
      }
    }
    return fills
  }

  it('stamps each column\'s lit run and each peak from one atlas blurred once, on whole pixels', () => {
    const { p, fake, atlases } = glowing(GLOW)
    for (let k = 1; k <= 6; k += 1) p.feed(levels(k), false)
    // One atlas for all the frames, blurred in two fills; only the shadows land on it.
    expect(atlases).toHaveLength(1)
    const atlas = atlases[0].fake
    expect(atlas.named('=shadowBlur')).toEqual([['=shadowBlur', [8]]])
    expect(atlas.named('fill')).toHaveLength(2)
    const away = atlas.named('=shadowOffsetX')[0][1][0] as number
    for (const [, [x, , w]] of atlas.named('rect') as Array<[string, number[]]>) {
      expect(x + w).toBeLessThanOrEqual(0)
      expect(x + away).toBeGreaterThan(0)
      expect(x + away + w).toBeLessThan(atlases[0].width)
    }
    // The visible canvas never blurs.
    expect(fake.named('=shadowBlur')).toHaveLength(0)
    fake.calls.length = 0
    p.feed(levels(7), false)
    const fills = fillsOf(fake)
    const lit = fills.find((f) => f.style === COLOURS.on)!
    const peak = fills.find((f) => f.style === COLOURS.peak)!
    // The lit glows add up, one stamp a column with lit segments; a peak's glow lies over the picture.
    const columns = new Set(lit.rects.map(([x]) => x)).size
    expect(lit.stamps).toHaveLength(columns)
    expect(lit.composite).toBe('lighter')
    expect(peak.stamps).toHaveLength(peak.rects.length)
    expect(peak.composite).toBe('source-over')
    expect(fills.filter((f) => f !== lit && f !== peak).every((f) => f.stamps.length === 0)).toBe(true)
    for (const stamp of [...lit.stamps, ...peak.stamps]) {
      const [, , w, h, dx, dy, dw, dh] = stamp
      expect([dx, dy].every(Number.isInteger)).toBe(true)
      expect([dw, dh]).toEqual([w, h])
    }
    // Each stamp lies around its segments: a peak's stamp around its peak, a run's around its column.
    const around = ([, , , , dx, dy, dw, dh]: number[], [x, y, w, h]: number[]) =>
      dx < x && x + w < dx + dw && dy < y && y + h < dy + dh
    peak.rects.forEach((rect, i) => expect(around(peak.stamps[i], rect)).toBe(true))
    for (const rect of lit.rects) expect(lit.stamps.some((stamp) => around(stamp, rect))).toBe(true)
  })

  it('makes its atlas again for a new glow or size, and draws none without a glow', () => {
    const { p, fake, atlases } = glowing(GLOW)
    p.feed(levels(1), false)
    expect(atlases).toHaveLength(1)
    p.setColours({ ...COLOURS, glow: 'rgba(255, 0, 0, 0.8) 0px 1px 6px 0px' })
    expect(atlases).toHaveLength(2)
    expect(atlases[1].fake.named('=shadowColor')[0][1]).toEqual(['rgba(255, 0, 0, 0.8)'])
    expect(atlases[1].width).toBeGreaterThan(atlases[0].width)
    p.resize(390, 168, 3)
    expect(atlases).toHaveLength(3)
    p.setColours({ ...COLOURS, glow: 'none' })
    fake.calls.length = 0
    p.feed(levels(2), false)
    expect(atlases).toHaveLength(3)
    expect(fake.named('drawImage')).toHaveLength(0)
    expect(fake.named('fill').length).toBeGreaterThan(0)
  })
})

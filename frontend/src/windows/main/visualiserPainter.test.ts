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

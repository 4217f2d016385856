import { describe, expect, it, vi } from 'vitest'
import { HoleReporter, holeOf } from './hole'

describe('the hole of the YouTube web window', () => {
  it.each([
    ['whole pixels stay', { left: 6, top: 22, right: 354, bottom: 278 }, { x: 6, y: 22, width: 348, height: 256 }],
    ['fractions round inwards', { left: 8.2, top: 30.5, right: 351.7, bottom: 275.9 }, { x: 9, y: 31, width: 342, height: 244 }],
    ['a box narrower than a pixel', { left: 10.2, top: 10.2, right: 10.8, bottom: 10.8 }, { x: 11, y: 11, width: -1, height: -1 }],
  ])('%s', (_, box, hole) => {
    expect(holeOf(box)).toEqual(hole)
  })

  // A window drawn at a scale: the box is in the page's zoomed pixels, the page goes in the window's.
  it.each([
    ['the frame of a scaled window', { left: 11.199999809265137, top: 37.20000076293945, right: 564.8000183105469, bottom: 443.20000076293945 }, 0.625, { x: 7, y: 24, width: 346, height: 253 }],
    ['fractions still round inwards', { left: 10, top: 10, right: 100, bottom: 100 }, 0.75, { x: 8, y: 8, width: 67, height: 67 }],
    ['an enlarged window', { left: 6, top: 22, right: 354, bottom: 278 }, 2, { x: 12, y: 44, width: 696, height: 512 }],
  ])('%s', (_, box, scale, hole) => {
    expect(holeOf(box, scale)).toEqual(hole)
  })

  it('reports a rectangle once, and again only when its whole pixels change', async () => {
    const report = vi.fn(() => Promise.resolve(null))
    const reporter = new HoleReporter(report)
    expect(reporter.update({ left: 6, top: 22, right: 354, bottom: 278 })).not.toBeNull()
    expect(reporter.update({ left: 5.6, top: 21.2, right: 354.4, bottom: 278.9 })).toBeNull()
    expect(reporter.update({ left: 6, top: 22, right: 400, bottom: 278 })).not.toBeNull()
    expect(report.mock.calls).toEqual([
      [{ x: 6, y: 22, width: 348, height: 256 }],
      [{ x: 6, y: 22, width: 394, height: 256 }],
    ])
  })

  it('a failed report is not retried until the rectangle changes', async () => {
    const report = vi.fn(() => Promise.reject(new Error('nie')))
    const reporter = new HoleReporter(report)
    await expect(reporter.update({ left: 0, top: 0, right: 10, bottom: 10 })).rejects.toThrow('nie')
    expect(reporter.update({ left: 0, top: 0, right: 10, bottom: 10 })).toBeNull()
    expect(report).toHaveBeenCalledTimes(1)
  })
})

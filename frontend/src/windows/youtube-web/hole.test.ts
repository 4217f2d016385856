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

import { describe, expect, it } from 'vitest'
import { bestSnap, snapRect, type Rect } from './snapRect'

const main: Rect = { x: 100, y: 100, width: 440, height: 195 }
const R = main.x + main.width
const B = main.y + main.height

describe('snapRect', () => {
  it.each([
    ['15 px right of the right edge, tops 10 px apart', { x: R + 15, y: 110, width: 440, height: 300 }, { x: R, y: 100, held: true }],
    ['just below, left edges 12 px apart', { x: 112, y: B + 8, width: 440, height: 300 }, { x: 100, y: B, held: true }],
    ['above, bottom edge near the top', { x: 100, y: 100 - 300 - 5, width: 440, height: 300 }, { x: 100, y: -200, held: true }],
    ['left of it, right edge near its left', { x: 100 - 300 + 18, y: 100, width: 300, height: 195 }, { x: -200, y: 100, held: true }],
    ['25 px away from every edge', { x: R + 25, y: 100, width: 300, height: 195 }, { x: R + 25, y: 100, held: false }],
    ['far below', { x: 100, y: B + 200, width: 300, height: 195 }, { x: 100, y: B + 200, held: false }],
    ['exactly touching', { x: R, y: 100, width: 300, height: 195 }, { x: R, y: 100, held: true }],
    ['right of it with a right edge aligned bottom', { x: R + 5, y: B - 100 + 7, width: 300, height: 100 }, { x: R, y: B - 100, held: true }],
  ])('%s', (_, window, expected) => {
    expect(snapRect(window, main)).toEqual(expected)
  })
})

describe('bestSnap', () => {
  const playlist: Rect = { x: R + 15, y: 110, width: 440, height: 300 }

  it('moves to the nearest neighbour', () => {
    expect(bestSnap(playlist, [main])).toEqual({ x: R, y: 100 })
  })

  it('ignores hidden or missing neighbours', () => {
    expect(bestSnap(playlist, [null, main])).toEqual({ x: R, y: 100 })
    expect(bestSnap(playlist, [null])).toBeNull()
  })

  it('does not move a window that already touches a neighbour, even when a later one would pull it', () => {
    const touching: Rect = { x: R, y: 100, width: 300, height: 195 }
    const other: Rect = { x: R + 300 + 10, y: 100, width: 200, height: 200 }
    expect(bestSnap(touching, [main, other])).toBeNull()
  })

  it('gives a tie to the neighbour earlier in the list', () => {
    const window: Rect = { x: 500, y: 500, width: 100, height: 100 }
    const leftOf: Rect = { x: 300, y: 500, width: 190, height: 100 }
    const rightOf: Rect = { x: 610, y: 500, width: 100, height: 100 }
    expect(bestSnap(window, [leftOf, rightOf])).toEqual({ x: 490, y: 500 })
    expect(bestSnap(window, [rightOf, leftOf])).toEqual({ x: 510, y: 500 })
  })
})

import { describe, expect, it } from 'vitest'
import { keyTarget, lineStep, MIN_THUMB, pageStep, thumbPlace, topForThumb, wheelTarget } from './listScroll'

// The playlist as the engine drew it at the window's zoom: 358 px of the list in view (226 window
// px), 2,000 rows of 28 px. The steps are the ones the engine's own scrolling took there.
const zoom = 226 / 358
const list = { top: 1000, client: 358, content: 2000 * 28 }
const key = (name: string, more: Partial<{ shiftKey: boolean; ctrlKey: boolean }> = {}) => ({
  key: name,
  shiftKey: false,
  ctrlKey: false,
  altKey: false,
  metaKey: false,
  ...more,
})

describe('list steps', () => {
  it('a line and a page are the steps the engine took', () => {
    expect(lineStep(list.client, zoom)).toBeCloseTo(57, 0)
    expect(pageStep(list.client)).toBe(286)
  })

  it.each([
    ['a wheel click down', { deltaY: 44, deltaMode: 0 }, 1000 + 44 / zoom],
    ['a wheel click up', { deltaY: -44, deltaMode: 0 }, 1000 - 44 / zoom],
    ['three lines', { deltaY: 3, deltaMode: 1 }, 1000 + 3 * lineStep(358, zoom)],
    ['a page', { deltaY: 1, deltaMode: 2 }, 1000 + 286],
  ])('%s', (_, event, top) => {
    expect(wheelTarget(event, list, zoom)).toBeCloseTo(top, 6)
  })

  it('the wheel stops at either end', () => {
    expect(wheelTarget({ deltaY: -440, deltaMode: 0 }, { ...list, top: 10 }, zoom)).toBe(0)
    expect(wheelTarget({ deltaY: 440, deltaMode: 0 }, { ...list, top: 55600 }, zoom)).toBe(2000 * 28 - 358)
    expect(wheelTarget({ deltaY: 44, deltaMode: 0 }, { top: 0, client: 358, content: 100 }, zoom)).toBe(0)
  })

  it.each([
    ['ArrowDown', {}, 1000 + lineStep(358, zoom)],
    ['ArrowUp', {}, 1000 - lineStep(358, zoom)],
    ['PageDown', {}, 1286],
    ['PageUp', {}, 714],
    [' ', {}, 1286],
    [' ', { shiftKey: true }, 714],
    ['Home', {}, 0],
    ['End', {}, 2000 * 28 - 358],
    ['End', { ctrlKey: true }, null],
    ['Enter', {}, null],
    ['Delete', {}, null],
  ])('the key %j %j', (name, more, top) => {
    const got = keyTarget(key(name, more), list, zoom)
    if (top === null) expect(got).toBeNull()
    else expect(got).toBeCloseTo(top, 6)
  })
})

describe('the thumb', () => {
  const track = 356

  it('is as long as the share in view and moves from end to end', () => {
    const short = { top: 0, client: 358, content: 716 }
    expect(thumbPlace(short, track)).toEqual({ length: 178, offset: 0 })
    expect(thumbPlace({ ...short, top: 358 }, track)).toEqual({ length: 178, offset: 178 })
  })

  it('keeps a length that can be caught in a long list, in window px', () => {
    expect(thumbPlace(list, track)?.length).toBe(MIN_THUMB)
    expect(thumbPlace(list, track, zoom)?.length).toBeCloseTo(MIN_THUMB / zoom, 6)
  })

  it('is not there while everything is in view', () => {
    expect(thumbPlace({ top: 0, client: 358, content: 358 }, track)).toBeNull()
    expect(thumbPlace({ top: 0, client: 358, content: 0 }, track)).toBeNull()
  })

  it('dragged, puts the list where the thumb stands, and no farther than its ends', () => {
    const max = 2000 * 28 - 358
    expect(topForThumb(0, MIN_THUMB, track, list)).toBe(0)
    expect(topForThumb((track - MIN_THUMB) / 2, MIN_THUMB, track, list)).toBeCloseTo(max / 2, 6)
    expect(topForThumb(track * 2, MIN_THUMB, track, list)).toBe(max)
    expect(topForThumb(-50, MIN_THUMB, track, list)).toBe(0)
    const place = thumbPlace({ ...list, top: topForThumb(100, MIN_THUMB, track, list) }, track)
    expect(place?.offset).toBeCloseTo(100, 6)
  })
})

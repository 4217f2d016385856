import { describe, expect, it } from 'vitest'
import {
  entryLength,
  formatTotal,
  blockStart,
  matchingRows,
  pastedPaths,
  rowAfterKey,
  rowNumber,
  ROW_HEIGHT,
  ROW_MARGIN,
  rowWindow,
  scrollToShow,
  selectionAfterRemoval,
  sourceBadge,
} from './playlistMath'
import type { Entry } from '../../records/playlist'

const entry = (title: string, duration: number | null, source: Entry['source'] = 'local'): Entry => ({
  path: `/m/${title}.flac`,
  title,
  duration,
  source,
})

describe('search and total', () => {
  const entries = [entry('Blue Monday', 100), entry('Monday Morning', 50.5), entry('Sunday', 20)]

  it.each([
    ['', [0, 1, 2], 170.5],
    ['  monDAY ', [0, 1], 150.5],
    ['  MONDAY m', [1], 50.5],
    ['blue', [0], 100],
    ['friday', [], 0],
  ])('search %j shows rows %j totalling %f', (search, indices, total) => {
    const rows = matchingRows(entries, search)
    expect(rows.length).toBe(indices.length)
    expect(rows.slice(0, rows.length).map((row) => row.index)).toEqual(indices)
    expect(rows.slice(0, rows.length).map((row) => row.entry)).toEqual(indices.map((index) => entries[index]))
    expect(rows.totalDuration()).toBe(total)
  })

  it.each([
    ['', 1, 3, [1, 2]],
    ['', -2, 1, [0]],
    ['', 2, 99, [2]],
    ['monday', 1, 2, [1]],
    ['monday', 1, 5, [1]],
    ['monday', 2, 3, []],
  ])('search %j drawn from row %i up to %i shows queue entries %j', (search, first, end, indices) => {
    expect(matchingRows(entries, search).slice(first, end).map((row) => row.index)).toEqual(indices)
  })

  it('counts an entry without a length as nothing', () => {
    expect(matchingRows([entry('live', null, 'stream'), entry('b', 30), entry('c', Number.NaN)], '').totalDuration()).toBe(30)
  })

  it.each([
    [null, '--:--'],
    [0, '--:--'],
    [-3, '--:--'],
    [187.9, '03:07'],
    [Number.POSITIVE_INFINITY, '--:--'],
  ])('a row of length %j shows %s', (duration, text) => expect(entryLength(duration)).toBe(text))

  it.each([
    [3725, '1:02:05'],
    [59, '00:59'],
    [0, '00:00'],
    [-5, '00:00'],
    [Number.POSITIVE_INFINITY, '00:00'],
    [3599.9, '59:59'],
    [36000, '10:00:00'],
  ])('total %f reads %s', (seconds, text) => expect(formatTotal(seconds)).toBe(text))
})

describe('virtual list window', () => {
  it.each([
    // total, scroll, offset, viewport → first, count
    [1000, 0, 0, 600, 0, 46],
    [1000, 2800, 0, 600, 88, 46],
    [1000, 2911, 0, 600, 88, 46],
    [1000, 2912, 0, 600, 96, 46],
    [1000, 2800, 100, 600, 88, 46],
    [10, 0, 0, 600, 0, 10],
    [100, 2700, 0, 600, 88, 12],
    [0, 0, 0, 600, 0, 0],
    [1000, 50, 200, 600, 0, 46],
  ])('%i rows scrolled to %i (offset %i, viewport %i) draw %i + %i', (total, scroll, offset, viewport, first, count) => {
    const view = rowWindow(total, scroll, offset, viewport)
    expect([view.first, view.count]).toEqual([first, count])
    expect(view.above + view.below + view.count * 28).toBe(total * 28)
  })

  it('draws every visible row with rows to spare on both sides, moves only in whole blocks, and draws the same from the start of the block', () => {
    const total = 2000
    const viewport = 371
    let moves = 0
    let last = rowWindow(total, 0, 0, viewport)
    for (let scroll = 0; scroll <= total * ROW_HEIGHT - viewport; scroll += 7) {
      const view = rowWindow(total, scroll, 0, viewport)
      // The page keeps only the start of the block the list is scrolled into.
      expect(rowWindow(total, blockStart(scroll), 0, viewport)).toEqual(view)
      const top = Math.floor(scroll / ROW_HEIGHT)
      const bottom = Math.min(total - 1, Math.floor((scroll + viewport) / ROW_HEIGHT))
      expect(view.first).toBeLessThanOrEqual(Math.max(0, top - ROW_MARGIN))
      expect(view.first + view.count - 1).toBeGreaterThanOrEqual(Math.min(total - 1, bottom + ROW_MARGIN))
      if (view.first !== last.first) {
        expect(view.first % ROW_MARGIN).toBe(0)
        moves++
      }
      last = view
    }
    // One move per block of rows scrolled past, not one per step.
    expect(moves).toBeLessThanOrEqual(Math.ceil(total / ROW_MARGIN))
  })
})

describe('paste', () => {
  it.each([
    ['/a.mp3\n\n"/b c.flac"', ['/a.mp3', '/b c.flac']],
    ['  /a.mp3  \r\n/b.ogg\r', ['/a.mp3', '/b.ogg']],
    ['""\n"', ['"']],
    ['""x""', ['"x"']],
    ['', []],
  ])('%j adds %j', (text, paths) => expect(pastedPaths(text)).toEqual(paths))
})

describe('rows', () => {
  const five = matchingRows(['a1', 'b2', 'a3', 'b4', 'a5'].map((title) => entry(title, 1)), '')
  const onlyA = matchingRows(['a1', 'b2', 'a3', 'b4', 'a5'].map((title) => entry(title, 1)), 'a')
  it.each([
    ['the last row selects the new last row', five, 4, 3],
    ['a middle row selects the row taking its place', five, 1, 1],
    ['with a search, the next shown row', onlyA, 2, 3],
    ['with a search, the last shown row selects the shown one before', onlyA, 4, 2],
    ['the only row leaves nothing selected', matchingRows([entry('x', 1)], ''), 0, null],
    ['a row not shown leaves nothing selected', onlyA, 1, null],
    ['an index past the end leaves nothing selected', five, 7, null],
  ])('%s', (_name, rows, removed, selected) => expect(selectionAfterRemoval(rows, removed)).toBe(selected))

  it.each([
    ['youtube', 'YT'],
    ['spotify', 'SP'],
    ['stream', 'NET'],
    ['local', ''],
  ] as const)('%s carries badge %j', (source, badge) => expect(sourceBadge(source)).toBe(badge))

  it.each([
    [0, '01.'],
    [8, '09.'],
    [99, '100.'],
  ])('index %i is numbered %s', (index, text) => expect(rowNumber(index)).toBe(text))
})

describe('selection by keys', () => {
  const titles = ['a1', 'b2', 'a3', 'b4', 'a5']
  const five = matchingRows(titles.map((title) => entry(title, 1)), '')
  const onlyA = matchingRows(titles.map((title) => entry(title, 1)), 'a')
  const none = matchingRows([], '')
  // The rows, the key, the selected queue index, the first row in view, and the row selected then.
  it.each([
    ['Down moves one row down', five, 'ArrowDown', 1, 0, 2],
    ['Down stays on the last row', five, 'ArrowDown', 4, 0, 4],
    ['Up moves one row up', five, 'ArrowUp', 3, 0, 2],
    ['Up stays on the first row', five, 'ArrowUp', 0, 0, 0],
    ['Home takes the first row', five, 'Home', 3, 2, 0],
    ['End takes the last row', five, 'End', 1, 0, 4],
    ['without a selection Down takes the first row in view', five, 'ArrowDown', null, 3, 3],
    ['without a selection Up takes the first row in view', five, 'ArrowUp', null, 2, 2],
    ['a selection the search hides counts as none', onlyA, 'ArrowDown', 1, 1, 1],
    ['with a search Down moves to the next row shown', onlyA, 'ArrowDown', 2, 0, 2],
    ['another key moves nothing', five, 'PageDown', 1, 0, null],
    ['an empty list selects nothing', none, 'End', null, 0, null],
  ] as const)('%s', (_name, rows, key, selected, firstInView, row) =>
    expect(rowAfterKey(key, rows, selected, firstInView)).toBe(row),
  )

  // The row, the scroll position and the list's height, and the position that shows the row.
  it.each([
    ['a row in view leaves the list', 3, 0, 200, 0],
    ['a row above the view comes to its top', 2, 200, 200, 2 * ROW_HEIGHT],
    ['a row below the view comes to its bottom', 20, 0, 200, 21 * ROW_HEIGHT - 200],
    ['a row cut at the bottom edge comes whole', 7, 0, 200, 8 * ROW_HEIGHT - 200],
  ])('%s', (_name, at, top, client, want) => expect(scrollToShow(at, top, client)).toBe(want))
})

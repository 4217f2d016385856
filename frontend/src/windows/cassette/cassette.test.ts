import { describe, expect, it } from 'vitest'
import type { Entry } from '../../records/playlist'
import {
  cassetteLabel,
  cassetteStatus,
  cleanText,
  fitLine,
  labelLines,
  packRadius,
  wrapTitle,
  type Measure,
} from './cassetteLabel'
import type { TagsRecord } from '../../records/tags'
import { outerTangent } from './cassetteRenderer'

// Every character half the size wide: at 3.1 mm a line of 35 characters fits, at 2.5 mm 42.
const measure: Measure = (text, size) => [...text].length * size * 0.5
const print = { sideA: 'strona a', name: 'KASETA', recordings: 'NAGRANIA', format: 'KASETA MAGNETOFONOWA' }
const tags = (artist: string, title: string, album: string): TagsRecord => ({ artist, title, album, year: '', genre: '', track: '' })
const entry = (source: Entry['source'], title: string, path = '/m/a.flac'): Entry => ({ path, title, duration: 60, source })
const texts = (label: ReturnType<typeof cassetteLabel>) => labelLines(label, print, measure).map((line) => line.text)

describe('label lines', () => {
  it.each([
    ['no entry', null, null, null, ['NUVRA / MIXTAPE / STEREO', 'LOCAL / NAGRANIA / STRONA A', 'KASETA MAGNETOFONOWA']],
    ['local with tags', entry('local', 'x'), tags('Abba', 'Sos', 'Gold'), null, ['ABBA', 'SOS', 'GOLD']],
    ['no album, unnamed queue', entry('local', 'x'), tags('Abba', 'Sos', ''), null, ['ABBA', 'SOS', 'LOCAL / STRONA A']],
    ['no album, named queue', entry('local', 'x'), tags('Abba', 'Sos', ''), 'Mix', ['ABBA', 'SOS', 'MIX']],
    ['stream artist — song', entry('stream', 'Abba — Sos'), null, null, ['ABBA', 'SOS', 'STREAM / STRONA A']],
    ['live radio', entry('stream', 'Jazz FM', 'http://r/x#live'), null, null, ['JAZZ FM', 'RADIO / STRONA A', 'RADIO / STEREO']],
    ['dash first', entry('spotify', ' — Sos'), null, null, ['— SOS', 'SPOTIFY / STRONA A', 'SPOTIFY / STEREO']],
    ['youtube keeps its title', entry('youtube', 'Abba — Sos'), null, null, ['ABBA — SOS', 'YOUTUBE / STRONA A', 'YOUTUBE / STEREO']],
  ])('%s', (_name, e, t, list, lines) => expect(texts(cassetteLabel(e, t, list))).toEqual(lines))

  it('cleans control characters, runs of blanks and composes', () => {
    expect(cleanText('  a\u0000b\t\n c  e\u0301 ')).toBe('a b c é')
  })

  it('shrinks a line until it fits, and cuts one that never fits', () => {
    expect(fitLine('a'.repeat(35), measure).size).toBe(3.1)
    expect(fitLine('a'.repeat(37), measure).size).toBe(2.9)
    const cut = fitLine('a'.repeat(60), measure)
    expect(cut.size).toBe(2.5)
    expect(cut.text.endsWith('…')).toBe(true)
    const width = [...cut.text].length * 2.5 * 0.5 + 0.25 * ([...cut.text].length - 1)
    expect(width).toBeLessThanOrEqual(63.5)
  })

  it('drops trailing blanks before the ellipsis', () => {
    const text = fitLine('a'.repeat(41) + ' ' + 'b'.repeat(20), measure).text
    expect(text).toBe('A'.repeat(41) + '…')
  })

  it('wraps a long title into at most two lines', () => {
    expect(wrapTitle('one two three four five six seven eight nine ten', measure).map((line) => line.text)).toEqual([
      'ONE TWO THREE FOUR FIVE SIX SEVEN',
      'EIGHT NINE TEN',
    ])
    const lines = wrapTitle('alpha '.repeat(20), measure).map((line) => line.text)
    expect(lines).toHaveLength(2)
    expect(lines[1].endsWith('…')).toBe(true)
  })
})

describe('reels', () => {
  it.each([
    [0, 10.5],
    [1, 17.2],
    [0.5, Math.sqrt(10.5 ** 2 + 0.5 * (17.2 ** 2 - 10.5 ** 2))],
  ])('share %f winds a pack of radius %f', (share, radius) => expect(packRadius(share)).toBeCloseTo(radius, 9))

  it.each([
    [true, true, true, 5, 'paused'],
    [false, true, true, 5, 'playing'],
    [false, false, true, 5, 'paused'],
    [false, false, true, 0, 'stopped'],
    [false, false, false, 0, 'empty'],
  ])('holding %s playing %s tape %s at %f: %s', (holding, playing, tape, position, status) =>
    expect(cassetteStatus(holding, playing, tape, position)).toBe(status),
  )
})

describe('free tape', () => {
  const hub = { x: -22, y: 3.5 }
  const guide = { x: -33, y: -17 }
  it.each([[10.72], [17.42]])('touches both circles at right angles for a pack of %f', (radius) => {
    const [p, q] = outerTangent(hub, radius, guide, 1.72)
    expect(Math.hypot(p.x - hub.x, p.y - hub.y)).toBeCloseTo(radius, 9)
    expect(Math.hypot(q.x - guide.x, q.y - guide.y)).toBeCloseTo(1.72, 9)
    const along = { x: q.x - p.x, y: q.y - p.y }
    expect(along.x * (p.x - hub.x) + along.y * (p.y - hub.y)).toBeCloseTo(0, 9)
    // on the outer side: the left reel's tape leaves it to the left
    expect(p.x).toBeLessThan(hub.x)
  })

  it('mirrors on the right reel', () => {
    const [p] = outerTangent({ x: 22, y: 3.5 }, 12, { x: 33, y: -17 }, 1.72)
    expect(p.x).toBeGreaterThan(22)
  })
})

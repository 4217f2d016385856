// What the cassette's paper label says, and how each printed line is fitted to it.
import type { Entry } from '../../records/playlist'
import type { TagsRecord } from '../../records/tags'

export interface CassetteLabel {
  title: string
  artist: string
  detail: string
  sourceName: string
}

export interface PrintTexts {
  sideA: string
  name: string
  recordings: string
  format: string
}

/** NFC, control characters as spaces, runs of white space as one, trimmed. */
export function cleanText(text: string): string {
  return text
    .normalize('NFC')
    .replace(/[\u0000-\u001f\u007f]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
}

export function sourceName(entry: Entry | null): string {
  if (!entry) return 'LOCAL'
  if (entry.source === 'youtube') return 'YOUTUBE'
  if (entry.source === 'spotify') return 'SPOTIFY'
  if (entry.source === 'stream') return entry.path.endsWith('#live') ? 'RADIO' : 'STREAM'
  return 'LOCAL'
}

export function cassetteLabel(entry: Entry | null, tags: TagsRecord | null, listName: string | null): CassetteLabel {
  if (!entry) return { title: '', artist: '', detail: '', sourceName: 'LOCAL' }
  let title = cleanText(entry.title)
  let artist = ''
  let detail = cleanText(listName ?? '')
  if (entry.source === 'local' && tags) {
    if (cleanText(tags.title)) title = cleanText(tags.title)
    artist = cleanText(tags.artist)
    if (cleanText(tags.album)) detail = cleanText(tags.album)
  }
  if (entry.source === 'spotify' || entry.source === 'stream') {
    const at = title.indexOf(' — ')
    if (at > 0 && title.slice(at + 3).trim()) {
      artist = title.slice(0, at).trim()
      title = title.slice(at + 3).trim()
    }
  }
  return { title, artist, detail, sourceName: sourceName(entry) }
}

/** The width of a text in millimetres at a font size in millimetres, without spacing. */
export type Measure = (text: string, size: number) => number

export const LINE_LIMIT = 63.5
export const LINE_SPACING = 0.25
const LARGEST = 3.1
const SMALLEST = 2.5

export interface FittedLine {
  text: string
  size: number
}

function spacedWidth(text: string, size: number, measure: Measure): number {
  const characters = [...text]
  const glyphs = characters.reduce((sum, character) => sum + measure(character, size), 0)
  return glyphs + LINE_SPACING * Math.max(0, characters.length - 1)
}

/** The largest size from 3.1 mm down to 2.5 mm that fits, else a cut line ending in "…". */
export function fitLine(text: string, measure: Measure): FittedLine {
  const capitals = cleanText(text).toUpperCase()
  for (let tenth = Math.round(LARGEST * 10); tenth >= Math.round(SMALLEST * 10); tenth -= 1) {
    const size = tenth / 10
    if (spacedWidth(capitals, size, measure) <= LINE_LIMIT) return { text: capitals, size }
  }
  const characters = [...capitals]
  for (let length = characters.length - 1; length >= 0; length -= 1) {
    const candidate = characters.slice(0, length).join('').replace(/\s+$/, '') + '…'
    if (spacedWidth(candidate, SMALLEST, measure) <= LINE_LIMIT) return { text: candidate, size: SMALLEST }
  }
  return { text: '…', size: SMALLEST }
}

/** The title in at most two lines, words joined while a line fits at 3.1 mm. */
export function wrapTitle(text: string, measure: Measure): FittedLine[] {
  const words = cleanText(text).toUpperCase().split(' ').filter(Boolean)
  const lines: string[] = []
  for (const word of words) {
    const last = lines.length - 1
    const joined = last >= 0 ? `${lines[last]} ${word}` : word
    if (last >= 0 && spacedWidth(joined, LARGEST, measure) <= LINE_LIMIT) lines[last] = joined
    else lines.push(word)
  }
  const two = lines.length > 2 ? [lines[0], lines.slice(1).join(' ')] : lines
  return two.map((line) => fitLine(line, measure))
}

/** The (at most three) lines printed on the label. */
export function labelLines(label: CassetteLabel, print: PrintTexts, measure: Measure): FittedLine[] {
  const side = print.sideA.toUpperCase()
  if (!label.title) {
    return [
      'NUVRA / MIXTAPE / STEREO',
      `${label.sourceName} / ${print.recordings} / ${side}`,
      print.format,
    ].map((line) => fitLine(line, measure))
  }
  const lines: FittedLine[] = []
  if (label.artist) lines.push(fitLine(label.artist, measure))
  lines.push(...wrapTitle(label.title, measure))
  if (lines.length < 3) lines.push(fitLine(label.detail || `${label.sourceName} / ${side}`, measure))
  if (lines.length < 3) lines.push(fitLine(`${label.sourceName} / STEREO`, measure))
  return lines.slice(0, 3)
}

export const HUB_RADIUS = 10.5
export const FULL_PACK_RADIUS = 17.2

/** The radius of a reel's tape pack holding share s of the tape. */
export function packRadius(share: number): number {
  const s = Math.min(1, Math.max(0, share))
  return Math.sqrt(HUB_RADIUS ** 2 + s * (FULL_PACK_RADIUS ** 2 - HUB_RADIUS ** 2))
}

/** Cassette status from its inputs. */
export type CassetteStatus = 'playing' | 'paused' | 'stopped' | 'empty'
export function cassetteStatus(holding: boolean, playing: boolean, hasTape: boolean, position: number): CassetteStatus {
  if (holding) return 'paused'
  if (playing) return 'playing'
  if (hasTape) return position > 0 ? 'paused' : 'stopped'
  return 'empty'
}

// A box's inset shadows painted once into its background image. The engine blurs a CSS inset
// shadow again on every paint of the box, and a scrolled list repaints its whole box for each
// scroll step: a bevel that is a picture costs a copy instead of a blur.

import { effectiveZoom } from '../controls/pointer'

export interface Shadow {
  color: string
  x: number
  y: number
  blur: number
  spread: number
  inset: boolean
  text: string
}

/** The parts of a list separated by `separator` outside parentheses. */
function topLevel(text: string, separator: string): string[] {
  const parts: string[] = []
  let depth = 0
  let start = 0
  for (let i = 0; i < text.length; i++) {
    const c = text[i]
    if (c === '(') depth++
    else if (c === ')') depth = Math.max(0, depth - 1)
    else if (c === separator && depth === 0) {
      parts.push(text.slice(start, i))
      start = i + 1
    }
  }
  parts.push(text.slice(start))
  return parts.map((part) => part.trim()).filter((part) => part.length > 0)
}

/** One shadow of a computed `box-shadow` (lengths in px); null for anything else. */
export function parseShadow(text: string): Shadow | null {
  const lengths: number[] = []
  const color: string[] = []
  let inset = false
  for (const word of topLevel(text, ' ')) {
    if (word === 'inset') inset = true
    else if (/^-?(\d+\.?\d*|\.\d+)(e-?\d+)?px$/.test(word) || word === '0') lengths.push(parseFloat(word))
    else color.push(word)
  }
  if (lengths.length < 2 || lengths.length > 4 || color.length > 1) return null
  const [x, y, blur = 0, spread = 0] = lengths
  if (blur < 0) return null
  return { color: color[0] ?? 'currentcolor', x, y, blur, spread, inset, text }
}

/** A computed `box-shadow` as its shadows; none when any of them cannot be read. */
export function parseShadows(computed: string): Shadow[] {
  if (computed.trim() === '' || computed.trim() === 'none') return []
  const shadows = topLevel(computed, ',').map(parseShadow)
  return shadows.every((shadow) => shadow !== null) ? (shadows as Shadow[]) : []
}

/**
 * Paints inset shadows inside a padding box of `width` × `height` CSS pixels with corner
 * `radius`, `scale` device pixels to a CSS pixel, the way the engine draws them: each shadow is
 * the blurred outside of the box moved by its offset and shrunk by its spread.
 */
export function paintInsetShadows(
  ctx: CanvasRenderingContext2D,
  width: number,
  height: number,
  radius: number,
  shadows: readonly Shadow[],
  scale: number,
): void {
  const w = width * scale
  const h = height * scale
  ctx.save()
  ctx.beginPath()
  ctx.roundRect(0, 0, w, h, Math.max(0, radius * scale))
  ctx.clip()
  // Painted back to front, as the engine paints a shadow list.
  for (const shadow of [...shadows].reverse()) {
    if (!shadow.inset) continue
    const blur = shadow.blur * scale
    const spread = shadow.spread * scale
    const margin = 2 * blur + Math.abs(shadow.x * scale) + Math.abs(shadow.y * scale) + Math.abs(spread) + 8
    // The shape itself is drawn off the canvas; only its shadow, moved back, lands on it.
    const away = w + 2 * margin
    ctx.save()
    ctx.shadowColor = shadow.color
    ctx.shadowBlur = blur
    ctx.shadowOffsetX = away + shadow.x * scale
    ctx.shadowOffsetY = shadow.y * scale
    ctx.fillStyle = '#000'  // opaque: a shadow takes its shape's alpha times its own colour's
    ctx.beginPath()
    ctx.rect(-away - margin, -margin, w + 2 * margin, h + 2 * margin)
    if (w - 2 * spread > 0 && h - 2 * spread > 0)
      ctx.roundRect(-away + spread, spread, w - 2 * spread, h - 2 * spread, Math.max(0, radius * scale - spread))
    ctx.fill('evenodd')
    ctx.restore()
  }
  ctx.restore()
}

const px = (value: string): number => {
  const n = parseFloat(value)
  return Number.isFinite(n) ? n : 0
}

/** The background properties the bevel's layers are put in front of, with the bevel's own. */
const LAYER_PROPERTIES = [
  ['background-image', 'none'],
  ['background-size', '100% 100%'],
  ['background-origin', 'padding-box'],
  ['background-repeat', 'no-repeat'],
  ['background-position', '0% 0%'],
  ['background-clip', 'border-box'],
  ['background-attachment', 'scroll'],
] as const

export type BackgroundLayers = Record<(typeof LAYER_PROPERTIES)[number][0], string>

/** One picture of the bevel: its image, and its size and place in the box's padding box. */
export interface Piece {
  image: string
  size: string
  position: string
}

/**
 * The box's own background layers (computed lists) with `pieces` laid in front of them, the
 * box's colour still under all of them. A list shorter than the images repeats, as the engine
 * reads it, so it is written out in full before the new layers shift it.
 */
export function layerInFront(pieces: readonly Piece[], own: BackgroundLayers): BackgroundLayers {
  const images = topLevel(own['background-image'], ',')
  const layers = images.length === 0 || (images.length === 1 && images[0] === 'none') ? [] : images
  const out = {} as BackgroundLayers
  for (const [property, front] of LAYER_PROPERTIES) {
    const values = topLevel(own[property], ',')
    const full = layers.map((_, i) => (values.length > 0 ? values[i % values.length] : front))
    const mine = pieces.map((piece) =>
      property === 'background-image'
        ? piece.image
        : property === 'background-size'
          ? piece.size
          : property === 'background-position'
            ? piece.position
            : front,
    )
    out[property] = [...mine, ...full].join(', ')
  }
  return out
}

/**
 * How far in from the edges, in device pixels, inset shadows can colour the box: a blur fades
 * out within one and a half times its length, moved by the offset and the spread.
 */
export function bevelReach(shadows: readonly Shadow[], scale: number): number {
  let reach = 0
  for (const shadow of shadows)
    if (shadow.inset)
      reach = Math.max(reach, 1.5 * shadow.blur + Math.max(Math.abs(shadow.x), Math.abs(shadow.y)) + Math.max(0, shadow.spread))
  return Math.ceil(reach * scale) + 1
}

/** A part of the bevel's picture (device pixels) and where it goes in the padding box. */
export interface Strip {
  x: number
  y: number
  width: number
  height: number
  size: string
  position: string
}

/**
 * The bevel's picture of `width` × `height` device pixels as four strips `reach` wide along its
 * edges, laid where they were in the whole picture; none when the strips would meet. The box
 * then blends a thin frame on each repaint instead of a picture of its whole size.
 */
export function edgeStrips(width: number, height: number, reach: number): Strip[] {
  if (reach <= 0 || 2 * reach >= Math.min(width, height)) return []
  const share = (part: number, whole: number): string => `${(part / whole) * 100}%`
  const across = share(reach, height)
  const side = `${share(reach, width)} ${share(height - 2 * reach, height)}`
  return [
    { x: 0, y: 0, width, height: reach, size: `100% ${across}`, position: '0% 0%' },
    { x: 0, y: height - reach, width, height: reach, size: `100% ${across}`, position: '0% 100%' },
    // A side strip's place is a share of the room left beside it: half of it puts the strip
    // right under the top strip.
    { x: 0, y: reach, width: reach, height: height - 2 * reach, size: side, position: '0% 50%' },
    { x: width - reach, y: reach, width: reach, height: height - 2 * reach, size: side, position: '100% 50%' },
  ]
}

/** True when the canvas is fully transparent inside `reach` of its edges. */
function clearInside(ctx: CanvasRenderingContext2D, width: number, height: number, reach: number): boolean {
  const data = ctx.getImageData(reach, reach, width - 2 * reach, height - 2 * reach).data
  for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return false
  return true
}

/** The painted bevel as background pieces: its edge strips, or the whole picture. */
function bevelPieces(canvas: HTMLCanvasElement, reach: number): Piece[] {
  const ctx = canvas.getContext('2d')
  const strips = edgeStrips(canvas.width, canvas.height, reach)
  if (!ctx || strips.length === 0 || !clearInside(ctx, canvas.width, canvas.height, reach))
    return [{ image: `url(${canvas.toDataURL()})`, size: '100% 100%', position: '0% 0%' }]
  return strips.map((strip) => {
    const part = document.createElement('canvas')
    part.width = strip.width
    part.height = strip.height
    part.getContext('2d')?.drawImage(canvas, strip.x, strip.y, strip.width, strip.height, 0, 0, strip.width, strip.height)
    return { image: `url(${part.toDataURL()})`, size: strip.size, position: strip.position }
  })
}

/**
 * Svelte action: the node's inset shadows (from its style sheet, so a skin's bevel) become a
 * background image in front of its own background, its outer shadows stay shadows. Painted
 * again when the box changes size or the skin changes the page's tokens.
 */
export function insetShadowImage(node: HTMLElement): { destroy(): void } {
  let painted = ''
  let pieces: Piece[] = []
  const paint = (): void => {
    node.style.removeProperty('box-shadow')
    for (const [property] of LAYER_PROPERTIES) node.style.removeProperty(property)
    const style = getComputedStyle(node)
    const shadows = parseShadows(style.boxShadow)
    const inset = shadows.filter((shadow) => shadow.inset)
    const width = node.offsetWidth - px(style.borderLeftWidth) - px(style.borderRightWidth)
    const height = node.offsetHeight - px(style.borderTopWidth) - px(style.borderBottomWidth)
    const scale = effectiveZoom(node) * (window.devicePixelRatio || 1)
    if (inset.length === 0 || width <= 0 || height <= 0) {
      painted = ''
      return
    }
    const radius = Math.max(0, px(style.borderTopLeftRadius) - px(style.borderTopWidth))
    const key = [style.boxShadow, width, height, radius, scale].join('|')
    if (key !== painted) {
      const canvas = document.createElement('canvas')
      canvas.width = Math.max(1, Math.round(width * scale))
      canvas.height = Math.max(1, Math.round(height * scale))
      const ctx = canvas.getContext('2d', { willReadFrequently: true })
      if (!ctx) return
      paintInsetShadows(ctx, width, height, radius, inset, canvas.width / width)
      pieces = bevelPieces(canvas, bevelReach(inset, canvas.width / width))
      painted = key
    }
    const own = Object.fromEntries(
      LAYER_PROPERTIES.map(([property]) => [property, style.getPropertyValue(property)]),
    ) as BackgroundLayers
    for (const [property, value] of Object.entries(layerInFront(pieces, own))) node.style.setProperty(property, value)
    const outer = shadows.filter((shadow) => !shadow.inset).map((shadow) => shadow.text)
    node.style.boxShadow = outer.length > 0 ? outer.join(', ') : 'none'
  }
  const resized = new ResizeObserver(() => paint())
  resized.observe(node)
  const skinned = new MutationObserver(() => paint())
  skinned.observe(document.documentElement, { attributes: true, attributeFilter: ['style', 'data-skin'] })
  paint()
  return {
    destroy() {
      resized.disconnect()
      skinned.disconnect()
    },
  }
}

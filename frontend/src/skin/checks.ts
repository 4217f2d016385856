import type { SkinFont } from '../records/skins'
import { PICTURE_PLACES } from './picturePlaces'
import { SKIN_IMAGES, TOKEN_KINDS } from './tokenTable'

export type TokenKind = keyof typeof TOKEN_KINDS
export type Supports = (property: string, value: string) => boolean

/** Name → kind for the known tokens; a skin value for any other name is ignored. */
export const SKIN_TOKENS: ReadonlyMap<string, TokenKind> = new Map(
  (Object.entries(TOKEN_KINDS) as Array<[TokenKind, readonly string[]]>).flatMap(([kind, names]) =>
    names.map((name) => [name, kind] as const),
  ),
)

// Properties whose support test decides a kind; shadows pass with either shadow property.
const SUPPORT_PROPERTIES: Partial<Record<TokenKind, readonly string[]>> = {
  color: ['color'],
  paint: ['background'],
  shadow: ['text-shadow', 'box-shadow'],
  length: ['border-radius'],
  font: ['font-family'],
  filter: ['filter'],
  slice: ['border-image-slice'],
  repeat: ['border-image-repeat'],
  position: ['background-position'],
  size: ['background-size'],
  weight: ['font-weight'],
}

// CSS functions that make the page fetch a resource. url( is the obvious one; the
// image functions and src( take a url or a string that is loaded as one, so a value
// holding any of them could reach the network or the disk.
const FETCHING_FUNCTIONS = ['url(', 'image-set(', 'image(', 'cross-fade(', 'element(', 'src(']
const FORBIDDEN_CHARACTERS = /[;{}<>\\@]/

/** The rule every token value must pass whatever its kind. */
export function passesCommonRule(value: string): boolean {
  const lower = value.toLowerCase()
  if (FETCHING_FUNCTIONS.some((fn) => lower.includes(fn))) return false
  return !FORBIDDEN_CHARACTERS.test(value)
}

function isRgbTriple(value: string): boolean {
  const parts = value.trim().split(/\s+/)
  return parts.length === 3 && parts.every((part) => /^\d{1,3}$/.test(part) && Number(part) <= 255)
}

export function tokenAccepted(kind: TokenKind, value: string, supports: Supports): boolean {
  if (typeof value !== 'string' || !passesCommonRule(value)) return false
  if (kind === 'rgb') return isRgbTriple(value)
  if (kind === 'icon-paint') return value === 'tint' || value === 'image'
  const properties = SUPPORT_PROPERTIES[kind] ?? []
  return properties.some((property) => supports(property, value))
}

const BASE64 = '[A-Za-z0-9+/=]+'
const IMAGE_DATA_URL = new RegExp(`^data:image/(?:png|jpeg|webp|gif);base64,${BASE64}$`)
const FONT_DATA_URL = new RegExp(`^data:font/(?:ttf|otf|woff|woff2);base64,${BASE64}$`)
const FONT_FAMILY = /^[\p{L}\p{N} _-]{1,64}$/u
const FONT_WEIGHT = /^(?:normal|bold|\d{1,4}(?: \d{1,4})?)$/
const FONT_STYLE = /^(?:normal|italic)$/

function wrapUrl(value: string): string {
  return `url("${value}")`
}

/** A skin image as a CSS url(), or null when it is anything but an inline raster picture. */
export function skinImageUrl(value: unknown): string | null {
  return typeof value === 'string' && IMAGE_DATA_URL.test(value) ? wrapUrl(value) : null
}

export function skinFontUrl(value: unknown): string | null {
  return typeof value === 'string' && FONT_DATA_URL.test(value) ? wrapUrl(value) : null
}

export function fontFaceRule(font: SkinFont): string | null {
  const src = skinFontUrl(font.src)
  const family = font.family
  if (!src || typeof family !== 'string' || !FONT_FAMILY.test(family)) return null
  const declarations = [`font-family: "${family}"`, `src: ${src}`, 'font-display: block']
  if (typeof font.weight === 'string' && FONT_WEIGHT.test(font.weight)) {
    declarations.push(`font-weight: ${font.weight}`)
  }
  if (typeof font.style === 'string' && FONT_STYLE.test(font.style)) {
    declarations.push(`font-style: ${font.style}`)
  }
  return `@font-face { ${declarations.join('; ')} }`
}

export type IconPaint = 'tint' | 'image'

const ICON_IMAGES = SKIN_IMAGES.filter((name) => name.startsWith('icon-'))

/**
 * The text of the skin's style element: font faces first, then the rules that draw the skin's
 * pictures where they belong, then the icon replacements. Every picture is written in as its
 * url() (see PICTURE_PLACES for why).
 */
export function skinAssetRules(
  fonts: readonly SkinFont[],
  images: Readonly<Record<string, unknown>>,
  paint: IconPaint,
): string {
  const rules: string[] = []
  for (const font of fonts) {
    const rule = fontFaceRule(font)
    if (rule) rules.push(rule)
  }
  for (const [name, selector, declaration] of PICTURE_PLACES) {
    const url = skinImageUrl(images[name])
    if (url) rules.push(`${selector} { ${declaration.replace('$', () => url)}; }`)
  }
  for (const name of ICON_IMAGES) {
    const url = skinImageUrl(images[name])
    if (!url) continue
    const selector = `svg[data-icon="${name.slice('icon-'.length)}"]`
    const fill =
      paint === 'image'
        ? `background: ${url} center / contain no-repeat;`
        : `background: var(--skin-icon-color, currentColor); -webkit-mask: ${url} center / contain no-repeat; mask: ${url} center / contain no-repeat;`
    rules.push(`${selector} { ${fill} }`)
    rules.push(`${selector} > * { display: none; }`)
  }
  return rules.join('\n')
}

/** Body frame sums and window size → the page scale, or null when the default applies. */
export function frameScale(
  base: number,
  frame: { horizontal: number; vertical: number },
  size: { width: number; height: number },
): number | null {
  const horizontal = Number.isFinite(frame.horizontal) ? frame.horizontal : 0
  const vertical = Number.isFinite(frame.vertical) ? frame.vertical : 0
  if (horizontal === 0 && vertical === 0) return null
  const { width, height } = size
  const share = Math.min((width - horizontal) / width, (height - vertical) / height)
  return base * Math.max(0.1, Number.isFinite(share) ? share : 0.1)
}

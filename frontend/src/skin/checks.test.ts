import { readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import {
  SKIN_TOKENS,
  fontFaceRule,
  frameScale,
  passesCommonRule,
  skinAssetRules,
  skinImageUrl,
  tokenAccepted,
  type Supports,
  type TokenKind,
} from './checks'
import { SKIN_IMAGES } from './tokenTable'

// A stand-in for CSS.supports: it accepts everything but the word "bogus" and
// remembers which properties were asked, so the kind → property mapping is visible.
function fakeSupports(accept: (property: string) => boolean = () => true) {
  const asked: string[] = []
  const supports: Supports = (property, value) => {
    asked.push(property)
    return value !== 'bogus' && accept(property)
  }
  return { supports, asked }
}

const PNG = 'data:image/png;base64,iVBORw0KGgo='
const WOFF2 = 'data:font/woff2;base64,d09GMgABAAA='

describe('the common rule', () => {
  it.each([
    ['#ffb000', true],
    ['var(--panel)', true],
    ['linear-gradient(#000, #111)', true],
    ['red; background: blue', false],
    ['url(https://example.org/x.png)', false],
    ['URL(x.png)', false],
    ['uRl(x.png)', false],
    ['red } body { color: red', false],
    ['<script>', false],
    ['\\75 rl(x)', false],
    ['@import', false],
    // functions that load a resource without being written url(
    ['image-set("x.png" 1x)', false],
    ['-webkit-image-set("x.png" 1x)', false],
    ['IMAGE-SET("x.png" 1x)', false],
    ['image("x.png")', false],
    ['Image("x.png")', false],
    ['cross-fade("a.png", "b.png", 50%)', false],
    ['-webkit-cross-fade("a.png", "b.png", 50%)', false],
    ['element(#x)', false],
    ['-moz-element(#x)', false],
    ['src("x.png")', false],
    ['SRC("x.png")', false],
  ])('%s → %s', (value, accepted) => {
    expect(passesCommonRule(value)).toBe(accepted)
  })

  it('refuses a fetching function for every kind, even when the browser would take it', () => {
    const { supports } = fakeSupports()
    for (const kind of new Set(SKIN_TOKENS.values())) {
      expect(tokenAccepted(kind, 'image-set("x.png" 1x)', supports), kind).toBe(false)
    }
  })
})

describe('token kinds', () => {
  it('knows 264 tokens', () => {
    expect(SKIN_TOKENS.size).toBe(264)
    expect(SKIN_TOKENS.get('accent')).toBe('color')
    expect(SKIN_TOKENS.get('accent-rgb')).toBe('rgb')
    expect(SKIN_TOKENS.get('icon-paint')).toBe('icon-paint')
  })

  it.each([
    ['255 176 0', true],
    ['  60 235 60 ', true],
    ['0 0 0', true],
    ['255,176,0', false],
    ['255, 176, 0', false],
    ['256 0 0', false],
    ['1 2', false],
    ['1 2 3 4', false],
    ['1.5 2 3', false],
    ['0255 0 0', false],
    ['-1 0 0', false],
  ])('rgb %j → %s', (value, accepted) => {
    expect(tokenAccepted('rgb', value, fakeSupports().supports)).toBe(accepted)
  })

  it.each([
    ['tint', true],
    ['image', true],
    ['Image', false],
    ['TINT', false],
    [' tint', false],
  ])('icon-paint %j → %s', (value, accepted) => {
    expect(tokenAccepted('icon-paint', value, fakeSupports().supports)).toBe(accepted)
  })

  it.each<[TokenKind, string[]]>([
    ['color', ['color']],
    ['paint', ['background']],
    ['length', ['border-radius']],
    ['font', ['font-family']],
    ['filter', ['filter']],
    ['slice', ['border-image-slice']],
    ['repeat', ['border-image-repeat']],
    ['position', ['background-position']],
    ['size', ['background-size']],
    ['weight', ['font-weight']],
  ])('%s is tested against %j', (kind, properties) => {
    const { supports, asked } = fakeSupports()
    expect(tokenAccepted(kind, 'x', supports)).toBe(true)
    expect(asked).toEqual(properties)
    expect(tokenAccepted(kind, 'bogus', supports)).toBe(false)
  })

  it('accepts a shadow that only box-shadow takes', () => {
    const { supports, asked } = fakeSupports((property) => property === 'box-shadow')
    expect(tokenAccepted('shadow', 'inset 0 1px #000', supports)).toBe(true)
    expect(asked).toEqual(['text-shadow', 'box-shadow'])
  })

  it('accepts a colour that refers to another token', () => {
    expect(tokenAccepted('color', 'var(--panel)', fakeSupports().supports)).toBe(true)
  })
})

describe('skin images', () => {
  it.each([
    [PNG, `url("${PNG}")`],
    ['data:image/jpeg;base64,/9j/4AAQ', 'url("data:image/jpeg;base64,/9j/4AAQ")'],
    ['data:image/webp;base64,UklGRg==', 'url("data:image/webp;base64,UklGRg==")'],
    ['data:image/gif;base64,R0lGOD', 'url("data:image/gif;base64,R0lGOD")'],
    ['https://example.org/x.png', null],
    ['data:image/svg+xml;base64,PHN2Zz4=', null],
    ['data:image/png,iVBOR', null],
    ['data:image/png;base64,', null],
    [`${PNG}") , url("https://example.org/x`, null],
    [` ${PNG}`, null],
    [`${PNG}\n`, null],
    ['data:IMAGE/png;base64,iVBOR', null],
    [42, null],
  ])('%j → %j', (value, expected) => {
    expect(skinImageUrl(value)).toBe(expected)
  })
})

describe('font faces', () => {
  it('writes the declarations in order', () => {
    expect(fontFaceRule({ family: 'Neon Sans', src: WOFF2, weight: '100 900', style: 'italic' })).toBe(
      `@font-face { font-family: "Neon Sans"; src: url("${WOFF2}"); font-display: block; font-weight: 100 900; font-style: italic }`,
    )
  })

  it.each([
    ['a 65-character family', { family: 'a'.repeat(65), src: WOFF2 }],
    ['a family with a quote', { family: 'Neon"Sans', src: WOFF2 }],
    ['a family with a semicolon', { family: 'Neon;Sans', src: WOFF2 }],
    ['an empty family', { family: '', src: WOFF2 }],
    ['a web address', { family: 'Neon', src: 'https://example.org/neon.woff2' }],
    ['an image as font', { family: 'Neon', src: PNG }],
    ['an unknown font type', { family: 'Neon', src: 'data:font/eot;base64,AAAA' }],
  ])('skips %s', (_, font) => {
    expect(fontFaceRule(font)).toBeNull()
  })

  it.each([
    ['a 64-character family', 'a'.repeat(64)],
    ['letters of any script', 'Zażółć Łódź 日本 Кирилл'],
    ['digits, "_" and "-"', 'Mono_2-Bold'],
  ])('accepts %s', (_, family) => {
    expect(fontFaceRule({ family, src: WOFF2 })).toContain(`font-family: "${family}"`)
  })

  it.each([
    ['normal', true],
    ['bold', true],
    ['700', true],
    ['100 900', true],
    ['12345', false],
    ['bolder', false],
    ['700;', false],
  ])('weight %j kept: %s', (weight, kept) => {
    const rule = fontFaceRule({ family: 'Neon', src: WOFF2, weight })!
    expect(rule).not.toBeNull()
    expect(rule.includes('font-weight')).toBe(kept)
  })

  it.each([
    ['normal', true],
    ['italic', true],
    ['oblique', false],
  ])('style %j kept: %s', (style, kept) => {
    expect(fontFaceRule({ family: 'Neon', src: WOFF2, style })!.includes('font-style')).toBe(kept)
  })
})

describe('skin asset rules', () => {
  const fonts = [{ family: 'Neon', src: WOFF2 }, { family: 'Bad"', src: WOFF2 }]

  it('puts the font faces first, then the pictures, then one pair of rules per accepted icon', () => {
    const rules = skinAssetRules(fonts, { 'icon-play': PNG, 'icon-stop': 'https://x/y.png', thumb: PNG }, 'tint').split('\n')
    expect(rules).toHaveLength(4)
    expect(rules[0]).toMatch(/^@font-face/)
    expect(rules[1]).toBe(
      `#app [data-picture='thumb'] { background: url("${PNG}") center / cover no-repeat, var(--thumb-fill); }`,
    )
    expect(rules[2]).toBe(
      `svg[data-icon="play"] { background: var(--skin-icon-color, currentColor); -webkit-mask: url("${PNG}") center / contain no-repeat; mask: url("${PNG}") center / contain no-repeat; }`,
    )
    expect(rules[3]).toBe('svg[data-icon="play"] > * { display: none; }')
  })

  it('paints the picture itself with the image paint', () => {
    const rules = skinAssetRules([], { 'icon-close': PNG }, 'image')
    expect(rules).toContain(`svg[data-icon="close"] { background: url("${PNG}") center / contain no-repeat; }`)
  })

  // A picture read through a custom property is decoded anew at every apply and the old decode
  // is kept: no rule may hand a picture on through one, and a slot without a picture has no rule.
  it('writes every picture straight into its rules and leaves out the slots without one', () => {
    const all = Object.fromEntries(SKIN_IMAGES.map((name, i) => [name, `data:image/png;base64,P${i}`]))
    const rules = skinAssetRules([], all, 'tint')
    expect(rules).not.toMatch(/--[a-z-]+\s*:/)
    for (const [i, name] of SKIN_IMAGES.entries()) expect(rules, name).toContain(`url("data:image/png;base64,P${i}")`)
    const none = skinAssetRules([], { backdrop: 'https://x/y.png', logo: 'data:image/svg+xml;base64,AA' }, 'tint')
    expect(none).toBe('')
  })

  it('keeps the icon table order', () => {
    const all = Object.fromEntries(SKIN_IMAGES.filter((n) => n.startsWith('icon-')).map((n) => [n, PNG]))
    const icons = [...skinAssetRules([], all, 'tint').matchAll(/data-icon="(\w+)"\] \{/g)].map((m) => m[1])
    expect(icons).toEqual(['prev', 'play', 'pause', 'stop', 'next', 'eq', 'minimize', 'maximize', 'close'])
  })
})

describe('page scale', () => {
  it.each([
    ['no frame', { horizontal: 0, vertical: 0 }, { width: 440, height: 195 }, null],
    ['10 px on each side', { horizontal: 20, vertical: 20 }, { width: 440, height: 195 }, 0.625 * Math.min(420 / 440, 175 / 195)],
    ['a frame wider than the window', { horizontal: 500, vertical: 0 }, { width: 440, height: 195 }, 0.0625],
    ['unreadable sums count as 0', { horizontal: Number.NaN, vertical: 0 }, { width: 440, height: 195 }, null],
  ])('%s', (_, frame, size, expected) => {
    const scale = frameScale(0.625, frame, size)
    if (expected === null) expect(scale).toBeNull()
    else expect(scale).toBeCloseTo(expected, 10)
  })
})

describe('default look', () => {
  const css = readFileSync(new URL('./tokens.css', import.meta.url), 'utf8')
  const defaults = new Set([...css.matchAll(/^\s*--([a-z0-9-]+):/gm)].map((match) => match[1]))

  it('gives every token a default', () => {
    const missing = [...SKIN_TOKENS.keys()].filter((name) => !defaults.has(name))
    expect(missing).toEqual([])
  })

  it.each([
    ['accent', '#3ceb3c'],
    ['accent-rgb', '60 235 60'],
    ['on-accent', '#041004'],
    ['surface', '#0b0b0b'],
    ['panel', '#000'],
    ['danger', '#ff7a5c'],
    ['light-core', '#96ff9657'],
    ['window-fill', 'var(--surface)'],
    ['titlebar-text', 'var(--accent)'],
    ['meter-rgb', 'var(--accent-rgb)'],
    ['titlebar-corner-width', '34px'],
    ['icon-paint', 'tint'],
    ['clock-weight', '700'],
    ['scale', '0.625'],
    ['confirm-fill', 'var(--danger-deep)'],
    ['playlist', 'var(--screen)'],
  ])('--%s defaults to %s', (name, value) => {
    expect(css).toMatch(new RegExp(`^\\s*--${name}: ${value.replace(/[()]/g, '\\$&')};$`, 'm'))
  })
})

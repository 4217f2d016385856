import { describe, expect, it } from 'vitest'
import { bevelReach, edgeStrips, layerInFront, parseShadows, type BackgroundLayers } from './insetShadow'

describe('parseShadows', () => {
  const cases: [string, string, { color: string; x: number; y: number; blur: number; spread: number; inset: boolean }[]][] = [
    ['the default bevel', 'rgba(0, 0, 0, 0.9) 0px 1px 3px 0px inset', [
      { color: 'rgba(0, 0, 0, 0.9)', x: 0, y: 1, blur: 3, spread: 0, inset: true },
    ]],
    ['an inset and an outer shadow', 'rgb(1, 2, 3) 0px -1px 0px 0px inset, rgba(0, 0, 0, 0.5) 2px 2px 4px 1px', [
      { color: 'rgb(1, 2, 3)', x: 0, y: -1, blur: 0, spread: 0, inset: true },
      { color: 'rgba(0, 0, 0, 0.5)', x: 2, y: 2, blur: 4, spread: 1, inset: false },
    ]],
    ['the keyword first, fractions', 'inset color(srgb 1 0 0 / 0.5) 0.5px 1.25px', [
      { color: 'color(srgb 1 0 0 / 0.5)', x: 0.5, y: 1.25, blur: 0, spread: 0, inset: true },
    ]],
    ['none', 'none', []],
    ['empty', '', []],
    // One shadow that cannot be read leaves all of them to the engine.
    ['a length in other units', 'rgb(0, 0, 0) 1em 1px 2px inset, rgb(0, 0, 0) 0px 1px 3px inset', []],
    ['a negative blur', 'rgb(0, 0, 0) 0px 1px -3px inset', []],
    ['two colours', 'red blue 0px 1px', []],
  ]
  it.each(cases)('%s', (_, computed, want) => {
    expect(parseShadows(computed).map(({ text: _text, ...shadow }) => shadow)).toEqual(want)
  })
})

describe('layerInFront', () => {
  const plain: BackgroundLayers = {
    'background-image': 'none',
    'background-size': 'auto',
    'background-origin': 'padding-box',
    'background-repeat': 'repeat',
    'background-position': '0% 0%',
    'background-clip': 'border-box',
    'background-attachment': 'scroll',
  }
  it('a box with only a colour gets the bevel alone', () => {
    expect(layerInFront([{ image: 'url(b)', size: '100% 100%', position: '0% 0%' }], plain)).toEqual({
      'background-image': 'url(b)',
      'background-size': '100% 100%',
      'background-origin': 'padding-box',
      'background-repeat': 'no-repeat',
      'background-position': '0% 0%',
      'background-clip': 'border-box',
      'background-attachment': 'scroll',
    })
  })
  it("a skin's gradient and picture stay under the bevel, each with its own size and place", () => {
    const skinned: BackgroundLayers = {
      ...plain,
      'background-image': 'linear-gradient(rgb(1, 2, 3), rgba(0, 0, 0, 0.5)), url("a.png")',
      'background-size': 'auto, cover',
      'background-position': '50% 50%',
      'background-repeat': 'no-repeat',
    }
    const out = layerInFront([{ image: 'url(b)', size: '100% 100%', position: '0% 0%' }], skinned)
    expect(out['background-image']).toBe('url(b), linear-gradient(rgb(1, 2, 3), rgba(0, 0, 0, 0.5)), url("a.png")')
    expect(out['background-size']).toBe('100% 100%, auto, cover')
    // Shorter lists repeat over the skin's layers, not shifted onto the bevel's.
    expect(out['background-position']).toBe('0% 0%, 50% 50%, 50% 50%')
    expect(out['background-repeat']).toBe('no-repeat, no-repeat, no-repeat')
    expect(out['background-origin']).toBe('padding-box, padding-box, padding-box')
  })
})

describe('edgeStrips', () => {
  // Where the engine puts a layer of `size` at `position` (both "x% y%") in a box of w × h.
  const placed = (size: string, position: string, w: number, h: number) => {
    const [sw, sh] = size.split(' ').map((v) => parseFloat(v) / 100)
    const [px, py] = position.split(' ').map((v) => parseFloat(v) / 100)
    const width = sw * w
    const height = sh * h
    return { x: px * (w - width), y: py * (h - height), width, height }
  }

  it.each([
    [428, 227, 6],
    [300, 40, 7],
    [17, 15, 7],
  ])('a %i × %i bevel reaching %i px in is cut into strips laid where they were', (w, h, reach) => {
    const strips = edgeStrips(w, h, reach)
    expect(strips).toHaveLength(4)
    let area = 0
    for (const strip of strips) {
      const at = placed(strip.size, strip.position, w, h)
      expect(at.x).toBeCloseTo(strip.x, 6)
      expect(at.y).toBeCloseTo(strip.y, 6)
      expect(at.width).toBeCloseTo(strip.width, 6)
      expect(at.height).toBeCloseTo(strip.height, 6)
      area += strip.width * strip.height
    }
    // The strips cover the frame exactly once: the picture less its untouched middle.
    expect(area).toBe(w * h - (w - 2 * reach) * (h - 2 * reach))
  })

  it('keeps the whole picture when the strips would meet', () => {
    expect(edgeStrips(20, 12, 6)).toEqual([])
    expect(edgeStrips(20, 12, 0)).toEqual([])
  })

  it('reaches as far as the widest blur, offset and spread, in device pixels', () => {
    const [bevel] = parseShadows('rgba(0, 0, 0, 0.9) 0px 1px 3px 0px inset')
    const [outer] = parseShadows('rgb(0, 0, 0) 0px 0px 20px 0px')
    expect(bevelReach([bevel], 1)).toBe(7)
    expect(bevelReach([bevel, outer], 0.625)).toBe(5)
  })
})

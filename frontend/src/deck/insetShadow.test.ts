import { describe, expect, it } from 'vitest'
import { parseShadows } from './insetShadow'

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

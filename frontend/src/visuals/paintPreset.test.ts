import { describe, expect, it } from 'vitest'
import { readPreset } from './paintPreset'

describe('a preset as the painters read it', () => {
  it('keeps members of the right shape and leaves the rest to the defaults', () => {
    const read = readPreset({
      key: 'k',
      paint: 'ring',
      scene: 7,
      arms: '5',
      layers: 12,
      size: Infinity,
      mirror: 3,
      feedback: { fade: 0.5, zoom: 'x', constructor: 1 },
      hue: [1, 2],
      react: null,
    })
    expect(read).toEqual({ key: 'k', paint: 'ring', layers: 12, mirror: 3, feedback: { fade: 0.5 } })
  })

  it('counts an empty feedback object as trails', () => {
    expect(readPreset({ key: 'k', paint: 'logo', feedback: {} }).feedback).toEqual({})
    expect(readPreset({ key: 'k', paint: 'logo' }).feedback).toBeUndefined()
  })
})

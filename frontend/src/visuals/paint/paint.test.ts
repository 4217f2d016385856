import { describe, expect, it } from 'vitest'
import { paintFrame } from '../testing/fakeContext'
import { drawFrame, mirrorCopies } from '../view/frame'
import { colour, trailFactor } from './kit'
import { barMemory, stepBar } from './lines'
import { glowOf, painterOf } from './painters'

const paintOf = (paint: string, fields = {}) => {
  const p = paintFrame({ paint }, fields)
  painterOf(paint)(p.frame)
  return p
}

describe('the paint kinds', () => {
  // [paint, draws without bands, draws with one sample only]
  const kinds: Array<[string, boolean, boolean]> = [
    ['ring', false, true],
    ['bars', false, true],
    ['spiral', false, true],
    ['sphere', false, true],
    ['mesh', false, true],
    ['blobs', false, true],
    ['rain', true, true],
    ['flow', true, true],
    ['aurora', true, true],
    ['polytunnel', true, true],
    ['scope', true, false],
    ['lissajous', true, false],
    ['rose', true, true],
    ['moire', true, true],
    ['wormhole', true, true],
    ['stars', true, true],
    ['lattice', true, true],
    ['logo', true, true],
    ['attractor', true, true],
  ]
  it.each(kinds)('%s draws with a reading; without bands: %s; with one sample: %s', (paint, noBands, oneSample) => {
    expect(paintOf(paint).drawn()).toBeGreaterThan(0)
    expect(paintOf(paint, { bands: [] }).drawn() > 0).toBe(noBands)
    expect(paintOf(paint, { wave: [0.5] }).drawn() > 0).toBe(oneSample)
  })

  it('needs four samples for the lissajous figure and two for the scope', () => {
    expect(paintOf('lissajous', { wave: [0.1, 0.2, 0.3] }).drawn()).toBe(0)
    expect(paintOf('lissajous', { wave: [0.1, 0.2, 0.3, 0.4] }).drawn()).toBeGreaterThan(0)
    expect(paintOf('scope', { wave: [0.1, 0.2] }).drawn()).toBeGreaterThan(0)
  })

  it('draws an unknown paint as the ring, and the logo only once the picture has loaded', () => {
    expect(painterOf('fractal')).toBe(painterOf('ring'))
    expect(paintOf('logo', { logo: null }).drawn()).toBe(0)
  })

  it('draws polygon tunnels with at least three sides', () => {
    const p = paintFrame({ paint: 'polytunnel', arms: 2.4, layers: 3 })
    painterOf('polytunnel')(p.frame)
    const moves = p.named('moveTo').length
    expect(moves).toBeGreaterThan(0)
    expect(p.named('lineTo').length).toBe(moves * 2)
  })

  it('colours by the running hue and the spread, never above 58 % light in a kaleidoscope', () => {
    const { frame } = paintFrame({ paint: 'ring', hue: { spread: 10 } }, { hue: 350 })
    expect(colour(frame, 2, 0)).toBe('hsla(10, 95%, 50%, 0.9)')
    expect(colour(frame, 0, 2, 0.5)).toBe('hsla(350, 95%, 92%, 0.5)')
    expect(colour(frame, 0, -2)).toBe('hsla(350, 95%, 8%, 0.9)')
    const mirrored = paintFrame({ paint: 'ring', mirror: 4 }).frame
    expect(colour(mirrored, 0, 2)).toBe('hsla(96, 95%, 58%, 0.9)')
  })

  it('keeps halos at full strength under slow trails', () => {
    expect(trailFactor({ key: 'a', paint: 'ring' })).toBe(1)
    expect(trailFactor({ key: 'a', paint: 'ring', feedback: { fade: 0.5 } })).toBe(1)
    expect(trailFactor({ key: 'a', paint: 'ring', feedback: {} })).toBeCloseTo(0.35)
  })

  it('moves bars up at once and down by 0.3 of the way, peaks down by 0.009 a frame', () => {
    expect(stepBar(0.2, 0.3, 0.8)).toEqual([0.8, 0.8])
    const [s, p] = stepBar(0.8, 0.8, 0.2)
    expect(s).toBeCloseTo(0.62)
    expect(p).toBeCloseTo(0.791)
    expect(stepBar(0, 0.004, 0)).toEqual([0, 0])
    // A new band count starts from the reading itself.
    const f = paintFrame({ paint: 'bars' }, { bands: [0.5, 0.5] }).frame
    barMemory(f)
    f.bands = [0.1, 0.2, 0.3]
    expect(barMemory(f)).toEqual({ smooth: [0.1, 0.2, 0.3], peaks: [0.1, 0.2, 0.3] })
  })

  it('draws a kaleidoscope as turned copies, every second one flipped', () => {
    expect(mirrorCopies(undefined)).toEqual([{ turn: 0, flip: false }])
    expect(mirrorCopies(4).map((c) => [c.turn / (Math.PI / 2), c.flip])).toEqual([
      [0, false],
      [1, true],
      [2, false],
      [3, true],
    ])
    const p = paintFrame({ paint: 'rose', mirror: 4 })
    drawFrame(p.frame, null)
    expect(p.named('scale').filter(([, a]) => a[0] === 1 && a[1] === -1)).toHaveLength(2)
    // Additive unless the copies fall on trails.
    expect(p.calls.filter(([n, a]) => n === '=globalCompositeOperation' && a[0] === 'lighter')).toHaveLength(4)
  })

  it('blooms 2D presets by paint, much less under trails', () => {
    const cases: Array<[Record<string, unknown>, number]> = [
      [{ paint: 'logo' }, 0.4],
      [{ paint: 'ring' }, 0.5],
      [{ paint: 'stars' }, 0.7],
      [{ paint: 'stars', glow: 0.1 }, 0.1],
      [{ paint: 'bars', feedback: {} }, 0.45 * 0.3],
    ]
    for (const [preset, glow] of cases) expect(glowOf(preset as { paint: string })).toBeCloseTo(glow)
  })
})

import { describe, expect, it } from 'vitest'
import { angleForRadius, deckView, DROP_ANGLE, relativeRadius, type DeckInput } from './armGeometry'

describe('arm angle', () => {
  it.each([
    [0.93, 37.6],
    [0.65, 47.6],
    [0.37, 59.1],
    [0.706, 45.6],
  ])('relative radius %f puts the arm at about %f°', (t, angle) => {
    expect(angleForRadius(t)).toBeCloseTo(angle, 0)
    expect(relativeRadius(angleForRadius(t))).toBeCloseTo(t, 6)
  })

  it('drops to the outer groove', () => expect(DROP_ANGLE).toBeCloseTo(37.6, 0))
})

describe('deck', () => {
  const base: DeckInput = { duration: 200, position: 100, playing: true, live: false, local: true, phase: 'normal' }
  it.each([
    [{}, { spinning: true, tracking: true, progress: 0.5 }],
    [{ phase: 'returning' }, { spinning: false, tracking: false, angle: 0 }],
    [{ phase: 'dropping', playing: false }, { tracking: true, angle: DROP_ANGLE }],
    [{ duration: 0, position: 0, live: true }, { hasRecord: true, progress: 0.4, angle: angleForRadius(0.706) }],
    [{ duration: 0, position: 0, live: true, local: false }, { hasRecord: false, angle: 0, spinning: false }],
    [{ playing: false, position: 0.02 }, { tracking: false, angle: 0 }],
    [{ playing: false, position: 30 }, { tracking: true, spinning: false }],
    [{ position: 400 }, { progress: 1 }],
  ] as const)('%j', (change, expected) => {
    expect(deckView({ ...base, ...change })).toMatchObject(expected)
  })
})

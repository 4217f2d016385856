// Where the tone arm points: lengths in units of the deck's width, angles in degrees.

export const RECORD_CENTRE = { x: 0.373, y: 0.3300085653104925 }
export const RECORD_RADIUS = 0.244
export const ARM_PIVOT = { x: 0.80364, y: 0.1471743040685225 }
export const ARM_SCALE = 1.22
const STYLUS = { x: (0.445 - 0.452) * 0.32 * ARM_SCALE, y: 0.32592 * ARM_SCALE }

/** The stylus's distance from the record centre, in record radii, at arm angle a. */
export function relativeRadius(angle: number): number {
  const r = (angle * Math.PI) / 180
  const x = ARM_PIVOT.x + STYLUS.x * Math.cos(r) - STYLUS.y * Math.sin(r)
  const y = ARM_PIVOT.y + STYLUS.x * Math.sin(r) + STYLUS.y * Math.cos(r)
  return Math.hypot(x - RECORD_CENTRE.x, y - RECORD_CENTRE.y) / RECORD_RADIUS
}

/** The arm angle that puts the stylus at relative radius t (bisection on 20° … 66°). */
export function angleForRadius(t: number): number {
  let low = 20
  let high = 66
  let middle = (low + high) / 2
  for (let step = 0; step < 40; step += 1) {
    middle = (low + high) / 2
    if (relativeRadius(middle) > t) low = middle
    else high = middle
  }
  return middle
}

export const DROP_ANGLE = angleForRadius(0.93)

export type ArmPhase = 'normal' | 'returning' | 'dropping'

export interface DeckInput {
  duration: number
  position: number
  playing: boolean
  live: boolean
  local: boolean
  phase: ArmPhase
}

export interface DeckView {
  hasRecord: boolean
  playing: boolean
  spinning: boolean
  progress: number
  tracking: boolean
  angle: number
}

export function deckView(input: DeckInput): DeckView {
  const hasRecord = input.duration > 0 || (input.local && input.live)
  const playing = hasRecord && input.playing
  const spinning = playing && input.phase !== 'returning'
  const progress =
    input.duration > 0 ? Math.min(1, Math.max(0, input.position / input.duration)) : hasRecord ? 0.4 : 0
  const armDown = hasRecord && (playing || input.position > 0.05)
  const tracking = input.phase === 'returning' ? false : input.phase === 'dropping' ? true : armDown
  const angle =
    input.phase === 'returning'
      ? 0
      : input.phase === 'dropping'
        ? DROP_ANGLE
        : tracking
          ? angleForRadius(0.93 - 0.56 * progress)
          : 0
  return { hasRecord, playing, spinning, progress, tracking, angle }
}

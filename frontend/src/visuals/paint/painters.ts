// The painter of each 2D paint kind; an unknown kind draws as the ring.
import type { Painter } from './kit'
import { bars, lattice, mesh, moire, scope } from './lines'
import { logo } from './logo'
import { attractor, aurora, blobs, flow, rain, stars } from './particles'
import { lissajous, polytunnel, ring, rose, sphere, spiral, wormhole } from './radial'

const PAINTERS: Record<string, Painter> = {
  ring,
  bars,
  scope,
  lissajous,
  spiral,
  rose,
  moire,
  wormhole,
  sphere,
  mesh,
  stars,
  blobs,
  rain,
  lattice,
  logo,
  flow,
  aurora,
  polytunnel,
  attractor,
}

export function painterOf(paint: string): Painter {
  return Object.hasOwn(PAINTERS, paint) ? PAINTERS[paint] : ring
}

const GLOW: Record<string, number> = { logo: 0.4, bars: 0.45, spiral: 0.3, moire: 0.35, sphere: 0.45, lattice: 0.5, ring: 0.5 }

/** The bloom strength of a 2D preset: its own, else by paint; trails take most of it away. */
export function glowOf(preset: { paint: string; glow?: number; feedback?: object }): number {
  const own = typeof preset.glow === 'number' && Number.isFinite(preset.glow) ? preset.glow : undefined
  const base = own ?? (Object.hasOwn(GLOW, preset.paint) ? GLOW[preset.paint] : 0.7)
  return preset.feedback ? base * 0.3 : base
}

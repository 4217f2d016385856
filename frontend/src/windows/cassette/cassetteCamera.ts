// The camera that looks at the cassette in perspective, and the framing that fits
// the projected body into the canvas. Shared by the shader's uniforms and by the
// reel hit-test, so a grab lands on what is drawn.
import { BODY, FILL, GRAB_RADIUS, HUBS, type Reel } from './cassetteRenderer'

export type Vec3 = [number, number, number]

const DISTANCE = 300
const YAW = -0.015
const PITCH = 0.035
export const FOCAL = 300
const BODY_DEPTH = 6
// The hubs' front faces, where a finger would press.
const HUB_PLANE_Z = 2

export interface Camera {
  position: Vec3
  right: Vec3
  up: Vec3
  forward: Vec3
}

export interface Framing {
  scale: number
  /** Centre of the projected body in focal-plane units. */
  offset: [number, number]
}

const sub = (a: Vec3, b: Vec3): Vec3 => [a[0] - b[0], a[1] - b[1], a[2] - b[2]]
const dot = (a: Vec3, b: Vec3) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
const cross = (a: Vec3, b: Vec3): Vec3 => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
const normalise = (a: Vec3): Vec3 => {
  const length = Math.hypot(...a)
  return [a[0] / length, a[1] / length, a[2] / length]
}

export function cassetteCamera(): Camera {
  const position: Vec3 = [
    DISTANCE * Math.sin(YAW) * Math.cos(PITCH),
    DISTANCE * Math.sin(PITCH),
    DISTANCE * Math.cos(YAW) * Math.cos(PITCH),
  ]
  const forward = normalise(sub([0, 0, 0], position))
  const right = normalise(cross(forward, [0, 1, 0]))
  const up = cross(right, forward)
  return { position, right, up, forward }
}

/** A model point on the focal plane, before framing (x right, y up). */
export function project(camera: Camera, point: Vec3): [number, number] {
  const d = sub(point, camera.position)
  const depth = dot(d, camera.forward)
  return [(FOCAL * dot(d, camera.right)) / depth, (FOCAL * dot(d, camera.up)) / depth]
}

/** Fits the projected corners of the body box into the given share of the canvas, centred. */
export function frameBody(camera: Camera, width: number, height: number): Framing {
  let minX = Infinity
  let maxX = -Infinity
  let minY = Infinity
  let maxY = -Infinity
  for (const sx of [-1, 1])
    for (const sy of [-1, 1])
      for (const sz of [-1, 1]) {
        const [x, y] = project(camera, [sx * BODY.w, sy * BODY.h, sz * BODY_DEPTH])
        minX = Math.min(minX, x)
        maxX = Math.max(maxX, x)
        minY = Math.min(minY, y)
        maxY = Math.max(maxY, y)
      }
  const scale = Math.min((width * FILL) / (maxX - minX), (height * FILL) / (maxY - minY))
  return { scale, offset: [(minX + maxX) / 2, (minY + maxY) / 2] }
}

/** A canvas point (pixels from the top left) as a model point on the given plane z. */
export function unproject(camera: Camera, framing: Framing, width: number, height: number, x: number, y: number, z: number): Vec3 | null {
  const u = (x - width / 2) / framing.scale + framing.offset[0]
  const v = (height / 2 - y) / framing.scale + framing.offset[1]
  const ray: Vec3 = [0, 1, 2].map((i) => camera.right[i] * u + camera.up[i] * v + camera.forward[i] * FOCAL) as Vec3
  if (Math.abs(ray[2]) < 1e-9) return null
  const t = (z - camera.position[2]) / ray[2]
  if (t <= 0) return null
  return [camera.position[0] + ray[0] * t, camera.position[1] + ray[1] * t, z]
}

/** The reel under a canvas point, the left one tested first. */
export function reelUnder(camera: Camera, framing: Framing, width: number, height: number, x: number, y: number): Reel | null {
  const hit = unproject(camera, framing, width, height, x, y, HUB_PLANE_Z)
  if (!hit) return null
  for (const reel of ['left', 'right'] as const) {
    if (Math.hypot(hit[0] - HUBS[reel].x, hit[1] - HUBS[reel].y) <= GRAB_RADIUS) return reel
  }
  return null
}

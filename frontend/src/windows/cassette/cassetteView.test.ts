import { describe, expect, it } from 'vitest'
import { cassetteCamera, frameBody, project, reelUnder, unproject, type Vec3 } from './cassetteCamera'
import { advanceReels, reelPacks } from './cassetteRenderer'
import { paperImage, stippleImage } from './surfaceTextures'

const camera = cassetteCamera()

describe('cassette camera', () => {
  it('stands 300 mm from the origin, a little to the left and above', () => {
    expect(Math.hypot(...camera.position)).toBeCloseTo(300, 6)
    expect(camera.position[0]).toBeLessThan(0)
    expect(camera.position[1]).toBeGreaterThan(0)
    expect(camera.position[2]).toBeGreaterThan(290)
  })

  it.each([
    [400, 300],
    [800, 300],
    [300, 600],
  ])('frames the body box into 92 %% of a %i × %i canvas, centred', (width, height) => {
    const framing = frameBody(camera, width, height)
    let minX = Infinity
    let maxX = -Infinity
    let minY = Infinity
    let maxY = -Infinity
    for (const sx of [-1, 1])
      for (const sy of [-1, 1])
        for (const sz of [-1, 1]) {
          const [u, v] = project(camera, [sx * 50.2, sy * 31.9, sz * 6])
          const x = width / 2 + (u - framing.offset[0]) * framing.scale
          const y = height / 2 - (v - framing.offset[1]) * framing.scale
          minX = Math.min(minX, x)
          maxX = Math.max(maxX, x)
          minY = Math.min(minY, y)
          maxY = Math.max(maxY, y)
        }
    const share = Math.max((maxX - minX) / width, (maxY - minY) / height)
    expect(share).toBeCloseTo(0.92, 6)
    expect((minX + maxX) / 2).toBeCloseTo(width / 2, 6)
    expect((minY + maxY) / 2).toBeCloseTo(height / 2, 6)
  })

  it.each<[Vec3]>([[[-22, 3.5, 2]], [[22, 3.5, 2]], [[10, -15, 6]]])('unprojects the pixel of %j back onto its plane', (point) => {
    const framing = frameBody(camera, 500, 320)
    const [u, v] = project(camera, point)
    const x = 250 + (u - framing.offset[0]) * framing.scale
    const y = 160 - (v - framing.offset[1]) * framing.scale
    const back = unproject(camera, framing, 500, 320, x, y, point[2])!
    expect(back[0]).toBeCloseTo(point[0], 6)
    expect(back[1]).toBeCloseTo(point[1], 6)
  })
})

describe('reel hit-test in perspective', () => {
  const width = 500
  const height = 320
  const framing = frameBody(camera, width, height)
  const pixel = (x: number, y: number): [number, number] => {
    const [u, v] = project(camera, [x, y, 2])
    return [width / 2 + (u - framing.offset[0]) * framing.scale, height / 2 - (v - framing.offset[1]) * framing.scale]
  }
  it.each([
    [-22, 3.5, 'left'],
    [-22 + 8.9, 3.5, 'left'],
    [-22 - 9.2, 3.5, null],
    [22, 3.5, 'right'],
    [22, 3.5 - 8.9, 'right'],
    [0, 3.5, null],
    [0, -25, null],
  ])('model point (%d, %d) is on %s', (x, y, reel) => {
    expect(reelUnder(camera, framing, width, height, ...pixel(x, y))).toBe(reel)
  })
})

describe('reel motion', () => {
  it.each([
    [0, 17.2, 10.5],
    [1, 10.5, 17.2],
  ])('at progress %d the packs are %d and %d', (progress, left, right) => {
    const packs = reelPacks(progress)
    expect(packs.left).toBeCloseTo(left, 6)
    expect(packs.right).toBeCloseTo(right, 6)
  })

  it.each([
    [0, 1, 0.05],
    [0.5, 0, 0.05],
    [0.998, 1, 0.01],
  ])('from speed %d toward %d the speed moves the right way', (speed, target, dt) => {
    const angles = { left: 0, right: 0 }
    const next = advanceReels(angles, speed, target, 0.3, dt)
    expect(Math.abs(target - next)).toBeLessThan(Math.abs(target - speed) + 1e-12)
  })

  it('turns the fuller reel slower', () => {
    const angles = { left: 0, right: 0 }
    advanceReels(angles, 1, 1, 0.2, 0.05)
    expect(Math.abs(angles.left)).toBeLessThan(Math.abs(angles.right))
    expect(Math.abs(angles.left)).toBeCloseTo((85 * 0.05) / reelPacks(0.2).left, 9)
  })

  it('snaps to the target when within 0.002', () => {
    expect(advanceReels({ left: 0, right: 0 }, 0.9985, 1, 0.5, 0)).toBe(1)
  })
})

describe('surface textures', () => {
  it.each([
    ['stipple', stippleImage],
    ['paper', paperImage],
  ])('%s is opaque grey with the full range, the same every time', (_name, make) => {
    const bytes = make(32)
    expect(bytes.length).toBe(32 * 32 * 4)
    let min = 255
    let max = 0
    for (let i = 0; i < bytes.length; i += 4) {
      expect(bytes[i + 1]).toBe(bytes[i])
      expect(bytes[i + 3]).toBe(255)
      min = Math.min(min, bytes[i])
      max = Math.max(max, bytes[i])
    }
    expect([min, max]).toEqual([0, 255])
    expect(make(32)).toEqual(bytes)
  })
})

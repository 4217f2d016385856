// The two images the cassette's surfaces use, made in code: a fine stipple for the
// moulded plastic and a fibrous grain for the label paper. Both tile seamlessly.

/** A small deterministic generator, so the textures look the same every run. */
function random(seed: number): () => number {
  let state = seed >>> 0
  return () => {
    state = (state + 0x6d2b79f5) >>> 0
    let t = state
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

/** Box-blurs a square grey image with wrap-around, horizontally and vertically. */
function blur(values: Float32Array, size: number, radius: number, horizontal: boolean): Float32Array {
  const out = new Float32Array(values.length)
  const span = 2 * radius + 1
  for (let y = 0; y < size; y += 1)
    for (let x = 0; x < size; x += 1) {
      let sum = 0
      for (let k = -radius; k <= radius; k += 1) {
        const sx = horizontal ? (x + k + size) % size : x
        const sy = horizontal ? y : (y + k + size) % size
        sum += values[sy * size + sx]
      }
      out[y * size + x] = sum / span
    }
  return out
}

function toBytes(values: Float32Array): Uint8Array {
  let min = Infinity
  let max = -Infinity
  for (const v of values) {
    min = Math.min(min, v)
    max = Math.max(max, v)
  }
  const range = max - min || 1
  const bytes = new Uint8Array(values.length * 4)
  values.forEach((v, i) => {
    const grey = Math.round(((v - min) / range) * 255)
    bytes.set([grey, grey, grey, 255], i * 4)
  })
  return bytes
}

/** RGBA bytes of a square stipple: sparse soft dots over a faint mottle. */
export function stippleImage(size: number, seed = 7): Uint8Array {
  const next = random(seed)
  const mottle = new Float32Array(size * size).map(() => next())
  const soft = blur(blur(mottle, size, 3, true), size, 3, false)
  const dots = new Float32Array(size * size).map(() => (next() < 0.12 ? next() : 0))
  const round = blur(blur(dots, size, 1, true), size, 1, false)
  return toBytes(soft.map((v, i) => 0.4 * v + round[i]))
}

/** RGBA bytes of a square paper grain: long horizontal fibres over a fine tooth. */
export function paperImage(size: number, seed = 11): Uint8Array {
  const next = random(seed)
  const tooth = new Float32Array(size * size).map(() => next())
  const fibres = blur(tooth, size, 6, true)
  const fine = blur(tooth, size, 1, false)
  return toBytes(fibres.map((v, i) => 0.7 * v + 0.3 * fine[i]))
}

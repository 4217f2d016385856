// A 2D context for tests: records every call and property write, draws nothing.
import { emptyMemory, type PaintFrame } from '../paint/kit'
import type { PaintPreset as Preset } from '../paintPreset'

export type Call = [string, unknown[]]

export function fakeContext(w = 320, h = 200) {
  const calls: Call[] = []
  const state: Record<string, unknown> = { globalCompositeOperation: 'source-over', globalAlpha: 1, canvas: { width: w, height: h } }
  const gradient = { addColorStop: (...a: unknown[]) => calls.push(['addColorStop', a]) }
  const ctx = new Proxy(state, {
    get(target, prop: string) {
      if (prop in target) return target[prop]
      return (...args: unknown[]) => {
        calls.push([prop, args])
        return prop.startsWith('create') ? gradient : undefined
      }
    },
    set(target, prop: string, value) {
      target[prop] = value
      calls.push(['=' + prop, [value]])
      return true
    },
  }) as unknown as CanvasRenderingContext2D
  const named = (name: string) => calls.filter(([n]) => n === name)
  const drawn = () => calls.filter(([n]) => ['stroke', 'fill', 'fillRect', 'fillText', 'drawImage'].includes(n)).length
  return { ctx, calls, named, drawn }
}

const BANDS = Array.from({ length: 24 }, (_, i) => 0.2 + 0.6 * Math.abs(Math.sin(i)))
const WAVE = Array.from({ length: 128 }, (_, i) => 0.8 * Math.sin(i / 5))

/** A painter call on the fake context with a moving reading unless told otherwise. */
export function paintFrame(preset: Partial<Preset> & { paint: string }, fields: Partial<PaintFrame> = {}) {
  const fake = fakeContext()
  const frame: PaintFrame = {
    ctx: fake.ctx,
    w: 320,
    h: 200,
    mid: 200,
    cx: 160,
    cy: 100,
    bands: BANDS,
    wave: WAVE,
    preset: { key: 'test', ...preset },
    level: 0.4,
    punch: 0.2,
    phase: 0.3,
    hue: 96,
    frame: 10,
    memory: emptyMemory(),
    logo: { source: {} as CanvasImageSource, width: 256, height: 256 },
    random: () => 0.5,
    ...fields,
  }
  return { ...fake, frame }
}

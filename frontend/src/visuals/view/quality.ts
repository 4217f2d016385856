// The scene's resolution under load: a running average of the frame time lowers the resolution
// in steps of 15 % down to 40 %, and it never rises again while the renderer lives.

export interface FramePace {
  avg: number
  quality: number
}

export const startPace = (): FramePace => ({ avg: 1 / 60, quality: 1 })

export function pace(p: FramePace, dt: number): void {
  p.avg = p.avg * 0.95 + dt * 0.05
  if (p.avg > 0.024 && p.quality > 0.4) {
    p.quality = Math.max(0.4, p.quality * 0.85)
    p.avg = 1 / 60
  }
}

/** The n bands as the 64 bytes of one history row. */
export function historyRow(bands: readonly number[]): Uint8Array {
  const row = new Uint8Array(64)
  const n = bands.length
  if (n === 0) return row
  for (let t = 0; t < 64; t++) {
    const p = (t / 63) * (n - 1)
    const i = Math.floor(p)
    const next = Math.min(n - 1, i + 1)
    const v = bands[i] + (bands[next] - bands[i]) * (p - i)
    row[t] = Math.min(255, Math.max(0, Math.round((Number.isFinite(v) ? v : 0) * 255)))
  }
  return row
}

/** Names of adapters that draw on the processor. */
export function isSoftwareRenderer(name: string): boolean {
  return /llvmpipe|softpipe|swiftshader|software|swrast/i.test(name)
}

// The equaliser window's slider positions (0 … 1) for gains, frequencies and Q,
// the value texts, and the response curve drawn in a 100 × 100 box.

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value))

export function gainToPosition(gain: number, range: number): number {
  return clamp(0.5 + gain / (2 * range), 0, 1)
}

export function positionToGain(position: number, range: number): number {
  const gain = Math.round((position - 0.5) * 2 * range * 2) / 2
  return clamp(gain, -range, range) + 0 // + 0 turns -0 into 0
}

export function frequencyToPosition(f: number, minHz: number, maxHz: number): number {
  return clamp(Math.log(f / minHz) / Math.log(maxHz / minHz), 0, 1)
}

function frequencyStep(f: number): number {
  return f < 100 ? 1 : f < 1000 ? 5 : f < 10000 ? 50 : 100
}

export function positionToFrequency(position: number, minHz: number, maxHz: number): number {
  const f = minHz * Math.pow(maxHz / minHz, position)
  const step = frequencyStep(f)
  return clamp(Math.round(f / step) * step, minHz, maxHz)
}

export function qualityToPosition(q: number, minQ: number, maxQ: number): number {
  return clamp(Math.log(q / minQ) / Math.log(maxQ / minQ), 0, 1)
}

export function positionToQuality(position: number, minQ: number, maxQ: number): number {
  const q = minQ * Math.pow(maxQ / minQ, position)
  return clamp(Math.round(q / 0.05) * 0.05, minQ, maxQ)
}

export function gainText(gain: number): string {
  const value = Math.abs(gain) < 0.05 ? 0 : gain
  return `${value > 0 ? '+' : ''}${value.toFixed(1)} dB`
}

export function frequencyText(f: number): string {
  if (f < 1000) return String(Math.round(f))
  return `${Number((f / 1000).toFixed(2))}k`
}

export function qualityText(q: number): string {
  return q.toFixed(2)
}

/** The response curve's path; empty with fewer than two gains. */
export function curvePath(
  gains: readonly number[],
  bands: readonly number[],
  defaultBands: readonly number[],
  range: number,
  minHz: number,
  maxHz: number,
): string {
  if (gains.length < 2) return ''
  const points = gains
    .map((gain, i) => ({
      x: 100 * frequencyToPosition(bands[i] ?? defaultBands[i] ?? minHz, minHz, maxHz),
      y: 50 - (gain / range) * 46,
    }))
    .sort((a, b) => a.x - b.x)
  const n = (value: number) => value.toFixed(2)
  let path = `M0.00,${n(points[0].y)} L${n(points[0].x)},${n(points[0].y)}`
  for (let i = 1; i < points.length; i += 1) {
    const from = points[i - 1]
    const to = points[i]
    const middle = (from.x + to.x) / 2
    path += ` C${n(middle)},${n(from.y)} ${n(middle)},${n(to.y)} ${n(to.x)},${n(to.y)}`
  }
  return `${path} L100.00,${n(points[points.length - 1].y)}`
}

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { oneAtATime } from './oneAtATime'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

/** A refresh that answers at once and notes when each run began. */
function recorder() {
  const starts: number[] = []
  const run = () => {
    starts.push(performance.now())
    return Promise.resolve()
  }
  return { starts, run }
}

describe('one refresh at a time, spaced', () => {
  it('answers a burst faster than the spacing with a run at once and one for the rest, a spacing later', async () => {
    const { starts, run } = recorder()
    const trigger = oneAtATime(run, () => true, 100)
    const t0 = performance.now()
    for (let i = 0; i < 10; i++) {
      trigger()
      await vi.advanceTimersByTimeAsync(8)
    }
    await vi.advanceTimersByTimeAsync(200)
    expect(starts.map((t) => t - t0)).toEqual([0, 100])
  })

  it('follows a call that comes after the last run began with a run that begins after it', async () => {
    const { starts, run } = recorder()
    const trigger = oneAtATime(run, () => true, 100)
    trigger()
    await vi.advanceTimersByTimeAsync(150)
    const late = performance.now()
    trigger()
    await vi.advanceTimersByTimeAsync(0)
    trigger() // within the spacing of the run it just started
    await vi.advanceTimersByTimeAsync(200)
    expect(starts).toHaveLength(3)
    expect(starts[1]).toBe(late)
    expect(starts[2] - starts[1]).toBe(100)
  })

  it('runs nothing that was still waiting once it is told to stop', async () => {
    const { starts, run } = recorder()
    let goOn = true
    const trigger = oneAtATime(run, () => goOn, 100)
    trigger()
    await vi.advanceTimersByTimeAsync(0)
    trigger()
    goOn = false
    await vi.advanceTimersByTimeAsync(200)
    expect(starts).toHaveLength(1)
  })

  it('without a spacing runs again as soon as the run before has ended', async () => {
    let finish: () => void = () => {}
    let runs = 0
    const trigger = oneAtATime(() => {
      runs++
      return new Promise<void>((resolve) => (finish = resolve))
    })
    trigger()
    trigger()
    trigger()
    expect(runs).toBe(1)
    finish()
    await vi.advanceTimersByTimeAsync(0)
    expect(runs).toBe(2)
    finish()
    await vi.advanceTimersByTimeAsync(0)
    expect(runs).toBe(2)
  })
})

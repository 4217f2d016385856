/**
 * A trigger for a refresh that a burst of events asks for (a folder added in batches changes the
 * queue after every 25 files): one run at a time, and the calls that come while one runs make one
 * more run once it has ended, so the last call is always followed by a run that began after it.
 * With `spacingMs`, a run begins no sooner than that long after the one before it began, and the
 * calls that come while it waits are answered by it: a round trip is faster than the batches
 * come, so without a spacing a burst still costs a run for every call.
 * `goOn` false stops the runs that are still asked for (the store was disposed).
 */
/** The spacing of the refreshes that the queue's changes ask for. */
export const QUEUE_REFRESH_SPACING_MS = 100

export function oneAtATime(
  run: () => Promise<unknown>,
  goOn: () => boolean = () => true,
  spacingMs = 0,
): () => void {
  let running = false
  let again = false
  let lastStart = -Infinity
  return () => {
    if (running) {
      again = true
      return
    }
    running = true
    void (async () => {
      try {
        do {
          const wait = lastStart + spacingMs - performance.now()
          if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait))
          if (!goOn()) break
          again = false
          lastStart = performance.now()
          await run().catch(() => {})
        } while (again && goOn())
      } finally {
        running = false
      }
    })()
  }
}

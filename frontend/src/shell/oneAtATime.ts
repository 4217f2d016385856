/**
 * A trigger for a refresh that a burst of events asks for (a folder added in batches changes the
 * queue after every 25 files): one run at a time, and the calls that come while one runs make one
 * more run once it has ended, so the last call is always followed by a run that began after it.
 * `goOn` false stops the runs that are still asked for (the store was disposed).
 */
export function oneAtATime(run: () => Promise<unknown>, goOn: () => boolean = () => true): () => void {
  let running = false
  let again = false
  return () => {
    if (running) {
      again = true
      return
    }
    running = true
    void (async () => {
      try {
        do {
          again = false
          await run().catch(() => {})
        } while (again && goOn())
      } finally {
        running = false
      }
    })()
  }
}

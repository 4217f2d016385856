import type { EventName, EventPayload } from './eventMap'
import { inFramework, listen } from './framework'

/**
 * The event listeners of one store or component. Each listener stays until `stop`; one whose
 * registration completes after `stop` is undone at once. Outside the program nothing is followed.
 */
export class Subscriptions {
  private stops: Array<() => void> = []
  private stopped = false

  /** Resolves once the listener is registered (or could not be). */
  follow<E extends EventName>(event: E, handler: (payload: EventPayload<E>, source: string) => void): Promise<void> {
    if (!inFramework() || this.stopped) return Promise.resolve()
    return listen(event, handler).then(
      (stop) => (this.stopped ? stop() : void this.stops.push(stop)),
      () => {},
    )
  }

  stop(): void {
    this.stopped = true
    for (const stop of this.stops.splice(0)) stop()
  }
}

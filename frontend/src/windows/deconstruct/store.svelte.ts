// The stem feature as one page sees it: the last status and the text of the last failed request.
import type { DeconstructRequest } from '../../shell/commandMap'
import { errorText, inFramework, invoke } from '../../shell/framework'
import { Subscriptions } from '../../shell/subscriptions'
import { oneAtATime } from '../../shell/oneAtATime'
import type { DeconstructStatus } from '../../records/deconstruct'
import { deconstruct, fetchStatus } from './client'

/**
 * A status from a request or an event replaces the previous one whole, except the folder sizes:
 * a status built without measuring them keeps the last measured ones.
 */
export function mergeStatus(previous: DeconstructStatus | null, next: DeconstructStatus): DeconstructStatus {
  return {
    ...next,
    cache_bytes: next.cache_bytes ?? previous?.cache_bytes ?? null,
    data_bytes: next.data_bytes ?? previous?.data_bytes ?? null,
  }
}

export class DeconstructStore {
  status = $state.raw<DeconstructStatus | null>(null)
  error = $state('')

  /** Asks for the status anew; no size fallback. */
  async refresh(): Promise<void> {
    this.status = await fetchStatus()
  }

  /** Sends a request; its answer is merged, its failure kept in `error`. */
  async run(request: DeconstructRequest): Promise<void> {
    try {
      const answer = await deconstruct(request)
      if (answer) this.apply(answer)
      this.error = ''
    } catch (error) {
      this.error = errorText(error)
    }
  }

  /** Opens the catalogue's add-on page (where the add-on is installed); its failure goes to `error`. */
  async openCatalogue(lang: string): Promise<void> {
    if (!inFramework()) return
    try {
      await invoke('about_open', { target: 'addons', lang })
      this.error = ''
    } catch (error) {
      this.error = errorText(error)
    }
  }

  apply(next: DeconstructStatus): void {
    this.status = mergeStatus(this.status, next)
  }

  /** Fetches the status and follows the feature and the queue; yields the stop. */
  start(): () => void {
    void this.refresh()
    if (!inFramework()) return () => {}
    const events = new Subscriptions()
    let following = true
    // A burst of queue changes asks for one status at a time.
    const queueChanged = oneAtATime(() => this.refresh(), () => following)
    void events.follow('deconstruct:changed', (status) => this.apply(status))
    void events.follow('playlist:current', queueChanged)
    void events.follow('playlist:changed', queueChanged)
    return () => {
      following = false
      events.stop()
    }
  }
}

// The window's stem controls: each change shows at once and then goes to the backend, whose
// answer replaces the status; a level waits 30 ms for the next change of the same stem. The
// purge button asks for a second click within 4 seconds.
import type { MixStem } from '../../records/deconstruct'
import type { DeconstructStore } from './store.svelte'
import { LEVEL_DEBOUNCE_MS, MAX_LEVEL, PURGE_CONFIRM_MS } from './stemView'

export class StemControls {
  purgeArmed = $state(false)

  #store: DeconstructStore
  #levelTimers = new Map<string, ReturnType<typeof setTimeout>>()
  #purgeTimer: ReturnType<typeof setTimeout> | undefined

  constructor(store: DeconstructStore) {
    this.#store = store
  }

  /** Shows the new values of the stems `change` picks at once. */
  #show(change: (stem: MixStem) => MixStem | null): void {
    const status = this.#store.status
    if (!status?.mix) return
    const stems = status.mix.stems.map((stem) => change(stem) ?? stem)
    this.#store.status = { ...status, mix: { ...status.mix, stems } }
  }

  setLevel(id: string, level: number): void {
    const value = Math.min(MAX_LEVEL, Math.max(0, level))
    this.#show((stem) => (stem.id === id ? { ...stem, level: value } : null))
    clearTimeout(this.#levelTimers.get(id))
    this.#levelTimers.set(
      id,
      setTimeout(() => {
        this.#levelTimers.delete(id)
        void this.#store.run({ op: 'set_stem', id, level: value })
      }, LEVEL_DEBOUNCE_MS),
    )
  }

  toggleMute(stem: MixStem): Promise<void> {
    const muted = !stem.muted
    this.#show((s) => (s.id === stem.id ? { ...s, muted } : null))
    return this.#store.run({ op: 'set_stem', id: stem.id, muted })
  }

  toggleSolo(stem: MixStem): Promise<void> {
    const solo = !stem.solo
    this.#show((s) => (s.id === stem.id ? { ...s, solo } : null))
    return this.#store.run({ op: 'set_stem', id: stem.id, solo })
  }

  reset(): Promise<void> {
    this.#show((stem) => ({ ...stem, level: 1, muted: false, solo: false }))
    return this.#store.run({ op: 'reset_mix' })
  }

  pressPurge(): Promise<void> {
    clearTimeout(this.#purgeTimer)
    if (this.purgeArmed) {
      this.purgeArmed = false
      return this.#store.run({ op: 'purge_data' })
    }
    this.purgeArmed = true
    this.#purgeTimer = setTimeout(() => (this.purgeArmed = false), PURGE_CONFIRM_MS)
    return Promise.resolve()
  }

  /** Drops the pending timers (the page goes away). */
  dispose(): void {
    for (const timer of this.#levelTimers.values()) clearTimeout(timer)
    this.#levelTimers.clear()
    clearTimeout(this.#purgeTimer)
  }
}

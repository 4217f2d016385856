import type { SettingsSnapshot } from '../records/settings'
import { invoke } from './framework'

const ATTEMPTS = 100
const PAUSE_MS = 30

/**
 * Asks `settings_snapshot` until it answers a record, at most 100 times 30 ms apart;
 * null when every answer was null. A failed call rejects at once.
 */
export async function pollSettingsSnapshot(): Promise<SettingsSnapshot | null> {
  for (let attempt = 0; attempt < ATTEMPTS; attempt += 1) {
    const snapshot = await invoke('settings_snapshot')
    if (snapshot) return snapshot
    if (attempt < ATTEMPTS - 1) await new Promise((resolve) => setTimeout(resolve, PAUSE_MS))
  }
  return null
}

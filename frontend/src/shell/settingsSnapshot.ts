import { invoke } from './framework'

const ATTEMPTS = 100
const PAUSE_MS = 30

/** The settings record the backend answers once the state file has been restored. */
export interface SettingsSnapshot {
  countdown: boolean
  shuffle: boolean
  repeat: boolean
  visual: number
  peaks: boolean
  echo: boolean
  falloff: number
  grip: number
  round: boolean
  lang: string
}

/**
 * Asks `settings_snapshot` until it answers a record, at most 100 times 30 ms apart;
 * null when every answer was null. A failed call rejects at once.
 */
export async function pollSettingsSnapshot(): Promise<SettingsSnapshot | null> {
  for (let attempt = 0; attempt < ATTEMPTS; attempt += 1) {
    const snapshot = await invoke<SettingsSnapshot | null>('settings_snapshot')
    if (snapshot) return snapshot
    if (attempt < ATTEMPTS - 1) await new Promise((resolve) => setTimeout(resolve, PAUSE_MS))
  }
  return null
}

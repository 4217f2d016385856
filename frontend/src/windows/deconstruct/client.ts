// The stem feature's one command: a request tagged by "op", answered by the feature's status.
import type { DeconstructRequest } from '../../shell/commandMap'
import { errorText, inFramework, invoke } from '../../shell/framework'
import { logMessage } from '../../shell/log'
import type { DeconstructStatus } from '../../records/deconstruct'

/**
 * Sends one request. Outside the program nothing is sent and the answer is null, as it is for a
 * status whose `available` is false. A failure is logged and thrown on.
 */
export async function deconstruct(request: DeconstructRequest): Promise<DeconstructStatus | null> {
  if (!inFramework()) return null
  try {
    const status = await invoke('deconstruct', { request })
    return status?.available === true ? status : null
  } catch (error) {
    logMessage('warn', `dekonstrukcja: ${errorText(error)}`)
    throw error
  }
}

/** The status, or null when it cannot be had. */
export function fetchStatus(): Promise<DeconstructStatus | null> {
  return deconstruct({ op: 'status' }).catch(() => null)
}

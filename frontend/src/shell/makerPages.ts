import type { MakerPage } from './commandMap'
import { errorText, inFramework, invoke } from './framework'
import { logMessage } from './log'

/** Opens one of the maker's pages through the backend; a failure is logged as a warning. */
export async function openMakerPage(target: MakerPage, lang: string, failure: string): Promise<void> {
  if (!inFramework()) return
  try {
    await invoke('about_open', { target, lang })
  } catch (error) {
    logMessage('warn', `${failure}: ${errorText(error)}`)
  }
}

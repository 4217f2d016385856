import { errorText, inFramework, invoke } from './framework'
import { logMessage } from './log'

/** Targets of the maker's pages that the backend opens in the browser. */
export type MakerPage = 'site' | 'email' | 'terms' | 'privacy' | 'skins' | 'visuals' | 'addons'

/** Opens one of the maker's pages through the backend; a failure is logged as a warning. */
export async function openMakerPage(target: MakerPage, lang: string, failure: string): Promise<void> {
  if (!inFramework()) return
  try {
    await invoke('about_open', { target, lang })
  } catch (error) {
    logMessage('warn', `${failure}: ${errorText(error)}`)
  }
}

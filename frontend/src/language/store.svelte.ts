import { inFramework, invoke, listen } from '../shell/framework'
import { pollSettingsSnapshot } from '../shell/settingsSnapshot'
import { textsFor, type UiTexts } from '../texts'

/** The page's interface language: Polish until the stored choice arrives, then the backend's. */
class LanguageStore {
  lang = $state('pl')
  t: UiTexts = $derived(textsFor(this.lang))

  start(): void {
    $effect.root(() => {
      $effect(() => {
        document.documentElement.lang = this.lang
      })
    })
    if (!inFramework()) return
    listen('settings:lang', (code) => {
      this.lang = code
    }).catch(() => {})
    void this.pollSnapshot()
  }

  // Until the state file has been restored the backend answers null; the event of
  // a later restore or change still reaches the store after the polling gave up.
  private async pollSnapshot(): Promise<void> {
    try {
      const snapshot = await pollSettingsSnapshot()
      if (snapshot) this.lang = snapshot.lang
    } catch {
      // a failed call ends the polling silently
    }
  }

  async set(code: string): Promise<void> {
    if (!inFramework()) {
      this.lang = code
      return
    }
    try {
      this.lang = await invoke('language_set', { value: code })
    } catch {
      // Only this page changes; no event reaches the other windows.
      this.lang = code
    }
  }
}

export const language = new LanguageStore()
if (typeof document !== 'undefined') language.start()

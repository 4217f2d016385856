// The stem window's item in the program menu's window submenu: there only while the add-on is
// installed, ticked while the window shows.
import type { ExtraWindowItem } from '../../titlebar/programMenu'
import { deconstruct, fetchStatus } from './client'
import { stemTexts } from './stemView'

/** `lang`: the interface language at the moment the menu opens. */
export async function deconstructMenuItem(lang: () => string): Promise<ExtraWindowItem | null> {
  const status = await fetchStatus()
  if (!status?.plugin) return null
  return {
    id: 'deconstruct',
    text: stemTexts(lang()).title,
    checked: status.window_visible,
    run: () => deconstruct({ op: 'toggle' }).catch(() => {}),
  }
}

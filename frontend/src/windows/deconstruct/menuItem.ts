// The stem window's item in the program menu's window submenu: there only while the add-on is
// installed, ticked while the window shows.
import type { ExtraWindowItem } from '../../titlebar/programMenu'
import type { UiTexts } from '../../texts'
import { deconstruct, fetchStatus } from './client'

export async function deconstructMenuItem(t: () => UiTexts): Promise<ExtraWindowItem | null> {
  const status = await fetchStatus()
  if (!status?.plugin) return null
  return {
    id: 'deconstruct',
    text: t().deconstruct.title,
    checked: status.window_visible,
    run: () => deconstruct({ op: 'toggle' }).catch(() => {}),
  }
}

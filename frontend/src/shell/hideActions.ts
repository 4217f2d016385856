import type { CommandAnswering, NoArgCommand } from './commandMap'
import { currentWindow, emit, errorText, inFramework, invoke, onCloseRequested } from './framework'
import { logMessage } from './log'
import type { WindowLabel } from './windowLabels'

interface HideAction {
  run: () => Promise<unknown>
  /** Start of the error line logged when hiding fails; absent: not reported. */
  failure?: string
}

type WindowToggle = NoArgCommand & CommandAnswering<boolean>
type VisibleEvent = 'playlist:visible' | 'eq:visible' | 'library:visible'

// A toggle that hides a window the main window's buttons follow, then tells them.
const toggleAndTell = (command: WindowToggle, visibleEvent: VisibleEvent) => async () => {
  const visible = await invoke(command)
  await emit(visibleEvent, visible)
}

// The same action serves the title bar's close button and the system's close request,
// so an auxiliary window is never destroyed: its page and state stay for the next show.
const HIDE_ACTIONS: Partial<Record<WindowLabel, HideAction>> = {
  about: { run: () => currentWindow().hide() },
  cassette: { run: () => invoke('cassette_toggle'), failure: 'nie mogę schować kasety' },
  deconstruct: { run: () => invoke('deconstruct', { request: { op: 'hide' } }) },
  equalizer: { run: toggleAndTell('eq_toggle', 'eq:visible'), failure: 'nie mogę schować korektora' },
  library: { run: toggleAndTell('library_toggle', 'library:visible'), failure: 'nie mogę schować zbioru list' },
  lyrics: { run: () => invoke('lyrics_hide') },
  options: { run: () => currentWindow().hide(), failure: 'nie mogę schować opcji' },
  playlist: { run: toggleAndTell('playlist_toggle', 'playlist:visible'), failure: 'nie mogę schować listy' },
  tube: {
    run: async () => {
      await emit('tube:command', { kind: 'stop' })
      await invoke('tube_hide')
    },
    failure: 'nie mogę schować okna',
  },
  turntable: { run: () => invoke('turntable_toggle'), failure: 'nie mogę schować gramofonu' },
}

export function hasHideAction(label: WindowLabel): boolean {
  return label in HIDE_ACTIONS
}

export async function hideWindow(label: WindowLabel): Promise<void> {
  const action = HIDE_ACTIONS[label]
  if (!action || !inFramework()) return
  try {
    await action.run()
  } catch (error) {
    if (action.failure) logMessage('error', `${action.failure}: ${errorText(error)}`)
  }
}

/** Turns the system's close request into the window's hide action; yields the undo. */
export function interceptClose(label: WindowLabel): () => void {
  if (!hasHideAction(label)) return () => {}
  return onCloseRequested((request) => {
    request.preventDefault()
    void hideWindow(label)
  })
}

import { emit, errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'

export const TUBE_COMMAND = 'tube:command'
export const TUBE_STATE = 'tube:state'
/** The screen window follows `tube:command` from now on (it has just started). */
export const TUBE_LISTENING = 'tube:listening'

async function guarded(failure: string, run: () => Promise<void>): Promise<void> {
  if (!inFramework()) return
  try {
    await run()
  } catch (error) {
    logMessage('error', `${failure}: ${errorText(error)}`)
  }
}

/** Shows the screen window, or stops its player and hides it. */
export function toggleScreen(): Promise<void> {
  return guarded('nie mogę przełączyć ekranu', async () => {
    if (await invoke('tube_visible')) {
      await emit(TUBE_COMMAND, { kind: 'stop' })
      await invoke('tube_hide')
    } else {
      await invoke('tube_show')
    }
  })
}

export function showCoverOnScreen(path: string, title: string): Promise<void> {
  return guarded('nie mogę pokazać okładki', () => emit(TUBE_COMMAND, { kind: 'cover', path, title }))
}

export function sendLocalEnd(): Promise<void> {
  return guarded('nie mogę odstawić ramienia gramofonu', () => emit(TUBE_COMMAND, { kind: 'local-end' }))
}

export function playListOnScreen(list: string, title: string): Promise<void> {
  return guarded('nie mogę odczytać playlisty w odtwarzaczu', async () => {
    try {
      await invoke('youtube_progress', { active: true, stage: 'waiting', done: 0, total: 0 })
      await invoke('tube_show')
      await emit(TUBE_COMMAND, { kind: 'playlist', list, title })
    } catch (error) {
      await invoke('youtube_progress', { active: false, stage: '', done: 0, total: 0 }).catch(() => {})
      throw error
    }
  })
}

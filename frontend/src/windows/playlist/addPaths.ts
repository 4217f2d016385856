import { errorText, inFramework, invoke } from '../../shell/framework'
import { openFileDialog } from '../../controls/dist-js'
import { logMessage } from '../../shell/log'
import type { UiTexts } from '../../texts'
import type { PlaylistStore } from '../../queue/playlistStore.svelte'

/** Adds paths and says in the log how many the queue took. */
export async function addAndReport(store: PlaylistStore, paths: string[]): Promise<void> {
  if (paths.length === 0) return
  const before = store.entries.length
  await store.add(paths)
  const added = store.entries.length - before
  if (added > 0) logMessage('info', `dodano do listy: ${added} z ${paths.length}`)
  else logMessage('warn', `nie dodano nic z ${paths.length} — to nie są pliki dźwiękowe`)
}

let extensions: string[] | null = null

export async function pickFiles(store: PlaylistStore, texts: UiTexts['playlist']): Promise<void> {
  if (!inFramework()) return
  try {
    const known = (extensions ??= await invoke('audio_extensions'))
    const chosen = await openFileDialog({
      title: texts.pickFiles,
      multiple: true,
      filters: [{ name: texts.audioFiles, extensions: known }],
    })
    if (Array.isArray(chosen)) await addAndReport(store, chosen)
  } catch (error) {
    logMessage('error', `nie udało się dodać plików: ${errorText(error)}`)
  }
}

export async function pickFolder(store: PlaylistStore, texts: UiTexts['playlist']): Promise<void> {
  if (!inFramework()) return
  try {
    const folder = await openFileDialog({ title: texts.pickFolder, directory: true })
    if (typeof folder !== 'string') return
    logMessage('info', `przeszukuję katalog: ${folder}`)
    await store.add([folder])
  } catch (error) {
    logMessage('error', `nie udało się dodać katalogu: ${errorText(error)}`)
  }
}

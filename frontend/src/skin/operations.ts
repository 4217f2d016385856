import type { SkinSummary } from '../records/skins'
import { errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'

export const BUILTIN_SKIN = 'builtin:classic'

export async function listSkins(): Promise<SkinSummary[]> {
  if (!inFramework()) return []
  try {
    return await invoke('skin_list')
  } catch (error) {
    logMessage('warn', `nie mogę odczytać listy skórek: ${errorText(error)}`)
    return []
  }
}

export async function setSkin(id: string): Promise<void> {
  if (!inFramework()) return
  try {
    await invoke('skin_set', { id })
  } catch (error) {
    logMessage('error', `nie mogę ustawić skórki: ${errorText(error)}`)
  }
}

/** Failures go to the caller, which shows them. */
export function installSkin(path: string): Promise<SkinSummary> {
  return invoke('skin_install', { path })
}

export async function removeSkin(id: string): Promise<void> {
  await invoke('skin_remove', { id })
}

export async function openSkinFolder(): Promise<void> {
  if (!inFramework()) return
  try {
    await invoke('skin_folder')
  } catch (error) {
    logMessage('error', `nie mogę otworzyć katalogu skórek: ${errorText(error)}`)
  }
}

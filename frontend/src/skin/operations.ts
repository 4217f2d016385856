import { errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'

export interface SkinSummary {
  id: string
  name: string
  author: string
  builtin: boolean
}

export const BUILTIN_SKIN = 'builtin:classic'

export async function listSkins(): Promise<SkinSummary[]> {
  if (!inFramework()) return []
  try {
    return await invoke<SkinSummary[]>('skin_list')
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
  return invoke<SkinSummary>('skin_install', { path })
}

export function removeSkin(id: string): Promise<void> {
  return invoke('skin_remove', { id })
}

export async function openSkinFolder(): Promise<void> {
  if (!inFramework()) return
  try {
    await invoke('skin_folder')
  } catch (error) {
    logMessage('error', `nie mogę otworzyć katalogu skórek: ${errorText(error)}`)
  }
}

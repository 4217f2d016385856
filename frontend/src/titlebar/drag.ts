import { currentWindow, errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'

let dragging = false

/** Set from the pointer press that starts a drag until the native drag has returned. */
export function isDragging(): boolean {
  return dragging
}

export async function startWindowDrag(event: PointerEvent): Promise<void> {
  if (!inFramework() || event.button !== 0) return
  if (event.target instanceof Element && event.target.closest('button')) return
  const label = currentWindow().label
  dragging = true
  try {
    await invoke('window_drag_started', { label })
    await currentWindow().startDragging({ x: event.screenX, y: event.screenY })
  } catch (error) {
    logMessage('error', `nie mogę przeciągnąć okna: ${errorText(error)}`)
  }
  dragging = false
  // Always sent, so the backend never keeps a window marked as dragged.
  invoke('window_drag_finished', { label }).catch(() => {})
}

import { currentWindow, errorText, inFramework, windowByLabel, type Position } from '../shell/framework'
import { logMessage } from '../shell/log'
import { Subscriptions } from '../shell/subscriptions'
import type { WindowLabel } from '../shell/windowLabels'
import { isDragging } from '../titlebar/drag'
import { bestSnap, touches, type Rect } from './snapRect'

/** Time after the last reported move before the window snaps. */
export const SNAP_DELAY_MS = 110

async function neighbourRect(label: WindowLabel): Promise<Rect | null> {
  const neighbour = await windowByLabel(label)
  if (!neighbour || !(await neighbour.isVisible())) return null
  const [position, size] = await Promise.all([neighbour.outerPosition(), neighbour.outerSize()])
  return { ...position, ...size }
}

export async function snapWindow(labels: readonly WindowLabel[], position: Position): Promise<void> {
  try {
    const self = currentWindow()
    if (!(await self.isFocused())) return
    const size = await self.outerSize()
    const rect: Rect = { ...position, ...size }
    // Neighbours are read one after the other: one the window already touches ends
    // the snap before the later ones are asked.
    const rects: Array<Rect | null> = []
    for (const label of labels) {
      const neighbour = await neighbourRect(label)
      if (neighbour && touches(rect, neighbour)) return
      rects.push(neighbour)
    }
    const target = bestSnap(rect, rects)
    if (target) await self.setPosition(target)
  } catch (error) {
    logMessage('error', `przyciąganie okna nie powiodło się: ${errorText(error)}`)
  }
}

/** Starts the page-side snapping of this window to the listed windows; yields its stop. */
export function watchSnapping(labels: readonly WindowLabel[]): () => void {
  if (!inFramework()) return () => {}
  let timer: ReturnType<typeof setTimeout> | undefined
  let running = false
  const events = new Subscriptions()
  void events.follow('nuvra://moved', (position) => {
    if (!isDragging()) return
    clearTimeout(timer)
    timer = setTimeout(async () => {
      timer = undefined
      if (running) return
      running = true
      try {
        await snapWindow(labels, position)
      } finally {
        running = false
      }
    }, SNAP_DELAY_MS)
  })
  return () => {
    events.stop()
    clearTimeout(timer)
  }
}

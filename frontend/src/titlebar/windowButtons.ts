import { currentWindow, inFramework, windowByLabel } from '../shell/framework'

/** Every window's minimise button minimises the main window: the group follows it. */
export async function minimizeGroup(): Promise<void> {
  if (!inFramework()) return
  try {
    const main = (await windowByLabel('main')) ?? currentWindow()
    await main.minimize()
  } catch {
    // not reported
  }
}

export async function toggleMaximized(): Promise<void> {
  if (!inFramework()) return
  await currentWindow().toggleMaximize().catch(() => {})
}

export async function closeCurrent(): Promise<void> {
  if (!inFramework()) return
  await currentWindow().close().catch(() => {})
}

import type { NoArgCommand } from '../shell/commandMap'
import { errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'

/**
 * Runs the pause and play commands of a held record or reel one after another, so a
 * quick grab and release can never reach the engine in the wrong order.
 */
export class CommandChain {
  private tail: Promise<void> = Promise.resolve()

  append(command: NoArgCommand, after?: () => void): void {
    if (!inFramework()) return
    this.tail = this.tail.then(async () => {
      try {
        await invoke(command)
        after?.()
      } catch (error) {
        logMessage('error', `${command} nie powiodło się: ${errorText(error)}`)
      }
    })
  }
}

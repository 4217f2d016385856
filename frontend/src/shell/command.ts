import type { ArgsOf, CommandName, CommandResult } from './commandMap'
import { errorText, inFramework, invoke } from './framework'
import { logMessage } from './log'

/**
 * Calls a program command. Outside the program, and when the command fails, it
 * yields undefined, which callers treat as "no change"; a failure is logged.
 */
export async function callCommand<K extends CommandName>(name: K, ...args: ArgsOf<K>): Promise<CommandResult<K> | undefined> {
  if (!inFramework()) return undefined
  try {
    return await invoke(name, ...args)
  } catch (error) {
    logMessage('error', `${name} nie powiodło się: ${errorText(error)}`)
    return undefined
  }
}

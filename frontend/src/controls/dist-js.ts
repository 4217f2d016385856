import { openDialog, type DialogOptions } from '../shell/framework'

export type { DialogOptions }

/**
 * The native open dialog: the chosen path, the paths (with `multiple`), or null when
 * the user cancels. The options are frozen so a caller cannot change them meanwhile.
 */
export async function openFileDialog(options: DialogOptions = {}): Promise<string | string[] | null> {
  const frozen = Object.freeze({ ...options })
  const answer = await openDialog(frozen)
  if (answer === null || answer === undefined) return null
  if (!Array.isArray(answer)) return answer
  if (frozen.multiple) return answer
  return answer.length > 0 ? answer[0] : null
}

import type { UiTexts } from '../../texts'

export interface Choice {
  text: string
  chosen: boolean
  pick: () => void
}

/** The on/off pair of a flag, the current one marked. */
export function onOffChoices(t: UiTexts, value: boolean, pick: (value: boolean) => void): Choice[] {
  return [
    { text: t.options.on, chosen: value, pick: () => pick(true) },
    { text: t.options.off, chosen: !value, pick: () => pick(false) },
  ]
}

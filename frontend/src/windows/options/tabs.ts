export const OPTION_TABS = ['panel', 'sliders', 'skin', 'visuals', 'program', 'addons'] as const
export type OptionTab = (typeof OPTION_TABS)[number]

export function isOptionTab(value: unknown): value is OptionTab {
  return typeof value === 'string' && (OPTION_TABS as readonly string[]).includes(value)
}

/** The languages offered, each under its own name. */
export const LANGUAGE_NAMES: ReadonlyArray<[string, string]> = [
  ['pl', 'Polski'],
  ['en', 'English'],
  ['szl', 'Ślōnski'],
  ['de', 'Deutsch'],
  ['es', 'Español'],
  ['fr', 'Français'],
  ['pt-BR', 'Português (Brasil)'],
  ['ja', '日本語'],
  ['ko', '한국어'],
  ['id', 'Bahasa Indonesia'],
  ['vi', 'Tiếng Việt'],
  ['hi', 'हिन्दी'],
  ['zh-TW', '繁體中文'],
]

import { en } from './en'
import { pl, type UiTexts } from './pl'

export type { UiTexts }

/** The interface languages, in the order the options window offers them. */
export const LANGUAGES = ['pl', 'en', 'szl', 'de', 'es', 'fr', 'pt-BR', 'ja', 'ko', 'id', 'vi', 'hi', 'zh-TW'] as const
export type LanguageCode = (typeof LANGUAGES)[number]

export const TEXT_TABLES: Partial<Record<LanguageCode, UiTexts>> = { pl, en }

export function textsFor(code: string): UiTexts {
  return TEXT_TABLES[code as LanguageCode] ?? pl
}

/** Where a module has only a Polish and an English form, Silesian reads Polish. */
export function isPolish(code: string): boolean {
  return code === 'pl' || code === 'szl'
}

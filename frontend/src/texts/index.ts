import { de } from './de'
import { en } from './en'
import { es } from './es'
import { fr } from './fr'
import { hi } from './hi'
import { id } from './id'
import { ja } from './ja'
import { ko } from './ko'
import { pl, type UiTexts } from './pl'
import { ptBR } from './pt-BR'
import { szl } from './szl'
import { vi } from './vi'
import { zhTW } from './zh-TW'

export type { UiTexts }

/** The interface languages, in the order the options window offers them. */
export const LANGUAGES = ['pl', 'en', 'szl', 'de', 'es', 'fr', 'pt-BR', 'ja', 'ko', 'id', 'vi', 'hi', 'zh-TW'] as const
export type LanguageCode = (typeof LANGUAGES)[number]

// Every table has the same entries; a missing one fails the type check of the build.
export const TEXT_TABLES: Readonly<Record<LanguageCode, UiTexts>> = {
  pl,
  en,
  szl,
  de,
  es,
  fr,
  'pt-BR': ptBR,
  ja,
  ko,
  id,
  vi,
  hi,
  'zh-TW': zhTW,
}

/**
 * The table of a language. The backend only ever sends one of the thirteen codes;
 * anything else would be a fault elsewhere and reads Polish, the backend's own fallback.
 */
export function textsFor(code: string): UiTexts {
  return Object.hasOwn(TEXT_TABLES, code) ? TEXT_TABLES[code as LanguageCode] : pl
}

/** Where a module has only a Polish and an English form, Silesian reads Polish. */
export function isPolish(code: string): boolean {
  return code === 'pl' || code === 'szl'
}

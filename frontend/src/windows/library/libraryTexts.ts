import { isPolish } from '../../texts'

// The notes of the tabs whose sources are not part of this build yet.
const pl = { later: 'To źródło pojawi się w jednej z kolejnych wersji.' }
const en: typeof pl = { later: 'This source arrives in a later version.' }

export function libraryTexts(lang: string): typeof pl {
  return isPolish(lang) ? pl : en
}

import { isPolish } from '../../texts'

// Texts of the main window that the shared tables do not carry; Polish, and English
// for every other language.
const pl = {
  showElapsed: 'Pokaż czas odtwarzania',
  showRemaining: 'Pokaż czas do końca utworu',
  remaining: 'Czas do końca utworu',
  elapsed: 'Czas odtwarzania',
  resume: 'Wznów',
  switchOn: (label: string) => `${label}: włączone`,
  switchOff: (label: string) => `${label}: wyłączone`,
}

export type MainTexts = typeof pl

const en: MainTexts = {
  showElapsed: 'Show elapsed time',
  showRemaining: 'Show time remaining',
  remaining: 'Time remaining',
  elapsed: 'Elapsed time',
  resume: 'Resume',
  switchOn: (label) => `${label}: on`,
  switchOff: (label) => `${label}: off`,
}

export function mainTexts(lang: string): MainTexts {
  return isPolish(lang) ? pl : en
}

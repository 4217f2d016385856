/** Every window of the program by its label; each page is one of them. */
export const WINDOW_LABELS = [
  'main',
  'playlist',
  'library',
  'equalizer',
  'options',
  'about',
  'tube',
  'turntable',
  'cassette',
  'lyrics',
  'youtube-web',
  'deconstruct',
] as const

export type WindowLabel = (typeof WINDOW_LABELS)[number]

export function isWindowLabel(label: string): label is WindowLabel {
  return (WINDOW_LABELS as readonly string[]).includes(label)
}

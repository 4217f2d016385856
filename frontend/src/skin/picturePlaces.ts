import type { SKIN_IMAGES } from './tokenTable'

export type SkinImage = (typeof SKIN_IMAGES)[number]

/**
 * Where each skin picture is drawn, other than the icons: the place's selector and the
 * declaration that draws the picture there, `$` standing for the picture's url().
 *
 * The skin's style element writes these rules with the url() in place. A picture never goes
 * through a custom property: WebKit decodes a url() reached through var() afresh at every skin
 * apply and keeps the old decodes alive, so each switch left every picture's pixels behind.
 *
 * The elements paint the same place without a picture by their own rules. A window's rules load
 * after the skin's style element, so order cannot decide between the two: every selector here
 * outweighs the place's own rule (`#app` or `:root` in front). A place named by `data-picture` is
 * an element that carries that attribute.
 */
export const PICTURE_PLACES: ReadonlyArray<readonly [SkinImage, string, string]> = [
  ['frame', ':root body', 'border-image-source: $'],
  // The backdrop lies under every window; the main window shows its own picture when it has one.
  ['backdrop', ':root #app > main', 'background-image: $'],
  ['backdrop', ":root #app > main[data-label='youtube-web']", 'background: $ center / cover no-repeat, var(--surface)'],
  ['backdrop-main', ":root #app[data-window='main'] > main", 'background-image: $'],
  ['corner-top', ':root .skin-corners .top-left, :root .skin-corners .top-right', 'background-image: $'],
  ['corner-bottom', ':root .skin-corners .bottom-left, :root .skin-corners .bottom-right', 'background-image: $'],
  ['screen', "#app [data-picture='screen']", 'background: $ center / cover no-repeat, var(--screen)'],
  ['screen', "#app [data-picture='screen-soft']", 'background: $ center / cover no-repeat, var(--screen-soft)'],
  ['screen', "#app [data-picture='visualiser'] > .visualiser", 'background: $ center / cover no-repeat, var(--screen)'],
  ['logo', "#app [data-picture='visualiser'] > .visualiser .logo img", 'content: $'],
  [
    'playlist',
    "#app [data-picture='playlist']",
    'background: $ var(--playlist-image-position) / var(--playlist-image-size) no-repeat, var(--playlist)',
  ],
  ['thumb', "#app [data-picture='thumb']", 'background: $ center / cover no-repeat, var(--thumb-fill)'],
  ['titlebar-left', "#app [data-picture='titlebar-left']", 'background-image: $'],
  ['titlebar-right', "#app [data-picture='titlebar-right']", 'background-image: $'],
  ['title-side', "#app [data-picture='title-side']", 'background: $ center / 100% 100% no-repeat'],
  ['logo', "#app [data-picture='logo']", 'content: $'],
]

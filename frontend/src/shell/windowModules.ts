import type { Component } from 'svelte'
import type { WindowLabel } from './windowLabels'

export type WindowModule = { default: Component }
export type WindowLoader = () => Promise<WindowModule>

// The stem-separation window may be left out of a build; the glob is then empty.
const deconstruct = import.meta.glob<WindowModule>('../windows/deconstruct/DeconstructWindow.svelte')

const mainWindow: WindowLoader = () => import('../windows/main/App.svelte')

/** Every window but the main one, which is also what an unknown role gets. */
export const windowModules: Record<Exclude<WindowLabel, 'main'>, WindowLoader | undefined> = {
  playlist: () => import('../windows/playlist/PlaylistWindow.svelte'),
  about: () => import('../windows/about/AboutWindow.svelte'),
  library: () => import('../windows/library/LibraryWindow.svelte'),
  tube: () => import('../windows/tube/TubeWindow.svelte'),
  options: () => import('../windows/options/OptionsWindow.svelte'),
  equalizer: () => import('../windows/equalizer/EqWindow.svelte'),
  turntable: () => import('../windows/turntable/TurntableWindow.svelte'),
  cassette: () => import('../windows/cassette/CassetteWindow.svelte'),
  lyrics: () => import('../windows/lyrics/LyricsWindow.svelte'),
  'youtube-web': () => import('../windows/youtube-web/YoutubeWebWindow.svelte'),
  deconstruct: Object.values(deconstruct)[0],
}

export function pickLoader(role: string): WindowLoader {
  return (Object.hasOwn(windowModules, role) ? windowModules[role as keyof typeof windowModules] : undefined) ?? mainWindow
}

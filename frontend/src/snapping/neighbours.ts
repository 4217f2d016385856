// The windows each auxiliary window snaps to, in the order that settles ties and the
// already-touching stop. No window snaps to `about` or to `deconstruct`.
import type { WindowLabel } from '../shell/windowLabels'

export const SNAP_NEIGHBOURS: Readonly<Partial<Record<WindowLabel, readonly WindowLabel[]>>> = {
  playlist: ['main', 'tube', 'library', 'equalizer', 'turntable', 'lyrics', 'youtube-web'],
  library: ['playlist', 'tube', 'main', 'equalizer', 'turntable', 'lyrics', 'youtube-web'],
  tube: ['main', 'playlist', 'library', 'equalizer', 'turntable', 'lyrics', 'youtube-web'],
  equalizer: ['main', 'playlist', 'library', 'tube', 'options', 'turntable', 'lyrics', 'youtube-web'],
  lyrics: ['main', 'playlist', 'library', 'tube', 'equalizer', 'turntable', 'options', 'youtube-web'],
  options: ['main', 'playlist', 'library', 'tube', 'equalizer', 'turntable', 'cassette', 'lyrics', 'youtube-web'],
  turntable: ['main', 'playlist', 'library', 'tube', 'equalizer', 'options', 'lyrics', 'cassette', 'youtube-web'],
  cassette: ['main', 'playlist', 'library', 'tube', 'equalizer', 'options', 'lyrics', 'turntable', 'youtube-web'],
  deconstruct: ['main', 'playlist', 'library', 'tube', 'equalizer', 'turntable', 'lyrics', 'options'],
}

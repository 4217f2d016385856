// The favourites tab's two states that follow the accounts: whether the tab is busy, and which
// internet favourite still counts as the loaded one.
import type { SpotifyStatus } from '../../records/spotify'
import type { YoutubeStatus } from '../../records/youtube'

/** What the window knows of the favourite it opens or opened last. */
export interface Opening {
  /** The key of the favourite being opened, or null when none is. */
  opening: string | null
  /** The source of the favourite opened last, or null before the first. */
  lastSource: string | null
}

/**
 * Busy while a favourite is being opened, or while the one opened last was a YouTube list that
 * the account is still loading or reading into the queue, or a Spotify list the account loads.
 */
export function favoritesBusy(
  open: Opening,
  youtube: Pick<YoutubeStatus, 'loading' | 'progress'>,
  spotify: Pick<SpotifyStatus, 'loading'>,
): boolean {
  if (open.opening !== null) return true
  if (open.lastSource === 'youtube') return youtube.loading || youtube.progress.active
  if (open.lastSource === 'spotify') return spotify.loading
  return false
}

/**
 * The internet favourite loaded last counts only while nothing else owns the queue: no library
 * list is active and neither account reports a list of its own loaded.
 */
export function loadedInternetKey(
  internetKey: string | null,
  activeList: number | null,
  youtubeLoaded: string | null,
  spotifyLoaded: string | null,
): string | null {
  return activeList === null && !youtubeLoaded && !spotifyLoaded ? internetKey : null
}

import { errorText } from '../shell/framework'
import { logMessage } from '../shell/log'
import type { SpotifyTrack } from '../records/spotify'

/** One search of the Spotify panel: pages of tracks, one request at a time. */
export class SpotifySearch {
  query = $state('')
  results: SpotifyTrack[] = $state([])
  searching = $state(false)
  searched = $state(false)
  exhausted = $state(false)
  error = $state('')

  constructor(private readonly find: (query: string, offset: number) => Promise<SpotifyTrack[]>) {}

  /** "More" is offered while the last page was not empty. */
  get more(): boolean {
    return !this.searching && this.results.length > 0 && !this.exhausted
  }

  /** A new search (`more` false) replaces the results; "more" appends the next page. */
  async run(more = false): Promise<void> {
    if (this.query.trim() === '' || this.searching) return
    this.searching = true
    this.error = ''
    try {
      const page = await this.find(this.query, more ? this.results.length : 0)
      this.results = more ? [...this.results, ...page] : page
      this.exhausted = page.length === 0
      this.searched = true
    } catch (failure) {
      this.error = errorText(failure)
      logMessage('warn', `wyszukiwanie Spotify: ${this.error}`)
    } finally {
      this.searching = false
    }
  }
}

/** A result's row text: the artist and the title, a missing one printed empty. */
export const trackLine = (track: SpotifyTrack): string => `${track.artist ?? ''} — ${track.title ?? ''}`

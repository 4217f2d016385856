import { fraction, ReportedPlayer } from '../shell/reportedPlayer.svelte'

/**
 * The Spotify player as the main window sees it: the engine's player shape, acting through
 * `spotify:command` (which the main window's frame hands to the player page) and following
 * `spotify:state`.
 */
export class SpotifyPlayer extends ReportedPlayer<'spotify:command'> {
  constructor() {
    super('spotify:command', 'spotify:state', 'Spotify')
  }

  async load(uri: string, title: string, volume: number): Promise<boolean> {
    this.begin(title)
    void this.transport({ kind: 'volume', value: fraction(volume) })
    void this.send({ kind: 'load', uri, title })
    return true
  }

  async close(): Promise<void> {
    this.halt()
    await this.transport({ kind: 'stop' })
  }
}

import { registerRemotePlayer, registerSpotifyFrame, remotePlayer } from '../windows/main/remotePlayers'
import SpotifyFrame from './SpotifyFrame.svelte'
import { SpotifyPlayer } from './spotifyPlayer.svelte'

/** Puts the Spotify player into the main window: its frame and the proxy its transport drives. */
export function plugSpotifyIntoMainWindow(onProblem: (text: string) => void): void {
  registerSpotifyFrame(SpotifyFrame)
  if (remotePlayer('spotify')) return
  const player = new SpotifyPlayer()
  player.onProblem = onProblem
  registerRemotePlayer('spotify', player)
}

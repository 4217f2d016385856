import type { Component } from 'svelte'
import type { Player } from './engineClient.svelte'

export type RemoteKind = 'youtube' | 'spotify'

/**
 * A player outside the engine: the screen window's video player or the Spotify frame.
 * Each registers itself here when its feature is built into the page.
 */
export interface RemotePlayer extends Player {
  readonly title: string
  onFinished: () => void
  start(): void
  /** Stops following the player's reports. */
  dispose?(): void
  /** Answers false when the link names nothing this player can play. */
  load(uri: string, title: string, volume: number): Promise<boolean>
  pause(): void
  setVolume(volume: number): void
  close(): void
}

const players: Partial<Record<RemoteKind, RemotePlayer>> = {}

export function registerRemotePlayer(kind: RemoteKind, player: RemotePlayer): void {
  players[kind] = player
}

export function remotePlayer(kind: RemoteKind): RemotePlayer | null {
  return players[kind] ?? null
}

let spotifyFrame: Component | null = null

/** The Spotify player frame that the main window hosts once that feature is built in. */
export function registerSpotifyFrame(frame: Component): void {
  spotifyFrame = frame
}

export function hostedSpotifyFrame(): Component | null {
  return spotifyFrame
}

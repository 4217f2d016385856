import type { DeckFeed } from './deckSource.svelte'
import { CommandChain } from './holdChain'

/**
 * Holding the record or a reel: the grab pauses the local track, the release resumes it
 * when it played before; the feed shows it paused meanwhile and ignores the engine.
 */
export class HoldToPause {
  private readonly chain = new CommandChain()
  private wasPlaying = false

  constructor(private readonly feed: DeckFeed) {}

  grab(target: Element, pointerId: number): void {
    if (this.feed.holding) return
    try {
      target.setPointerCapture(pointerId)
    } catch {
      // A pointer that is no longer down cannot be captured; its release still comes.
    }
    this.wasPlaying = this.feed.local.playing
    this.feed.holding = true
    this.feed.local = { ...this.feed.local, playing: false }
    this.chain.append('audio_pause')
  }

  release(): void {
    if (!this.feed.holding) return
    this.feed.holding = false
    if (this.wasPlaying) this.chain.append('audio_play', () => (this.feed.local = { ...this.feed.local, playing: true }))
  }
}

// The reels' animation loop shared by both cassette renderers: eases the tape speed, turns the
// reels, lowers the canvas resolution while frames come slowly and restores it once the reels stop.
import { packRadius } from './cassetteLabel'

// Frames averaged before the quality is judged, and the mean frame time that counts as slow.
const QUALITY_FRAMES = 45
const SLOW_FRAME_MS = 24
export const TAPE_SPEED = 85

/** The two packs' radii: the left reel holds what is still to play. */
export function reelPacks(progress: number): { left: number; right: number } {
  return { left: packRadius(1 - progress), right: packRadius(progress) }
}

/**
 * One frame of the reels: eases the tape speed toward its target and turns each
 * reel by the tape that passed, so the fuller reel turns slower. Returns the new speed.
 */
export function advanceReels(
  angles: { left: number; right: number },
  speed: number,
  target: number,
  progress: number,
  dt: number,
): number {
  let next = speed + (target - speed) * (1 - Math.exp(-dt / 0.16))
  if (Math.abs(target - next) < 0.002) next = target
  const packs = reelPacks(progress)
  angles.left -= (next * TAPE_SPEED * dt) / packs.left
  angles.right -= (next * TAPE_SPEED * dt) / packs.right
  return next
}

/** Device pixels per CSS pixel for a canvas of the given CSS size, scaled by the quality. */
export function canvasRatio(cssWidth: number, cssHeight: number, quality: number): number {
  return Math.min(Math.max(devicePixelRatio || 1, 1.5), 2, Math.sqrt(1_800_000 / (cssWidth * cssHeight))) * quality
}

export class ReelAnimation {
  progress = 0
  running = false
  readonly angles = { left: 0, right: 0 }
  // Lowered while frames come too slowly, back to full when the reels stop.
  quality = 1
  private speed = 0
  private frame = 0
  private last = 0
  private frames = 0
  private frameTime = 0

  /** `draw` paints one frame; `requalify` is called when the quality changed (resize the canvas). */
  constructor(
    private readonly draw: () => void,
    private readonly requalify: () => void,
  ) {}

  set(progress: number, running: boolean): void {
    this.progress = Math.min(1, Math.max(0, progress))
    this.running = running
    this.request()
  }

  request(): void {
    if (this.frame) return
    this.frame = requestAnimationFrame((time) => this.tick(time))
  }

  stop(): void {
    cancelAnimationFrame(this.frame)
    this.frame = 0
  }

  private tick(time: number): void {
    this.frame = 0
    const dt = this.last ? Math.min(0.05, (time - this.last) / 1000) : 0
    const target = this.running ? 1 : 0
    this.speed = advanceReels(this.angles, this.speed, target, this.progress, dt)
    this.draw()
    if (target === 0 && this.speed === 0) {
      this.last = 0
      this.frames = 0
      this.frameTime = 0
      if (this.quality !== 1) {
        this.quality = 1
        this.requalify()
      }
      return
    }
    this.watchFrameTime(dt)
    this.last = time
    this.request()
  }

  private watchFrameTime(dt: number): void {
    this.frames += 1
    this.frameTime += dt * 1000
    if (this.frames < QUALITY_FRAMES) return
    const mean = this.frameTime / this.frames
    this.frames = 0
    this.frameTime = 0
    if (mean > SLOW_FRAME_MS && this.quality > 0.5) {
      this.quality *= 0.85
      this.requalify()
    }
  }
}

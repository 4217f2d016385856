import { formatTime } from '../../controls/track'
import type { UiTexts } from '../../texts'

type PlayerTexts = UiTexts['player']

export function volumeNotice(t: PlayerTexts, volume: number): string {
  return `${t.volumeNotice}: ${Math.round(volume * 100)}%`
}

export function balanceNotice(t: PlayerTexts, balance: number): string {
  const tilt = Math.round((balance - 0.5) * 200)
  if (tilt === 0) return `${t.balanceNotice}: ${t.center}`
  return `${t.balanceNotice}: ${Math.abs(tilt)}% ${tilt < 0 ? t.left : t.right}`
}

/** The clock: the position, or in countdown mode the time left. */
export function clockText(position: number, duration: number, countdown: boolean): string {
  if (!countdown) return formatTime(position)
  if (!(duration > 0)) return '--:--'
  return '-' + formatTime(Math.max(0, duration - position))
}

/** The length on the display: "--:--" while none is known (nothing loaded, or a file or stream that states none). */
export function lengthText(duration: number): string {
  return duration > 0 ? formatTime(duration) : '--:--'
}

/** The slider grip from a settings snapshot: 100 … 150, a missing or zero value reads 100. */
export function gripFromSnapshot(grip: unknown): number {
  if (typeof grip !== 'number' || !Number.isFinite(grip) || grip === 0) return 100
  return Math.min(150, Math.max(100, grip))
}

/** A fraction 0 … 1 rounded to the nearest of `steps` equal steps (unchanged when there are none). */
export function sliderStep(fraction: number, steps: number): number {
  if (!(steps > 0) || !Number.isFinite(fraction)) return fraction
  return Math.round(fraction * steps) / steps
}

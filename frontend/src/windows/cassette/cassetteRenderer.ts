// Draws the cassette on a 2-D canvas, seen from the front: body, label, window,
// reels whose packs follow the progress and whose hubs turn while the tape runs.
import { HUB_RADIUS } from './cassetteLabel'
import { LABEL_HEIGHT_PX, LABEL_WIDTH_PX } from './labelPrinter'
import { canvasRatio, ReelAnimation, reelPacks } from './reelAnimation'

export const BODY = { w: 50.2, h: 31.9 }
export const HUBS = { left: { x: -22, y: 3.5 }, right: { x: 22, y: 3.5 } }
export const GUIDES = { left: { x: -33, y: -17 }, right: { x: 33, y: -17 } }
export const GUIDE_RADIUS = 1.72
export const TAPE_EXTRA = 0.22
export const WINDOW = { x: 0, y: 3.5, w: 12.3, h: 5.8 }
export const LABEL = { x: 0, y: 6.5, w: 45.4, h: 20.5 }
export const GRAB_RADIUS = 9
export const FILL = 0.92

export type Reel = 'left' | 'right'

/**
 * The free tape between a pack and its guide: the outer common tangent of the two
 * circles on the side away from the cassette's centre, as its two end points.
 */
export function outerTangent(
  a: { x: number; y: number },
  ra: number,
  b: { x: number; y: number },
  rb: number,
): [{ x: number; y: number }, { x: number; y: number }] {
  const base = Math.atan2(b.y - a.y, b.x - a.x)
  const offset = Math.acos(Math.min(1, Math.max(-1, (ra - rb) / Math.hypot(b.x - a.x, b.y - a.y))))
  const candidates = [base + offset, base - offset].map((angle) => ({
    p: { x: a.x + ra * Math.cos(angle), y: a.y + ra * Math.sin(angle) },
    q: { x: b.x + rb * Math.cos(angle), y: b.y + rb * Math.sin(angle) },
  }))
  const outward = Math.sign(b.x) || 1
  const [first, second] = candidates
  const chosen = (first.p.x + first.q.x) * outward > (second.p.x + second.q.x) * outward ? first : second
  return [chosen.p, chosen.q]
}

// The reel motion lives with the animation loop both renderers share.
export { advanceReels, reelPacks } from './reelAnimation'

export class CassetteRenderer {
  private readonly context: CanvasRenderingContext2D
  private label: HTMLCanvasElement | null = null
  private readonly reels = new ReelAnimation(
    () => this.draw(reelPacks(this.reels.progress)),
    () => this.resize(),
  )
  private scale = 1
  private width = 0
  private height = 0

  constructor(private readonly canvas: HTMLCanvasElement) {
    const context = canvas.getContext('2d')
    if (!context) throw new Error('kontekst 2D niedostępny')
    this.context = context
    this.resize()
  }

  setLabel(label: HTMLCanvasElement): void {
    this.label = label
    this.reels.request()
  }

  set(progress: number, running: boolean): void {
    this.reels.set(progress, running)
  }

  /** Which reel a point of the canvas (CSS pixels) is on, the left one tested first. */
  reelAt(x: number, y: number): Reel | null {
    const mm = this.toModel(x, y)
    for (const reel of ['left', 'right'] as const) {
      if (Math.hypot(mm.x - HUBS[reel].x, mm.y - HUBS[reel].y) <= GRAB_RADIUS) return reel
    }
    return null
  }

  resize(): void {
    const box = this.canvas.getBoundingClientRect()
    const cssWidth = Math.max(1, box.width)
    const cssHeight = Math.max(1, box.height)
    const ratio = canvasRatio(cssWidth, cssHeight, this.reels.quality)
    this.canvas.width = Math.round(cssWidth * ratio)
    this.canvas.height = Math.round(cssHeight * ratio)
    this.width = cssWidth
    this.height = cssHeight
    this.scale = Math.min((cssWidth * FILL) / (2 * BODY.w), (cssHeight * FILL) / (2 * BODY.h))
    this.context.setTransform(ratio, 0, 0, ratio, 0, 0)
    this.reels.request()
  }

  destroy(): void {
    this.reels.stop()
  }

  private toModel(x: number, y: number): { x: number; y: number } {
    return { x: (x - this.width / 2) / this.scale, y: (this.height / 2 - y) / this.scale }
  }

  private draw(packs: { left: number; right: number }): void {
    const c = this.context
    const s = this.scale
    c.save()
    c.clearRect(0, 0, this.width, this.height)
    c.translate(this.width / 2, this.height / 2)
    c.scale(s, -s)

    // body
    const body = c.createLinearGradient(0, BODY.h, 0, -BODY.h)
    body.addColorStop(0, '#3a3d40')
    body.addColorStop(1, '#1c1e20')
    c.fillStyle = body
    roundRect(c, -BODY.w, -BODY.h, 2 * BODY.w, 2 * BODY.h, 3)
    c.fill()
    c.strokeStyle = '#55595d'
    c.lineWidth = 0.5
    c.stroke()

    // label, printed upright
    if (this.label) {
      c.save()
      c.scale(1, -1)
      c.drawImage(this.label, 0, 0, LABEL_WIDTH_PX, LABEL_HEIGHT_PX, LABEL.x - LABEL.w, -(LABEL.y + LABEL.h), 2 * LABEL.w, 2 * LABEL.h)
      c.restore()
    }

    // window over the reels
    c.fillStyle = 'rgba(20, 16, 12, 0.9)'
    roundRect(c, -33, -6.2, 66, 18.2, 3)
    c.fill()

    // tape packs seen through the window, then the hubs
    c.save()
    roundRect(c, -33, -6.2, 66, 18.2, 3)
    c.clip()
    for (const reel of ['left', 'right'] as const) {
      c.fillStyle = '#4a3020'
      c.beginPath()
      c.arc(HUBS[reel].x, HUBS[reel].y, packs[reel], 0, Math.PI * 2)
      c.fill()
    }
    c.fillStyle = 'rgba(160, 170, 175, 0.14)'
    roundRect(c, WINDOW.x - WINDOW.w, WINDOW.y - WINDOW.h, 2 * WINDOW.w, 2 * WINDOW.h, 1)
    c.fill()
    c.restore()
    for (const reel of ['left', 'right'] as const) drawHub(c, HUBS[reel], this.reels.angles[reel])

    // bottom: the tape between the packs' guides
    c.fillStyle = '#2a2c2e'
    c.beginPath()
    c.moveTo(-30, -BODY.h)
    c.lineTo(-24, -21)
    c.lineTo(24, -21)
    c.lineTo(30, -BODY.h)
    c.closePath()
    c.fill()
    // the free tape: from each pack round its guide, then along the bottom
    c.save()
    // The tape runs behind the label; it shows only in the opening under it.
    c.beginPath()
    c.rect(-BODY.w, -BODY.h, 2 * BODY.w, LABEL.y - LABEL.h + BODY.h)
    c.clip()
    c.strokeStyle = '#4a3020'
    c.lineWidth = 0.6
    c.beginPath()
    c.moveTo(GUIDES.left.x, GUIDES.left.y - GUIDE_RADIUS)
    c.lineTo(GUIDES.right.x, GUIDES.right.y - GUIDE_RADIUS)
    for (const reel of ['left', 'right'] as const) {
      const [from, to] = outerTangent(HUBS[reel], packs[reel] + TAPE_EXTRA, GUIDES[reel], GUIDE_RADIUS)
      c.moveTo(from.x, from.y)
      c.lineTo(to.x, to.y)
    }
    c.stroke()
    c.restore()
    for (const guide of [GUIDES.left, GUIDES.right]) {
      c.fillStyle = '#b9b3a8'
      c.beginPath()
      c.arc(guide.x, guide.y, GUIDE_RADIUS, 0, Math.PI * 2)
      c.fill()
    }
    for (const [x, y] of [
      [-46, 28],
      [46, 28],
      [-46, -28],
      [46, -28],
      [0, -27],
    ]) {
      c.fillStyle = '#6d7175'
      c.beginPath()
      c.arc(x, y, 1.3, 0, Math.PI * 2)
      c.fill()
    }
    c.restore()
  }
}

function roundRect(c: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, r: number): void {
  c.beginPath()
  c.moveTo(x + r, y)
  c.arcTo(x + w, y, x + w, y + h, r)
  c.arcTo(x + w, y + h, x, y + h, r)
  c.arcTo(x, y + h, x, y, r)
  c.arcTo(x, y, x + w, y, r)
  c.closePath()
}

function drawHub(c: CanvasRenderingContext2D, hub: { x: number; y: number }, angle: number): void {
  c.save()
  c.translate(hub.x, hub.y)
  c.rotate(angle)
  c.fillStyle = '#e9e4da'
  c.beginPath()
  c.arc(0, 0, HUB_RADIUS * 0.55, 0, Math.PI * 2)
  c.fill()
  c.fillStyle = '#1b1c1e'
  c.beginPath()
  c.arc(0, 0, HUB_RADIUS * 0.3, 0, Math.PI * 2)
  c.fill()
  c.fillStyle = '#e9e4da'
  for (let i = 0; i < 6; i += 1) {
    c.save()
    c.rotate((i * Math.PI) / 3)
    c.fillRect(-0.6, HUB_RADIUS * 0.2, 1.2, HUB_RADIUS * 0.14)
    c.restore()
  }
  c.restore()
}

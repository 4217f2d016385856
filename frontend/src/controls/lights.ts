/** The light layer: lit controls and the pointer make the borders of nearby elements glow. */
export interface Point {
  x: number
  y: number
}

let pointerLight: Point | null = null
let pending = false

export function setPointerLight(point: Point | null): void {
  pointerLight = point
  refreshLights()
}

const centre = (rect: DOMRect): Point => ({ x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 })

/** One radial gradient per source, at the source's offset from the element, in layout pixels. */
export function lightLayers(sources: readonly Point[], origin: Point, scale: number): string {
  return sources
    .map((source) => {
      const x = ((source.x - origin.x) / scale).toFixed(1)
      const y = ((source.y - origin.y) / scale).toFixed(1)
      return `radial-gradient(circle 80px at ${x}px ${y}px, var(--light-core), var(--light-edge) 30%, transparent 75%)`
    })
    .join(', ')
}

function paint(): void {
  pending = false
  const app = document.getElementById('app')
  if (!app) return
  const layout = app.offsetWidth
  const scale = layout === 0 ? 1 : app.getBoundingClientRect().width / layout
  if (!(scale > 0)) return
  const sources = [...app.querySelectorAll('.emits-light')].map((element) => centre(element.getBoundingClientRect()))
  if (pointerLight) sources.push(pointerLight)
  for (const element of app.querySelectorAll<HTMLElement>('.lightable')) {
    if (sources.length === 0) {
      element.style.removeProperty('--light-layers')
      continue
    }
    const rect = element.getBoundingClientRect()
    element.style.setProperty('--light-layers', lightLayers(sources, { x: rect.left, y: rect.top }, scale))
  }
}

/** Asks for a refresh at the next animation frame; many requests make one pass. */
export function refreshLights(): void {
  if (pending || typeof requestAnimationFrame === 'undefined') return
  pending = true
  requestAnimationFrame(paint)
}

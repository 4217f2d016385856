/**
 * The pointer's position in the units of an element's rectangle.
 *
 * Every window is scaled with CSS zoom (shell/base.css), which keeps the geometry that assistive
 * technology reports equal to what is drawn. Engines differ in the units of getBoundingClientRect
 * inside a zoomed element: WebKitGTK gives the element's own (zoomed) CSS pixels while pointer
 * events stay in viewport pixels; engines with standardised zoom give both in viewport pixels.
 * Converting the pointer into the rectangle's units serves both.
 */
export function pointerIn(element: HTMLElement, event: { clientX: number; clientY: number }): { x: number; y: number } {
  const k = rectUnitsPerViewportPixel(element)
  return { x: event.clientX * k, y: event.clientY * k }
}

/** The zoom that applies to the element: the product of its own and its ancestors' zoom. */
export function effectiveZoom(element: Element): number {
  let zoom = 1
  for (let node: Element | null = element; node; node = node.parentElement) {
    const own = parseFloat(getComputedStyle(node).zoom)
    if (Number.isFinite(own) && own > 0) zoom *= own
  }
  return zoom
}

function rectUnitsPerViewportPixel(element: HTMLElement): number {
  const zoom = effectiveZoom(element)
  if (zoom === 1) return 1
  const layout = element.offsetWidth
  const drawn = element.getBoundingClientRect().width
  // Without a width to compare, assume the engine this program ships with.
  if (!(layout > 0) || !(drawn > 0)) return 1 / zoom
  return drawn / layout / zoom
}

/**
 * What turns the element's rectangle into viewport pixels, the units the window itself is laid
 * out in: the element's zoom where the rectangle is in its own zoomed pixels (WebKitGTK), 1 where
 * it already is in viewport pixels. The offset size tells which: it is always in the element's own
 * pixels, but whole ones, so the nearer of the two ratios decides.
 */
export function rectToViewport(element: HTMLElement): number {
  const zoom = effectiveZoom(element)
  if (zoom === 1) return 1
  const layout = element.offsetWidth
  const drawn = element.getBoundingClientRect().width
  if (!(layout > 0) || !(drawn > 0)) return zoom
  const ratio = drawn / layout
  return Math.abs(ratio - 1) <= Math.abs(ratio - zoom) ? zoom : 1
}

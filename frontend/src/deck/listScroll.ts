// The rules of a list that scrolls by its own bar instead of the engine's: how far a wheel click,
// a key or a drag moves it, and where its thumb stands.
//
// A box the engine scrolls for the user repaints whole whenever the length of what it scrolls
// changes, even when nothing in view moved: a queue growing by a folder's batches below the
// visible rows repainted the whole list for every state drawn. A box the user cannot scroll
// (overflow hidden) repaints only what changed, and a script can still scroll it. So the long list
// keeps the engine's clipping and scroll position, and takes the wheel, the keys and the bar on
// itself, moving by the same steps the engine's own scrolling takes.

/** Where a list stands: its position, its visible height and the height of all it holds (its own px). */
export interface ScrollBox {
  top: number
  client: number
  content: number
}

/** The farthest the list can scroll. */
export function scrollMax(box: ScrollBox): number {
  return Math.max(0, box.content - box.client)
}

export function clampTop(top: number, box: ScrollBox): number {
  if (!Number.isFinite(top)) return box.top
  return Math.min(scrollMax(box), Math.max(0, top))
}

/**
 * One line's step in the list's own px: the engine scrolls a line by its visible height, in whole
 * window px, to the power 2/3 (whole px), so a small box moves by less than a tall one.
 */
export function lineStep(client: number, zoom: number): number {
  const windowPx = Math.max(0, Math.floor(client * zoom))
  return Math.floor(Math.pow(windowPx, 2 / 3)) / zoom
}

/** One page's step: four fifths of the visible height, as the engine pages, at least 1 px. */
export function pageStep(client: number): number {
  return Math.max(1, Math.round(client * 0.8))
}

/**
 * The position a wheel event moves the list to. `deltaY` is in window px for pixel deltas (the
 * window is zoomed, the list's px are not the window's), in lines or pages otherwise.
 */
export function wheelTarget(
  event: { deltaY: number; deltaMode: number },
  box: ScrollBox,
  zoom: number,
): number {
  const unit = event.deltaMode === 1 ? lineStep(box.client, zoom) : event.deltaMode === 2 ? pageStep(box.client) : 1 / zoom
  return clampTop(box.top + event.deltaY * unit, box)
}

/** The position a key moves the focused list to, or null for a key that does not scroll it. */
export function keyTarget(
  event: { key: string; shiftKey: boolean; ctrlKey: boolean; altKey: boolean; metaKey: boolean },
  box: ScrollBox,
  zoom: number,
): number | null {
  if (event.ctrlKey || event.altKey || event.metaKey) return null
  const line = lineStep(box.client, zoom)
  const page = pageStep(box.client)
  switch (event.key) {
    case 'ArrowDown':
      return clampTop(box.top + line, box)
    case 'ArrowUp':
      return clampTop(box.top - line, box)
    case 'PageDown':
      return clampTop(box.top + page, box)
    case 'PageUp':
      return clampTop(box.top - page, box)
    case ' ':
      return clampTop(box.top + (event.shiftKey ? -page : page), box)
    case 'Home':
      return 0
    case 'End':
      return scrollMax(box)
    default:
      return null
  }
}

/** The shortest thumb, in window px, as the engine's bar keeps it: a shorter one is hard to catch. */
export const MIN_THUMB = 20

/**
 * The thumb in a track of `track` px: its length and its offset from the track's start; null when
 * the list does not scroll. `zoom` turns the window px of the shortest thumb into the track's.
 */
export function thumbPlace(box: ScrollBox, track: number, zoom = 1): { length: number; offset: number } | null {
  const max = scrollMax(box)
  if (!(max > 0) || !(track > 0)) return null
  const length = Math.min(track, Math.max(MIN_THUMB / zoom, (track * box.client) / box.content))
  const offset = ((track - length) * clampTop(box.top, box)) / max
  return { length, offset }
}

/** The position that puts the thumb's start `offset` px from the track's start. */
export function topForThumb(offset: number, length: number, track: number, box: ScrollBox): number {
  const room = track - length
  if (!(room > 0)) return 0
  return clampTop((Math.min(room, Math.max(0, offset)) / room) * scrollMax(box), box)
}

// A one-line text that is wider than its box scrolls, once, from its start to its end, so that the
// whole of it can be read; a text that fits stays still. The box holds the text in one child
// element, and the box's styles move that child by `--marquee-shift` over `--marquee-time`.

/** Pixels a second the text moves; the start stays still a moment first (the styles' delay). */
const SPEED = 45

export function marquee(box: HTMLElement, _text: unknown) {
  let frame = 0
  const measure = () => {
    cancelAnimationFrame(frame)
    box.classList.remove('marquee')
    frame = requestAnimationFrame(() => {
      const text = box.firstElementChild as HTMLElement | null
      const over = text ? text.scrollWidth - box.clientWidth : 0
      box.style.setProperty('--marquee-shift', `${-Math.max(0, over)}px`)
      box.style.setProperty('--marquee-time', `${Math.max(0, over) / SPEED}s`)
      box.classList.toggle('marquee', over > 0)
    })
  }
  measure()
  return {
    update: measure,
    destroy: () => cancelAnimationFrame(frame),
  }
}

/** How long a problem stays on show: long enough for a long text to scroll through and be read. */
export function problemNoticeMs(text: string, least: number): number {
  return Math.max(least, 3000 + 110 * [...text].length)
}

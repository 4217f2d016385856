/** Gives a newly shown field the keyboard focus (a Svelte action). */
export function focusOnShow(node: HTMLElement): void {
  queueMicrotask(() => node.focus())
}

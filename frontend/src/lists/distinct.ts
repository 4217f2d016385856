// Keyed lists in the windows must never hold one key twice: Svelte refuses to render such a list
// at all, and a list that comes from a service or a stored file can repeat an entry.

/** The items in order, each key once: the first item with a key stays, later ones are dropped. */
export function distinctBy<T>(items: readonly T[], key: (item: T) => string): T[] {
  const seen = new Set<string>()
  return items.filter((item) => {
    const k = key(item)
    if (seen.has(k)) return false
    seen.add(k)
    return true
  })
}

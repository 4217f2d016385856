// The pure side of the library: the list tree as rows, subtree totals, favourite keys
// and the queue's name from whichever source loaded it.
import type { Favorite, NodeView } from '../records/library'

export interface TreeRow {
  node: NodeView
  depth: number
  total: number
}

export function subtreeTotal(node: NodeView): number {
  return node.children.reduce((sum, child) => sum + subtreeTotal(child), node.songs)
}

/** Every list in pre-order with its depth (top level 1) and its subtree total. */
export function flattenTree(nodes: readonly NodeView[], depth = 1): TreeRow[] {
  return nodes.flatMap((node) => [{ node, depth, total: subtreeTotal(node) }, ...flattenTree(node.children, depth + 1)])
}

/** Depth first: a list, then its children, then its next sibling. */
export function findNode(nodes: readonly NodeView[], id: number): NodeView | null {
  for (const node of nodes) {
    if (node.id === id) return node
    const inner = findNode(node.children, id)
    if (inner) return inner
  }
  return null
}

export function favoriteKey(favorite: Pick<Favorite, 'source' | 'id'>): string {
  return `${favorite.source}:${favorite.id}`
}

/** Whether a sublist may be made under a list at this depth (the tree is three deep). */
export function canHoldSublist(depth: number): boolean {
  return depth === 1 || depth === 2
}

/** The name the user typed, when it should be sent: trimmed, not empty, changed. */
export function renameTo(typed: string, current: string): string | null {
  const name = typed.trim()
  return name.length > 0 && name !== current ? name : null
}

export interface RemoteLists {
  loaded: string | null | undefined
  lists: ReadonlyArray<{ id: string; title: string }>
  pinned?: ReadonlyArray<{ id: string; title: string }>
}

/**
 * The queue's title: the active library list, else the loaded YouTube list, else the
 * loaded Spotify list, else the queue's own name; blank names fall through to the fallback.
 */
export function queueTitle(
  nodes: readonly NodeView[],
  active: number | null,
  youtube: RemoteLists | null,
  spotify: RemoteLists | null,
  queueName: string | null,
  fallback: string,
): string {
  const remote = (status: RemoteLists | null) => {
    if (!status?.loaded) return undefined
    return [...status.lists, ...(status.pinned ?? [])].find((list) => list.id === status.loaded)?.title
  }
  const name =
    (active !== null ? findNode(nodes, active)?.name : undefined) ?? remote(youtube) ?? remote(spotify) ?? queueName
  return name && name.trim().length > 0 ? name : fallback
}

import { describe, expect, it } from 'vitest'
import type { NodeView } from '../records/library'
import { canHoldSublist, favoriteKey, findNode, flattenTree, queueTitle, renameTo } from './libraryTree'

const node = (id: number, name: string, songs: number, children: NodeView[] = []): NodeView => ({ id, name, songs, children })
const tree = [node(1, 'Rock', 3, [node(2, 'Old', 4, [node(3, 'Older', 5)]), node(4, 'New', 1)]), node(5, 'Jazz', 2)]

describe('tree', () => {
  it('flattens in pre-order with depths and subtree totals', () => {
    expect(flattenTree(tree).map((row) => [row.node.id, row.depth, row.total])).toEqual([
      [1, 1, 13],
      [2, 2, 9],
      [3, 3, 5],
      [4, 2, 1],
      [5, 1, 2],
    ])
  })

  it.each([
    [3, 'Older'],
    [5, 'Jazz'],
    [9, null],
  ])('finds list %i: %j', (id, name) => expect(findNode(tree, id)?.name ?? null).toBe(name))

  it.each([
    [1, true],
    [2, true],
    [3, false],
  ])('a list at depth %i may hold a sublist: %s', (depth, allowed) => expect(canHoldSublist(depth)).toBe(allowed))

  it.each([
    ['  Nowa  ', 'Stara', 'Nowa'],
    ['   ', 'Stara', null],
    [' Stara ', 'Stara', null],
    ['', 'Stara', null],
  ])('typing %j over %j sends %j', (typed, current, sent) => expect(renameTo(typed, current)).toBe(sent))

  it('keys a favourite by its source and id', () => expect(favoriteKey({ source: 'radio', id: 'a,b' })).toBe('radio:a,b'))
})

describe('queue title', () => {
  const youtube = { loaded: 'PL1', lists: [{ id: 'PL0', title: 'Other' }], pinned: [{ id: 'PL1', title: 'Pinned' }] }
  const spotify = { loaded: 'sp1', lists: [{ id: 'sp1', title: 'Liked' }] }
  it.each([
    [2, youtube, spotify, 'Queue', 'Old'],
    [null, youtube, spotify, 'Queue', 'Pinned'],
    [null, null, spotify, 'Queue', 'Liked'],
    [null, null, null, 'Queue', 'Queue'],
    [99, null, null, '   ', 'PLAYLIST'],
    [null, { loaded: 'gone', lists: [] }, null, null, 'PLAYLIST'],
  ])('active %j gives its title', (active, yt, sp, name, title) =>
    expect(queueTitle(tree, active, yt, sp, name, 'PLAYLIST')).toBe(title),
  )
})

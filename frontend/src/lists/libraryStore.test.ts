import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeBridge, type FakeBridge } from '../shell/testing/fakeBridge'
import type { LibraryView, NodeView } from '../records/library'

let bridge: FakeBridge
beforeEach(() => (bridge = installFakeBridge('library')))
afterEach(() => bridge.remove())

const node = (id: number, children: NodeView[] = []): NodeView => ({ id, name: `Lista ${id}`, songs: 0, children })
const view = (nodes: NodeView[], active: number | null = null): LibraryView => ({ nodes, active })

describe('library store', () => {
  it.each([
    ['a new top-level list', [node(1)], [node(1), node(2)], 2],
    ['a new sublist', [node(1, [node(2)])], [node(1, [node(2), node(5)])], 5],
    ['a refused create', [node(1)], [node(1)], null],
  ])('create finds %s', async (_name, before, after, id) => {
    const { LibraryStore } = await import('./libraryStore.svelte')
    const store = new LibraryStore()
    store.apply(view(before))
    bridge.answers.library_create = () => view(after)
    expect(await store.create(null)).toBe(id)
  })

  it('keeps its view and logs when a command fails', async () => {
    const { LibraryStore } = await import('./libraryStore.svelte')
    const store = new LibraryStore()
    store.apply(view([node(1)], 1))
    bridge.answers.library_remove = () => {
      throw 'nie ma takiej listy'
    }
    await store.remove(1)
    expect(store.nodes.map((n) => n.id)).toEqual([1])
    expect(bridge.commands('plugin:log|log').map((call) => call.args.message)).toContain(
      'library_remove nie powiodło się: nie ma takiej listy',
    )
  })

  it('reads a view without favourites as none and becomes ready', async () => {
    const { LibraryStore } = await import('./libraryStore.svelte')
    const store = new LibraryStore()
    expect(store.ready).toBe(false)
    store.apply(view([], null))
    expect([store.favorites, store.ready]).toEqual([[], true])
  })

  it('asks for one view at a time while the queue changes, and for the last change', async () => {
    const { LibraryStore } = await import('./libraryStore.svelte')
    const store = new LibraryStore()
    let views = 0
    bridge.answers.library_view = () => view([node(++views)])
    await store.start()
    for (let i = 0; i < 5; i++) bridge.fire('playlist:changed', { entries: [], current: null, name: null })
    await vi.waitFor(() => expect(store.nodes.map((n) => n.id)).toEqual([3]), { timeout: 5000 })
    bridge.fire('playlist:changed', { entries: [], current: null, name: null })
    await vi.waitFor(() => expect(store.nodes.map((n) => n.id)).toEqual([4]), { timeout: 5000 })
    expect(bridge.commands('library_view')).toHaveLength(4)
    store.dispose()
  })
})

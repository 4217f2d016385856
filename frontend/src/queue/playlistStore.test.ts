import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeBridge, type FakeBridge } from '../shell/testing/fakeBridge'
import type { Entry, PlaylistSnapshot } from '../records/playlist'

let bridge: FakeBridge
beforeEach(() => (bridge = installFakeBridge('playlist')))
afterEach(() => bridge.remove())

const entry = (title: string): Entry => ({ path: `/m/${title}`, title, duration: 1, source: 'local' })
const snapshot = (count: number, current: number | null): PlaylistSnapshot => ({
  entries: Array.from({ length: count }, (_, i) => entry(`t${i}`)),
  current,
  name: null,
})

describe('playlist store', () => {
  it.each([
    [2, 3, 2],
    [3, 3, null],
    [null, 3, null],
    [-1, 3, null],
    [1.5, 3, null],
  ])('current %j of %i entries is %j', async (index, count, current) => {
    const { currentWithin } = await import('./playlistStore.svelte')
    expect(currentWithin(index, count)).toBe(current)
  })

  it.each([
    [1, 1],
    [3, null],
    [null, null],
  ])('a current event with index %j makes current %j', async (index, current) => {
    const { PlaylistStore } = await import('./playlistStore.svelte')
    const store = new PlaylistStore()
    bridge.answers.playlist_view = () => snapshot(3, 0)
    await store.start()
    bridge.fire('playlist:current', { current: index, path: null })
    expect(store.current).toBe(current)
    store.dispose()
  })

  it('follows changes until disposed and adds nothing for no paths', async () => {
    const { PlaylistStore } = await import('./playlistStore.svelte')
    const store = new PlaylistStore()
    bridge.answers.playlist_view = () => snapshot(1, null)
    await store.start()
    await store.start()
    bridge.fire('playlist:changed', snapshot(4, 2))
    expect([store.entries.length, store.currentEntry?.title]).toEqual([4, 't2'])
    await store.add([])
    expect(bridge.commands('playlist_add')).toHaveLength(0)
    expect(bridge.commands('playlist_view')).toHaveLength(1)
    store.dispose()
    bridge.fire('playlist:changed', snapshot(0, null))
    expect(store.entries.length).toBe(4)
  })

  it('keeps the objects of unchanged entries in order, and the list itself when nothing changed', async () => {
    const { mergeEntries } = await import('./playlistStore.svelte')
    const old = snapshot(4, null).entries
    const same = mergeEntries(old, snapshot(4, null).entries)
    expect(same).toBe(old)

    const next = [...snapshot(3, null).entries, entry('new'), entry('t3')]
    next[1] = { ...next[1], title: 'renamed' }
    const merged = mergeEntries(old, next)
    expect(merged.map((e) => e.title)).toEqual(['t0', 'renamed', 't2', 'new', 't3'])
    expect(merged[0]).toBe(old[0])
    expect(merged[2]).toBe(old[2])
    expect(merged[1]).toBe(next[1])
    expect(merged[3]).toBe(next[3]) // an entry moved to another place is not taken for the old one
    expect(merged[4]).toBe(next[4])

    const shorter = mergeEntries(old, old.slice(0, 2))
    expect(shorter).not.toBe(old)
    expect(shorter).toEqual(old.slice(0, 2))
    expect(mergeEntries(old, [])).toEqual([])
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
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

  describe('a burst of snapshots', () => {
    beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] }))
    afterEach(() => vi.useRealTimers())

    const started = async () => {
      const { PlaylistStore, BURST_GAP_MS } = await import('./playlistStore.svelte')
      const store = new PlaylistStore()
      bridge.answers.playlist_view = () => snapshot(0, null)
      await store.start()
      return { store, gap: BURST_GAP_MS }
    }

    it('takes the first at once and the latest of the rest when the gap ends', async () => {
      const { store, gap } = await started()
      for (const count of [25, 50, 75, 100]) bridge.fire('playlist:changed', snapshot(count, null))
      expect(store.entries.length).toBe(25)
      vi.advanceTimersByTime(gap - 1)
      expect(store.entries.length).toBe(25)
      vi.advanceTimersByTime(1)
      expect(store.entries.length).toBe(100)
      bridge.fire('playlist:changed', snapshot(125, null)) // within the gap of the last one taken
      expect(store.entries.length).toBe(100)
      vi.advanceTimersByTime(gap)
      expect(store.entries.length).toBe(125)
      vi.advanceTimersByTime(gap)
      bridge.fire('playlist:changed', snapshot(3, 1)) // a change after a quiet gap shows at once
      expect([store.entries.length, store.current]).toEqual([3, 1])
      store.dispose()
    })

    it.each([
      ['a current index', () => bridge.fire('playlist:current', { current: 80, path: null }), 100, 80],
      ['a command answer', (store: { select(i: number): Promise<void> }) => store.select(1), 4, 1],
    ])('%s follows the waiting snapshot, not the one before it', async (_what, act, count, current) => {
      const { store, gap } = await started()
      bridge.answers.playlist_select = () => snapshot(4, 1)
      bridge.fire('playlist:changed', snapshot(25, null))
      bridge.fire('playlist:changed', snapshot(100, null))
      await act(store)
      expect([store.entries.length, store.current]).toEqual([count, current])
      vi.advanceTimersByTime(gap)
      expect([store.entries.length, store.current]).toEqual([count, current])
      store.dispose()
    })

    it('drops what waits when disposed', async () => {
      const { store, gap } = await started()
      bridge.fire('playlist:changed', snapshot(25, null))
      bridge.fire('playlist:changed', snapshot(50, null))
      store.dispose()
      vi.advanceTimersByTime(gap)
      expect(store.entries.length).toBe(25)
    })
  })
})

import { callCommand } from '../shell/command'
import type { ArgsOf, CommandAnswering } from '../shell/commandMap'
import { inFramework } from '../shell/framework'
import { Subscriptions } from '../shell/subscriptions'
import type { Entry, PlaylistSnapshot } from '../records/playlist'

/** A `playlist:current` index that names no entry of the store reads as none. */
export function currentWithin(index: unknown, count: number): number | null {
  return typeof index === 'number' && Number.isInteger(index) && index >= 0 && index < count ? index : null
}

const sameEntry = (a: Entry, b: Entry): boolean =>
  a === b || (a.path === b.path && a.title === b.title && a.duration === b.duration && a.source === b.source)

/**
 * The entries of a new snapshot, keeping the objects of the old list where an entry at the same
 * place is unchanged, and the old list itself when nothing changed: a queue of thousands of entries
 * arrives whole after every change, and what follows the list (rows, their derived values) should
 * only see what changed.
 */
export function mergeEntries(old: readonly Entry[], next: readonly Entry[]): readonly Entry[] {
  let changed = old.length !== next.length
  const merged = next.map((entry, index) => {
    const had = old[index]
    if (had !== undefined && sameEntry(had, entry)) return had
    changed = true
    return entry
  })
  return changed ? merged : old
}

/**
 * How long snapshots that come in a burst wait for a later one: a folder arrives in batches of 25
 * entries, each as the whole queue, faster than a window draws its list. The first snapshot of a
 * burst is taken at once; the ones that follow within this time make one, the latest, taken when
 * it ends.
 */
export const BURST_GAP_MS = 50

/** The page-side mirror of the play queue, kept from its events; one per window that needs it. */
export class PlaylistStore {
  // Replaced whole by every snapshot that changes it (kept as it is otherwise), never changed in place.
  entries: readonly Entry[] = $state.raw([])
  current: number | null = $state(null)
  name: string | null = $state(null)

  private events = new Subscriptions()
  private started = false
  // The latest snapshot of a burst, not taken yet, and the end of the burst's gap.
  private waiting: PlaylistSnapshot | null = null
  private gapEnd: ReturnType<typeof setTimeout> | undefined
  private lastTaken = -Infinity

  get currentEntry(): Entry | null {
    return this.current === null ? null : (this.entries[this.current] ?? null)
  }

  /** Takes the snapshot now, after any snapshot of a burst that is still waiting. */
  apply(snapshot: PlaylistSnapshot | undefined | null): void {
    this.takeWaiting()
    this.take(snapshot)
  }

  private take(snapshot: PlaylistSnapshot | undefined | null): void {
    if (!snapshot) return
    this.entries = mergeEntries(this.entries, snapshot.entries)
    this.current = snapshot.current
    this.name = snapshot.name
  }

  private changed(snapshot: PlaylistSnapshot): void {
    const now = performance.now()
    if (this.gapEnd === undefined && now - this.lastTaken >= BURST_GAP_MS) {
      this.lastTaken = now
      this.take(snapshot)
      return
    }
    this.waiting = snapshot
    this.gapEnd ??= setTimeout(() => this.takeWaiting(), Math.max(0, this.lastTaken + BURST_GAP_MS - now))
  }

  private takeWaiting(): void {
    clearTimeout(this.gapEnd)
    this.gapEnd = undefined
    const snapshot = this.waiting
    this.waiting = null
    if (!snapshot) return
    this.lastTaken = performance.now()
    this.take(snapshot)
  }

  async start(): Promise<void> {
    if (this.started) return
    this.started = true
    if (!inFramework()) return
    const events = (this.events = new Subscriptions())
    await events.follow('playlist:changed', (snapshot) => snapshot && this.changed(snapshot))
    await events.follow('playlist:current', (payload) => {
      this.takeWaiting()
      this.current = currentWithin(payload?.current, this.entries.length)
    })
    await this.refresh()
  }

  dispose(): void {
    this.started = false
    this.events.stop()
    clearTimeout(this.gapEnd)
    this.gapEnd = undefined
    this.waiting = null
  }

  private async run<K extends CommandAnswering<PlaylistSnapshot>>(command: K, ...args: ArgsOf<K>): Promise<void> {
    this.apply(await callCommand(command, ...args))
  }

  refresh = () => this.run('playlist_view')
  add = async (paths: string[]) => {
    if (paths.length > 0) await this.run('playlist_add', { paths })
  }
  remove = (index: number) => this.run('playlist_remove', { index })
  select = (index: number) => this.run('playlist_select', { index })
  clear = () => this.run('playlist_clear')
  next = () => this.run('playlist_next')
  previous = () => this.run('playlist_previous')
}

import { callCommand } from '../../shell/command'
import type { ArgsOf, CommandAnswering } from '../../shell/commandMap'
import { inFramework, listen } from '../../shell/framework'
import type { Entry, PlaylistCurrent, PlaylistSnapshot } from '../../records/playlist'

export const PLAYLIST_CHANGED = 'playlist:changed'
export const PLAYLIST_CURRENT = 'playlist:current'
export const PLAYLIST_PLAY = 'playlist:play'
export const PLAYLIST_VISIBLE = 'playlist:visible'

/** A `playlist:current` index that names no entry of the store reads as none. */
export function currentWithin(index: unknown, count: number): number | null {
  return typeof index === 'number' && Number.isInteger(index) && index >= 0 && index < count ? index : null
}

/** The page-side mirror of the play queue, kept from its events; one per window that needs it. */
export class PlaylistStore {
  entries: Entry[] = $state([])
  current: number | null = $state(null)
  name: string | null = $state(null)

  private unlisteners: Array<() => void> = []
  private started = false

  get currentEntry(): Entry | null {
    return this.current === null ? null : (this.entries[this.current] ?? null)
  }

  apply(snapshot: PlaylistSnapshot | undefined | null): void {
    if (!snapshot) return
    this.entries = snapshot.entries
    this.current = snapshot.current
    this.name = snapshot.name
  }

  async start(): Promise<void> {
    if (this.started) return
    this.started = true
    if (!inFramework()) return
    const follow = async <T>(event: string, handler: (payload: T) => void) => {
      const stop = await listen<T>(event, handler)
      if (this.started) this.unlisteners.push(stop)
      else stop()
    }
    await follow<PlaylistSnapshot>(PLAYLIST_CHANGED, (snapshot) => this.apply(snapshot))
    await follow<PlaylistCurrent>(PLAYLIST_CURRENT, (payload) => {
      this.current = currentWithin(payload?.current, this.entries.length)
    })
    await this.refresh()
  }

  dispose(): void {
    this.started = false
    for (const stop of this.unlisteners.splice(0)) stop()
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

import type { ArgsOf, CommandAnswering } from '../shell/commandMap'
import { errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'
import { oneAtATime, QUEUE_REFRESH_SPACING_MS } from '../shell/oneAtATime'
import { Subscriptions } from '../shell/subscriptions'
import type { Favorite, FavoriteSource, LibraryView, NodeView } from '../records/library'
import { distinctBy } from './distinct'
import { favoriteKey, flattenTree } from './libraryTree'

/** The window's model of the library, replaced by every view the backend sends. */
export class LibraryStore {
  // Replaced whole by every view, never changed in place.
  nodes: NodeView[] = $state.raw([])
  favorites: Favorite[] = $state.raw([])
  active: number | null = $state(null)
  ready = $state(false)

  private events = new Subscriptions()
  private started = false

  apply(view: LibraryView): void {
    this.nodes = view.nodes
    // Each favourite once: the list is keyed by source and id, and a repeated one would stop it rendering.
    this.favorites = distinctBy(view.favorites ?? [], favoriteKey)
    this.active = view.active
    this.ready = true
  }

  private async run<K extends CommandAnswering<LibraryView>>(command: K, ...args: ArgsOf<K>): Promise<boolean> {
    if (!inFramework()) return false
    try {
      this.apply(await invoke(command, ...args))
      return true
    } catch (error) {
      logMessage('error', `${command} nie powiodło się: ${errorText(error)}`)
      return false
    }
  }

  async start(): Promise<void> {
    if (!inFramework() || this.started) return
    this.started = true
    const events = (this.events = new Subscriptions())
    await events.follow('library:changed', (view) => this.apply(view))
    await events.follow('playlist:changed', this.queueChanged)
    await this.refresh()
  }

  dispose(): void {
    this.started = false
    this.events.stop()
  }

  refresh = () => this.run('library_view')
  // A burst of queue changes asks for one view at a time, and for ten a second at most.
  private queueChanged = oneAtATime(this.refresh, () => this.started, QUEUE_REFRESH_SPACING_MS)

  /** Creates a list and answers its id, found as the one id the tree did not have before. */
  async create(parent: number | null, name = ''): Promise<number | null> {
    const before = new Set(flattenTree(this.nodes).map((row) => row.node.id))
    if (!(await this.run('library_create', { parent, name }))) return null
    return flattenTree(this.nodes).find((row) => !before.has(row.node.id))?.node.id ?? null
  }

  rename = (id: number, name: string) => this.run('library_rename', { id, name })
  remove = (id: number) => this.run('library_remove', { id })
  activate = (id: number) => this.run('library_activate', { id })
  setFavorite = (favorite: Favorite, enabled: boolean) => this.run('library_set_favorite', { favorite, enabled })

  isFavorite(source: FavoriteSource, id: string): boolean {
    return this.favorites.some((favorite) => favorite.source === source && favorite.id === id)
  }
}

// The library of lists and the favourites, as the backend sends them.
import type { RemoteTrack } from './playlist'

export interface NodeView {
  id: number
  name: string
  songs: number
  children: NodeView[]
}

export type FavoriteSource = 'local' | 'youtube' | 'spotify' | 'audius' | 'jamendo' | 'radio' | 'archive' | 'podcasts'

export interface Favorite {
  source: FavoriteSource
  id: string
  title: string
  items?: RemoteTrack[]
}

/** Every library command answers it, `library:changed` carries it. */
export interface LibraryView {
  nodes: NodeView[]
  favorites?: Favorite[]
  active: number | null
}

/** The internet catalogues that `source_search` and `source_load` serve. */
export type CatalogueSource = 'radio' | 'audius' | 'jamendo' | 'archive' | 'podcasts'

/** One result of a catalogue search: a container opened with `source_load`, or a playable item. */
export interface SourceItem {
  id: string
  title: string
  subtitle: string
  url: string
  duration: number
  container: boolean
}

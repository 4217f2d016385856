// The YouTube account as the backend reports it: the answer of every account command and the
// payload of `youtube:changed`.

export interface AccountList {
  id: string
  title: string
  count: number
}

export interface YoutubeProgress {
  active: boolean
  stage: string
  done: number
  total: number
}

export type YoutubeStage = 'login' | 'lists' | 'waiting' | 'tracks' | 'details' | 'titles'

export interface YoutubeStatus {
  configured: boolean
  /** The build has no OAuth client of its own: signing in needs the user's own. */
  needs_own_client: boolean
  connected: boolean
  channel: string | null
  busy: boolean
  loading: boolean
  lists: AccountList[]
  pinned: AccountList[]
  loaded: string | null
  progress: YoutubeProgress
  error: string | null
}

export function emptyYoutubeStatus(): YoutubeStatus {
  return {
    configured: false,
    needs_own_client: false,
    connected: false,
    channel: null,
    busy: false,
    loading: false,
    lists: [],
    pinned: [],
    loaded: null,
    progress: { active: false, stage: '', done: 0, total: 0 },
    error: null,
  }
}

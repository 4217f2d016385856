import { emit, errorText, inFramework, invoke } from '../../shell/framework'
import { logMessage } from '../../shell/log'
import { Subscriptions } from '../../shell/subscriptions'
import type { ScreenCommand, TubeTrack } from '../../records/players'
import { TUBE_COMMAND, TUBE_LISTENING, TUBE_STATE } from '../../screen/screen'
import { YOUTUBE_SHORT_LINK } from '../../screen/tubePlayer.svelte'
import type { UiTexts } from '../../texts'

type ScreenTexts = UiTexts['screen']
type Field = Record<string, unknown>

const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/
const TITLE_BATCH = 6
const DEFAULT_SITE = 'https://www.youtube.com'

/** The text the screen shows for a player error code. */
export function playerErrorText(t: ScreenTexts, code: number): string {
  if (code === 2) return t.badId
  if (code === 5) return t.noEmbed
  if (code === 100) return t.gone
  if (code === 101 || code === 150) return t.blocked
  return t.error(code)
}

/** The video site the bridge page was given: a test build's stand-in on this machine, else the site. */
export function siteOf(pageUrl: string): string {
  try {
    const asked = new URL(pageUrl).searchParams.get('site')
    if (asked) {
      const url = new URL(asked)
      if (url.protocol === 'http:' && url.hostname === '127.0.0.1') return url.origin
    }
  } catch {
    // an address that does not parse names no stand-in
  }
  return DEFAULT_SITE
}

const idle = () => invoke('youtube_progress', { active: false, stage: '', done: 0, total: 0 }).catch(() => {})
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0)

/**
 * The screen window's hub for the embedded player: relays `tube:command` to the bridge page in
 * its frame (held back until the page is ready), turns the page's reports into `tube:state`,
 * shows the player's problems and hands refused videos to the YouTube web window.
 */
export class TubeFrame {
  url = $state('')
  mode: 'tube' | 'local' = $state('tube')
  title = $state('')
  problem = $state('')
  /** Goes up with every video or cover shown: the visualisation starts afresh. */
  shown = $state(0)
  /** The cover picture of the local track shown, as a data address; null for none. */
  cover: string | null = $state(null)
  coverPath: string | null = $state(null)

  private ready = false
  private pending: Array<{ kind: string; value: unknown }> = []
  private current = ''
  private handedOff = ''
  private playing = false
  private ended = false
  private target: Window | null = null
  private readonly events = new Subscriptions()
  private stopMessages = () => {}

  constructor(
    private readonly texts: () => ScreenTexts,
    private readonly fetchJson: (url: string) => Promise<unknown> = defaultFetchJson,
  ) {}

  async start(): Promise<void> {
    if (!inFramework()) return
    const messages = (ev: MessageEvent) => this.onMessage(ev)
    window.addEventListener('message', messages)
    this.stopMessages = () => window.removeEventListener('message', messages)
    // A player that sent its video before this window listened sends it again when told.
    void this.events
      .follow(TUBE_COMMAND, (command) => void this.onCommand(command))
      .then(() => emit(TUBE_LISTENING, null))
      .catch(() => {})
    try {
      this.url = await invoke('youtube_player_url')
    } catch (error) {
      logMessage('error', `nie mogę odczytać adresu odtwarzacza YouTube: ${errorText(error)}`)
    }
  }

  dispose(): void {
    this.events.stop()
    this.stopMessages()
  }

  /** The frame's window, once the frame element exists (it stays the same across its loads). */
  attach(target: Window | null): void {
    this.target = target
  }

  private pageOrigin(): string | null {
    try {
      return new URL(this.url).origin
    } catch {
      return null
    }
  }

  send(kind: string, value?: unknown): void {
    const origin = this.pageOrigin()
    if (!this.ready || !this.target || !origin) {
      this.pending.push({ kind, value })
      return
    }
    this.target.postMessage({ source: 'nuvra', kind, value }, origin)
  }

  /** A message posted to the window: only the frame's own page counts. */
  onMessage(ev: MessageEvent): void {
    if (!this.target || ev.source !== this.target || ev.origin !== this.pageOrigin()) return
    const data = ev.data as Field | null
    if (!data || typeof data !== 'object' || data.source !== 'nuvra-youtube') return
    void this.onPage(data)
  }

  async onPage(data: Field): Promise<void> {
    switch (data.kind) {
      case 'ready': {
        this.ready = true
        for (const { kind, value } of this.pending.splice(0)) this.send(kind, value)
        break
      }
      case 'error': {
        const code = num(data.code)
        this.problem = playerErrorText(this.texts(), code)
        void idle()
        logMessage('warn', `odtwarzacz YouTube zgłasza błąd ${code}`)
        if ((code === 101 || code === 150) && this.current !== '' && this.current !== this.handedOff) {
          this.handedOff = this.current
          try {
            await invoke('youtube_watch', { video: this.current })
          } catch (error) {
            logMessage('error', `nie mogę otworzyć filmu na YouTube: ${errorText(error)}`)
          }
        }
        break
      }
      case 'api-error':
        this.problem = this.texts().noApi
        void idle()
        break
      case 'playlist':
        await this.adoptPlaylist(typeof data.list === 'string' ? data.list : '', Array.isArray(data.ids) ? data.ids : [])
        break
      case 'state': {
        // The YouTube web window reports the state of a video handed to it.
        if (this.current !== '' && this.current === this.handedOff) return
        this.playing = data.playing === true
        this.ended = data.ended === true
        await emit(TUBE_STATE, {
          position: num(data.position),
          duration: num(data.duration),
          playing: this.playing,
          ended: this.ended,
          error: this.problem === '' ? null : this.problem,
        }).catch(() => {})
        this.ended = false
        break
      }
    }
  }

  async onCommand(command: ScreenCommand): Promise<void> {
    switch (command.kind) {
      case 'load': {
        const video = typeof command.video === 'string' ? command.video : ''
        this.current = video
        this.handedOff = ''
        this.mode = 'tube'
        this.cover = null
        this.coverPath = null
        this.title = typeof command.title === 'string' ? command.title : ''
        this.problem = ''
        this.ended = false
        this.shown += 1
        this.send('load', video)
        break
      }
      case 'playlist':
        this.title = command.title
        this.problem = ''
        this.ended = false
        this.send('playlist', command.list)
        break
      case 'cover': {
        this.send('stop')
        this.playing = false
        this.mode = 'local'
        this.title = command.title
        this.problem = ''
        this.shown += 1
        this.coverPath = command.path
        try {
          const cover = await invoke('cover', { path: command.path })
          if (this.coverPath === command.path) this.cover = cover
        } catch (error) {
          logMessage('error', `nie mogę wczytać okładki: ${errorText(error)}`)
        }
        break
      }
      case 'play':
      case 'pause':
        this.send(command.kind)
        break
      case 'stop':
        this.send('stop')
        this.playing = false
        break
      case 'seek':
        this.send('seek', command.seconds)
        break
      case 'volume':
        this.send('volume', command.value)
        break
    }
  }

  async adoptPlaylist(list: string, ids: unknown[]): Promise<void> {
    // Only well-formed ids go into an address or a list.
    const videos = ids.filter((id): id is string => typeof id === 'string' && VIDEO_ID.test(id))
    if (videos.length === 0) {
      this.problem = this.texts().noList
      void idle()
      return
    }
    try {
      await invoke('youtube_progress', { active: true, stage: 'titles', done: 0, total: videos.length })
      const tracks = await this.fetchTitles(videos)
      await invoke('youtube_adopt', { list, tracks })
    } catch (error) {
      void idle()
      logMessage('error', `nie mogę przekazać playlisty: ${errorText(error)}`)
    }
  }

  /** The titles of the videos from the site's oEmbed answers, six lookups at a time, in order. */
  async fetchTitles(ids: string[]): Promise<TubeTrack[]> {
    const site = siteOf(this.url)
    const out: TubeTrack[] = []
    for (let start = 0; start < ids.length; start += TITLE_BATCH) {
      const batch = ids.slice(start, start + TITLE_BATCH)
      const titles = await Promise.all(
        batch.map(async (id) => {
          try {
            const answer = (await this.fetchJson(`${site}/oembed?format=json&url=${YOUTUBE_SHORT_LINK}/${id}`)) as Field | null
            return { id, title: answer && typeof answer.title === 'string' ? answer.title : '' }
          } catch {
            return { id, title: '' }
          }
        }),
      )
      out.push(...titles)
      const done = Math.min(start + TITLE_BATCH, ids.length)
      await invoke('youtube_progress', { active: true, stage: 'titles', done, total: ids.length })
    }
    return out
  }
}

async function defaultFetchJson(url: string): Promise<unknown> {
  const response = await fetch(url)
  if (!response.ok) throw new Error(String(response.status))
  return response.json()
}

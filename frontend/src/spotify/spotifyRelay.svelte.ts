import { emit, errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'
import { Subscriptions } from '../shell/subscriptions'
import type { SpotifyCommand } from '../records/spotify'
import type { UiTexts } from '../texts'
import { SpotifyStore } from './spotifyStore.svelte'

type SpotifyTexts = UiTexts['spotify']
type Field = Record<string, unknown>
type Posted = { kind: string; value?: unknown }

/** The most tracks in a row that an unplayable report ends, moving the queue on. */
const MAX_UNPLAYABLE_IN_A_ROW = 100

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0)

/** The text the main window shows for a problem the player page reported. */
export function playerProblemText(t: SpotifyTexts, errorKind: unknown, message: unknown): string {
  if (errorKind === 'account_error') return t.premium
  if (errorKind === 'initialization_error') return t.unsupported
  if (errorKind === 'sdk-load') return t.sdk
  return typeof message === 'string' ? message : String(message ?? '')
}

/** A command as the player page takes it. */
export function pageMessage(command: SpotifyCommand): Posted {
  switch (command.kind) {
    case 'load':
      return { kind: 'load', value: command.uri }
    case 'seek':
      return { kind: 'seek', value: command.seconds }
    case 'volume':
      return { kind: 'volume', value: command.value }
    default:
      return { kind: command.kind }
  }
}

/**
 * The main window's side of the Spotify player page: it fetches the page's address once the
 * account is connected, hands `spotify:command` to the page (held back until the page's boot,
 * the latest of each kind), answers the page's token requests with `spotify_token` and turns its
 * reports into `spotify:state`. Only the frame's own page is heard.
 */
export class SpotifyRelay {
  readonly store = new SpotifyStore()
  url = $state('')

  private asked = false
  /** Tracks in a row that the page could not play. */
  private unplayable = 0
  private booted = false
  private queue: Posted[] = []
  private target: Window | null = null
  private readonly events = new Subscriptions()
  private stopListening = () => {}

  constructor(private readonly texts: () => SpotifyTexts) {}

  /** Whether the frame is there: only while the account is connected and the address known. */
  get shown(): boolean {
    return this.store.status.connected && this.url !== ''
  }

  start(): void {
    if (!inFramework()) return
    const messages = (ev: MessageEvent) => this.onMessage(ev)
    const press = () => this.post({ kind: 'activate' })
    window.addEventListener('message', messages)
    window.addEventListener('pointerdown', press, true)
    this.stopListening = () => {
      window.removeEventListener('message', messages)
      window.removeEventListener('pointerdown', press, true)
    }
    void this.events.follow('spotify:command', (command) => this.post(pageMessage(command)))
    void this.store.start()
  }

  dispose(): void {
    this.events.stop()
    this.stopListening()
    this.store.dispose()
  }

  /** Asks for the page's address the first time the account is seen connected. */
  async fetchUrl(): Promise<void> {
    if (this.asked || !inFramework()) return
    this.asked = true
    try {
      this.url = await invoke('spotify_player_url')
    } catch (error) {
      this.asked = false
      logMessage('error', `nie mogę odczytać adresu odtwarzacza Spotify: ${errorText(error)}`)
    }
  }

  /** The current frame's window; a new frame (or none) must boot afresh. */
  attach(target: Window | null): void {
    if (target === this.target) return
    this.target = target
    this.booted = false
  }

  private pageOrigin(): string | null {
    try {
      return new URL(this.url).origin
    } catch {
      return null
    }
  }

  private deliver(message: Posted & Field): void {
    const origin = this.pageOrigin()
    if (this.target && origin) this.target.postMessage({ source: 'nuvra', ...message }, origin)
  }

  /** Before the boot only the latest command of each kind waits, in the order the latest came. */
  post(message: Posted): void {
    if (this.booted && this.target) {
      this.deliver(message)
      return
    }
    this.queue = this.queue.filter((queued) => queued.kind !== message.kind)
    this.queue.push(message)
  }

  onMessage(ev: MessageEvent): void {
    if (!this.target || ev.source !== this.target || ev.origin !== this.pageOrigin()) return
    const data = ev.data as Field | null
    if (!data || typeof data !== 'object' || data.source !== 'nuvra-spotify') return
    void this.onPage(data)
  }

  async onPage(data: Field): Promise<void> {
    switch (data.kind) {
      case 'boot':
        this.booted = true
        for (const message of this.queue.splice(0)) this.deliver(message)
        break
      case 'token': {
        const id = data.id
        try {
          this.deliver({ kind: 'token', id, value: await invoke('spotify_token') })
        } catch (error) {
          logMessage('error', `nie mogę odnowić tokenu Spotify: ${errorText(error)}`)
          this.deliver({ kind: 'token', id, error: errorText(error) })
        }
        break
      }
      case 'state':
        this.unplayable = 0
        await emit('spotify:state', {
          position: num(data.position),
          duration: num(data.duration),
          playing: data.playing === true,
          ended: data.ended === true,
          error: null,
        }).catch(() => {})
        break
      case 'error': {
        logMessage('warn', `odtwarzacz Spotify: ${String(data.message)}`)
        const error = playerProblemText(this.texts(), data.errorKind, data.message)
        // A track the page cannot play ends at once, as a track's end does, so the queue moves
        // on; a queue of nothing else stops moving after a round of them rather than going
        // round for ever.
        const ended = data.unplayable === true && ++this.unplayable <= MAX_UNPLAYABLE_IN_A_ROW
        await emit('spotify:state', { position: 0, duration: 0, playing: false, ended, error }).catch(() => {})
        break
      }
    }
  }
}

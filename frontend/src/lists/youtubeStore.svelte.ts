import type { ArgsOf, CommandAnswering } from '../shell/commandMap'
import { errorText, inFramework, invoke } from '../shell/framework'
import { logMessage } from '../shell/log'
import { Subscriptions } from '../shell/subscriptions'
import { emptyYoutubeStatus, type YoutubeStatus } from '../records/youtube'
import { distinctBy } from './distinct'

/**
 * A window's copy of the YouTube account, replaced by every command's answer and by every
 * `youtube:changed`, whichever arrives last; the operations call the account commands.
 */
export class YoutubeStore {
  status: YoutubeStatus = $state.raw(emptyYoutubeStatus())

  private events = new Subscriptions()
  private subscribed = false

  private async run<K extends CommandAnswering<YoutubeStatus>>(command: K, ...args: ArgsOf<K>): Promise<void> {
    if (!inFramework()) return
    try {
      this.take(await invoke(command, ...args))
    } catch (error) {
      logMessage('error', `${command} nie powiodło się: ${errorText(error)}`)
    }
  }

  async start(): Promise<void> {
    if (!inFramework()) return
    if (!this.subscribed) {
      this.subscribed = true
      this.events = new Subscriptions()
      await this.events.follow('youtube:changed', (status) => this.take(status))
    }
    await this.refresh()
  }

  /** Each list once, so that one the service gave twice cannot break the panel. */
  private take(status: YoutubeStatus): void {
    const byId = (list: { id: string }) => list.id
    this.status = { ...status, lists: distinctBy(status.lists, byId), pinned: distinctBy(status.pinned, byId) }
  }

  dispose(): void {
    this.subscribed = false
    this.events.stop()
  }

  refresh = () => this.run('youtube_status')
  configure = (clientId: string, clientSecret: string) => this.run('youtube_configure', { clientId, clientSecret })
  connect = () => this.run('youtube_connect')
  disconnect = () => this.run('youtube_disconnect')
  reload = () => this.run('youtube_reload')
  load = (list: string) => this.run('youtube_load', { list })
  pin = (url: string) => this.run('youtube_pin', { url })
  unpin = (id: string) => this.run('youtube_unpin', { id })
}

// The search side of the internet sources panel: the results of the last successful search,
// whether one runs, the footer's error and the collection title. Searches are numbered, so an
// answer that arrives after the user has started another search never covers the newer results.
import type { CommandArgs, CommandResult } from '../../shell/commandMap'
import { errorText } from '../../shell/framework'
import { logMessage } from '../../shell/log'
import { collectionTitle, RequestOrder, type SourceId, type SourceItem } from './sourcesModel'

export type SearchCall = (args: CommandArgs<'source_search'>) => Promise<CommandResult<'source_search'>>

export class SourcesSearch {
  results: SourceItem[] = $state.raw([])
  searching = $state(false)
  searched = $state(false)
  error = $state('')
  title = $state('')

  private order = new RequestOrder()

  constructor(
    private readonly call: SearchCall,
    /** Called when the catalogue answers "no-key": the panel then asks for the key. */
    private readonly onNoKey: () => void,
  ) {}

  /** A new source: everything starts afresh and answers still on their way are dropped. */
  reset(): void {
    this.order.forget()
    this.results = []
    this.searching = false
    this.searched = false
    this.error = ''
  }

  /** A failure of a panel call: "no-key" asks for the key, anything else goes to the footer and the log. */
  report(source: SourceId, failure: unknown): void {
    const message = errorText(failure)
    if (message === 'no-key') {
      this.onNoKey()
      return
    }
    this.error = message
    logMessage('warn', `źródła (${source}): ${message}`)
  }

  async search(source: SourceId, query: string, key: string | null, chipLabel: string | null, tabLabel: string): Promise<void> {
    const ticket = this.order.start()
    this.searching = true
    this.error = ''
    try {
      const answer = await this.call({ source, query, key })
      if (!this.order.isLatest(ticket)) return
      this.results = answer
      this.title = collectionTitle(chipLabel, query, tabLabel)
      this.searched = true
    } catch (failure) {
      if (!this.order.isLatest(ticket)) return
      this.results = []
      this.report(source, failure)
    } finally {
      if (this.order.isLatest(ticket)) this.searching = false
    }
  }
}

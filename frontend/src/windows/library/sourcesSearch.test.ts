import { describe, expect, it, vi } from 'vitest'
import type { CommandArgs } from '../../shell/commandMap'
import type { SourceItem } from './sourcesModel'
import { SourcesSearch } from './sourcesSearch.svelte'

const item = (id: string): SourceItem => ({ id, title: id, subtitle: '', url: '', duration: 0, container: true })

// A search call whose answers the test gives, in any order.
function pending() {
  const calls: Array<{ args: CommandArgs<'source_search'>; answer: (items: SourceItem[]) => void; refuse: (e: string) => void }> = []
  const call = (args: CommandArgs<'source_search'>) =>
    new Promise<SourceItem[]>((answer, refuse) => calls.push({ args, answer, refuse }))
  return { calls, call }
}

describe('sources search', () => {
  it('keeps the newest search when an older one answers last', async () => {
    const { calls, call } = pending()
    const search = new SourcesSearch(call, () => {})
    const older = search.search('radio', 'jazz', null, null, 'radio')
    const newer = search.search('radio', 'rock', null, 'rock', 'radio')
    expect(calls.map((c) => c.args)).toEqual([
      { source: 'radio', query: 'jazz', key: null },
      { source: 'radio', query: 'rock', key: null },
    ])
    calls[1].answer([item('rock')])
    await newer
    expect(search.searching).toBe(false)
    calls[0].answer([item('jazz')])
    await older
    expect(search.results.map((r) => r.id)).toEqual(['rock'])
    expect(search.title).toBe('rock')
    // A late failure does not empty the newer results either.
    const late = search.search('radio', 'x', null, null, 'radio')
    const last = search.search('radio', 'y', null, null, 'radio')
    calls[3].answer([item('y')])
    await last
    calls[2].refuse('serwer odpowiedział błędem 500')
    await late
    expect([search.results.map((r) => r.id), search.error]).toEqual([['y'], ''])
  })

  it('shows the running state until the newest answer, and drops answers of an earlier source', async () => {
    const { calls, call } = pending()
    const search = new SourcesSearch(call, () => {})
    const first = search.search('audius', '', null, null, 'audius')
    expect(search.searching).toBe(true)
    search.reset()
    expect(search.searching).toBe(false)
    calls[0].answer([item('old')])
    await first
    expect([search.results, search.searched]).toEqual([[], false])
  })

  it.each([
    [null, '  lofi  ', 'lofi'],
    ['Polska', 'cc:PL', 'Polska'],
    [null, '', 'radio'],
  ])('titles the collection (chip %j, text %j) %j', async (chip, query, title) => {
    const search = new SourcesSearch(async () => [item('a')], () => {})
    await search.search('radio', query, null, chip, 'radio')
    expect([search.title, search.searched]).toEqual([title, true])
  })

  it('empties the results on failure; no-key asks for the key instead of showing it', async () => {
    const log = vi.spyOn(console, 'warn').mockImplementation(() => {})
    let asked = 0
    let answer: () => Promise<SourceItem[]> = async () => [item('a')]
    const search = new SourcesSearch(() => answer(), () => asked++)
    await search.search('jamendo', '', 'k', null, 'jamendo')
    answer = async () => {
      throw 'no-key'
    }
    await search.search('jamendo', '', 'k', null, 'jamendo')
    expect([search.results, search.error, asked]).toEqual([[], '', 1])
    answer = async () => {
      throw 'brak połączenia z serwerem: timeout'
    }
    await search.search('archive', 'x', null, null, 'archive')
    expect(search.error).toBe('brak połączenia z serwerem: timeout')
    expect(log).toHaveBeenCalledWith('źródła (archive): brak połączenia z serwerem: timeout')
    // searched stays from the earlier success: the panel then shows neither note nor "nothing".
    expect(search.searched).toBe(true)
    log.mockRestore()
  })
})

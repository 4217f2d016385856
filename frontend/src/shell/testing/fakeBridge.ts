import type { CommandArgs, CommandName, CommandResult } from '../commandMap'

// A page inside the program for tests: the framework mark and a message handler that records
// every message and answers it from a table. Commands and framework operations ("plugin:…")
// are answered by name (an answer may be a promise, to arrive when the test settles it); a
// throwing answer becomes the failure with the thrown text, a name
// without an answer yields null. Events are delivered by name as from the backend.

export type Message = { cmd?: string; op?: string; args: Record<string, unknown> }
export type Answer = (args: Record<string, unknown>) => unknown

/** A command's answer has the command's own argument and result types. */
export type FakeAnswers = {
  [K in CommandName]?: (args: CommandArgs<K>) => CommandResult<K> | Promise<CommandResult<K>>
} & {
  [operation: string]: Answer | undefined
}

export interface FakeBridge {
  /** Every message the page sent, commands and operations, in order. */
  sent: Message[]
  answers: FakeAnswers
  /** The calls of one command or operation. */
  commands(name: string): Array<{ cmd: string; args: Record<string, unknown> }>
  fire(event: string, payload: unknown, source?: string): void
  remove(): void
}

type Page = { __nuvra_event?: (name: string, payload: unknown, source: string) => void }
const page = () => (globalThis as { window?: Page }).window

// The shell installs its event dispatcher when its module is loaded; a page installed later
// (the module cached by an earlier test of the same file) gets it handed over.
let dispatcher: Page['__nuvra_event']

export function installFakeBridge(label = 'main'): FakeBridge {
  dispatcher = page()?.__nuvra_event ?? dispatcher
  const bridge: FakeBridge = {
    sent: [],
    answers: {},
    commands: (name) =>
      bridge.sent.filter((m) => (m.cmd ?? m.op) === name).map((m) => ({ cmd: name, args: m.args })),
    fire: (event, payload, source = 'backend') => page()?.__nuvra_event?.(event, payload, source),
    remove: () => {
      dispatcher = page()?.__nuvra_event ?? dispatcher
      delete (globalThis as { window?: Page }).window
    },
  }
  const postMessage = async (text: string) => {
    const message = JSON.parse(text) as Message
    bridge.sent.push(message)
    const answer = bridge.answers[message.cmd ?? message.op ?? ''] as Answer | undefined
    try {
      // An answer may be a promise, which the test settles when it wants the answer to arrive.
      return JSON.stringify({ ok: true, value: (await answer?.(message.args)) ?? null })
    } catch (error) {
      return JSON.stringify({ ok: false, error: String(error) })
    }
  }
  ;(globalThis as unknown as { window: object }).window = {
    __nuvra_event: dispatcher,
    __NUVRA__: { label, version: '1.1.0', platform: 'linux' },
    webkit: { messageHandlers: { nuvra: { postMessage } } },
  }
  return bridge
}

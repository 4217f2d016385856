// A stand-in for the native bridge in tests: commands are recorded and answered from a
// table (a throwing answer becomes the command's failure), events are delivered by name.
export type Answer = (args: Record<string, unknown>) => unknown

export interface FakeBridge {
  sent: Array<{ cmd: string; args: Record<string, unknown> }>
  answers: Record<string, Answer>
  commands(name: string): Array<{ cmd: string; args: Record<string, unknown> }>
  fire(event: string, payload: unknown): void
  remove(): void
}

// The shell installs its event dispatcher once, when its module is first loaded; later
// stand-in windows of the same test file get it handed over.
let dispatcher: unknown

export function installFakeBridge(label = 'main'): FakeBridge {
  const bridge: FakeBridge = {
    sent: [],
    answers: {},
    commands: (name) => bridge.sent.filter((call) => call.cmd === name),
    fire: (event, payload) => (globalThis as unknown as { window: Window }).window.__nuvra_event?.(event, payload, 'backend'),
    remove: () => {
      dispatcher = (globalThis as { window?: { __nuvra_event?: unknown } }).window?.__nuvra_event ?? dispatcher
      delete (globalThis as { window?: object }).window
    },
  }
  const postMessage = async (text: string) => {
    const message = JSON.parse(text) as { cmd?: string; op?: string; args: Record<string, unknown> }
    const name = message.cmd ?? message.op ?? ''
    bridge.sent.push({ cmd: name, args: message.args })
    try {
      return JSON.stringify({ ok: true, value: bridge.answers[name]?.(message.args) ?? null })
    } catch (error) {
      return JSON.stringify({ ok: false, error: String(error) })
    }
  }
  ;(globalThis as unknown as { window: object }).window = {
    __nuvra_event: dispatcher,
    __NUVRA__: { label, version: '1', platform: 'linux' },
    webkit: { messageHandlers: { nuvra: { postMessage } } },
  }
  return bridge
}

import { vi } from 'vitest'

export type Reply = { ok: boolean; value?: unknown; error?: string }
export type Message = { cmd?: string; op?: string; args: object }

// A page inside the program: the framework mark and a message handler that answers
// from a table and records every message it got.
export function fakeProgram(answer: (message: Message) => Reply, label = 'options') {
  const sent: Message[] = []
  const page = {
    __NUVRA__: { label, version: '1.1.0', platform: 'linux' },
    webkit: {
      messageHandlers: {
        nuvra: {
          postMessage: async (text: string) => {
            const message = JSON.parse(text)
            sent.push(message)
            return JSON.stringify(answer(message))
          },
        },
      },
    },
  } as Record<string, unknown>
  vi.stubGlobal('window', page)
  return { page, sent }
}

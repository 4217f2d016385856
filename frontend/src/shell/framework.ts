// The page side of the native bridge: commands, framework operations, events, window
// handles, menus, the open dialog and the log sink. Everything here is guarded by the
// framework mark, so a page opened in an ordinary browser renders with defaults.
import type { ArgsOf, CommandName, CommandResult } from './commandMap'
import type { EventName, EventPayload } from './eventMap'
import type { WindowLabel } from './windowLabels'

interface FrameworkMark {
  label: string
  version: string
  platform: string
  /** The display's GL adapter (the screen window only): WebGL sees a masked name. */
  glAdapter?: string
  /** Test builds only: WebGL2 may run on the processor. */
  softwareGl?: boolean
}

interface MessageHandler {
  postMessage(message: string): Promise<unknown>
}

type EventHandler = (payload: unknown, source: string) => void

declare global {
  interface Window {
    __NUVRA__?: FrameworkMark
    __nuvra_event?: (name: string, payload: unknown, source: string) => void
    webkit?: { messageHandlers?: { nuvra?: MessageHandler } }
  }
}

export function inFramework(): boolean {
  return typeof window !== 'undefined' && window.__NUVRA__ !== undefined
}

export function frameworkLabel(): string | undefined {
  return inFramework() ? window.__NUVRA__?.label : undefined
}

/** The text a rejection carries: the backend's error string as it stands. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error
  if (error instanceof Error) return error.message
  try {
    return JSON.stringify(error)
  } catch {
    return String(error)
  }
}

interface Envelope {
  ok: boolean
  value?: unknown
  error?: string
}

async function post(message: object): Promise<unknown> {
  const handler = window.webkit?.messageHandlers?.nuvra
  if (!inFramework() || !handler) throw 'poza programem'
  const reply = await handler.postMessage(JSON.stringify(message))
  const envelope = (typeof reply === 'string' ? JSON.parse(reply) : reply) as Envelope
  if (envelope && envelope.ok) return envelope.value ?? null
  throw envelope?.error ?? 'pusta odpowiedź'
}

/** A program command of the command map. Rejects with the backend's error text. */
export function invoke<K extends CommandName>(cmd: K, ...[args]: ArgsOf<K>): Promise<CommandResult<K>> {
  return post({ cmd, args: args ?? {} }) as Promise<CommandResult<K>>
}

/** A framework operation such as "plugin:window|hide". */
export function frameworkOp<T = unknown>(op: string, args: object = {}): Promise<T> {
  return post({ op, args }) as Promise<T>
}

// ---- events ---------------------------------------------------------------

const listeners = new Map<string, Set<EventHandler>>()

function dispatchEvent(name: string, payload: unknown, source: string): void {
  const handlers = listeners.get(name)
  if (!handlers) return
  for (const handler of [...handlers]) {
    try {
      handler(payload, source)
    } catch (error) {
      console.error(`${name}: ${errorText(error)}`)
    }
  }
}

if (typeof window !== 'undefined') window.__nuvra_event = dispatchEvent

/** Registers a handler for an event of the event map from any sender; yields its unlisten operation. */
export async function listen<E extends EventName>(
  name: E,
  handler: (payload: EventPayload<E>, source: string) => void,
): Promise<() => void> {
  if (!inFramework()) throw 'poza programem'
  const set = listeners.get(name) ?? new Set<EventHandler>()
  listeners.set(name, set)
  const entry = handler as EventHandler
  set.add(entry)
  return () => {
    set.delete(entry)
  }
}

export function emit<E extends EventName>(event: E, payload: EventPayload<E>): Promise<void> {
  return frameworkOp('plugin:event|emit', { event, payload })
}

// ---- windows --------------------------------------------------------------

export interface Position {
  x: number
  y: number
}

export interface Size {
  width: number
  height: number
}

export interface CloseRequest {
  preventDefault(): void
}

export class WindowHandle {
  constructor(readonly label: string) {}

  private op<T>(name: string, extra: object = {}): Promise<T> {
    return frameworkOp<T>(`plugin:window|${name}`, { label: this.label, ...extra })
  }

  minimize(): Promise<void> {
    return this.op('minimize')
  }
  toggleMaximize(): Promise<void> {
    return this.op('toggle_maximize')
  }
  close(): Promise<void> {
    return this.op('close')
  }
  hide(): Promise<void> {
    return this.op('hide')
  }
  destroy(): Promise<void> {
    return this.op('destroy')
  }
  /** Moves the window with the pointer until the button is released; `from` is the screen point
   * of the press, so the window keeps its place under the pointer however late the move begins. */
  startDragging(from?: Position): Promise<void> {
    return this.op('start_dragging', from ? { x: Math.round(from.x), y: Math.round(from.y) } : {})
  }
  outerPosition(): Promise<Position> {
    return this.op('outer_position')
  }
  outerSize(): Promise<Size> {
    return this.op('outer_size')
  }
  scaleFactor(): Promise<number> {
    return this.op('scale_factor')
  }
  isFocused(): Promise<boolean> {
    return this.op('is_focused')
  }
  isVisible(): Promise<boolean> {
    return this.op('is_visible')
  }
  setPosition(position: Position): Promise<void> {
    return this.op('set_position', { x: Math.round(position.x), y: Math.round(position.y) })
  }
  isFullscreen(): Promise<boolean> {
    return this.op('is_fullscreen')
  }
  setFullscreen(value: boolean): Promise<void> {
    return this.op('set_fullscreen', { value })
  }
}

const closeHandlers = new Set<(request: CloseRequest) => void | Promise<void>>()

// The native close is always held back and handed to the page: a window whose page
// prevents nothing is then destroyed, so a window without handlers still closes.
if (typeof window !== 'undefined') {
  const set = new Set<EventHandler>()
  set.add(() => {
    let prevented = false
    const request: CloseRequest = { preventDefault: () => (prevented = true) }
    for (const handler of closeHandlers) void handler(request)
    if (!prevented) currentWindow().destroy().catch(() => {})
  })
  listeners.set('nuvra://close-requested', set)
}

export function onCloseRequested(handler: (request: CloseRequest) => void): () => void {
  closeHandlers.add(handler)
  return () => {
    closeHandlers.delete(handler)
  }
}

export function currentWindow(): WindowHandle {
  return new WindowHandle(frameworkLabel() ?? 'main')
}

/** Another window's handle, or null when no window has that label. */
export async function windowByLabel(label: WindowLabel): Promise<WindowHandle | null> {
  const labels = await frameworkOp<string[]>('plugin:window|get_all_windows')
  return labels.includes(label) ? new WindowHandle(label) : null
}

export function appVersion(): Promise<string> {
  return frameworkOp<string>('plugin:app|version')
}

// ---- menus, dialog, log ---------------------------------------------------

export interface MenuItem {
  id?: string
  text?: string
  checked?: boolean
  enabled?: boolean
  separator?: boolean
  items?: MenuItem[]
}

/** Shows the native pop-up menu at a point of the page (logical pixels); yields the chosen id. */
export function popupMenu(items: MenuItem[], x: number, y: number): Promise<string | null> {
  return frameworkOp<string | null>('plugin:menu|popup', { items, x, y })
}

export interface DialogFilter {
  name: string
  extensions: string[]
}

export interface DialogOptions {
  title?: string
  directory?: boolean
  multiple?: boolean
  filters?: DialogFilter[]
}

export function openDialog(options: Readonly<DialogOptions>): Promise<string[] | null> {
  return frameworkOp<string[] | null>('plugin:dialog|open', options)
}

export function sendLog(level: 3 | 4 | 5, message: string, location: string): Promise<void> {
  return frameworkOp('plugin:log|log', { level, message, location })
}

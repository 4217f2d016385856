import { inFramework, sendLog } from './framework'

export type LogLevel = 'info' | 'warn' | 'error'

const LEVELS: Record<LogLevel, 3 | 4 | 5> = { info: 3, warn: 4, error: 5 }

interface Frame {
  name: string
  file: string
  line: string
  column: string
}

// WebKit writes "name@file:line:column" (an empty name for anonymous code);
// V8 writes "    at name (file:line:column)" or "    at file:line:column".
function parseFrame(text: string): Frame | null {
  const trimmed = text.trim()
  const v8 = /^at (?:(.*?) \()?(.*):(\d+):(\d+)\)?$/.exec(trimmed)
  if (v8) return { name: v8[1] ?? '', file: v8[2], line: v8[3], column: v8[4] }
  const webkit = /^(.*?)@(.*):(\d+):(\d+)$/.exec(trimmed)
  if (webkit) return { name: webkit[1], file: webkit[2], line: webkit[3], column: webkit[4] }
  return null
}

/**
 * The place of the code that called the logger, taken from a stack trace:
 * `skip` frames are dropped first (the logger itself).
 */
export function callerLocation(stack: string | undefined, skip: number): string {
  const frames = (stack ?? '')
    .split('\n')
    .map(parseFrame)
    .filter((frame): frame is Frame => frame !== null)
  const frame = frames[skip]
  if (!frame) return '<anonymous>'
  const name = frame.name.replace(/^async /, '') || '<anonymous>'
  return `${name} ${frame.file}:${frame.line}:${frame.column}`
}

function toConsole(level: LogLevel, message: string): void {
  if (level === 'error') console.error(message)
  else if (level === 'warn') console.warn(message)
  else console.log(message)
}

/** Logs through the program's log sink; never fails and never throws. */
export function logMessage(level: LogLevel, message: string): void {
  try {
    if (!inFramework()) {
      toConsole(level, message)
      return
    }
    const location = callerLocation(new Error().stack, 1)
    sendLog(LEVELS[level], message, location).catch(() => toConsole(level, message))
  } catch {
    try {
      toConsole(level, message)
    } catch {
      // nothing left to report to
    }
  }
}

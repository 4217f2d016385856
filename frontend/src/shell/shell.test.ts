import { describe, expect, it } from 'vitest'
import { callerLocation } from './log'
import { resolveRole } from './role'
import { pickLoader, windowModules } from './windowModules'

describe('window role', () => {
  it.each([
    ['the framework label wins', 'equalizer', '?okno=playlist', 'equalizer'],
    ['the query outside the program', undefined, '?okno=playlist', 'playlist'],
    ['main without a query', undefined, '', 'main'],
    ['main with other parameters', undefined, '?x=1', 'main'],
  ])('%s', (_, label, search, role) => {
    expect(resolveRole(label, search)).toBe(role)
  })
})

describe('window modules', () => {
  it('has a loader for every auxiliary label', () => {
    for (const label of ['playlist', 'about', 'library', 'tube', 'options', 'equalizer', 'turntable', 'cassette', 'lyrics', 'youtube-web'] as const) {
      expect(pickLoader(label), label).toBe(windowModules[label])
    }
  })

  it.each(['main', 'unknown', 'toString', '__proto__'])('gives %s the main window', (role) => {
    expect(pickLoader(role)).toBe(pickLoader('main'))
    expect(pickLoader(role)).not.toBe(windowModules.playlist)
  })
})

describe('caller location', () => {
  it.each([
    [
      'WebKit',
      'logMessage@nuvra-app://app/assets/index-AbC.js:1:200\nloadSkins@nuvra-app://app/assets/Options-x.js:3:44\n@nuvra-app://app/assets/Options-x.js:9:1',
      1,
      'loadSkins nuvra-app://app/assets/Options-x.js:3:44',
    ],
    ['WebKit anonymous', 'logMessage@a.js:1:2\n@b.js:3:4', 1, '<anonymous> b.js:3:4'],
    [
      'V8',
      'Error\n    at logMessage (http://127.0.0.1/a.js:1:2)\n    at async OptionsState.load (http://127.0.0.1/b.js:5:6)',
      1,
      'OptionsState.load http://127.0.0.1/b.js:5:6',
    ],
    ['V8 anonymous', 'Error\n    at logMessage (a.js:1:2)\n    at b.js:7:8', 1, '<anonymous> b.js:7:8'],
    ['no stack', undefined, 1, '<anonymous>'],
  ])('%s', (_, stack, skip, location) => {
    expect(callerLocation(stack, skip)).toBe(location)
  })
})

import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeBridge } from './testing/fakeBridge'

async function fresh() {
  vi.resetModules()
  return import('./subscriptions')
}

describe('subscriptions', () => {
  afterEach(() => vi.unstubAllGlobals())

  it.each([
    ['stopped after the registration completed', true],
    ['stopped while the registration is still on its way', false],
  ])('a listener %s hears nothing after the stop', async (_name, awaitRegistration) => {
    const bridge = installFakeBridge('options')
    const { Subscriptions } = await fresh()
    const events = new Subscriptions()
    const got: string[] = []
    const registered = events.follow('settings:lang', (code) => got.push(code))
    if (awaitRegistration) await registered
    bridge.fire('settings:lang', 'de')
    events.stop()
    await registered
    bridge.fire('settings:lang', 'fr')
    // A follow after the stop registers nothing either.
    await events.follow('settings:lang', (code) => got.push(`late ${code}`))
    bridge.fire('settings:lang', 'ja')
    expect(got).toEqual(['de'])
  })

  it('follows nothing outside the program and never fails', async () => {
    vi.stubGlobal('window', {})
    const { Subscriptions } = await fresh()
    const events = new Subscriptions()
    await expect(events.follow('playlist:changed', () => {})).resolves.toBeUndefined()
    expect(() => events.stop()).not.toThrow()
  })
})

import type { ArgsOf, CommandName } from '../shell/commandMap'
import { errorText, inFramework, invoke, popupMenu, type MenuItem } from '../shell/framework'
import { PRODUCT_NAME } from '../shell/buildSettings'
import { logMessage } from '../shell/log'
import { toggleScreen } from '../screen/screen'
import type { UiTexts } from '../texts'

/** An item that an optional module adds to the window submenu. */
export interface ExtraWindowItem {
  id: string
  text: string
  checked: boolean
  run: () => unknown
}

export type ExtraItemProvider = () => Promise<ExtraWindowItem | null>

const extraProviders: ExtraItemProvider[] = []

/** Optional modules (the stem window) offer their item here; asked anew on every press. */
export function registerWindowMenuItem(provider: ExtraItemProvider): void {
  extraProviders.push(provider)
}

const VISIBILITY_QUERIES = [
  'playlist_visible',
  'library_visible',
  'tube_visible',
  'eq_visible',
  'turntable_visible',
  'cassette_visible',
  'lyrics_visible',
] as const

export type Visibility = Record<(typeof VISIBILITY_QUERIES)[number], boolean>

export interface ProgramMenu {
  items: MenuItem[]
  actions: Record<string, () => unknown>
}

const command =
  <K extends CommandName>(name: K, ...args: ArgsOf<K>) =>
  () =>
    invoke(name, ...args)

export function buildProgramMenu(t: UiTexts, visible: Visibility, extras: readonly ExtraWindowItem[]): ProgramMenu {
  const windows: Array<[string, string, boolean, () => unknown]> = [
    ['playlist', t.playlist.title, visible.playlist_visible, command('playlist_toggle')],
    ['library', t.library.title, visible.library_visible, command('library_toggle')],
    ['tube', t.screen.title, visible.tube_visible, toggleScreen],
    ['equalizer', t.eq.title, visible.eq_visible, command('eq_toggle')],
    ['turntable', t.turntable.title, visible.turntable_visible, command('turntable_toggle')],
    ['cassette', t.cassette.title, visible.cassette_visible, command('cassette_toggle')],
    ['lyrics', t.lyrics.title, visible.lyrics_visible, command('lyrics_toggle')],
    ...extras.map((extra): [string, string, boolean, () => unknown] => [extra.id, extra.text, extra.checked, extra.run]),
  ]
  const actions: Record<string, () => unknown> = {
    about: command('show_about'),
    options: command('options_show'),
    skins: command('options_show', { tab: 'skin' }),
    visuals: command('options_show', { tab: 'visuals' }),
    addons: command('options_show', { tab: 'addons' }),
    exit: command('quit'),
  }
  const windowItems: MenuItem[] = windows.map(([id, text, checked, run]) => {
    actions[`window:${id}`] = run
    return { id: `window:${id}`, text, checked }
  })
  const items: MenuItem[] = [
    { id: 'about', text: PRODUCT_NAME },
    { separator: true },
    { id: 'options', text: t.window.options },
    { id: 'skins', text: t.window.skins },
    { id: 'visuals', text: t.window.visuals },
    { id: 'addons', text: t.window.addons },
    { text: t.window.windows, items: windowItems },
    { separator: true },
    { id: 'exit', text: t.window.exit },
  ]
  return { items, actions }
}

async function askVisibility(): Promise<Visibility> {
  const answers = await Promise.all(
    VISIBILITY_QUERIES.map((name) => invoke(name).then((value) => value === true, () => false)),
  )
  return Object.fromEntries(VISIBILITY_QUERIES.map((name, index) => [name, answers[index]])) as Visibility
}

async function askExtras(): Promise<ExtraWindowItem[]> {
  const answers = await Promise.all(extraProviders.map((provider) => provider().catch(() => null)))
  return answers.filter((item): item is ExtraWindowItem => item !== null)
}

/** Pops the program menu up under the menu button and runs the chosen item's action. */
export async function openProgramMenu(button: HTMLElement, t: () => UiTexts): Promise<void> {
  if (!inFramework()) return
  const rect = button.getBoundingClientRect()
  try {
    const [visible, extras] = await Promise.all([askVisibility(), askExtras()])
    const menu = buildProgramMenu(t(), visible, extras)
    // The pop-up takes logical pixels: the drawn rectangle of the (scaled) page already is.
    const chosen = await popupMenu(menu.items, Math.round(rect.left), Math.round(rect.bottom))
    const action = chosen === null ? undefined : menu.actions[chosen]
    // Started without waiting; their failures are not reported (the screen toggle logs its own).
    if (action) Promise.resolve().then(action).catch(() => {})
  } catch (error) {
    logMessage('error', `nie mogę otworzyć menu: ${errorText(error)}`)
  }
}


import './shell/base.css'
import './skin/tokens.css'
import { mount, tick } from 'svelte'
import { errorText, inFramework, invoke } from './shell/framework'
import { logMessage } from './shell/log'
import { windowRole } from './shell/role'
import { pickLoader } from './shell/windowModules'
import { startSkin } from './skin/applier'

async function boot(): Promise<void> {
  const target = document.getElementById('app')
  if (!target) return
  target.dataset.window = windowRole
  const load = pickLoader(windowRole)
  let module
  try {
    ;[module] = await Promise.all([load(), startSkin()])
  } catch (error) {
    // Nothing is mounted and readiness is not reported: the backend's wait times out.
    logMessage('error', `nie mogę wczytać okna ${windowRole}: ${errorText(error)}`)
    return
  }
  mount(module.default, { target })
  await tick()
  // The module's start-up (its onMount, where it begins to follow the program's events) has run:
  // from here on the window misses nothing sent to it.
  target.dataset.ready = 'true'
  if (inFramework()) invoke('window_ready', { label: windowRole }).catch(() => {})
}

void boot()

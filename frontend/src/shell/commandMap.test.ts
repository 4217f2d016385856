import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { PlaylistSnapshot } from '../records/playlist'
import type { CommandName } from './commandMap'
import { installFakeBridge } from './testing/fakeBridge'

// The type check runs over this file as over every other: each `@ts-expect-error` line must be
// a type error, or the check fails with an unused directive. The calls also run, so what the
// typed wrappers send is what the command map says.
describe('command map', () => {
  afterEach(() => vi.unstubAllGlobals())

  it('sends each command with its own argument names and refuses others at compile time', async () => {
    const bridge = installFakeBridge()
    bridge.answers.playlist_view = () => ({ entries: [], current: null, name: null })
    // @ts-expect-error: a fake answer has the command's result type too
    bridge.answers.eq_visible = () => 'yes'
    delete bridge.answers.eq_visible
    const { sent } = bridge
    vi.resetModules()
    const { callCommand } = await import('./command')
    const { invoke } = await import('./framework')

    await callCommand('playlist_add', { paths: ['/m/a.flac'] })
    // @ts-expect-error: the argument is called `paths`
    await callCommand('playlist_add', { path: ['/m/a.flac'] })
    // @ts-expect-error: a list of paths, not one
    await callCommand('playlist_add', { paths: '/m/a.flac' })
    // @ts-expect-error: the argument is required
    await callCommand('audio_seek')
    // @ts-expect-error: an argument the command does not take
    await invoke('audio_play', { seconds: 3 })
    // @ts-expect-error: no such command
    await invoke('playlist_ad', { paths: [] })
    await invoke('audio_play')
    await invoke('library_create', { parent: null, name: '' })

    const snapshot: PlaylistSnapshot | undefined = await callCommand('playlist_view')
    // @ts-expect-error: the queue is no number
    const count: number = await invoke('playlist_view')
    const visible: boolean = await invoke('eq_visible')
    expect([snapshot?.entries, count, visible]).toEqual([[], { entries: [], current: null, name: null }, null])

    expect(sent.filter((m) => m.cmd).map((m) => [m.cmd, m.args])).toEqual([
      ['playlist_add', { paths: ['/m/a.flac'] }],
      ['playlist_add', { path: ['/m/a.flac'] }],
      ['playlist_add', { paths: '/m/a.flac' }],
      ['audio_seek', {}],
      ['audio_play', { seconds: 3 }],
      ['playlist_ad', { paths: [] }],
      ['audio_play', {}],
      ['library_create', { parent: null, name: '' }],
      ['playlist_view', {}],
      ['playlist_view', {}],
      ['eq_visible', {}],
    ])
  })
})

// Every name of the map, once: the type check fails when one is missing or not in the map.
const MAP_NAMES: Record<CommandName, true> = {
  window_ready: true, window_drag_started: true, window_drag_finished: true, playlist_toggle: true,
  library_toggle: true, lyrics_toggle: true, eq_toggle: true, turntable_toggle: true, cassette_toggle: true,
  playlist_visible: true, library_visible: true, lyrics_visible: true, eq_visible: true, turntable_visible: true,
  cassette_visible: true, tube_visible: true, tube_show: true, tube_hide: true, lyrics_hide: true, lyrics_current: true,
  options_show: true, options_tab: true, show_about: true, screen_heartbeat: true, screen_blocked: true, about_open: true, reveal: true,
  quit: true, settings_snapshot: true, language: true, language_set: true, screen_kind: true, screen_kind_set: true, screen_vis: true,
  screen_crt: true, screen_crt_set: true, visualisation_active: true,
  screen_vis_set: true,
  set_visualiser_mode: true, visual_style_set: true, slider_grip_set: true, slider_round_set: true,
  set_clock_countdown: true, set_playback_modes: true, visualisation_active_set: true, audio_load: true,
  audio_play: true, audio_pause: true, audio_stop: true, audio_seek: true, audio_set_volume: true,
  audio_set_balance: true, audio_state: true, audio_listen: true, audio_unlisten: true, audio_spectrum: true,
  audio_waveform: true, audio_visual_watch: true, audio_visual_unwatch: true, audio_extensions: true, eq_state: true, eq_set: true, eq_on_set: true, eq_save: true,
  skip_silence: true, skip_silence_set: true, level_match: true, level_match_set: true, playlist_view: true,
  playlist_add: true, playlist_select: true, playlist_remove: true, playlist_next: true, playlist_previous: true,
  playlist_clear: true, playlist_cut: true, playlist_load_streams: true, library_view: true, library_create: true,
  library_rename: true, library_remove: true, library_activate: true, library_set_favorite: true, tags_read: true,
  tags_write: true, handoff_start: true, handoff_stop: true, source_search: true, source_load: true,
  youtube_status: true, youtube_configure: true, youtube_connect: true, youtube_disconnect: true,
  youtube_reload: true, youtube_load: true, youtube_pin: true, youtube_unpin: true,
  youtube_progress: true, youtube_player_url: true, youtube_adopt: true, youtube_watch: true,
  youtube_web_hole: true, spotify_status: true, spotify_configure: true, spotify_connect: true,
  spotify_disconnect: true, spotify_reload: true, spotify_load: true, spotify_add: true, spotify_search: true,
  spotify_token: true, spotify_player_url: true, cover: true, skin_list: true, skin_active: true, skin_set: true, skin_install: true,
  skin_remove: true, skin_folder: true, deconstruct: true, visual_packs: true, plugin_remove: true,
}

// The string literals of the program's own sources, where every command is registered by name.
function backendLiterals(): Set<string> {
  const literals = new Set<string>()
  const walk = (folder: string): void => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name)
      if (statSync(path).isDirectory()) walk(path)
      else if (/\.(cpp|h)$/.test(name)) for (const [, text] of readFileSync(path, 'utf8').matchAll(/"([a-z_]+)"/g)) literals.add(text)
    }
  }
  walk(new URL('../../../src', import.meta.url).pathname)
  return literals
}

describe('command names', () => {
  it('names only commands the program registers', () => {
    const known = backendLiterals()
    expect(Object.keys(MAP_NAMES).filter((name) => !known.has(name))).toEqual([])
  })
})

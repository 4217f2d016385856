// The player's bridge, answered in the page itself: the stand-in that bench/webkit_floor puts into
// the player's built page (--page) so that the page runs as it runs in the player, with no player
// behind it. The benchmark writes `window.__REPLAY__` before this script:
//   label    the window the page is (its framework mark)
//   calls    [{call, reply}]: what the page asked the player in a recording of a real run
//            (NUVRA_TEST_RECORD_BRIDGE), and the player's answer, in order
//   events   [{t, event, payload, source}]: the events the player sent that page, t seconds after
//            its first call
//   state    the last engine state the player answered while playing
//   spectra, waves   the spectrum and waveform of the recording (its visual frames, or the answers
//            of a player that was polled for them), replayed in turn
//   mode     the visualiser mode to show
//   freeze   (for pictures) after this many spectra or waveforms none is sent or answered again,
//            and the state stands still: the visualiser keeps the frame the fixed sequence led
//            to, to be compared pixel by pixel
//   strip    the features taken out of the page, for the benchmark's take-apart rows (see STRIPS,
//            and "draw", "glow", "state" below)
//   hops     each answer goes the way the player's bridge sends it, through window messages
// A page that watches the visual data (audio_visual_watch) is sent its "audio:visual" frames 30
// times a second, as the player sends them, the state in one frame in three; one that polls for
// them is answered from the same sequences. Every call is answered at once from the recording: the engine state from the recorded one moving on with the clock, anything else with the
// recorded answer of the same message (the n-th call gets the n-th answer, the last one after that),
// or of the same command, or an empty success.
(() => {
  const R = window.__REPLAY__
  const strip = new Set(R.strip || [])
  const replies = new Map()
  const byName = new Map()
  const nameOf = (body) => {
    try {
      const m = JSON.parse(body)
      return [m.cmd ?? m.op ?? '', m.args ?? {}]
    } catch {
      return ['', {}]
    }
  }
  for (const { call, reply } of R.calls) {
    if (!replies.has(call)) replies.set(call, [])
    replies.get(call).push(reply)
    byName.set(nameOf(call)[0], reply)
  }
  const used = new Map()
  const ok = (value) => JSON.stringify({ ok: true, value })
  let started = null
  let spectrum = 0
  let wave = 0
  // The state moves on as it does while a track plays: the position with the clock, the rest as
  // recorded. With "state" stripped every answer is the same, so no reactive state changes.
  const state = () => {
    const s = { ...R.state }
    if (!strip.has('state') && !R.freeze && started !== null && typeof s.position === 'number') {
      const length = typeof s.duration === 'number' && s.duration > 2 ? s.duration - 1 : 60
      s.position = (R.state.position + (performance.now() - started) / 1000) % length
    }
    return s
  }
  const next = (kind) => {
    const spectral = kind === 'spectrum'
    if (R.freeze && (spectral ? spectrum : wave) >= R.freeze) return null
    const list = spectral ? R.spectra : R.waves
    return list.length === 0 ? [] : list[(spectral ? spectrum++ : wave++) % list.length]
  }
  let watch = null
  let frames = 0
  const watched = (args) => {
    clearInterval(watch)
    watch = setInterval(() => {
      const frame = {}
      for (const kind of ['spectrum', 'waveform']) {
        const values = args[kind] ? next(kind) : null
        if (values !== null) frame[kind] = values
      }
      if (Object.keys(frame).length === 0) return
      if (frames++ % 3 === 0) frame.state = state()
      if (window.__nuvra_event) window.__nuvra_event('audio:visual', frame, 'backend')
    }, 33)
  }
  const answer = (body) => {
    const [name, args] = nameOf(body)
    if (name === 'audio_visual_watch') {
      watched(args)
      return ok(null)
    }
    if (name === 'audio_visual_unwatch') {
      clearInterval(watch)
      return ok(null)
    }
    if (name === 'audio_spectrum' || name === 'audio_waveform') {
      const values = next(name === 'audio_spectrum' ? 'spectrum' : 'waveform')
      if (values === null) return null
      return ok(args.with_state ? { values, state: state() } : values)
    }
    if (name === 'audio_state') return ok(state())
    const list = replies.get(body)
    if (list) {
      const n = used.get(body) ?? 0
      used.set(body, n + 1)
      return list[Math.min(n, list.length - 1)]
    }
    return byName.get(name) ?? ok(null)
  }
  // The events go out at their recorded times after the page's first call.
  const schedule = () => {
    for (const { t, event, payload, source } of R.events) {
      setTimeout(() => {
        if (window.__nuvra_event) window.__nuvra_event(event, JSON.parse(payload || 'null'), source)
      }, Math.max(0, t * 1000))
    }
  }
  let hop = 0
  const waiting = new Map()
  const replied = new Map()
  window.addEventListener('message', (event) => {
    const d = event.data
    if (!d || !d.__benchHop) return
    const next = (d.__benchHop === 'call' ? waiting : replied).get(d.id)
    if (d.__benchHop === 'call') waiting.delete(d.id)
    else replied.delete(d.id)
    if (next) next(d.reply)
  })
  const post = (body) => {
    if (started === null) {
      started = performance.now()
      schedule()
    }
    const reply = answer(String(body))
    if (reply === null) return new Promise(() => {})
    if (!R.hops) return Promise.resolve(reply)
    // As the player's bridge goes: the call and its answer each cross to the other script world and
    // back as a window message (platform/gtk/bridge_scripts.h), here within the page's own world.
    return new Promise((resolve) => {
      const id = ++hop
      waiting.set(id, () => window.postMessage({ __benchHop: 'reply', id, reply }, '*'))
      replied.set(id, resolve)
      window.postMessage({ __benchHop: 'call', id, body: String(body) }, '*')
    })
  }
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze({ nuvra: { postMessage: post } }) }),
  })
  window.__NUVRA__ = Object.freeze({ label: R.label, version: R.version || '1.1.0', platform: 'linux', glAdapter: '', softwareGl: false, post })

  // The visualiser mode the row measures: the page is clicked on to it, as a user would.
  if (R.mode) {
    const turn = setInterval(() => {
      const visualiser = document.querySelector('.visualiser')
      if (!visualiser || started === null) return
      if (visualiser.dataset.mode === R.mode) clearInterval(turn)
      else visualiser.click()
    }, 250)
  }

  // The take-apart: each name takes one feature out of the page; the visualiser itself stays whole.
  const keep = ':not(.visualiser):not(.visualiser *)'
  const STRIPS = {
    // The window's CSS zoom, which the benchmark puts on the view instead (webkit_floor --zoom).
    zoom: '#app { zoom: 1 !important } :root { --scale: 1 !important }',
    // The window's transparency: an opaque page (the benchmark also gives the window no alpha).
    transparency: 'html { background: #000 !important }',
    // The skin's pictures: the backdrops, the frame and the screens' bevels (background layers).
    pictures: `*${keep} { background-image: none !important; border-image: none !important }` +
      ' .visualiser { background-image: none !important }',
    // Filters and shadows outside the visualiser's own picture.
    filters: `*${keep} { filter: none !important; box-shadow: none !important; text-shadow: none !important;` +
      ' backdrop-filter: none !important; -webkit-backdrop-filter: none !important }',
    // Every element but the visualiser: nothing else paints (the layout stays as it is).
    others: 'body { background: none !important; border-image: none !important }' +
      ' body * { visibility: hidden !important } .visualiser, .visualiser * { visibility: visible !important }',
    // The clock and the position slider: still updated, never painted.
    clock: '.clock, .position { visibility: hidden !important }',
    // The position slider alone: its fill is a gradient across its length, painted whole at each step.
    slider: '.position { visibility: hidden !important }',
  }
  // The visualiser draws nothing: its canvas calls do nothing, so the page does all its work but
  // the canvas never changes.
  if (strip.has('draw')) {
    for (const name of ['fill', 'stroke', 'drawImage', 'clearRect', 'fillRect', 'strokeRect']) {
      const call = CanvasRenderingContext2D.prototype[name]
      CanvasRenderingContext2D.prototype[name] = function (...args) {
        return this.canvas.isConnected && this.canvas.closest('.visualiser') ? undefined : call.apply(this, args)
      }
    }
  }
  // The skin's glow of the lit segments, as the skin's own style would take it away.
  if (strip.has('glow')) {
    const off = () => document.documentElement.style.setProperty('--meter-glow', 'none', 'important')
    new MutationObserver(() => document.documentElement.style.getPropertyValue('--meter-glow') !== 'none' && off())
      .observe(document.documentElement, { attributes: true, attributeFilter: ['style'] })
    off()
  }
  const css = [...strip].map((name) => STRIPS[name] || '').join('\n')
  if (css) {
    const add = () => {
      const style = document.createElement('style')
      style.dataset.benchStrip = [...strip].join(' ')
      style.textContent = css
      document.head.appendChild(style)
    }
    if (document.head) add()
    else document.addEventListener('DOMContentLoaded', add)
  }
})()

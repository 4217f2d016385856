// The visualisation of the screen window: turns a kind into a preset, follows the music through
// the data loop, draws 2D presets with their painter (shown through the bloom pass where WebGL2
// works) and scene presets with the renderer on animation frames.
import { effectiveZoom } from '../../controls/pointer'
import { errorText, inFramework, invoke, listen } from '../../shell/framework'
import { logMessage } from '../../shell/log'
import { emptyMemory, type LogoImage, type PaintMemory } from '../paint/kit'
import { glowOf } from '../paint/painters'
import { BUILTIN_SCENE, FALLBACK_KIND, RANDOM_KIND } from '../../visualPacks/presets'
import type { VisualPacks } from '../../visualPacks/visualPacks.svelte'
import { ECLIPSE_SCENE } from '../eclipse'
import { num, readPreset, type PaintPreset as Preset } from '../paintPreset'
import { sceneSource } from '../prelude'
import { DataLoop } from './dataLoop'
import { drawFrame } from './frame'
import { startPace, pace } from './quality'
import { CANVAS_BUDGET, pixelSize, react, startReaction, type Reaction } from './reaction'
import { SceneRenderer } from './sceneRenderer'

export interface VisualisationParts {
  packs: VisualPacks
  /** The 2D canvas; shown itself only when WebGL2 is off. */
  canvas: HTMLCanvasElement
  /** The renderer's canvas, made by the view and placed by the caller. */
  glCanvas: HTMLCanvasElement
  allowSoftware: boolean
  /** The display's GL adapter as the program found it; empty when unknown. */
  adapter: string
  /** Told of each preset put on screen; a promise it answers holds the drawing until it settles. */
  onShown: (key: string) => Promise<unknown> | void
  /** Told whenever WebGL2 turns on or off and whether a scene preset is shown. */
  onMode: (mode: { gl: boolean; scene: boolean; eclipse: boolean }) => void
  /** The planet logo's beat scale, on every scene frame. */
  onBeat: (scale: number) => void
}

/** Asks the program for both lists in one frame, and none while the sound is silent; or for no more. */
function watchEngine(on: boolean): void {
  if (!inFramework()) return
  const asked = on ? invoke('audio_visual_watch', { spectrum: true, waveform: true, quiet: true }) : invoke('audio_visual_unwatch')
  asked.catch((error) => logMessage('error', `wizualizacja bez danych: ${errorText(error)}`))
}

export class Visualisation {
  shownKey = 'logo'
  private preset: Preset
  private readonly reaction: Reaction = startReaction()
  private memory: PaintMemory = emptyMemory()
  private readonly trail: HTMLCanvasElement
  private renderer: SceneRenderer | null = null
  private glOff = false
  private active = false
  private frameId = 0
  // The watchdog has not yet heard of the preset on screen: its first frame waits, as a frame may
  // already be on its way to the page ahead of the heartbeat that names the preset.
  private untold = false
  private told = 0
  private lastFrame = 0
  private time = 0
  private travel = 0
  private readonly pacing = startPace()
  private logo: LogoImage | null = null
  private readonly loop: DataLoop
  private stopFrames: (() => void) | null = () => {}
  private readonly visibility = () => this.loop.visibilityChanged()

  constructor(private readonly parts: VisualisationParts) {
    this.preset = readPreset(parts.packs.preset(this.shownKey))
    this.trail = document.createElement('canvas')
    this.loop = new DataLoop({
      watch: watchEngine,
      draw: (bands, wave) => this.draw(bands, wave),
      active: () => this.active,
      hidden: () => document.hidden,
    })
    document.addEventListener('visibilitychange', this.visibility)
    if (inFramework())
      void listen('audio:visual', (frame) =>
        this.loop.take(Array.isArray(frame.spectrum) ? frame.spectrum : [], Array.isArray(frame.waveform) ? frame.waveform : []),
      ).then((stop) => (this.stopFrames === null ? stop() : (this.stopFrames = stop)))
    try {
      this.renderer = new SceneRenderer((name) => this.source(name), parts.allowSoftware, parts.glCanvas, parts.adapter)
      this.renderer.onReady = () => this.renderOnce()
      this.renderer.onError = (message) => {
        logMessage('error', `scena 3D: ${message}`)
        this.webglFailed()
      }
      logMessage('info', `wizualizacja 3D na karcie: ${this.renderer.renderer}`)
    } catch (error) {
      logMessage('error', `wizualizacja 3D niedostępna: ${errorText(error)}`)
      this.glOff = true
    }
  }

  /** The full fragment source of a scene: the built-in one or a pack's body after the prelude. */
  private source(name: string): string | undefined {
    if (name === BUILTIN_SCENE) return sceneSource(ECLIPSE_SCENE)
    const body = this.parts.packs.scenes.body(name)
    return body === null ? undefined : sceneSource(body)
  }

  /** The application's logo for the logo painter. */
  setLogo(logo: LogoImage | null): void {
    this.logo = logo
  }

  /** A new kind, or a new video or cover under the same kind: "random" rolls again. */
  choose(kind: string): void {
    this.showKey(kind === RANDOM_KIND ? this.parts.packs.roll() : kind)
  }

  /** The pack list changed: the shown key may now name another preset (or none: the logo). */
  refresh(): void {
    const [key, preset] = this.pick(this.shownKey)
    if (key === this.shownKey && JSON.stringify(preset) === JSON.stringify(this.preset)) return
    this.shownKey = key
    this.preset = preset
    this.begin()
  }

  setActive(active: boolean): void {
    this.active = active
    if (active) this.loop.start()
    else this.loop.stop()
    this.syncRenderLoop()
  }

  dispose(): void {
    this.loop.stop()
    this.stopFrames?.()
    this.stopFrames = null
    document.removeEventListener('visibilitychange', this.visibility)
    cancelAnimationFrame(this.frameId)
    this.frameId = 0
    this.renderer?.dispose()
    this.renderer = null
  }

  private get gl(): boolean {
    return !this.glOff && this.renderer !== null
  }

  private isScene(): boolean {
    return this.preset.paint === 'gl'
  }

  private showKey(asked: string): void {
    const [key, preset] = this.pick(asked)
    const changed = key !== this.shownKey
    this.shownKey = key
    this.preset = preset
    if (changed || this.preset.key !== key) this.begin()
    else this.report()
  }

  /** The key and preset shown for a key: a scene needs WebGL2, and without it the logo moves in its place. */
  private pick(key: string): [string, Preset] {
    const preset = readPreset(this.parts.packs.preset(key))
    if (preset.paint !== 'gl' || this.gl) return [key, preset]
    return [FALLBACK_KIND, readPreset(this.parts.packs.preset(FALLBACK_KIND))]
  }

  private report(): void {
    const heard = this.parts.onShown(this.preset.key)
    if (heard) {
      const mine = ++this.told
      this.untold = true
      const done = () => {
        if (mine === this.told) this.untold = false
      }
      heard.then(done, done)
    }
    this.parts.onMode({ gl: this.gl, scene: this.isScene(), eclipse: this.isScene() && this.preset.scene === 'eclipse' })
  }

  /**
   * A new preset on screen: reported first (should its first frame lock the page, the watchdog
   * must blame this one), then fresh memories, a black picture, the scene selected.
   */
  private begin(): void {
    this.report()
    this.memory = emptyMemory()
    const { canvas } = this.parts
    const ctx = canvas.getContext('2d')
    if (ctx) {
      ctx.globalCompositeOperation = 'source-over'
      ctx.fillStyle = '#000'
      ctx.fillRect(0, 0, canvas.width, canvas.height)
    }
    this.trail.getContext('2d')?.clearRect(0, 0, this.trail.width, this.trail.height)
    if (this.isScene()) {
      if (this.gl && this.preset.scene) {
        try {
          this.renderer!.scene(this.preset.scene, num(this.preset.look, 0), num(this.preset.arms, 0), num(this.preset.every, 1))
          this.renderOnce()
        } catch (error) {
          logMessage('error', `scena 3D „${this.preset.key}”: ${errorText(error)}`)
          this.webglFailed()
          return
        }
      }
    } else if (this.gl) {
      this.post(0, 0, 0)
    }
    this.syncRenderLoop()
  }

  private webglFailed(): void {
    this.glOff = true
    cancelAnimationFrame(this.frameId)
    this.frameId = 0
    this.renderer?.dispose()
    this.renderer = null
    this.shownKey = 'logo'
    this.preset = readPreset(this.parts.packs.preset('logo'))
    this.begin()
  }

  private renderOnce(): void {
    if (this.gl && this.isScene()) this.renderer!.render(0, 0, 0, 0, this.reaction.hue / 360)
  }

  private post(glow: number, punch: number, seed: number): void {
    try {
      this.renderer?.post(this.parts.canvas, glow, punch, seed)
    } catch (error) {
      logMessage('error', `wizualizacja 3D niedostępna: ${errorText(error)}`)
      this.glOff = true
      this.renderer?.dispose()
      this.renderer = null
      this.report()
    }
  }

  private draw(bands: number[], wave: number[]): void {
    if (this.untold) return
    const { canvas } = this.parts
    if (this.isScene()) {
      react(this.reaction, bands, this.preset)
      if (this.gl) this.renderer!.push(bands)
      return
    }
    this.fitCanvas()
    react(this.reaction, bands, this.preset)
    const ctx = canvas.getContext('2d')
    if (!ctx) return
    const { width: w, height: h } = canvas
    drawFrame(
      {
        ctx,
        w,
        h,
        mid: Math.min(w, h),
        cx: w / 2,
        cy: h / 2,
        bands,
        wave,
        preset: this.preset,
        ...this.reaction,
        memory: this.memory,
        logo: this.logo,
        random: Math.random,
      },
      this.preset.feedback ? this.trail : null,
    )
    if (this.gl) this.post(glowOf(this.preset), this.reaction.punch, this.reaction.frame % 97)
  }

  private fitCanvas(): void {
    const { canvas } = this.parts
    const host = canvas.parentElement ?? canvas
    // The window is scaled with CSS zoom: the picture is drawn at the size it is shown, not at its layout size.
    const zoom = effectiveZoom(host)
    const [w, h] = pixelSize(host.clientWidth * zoom, host.clientHeight * zoom, devicePixelRatio, CANVAS_BUDGET)
    if (canvas.width === w && canvas.height === h) return
    canvas.width = this.trail.width = w
    canvas.height = this.trail.height = h
    this.memory.stars = []
    this.memory.particles = []
  }

  private syncRenderLoop(): void {
    const run = this.gl && this.isScene() && this.active
    if (!run) {
      cancelAnimationFrame(this.frameId)
      this.frameId = 0
      return
    }
    if (this.frameId) return
    this.time = 0
    this.travel = 0
    this.lastFrame = performance.now()
    const step = (now: number) => {
      this.frameId = requestAnimationFrame(step)
      const dt = Math.min(0.1, Math.max(0, (now - this.lastFrame) / 1000))
      this.lastFrame = now
      if (document.hidden || !this.renderer) return
      pace(this.pacing, dt)
      this.renderer.quality = this.pacing.quality
      const { level, punch, hue } = this.reaction
      this.time += dt
      this.travel += dt * (0.7 + level * 4 + punch * 6)
      this.renderer.render(this.time, this.travel, level, punch, hue / 360)
      this.parts.onBeat(1 + punch * 0.06)
    }
    this.frameId = requestAnimationFrame(step)
  }
}

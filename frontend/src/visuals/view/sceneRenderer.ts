// The WebGL2 side of the visualisation: scene programs compiled (in the background where the
// driver can), the spectrum history texture, one draw of the current scene, and the bloom and
// composite pass that shows a 2D frame.
import { BLOOM_DOWN, BLOOM_UP, COMPOSITE, FULL_SCREEN_VERTEX } from './bloomShaders'
import { historyRow, isSoftwareRenderer } from './quality'
import { effectiveZoom } from '../../controls/pointer'
import { SCENE_BUDGET, pixelSize } from './reaction'

export const NO_WEBGL = 'WebGL2 jest niedostępny albo działa tylko na procesorze'

interface Built {
  name: string
  program: WebGLProgram
  shaders: WebGLShader[]
}

interface Ready {
  program: WebGLProgram
  at: Map<string, WebGLUniformLocation | null>
}

const SCENE_UNIFORMS = ['uRes', 'uTime', 'uTravel', 'uLevel', 'uPunch', 'uHue', 'uHead', 'uLook', 'uParam', 'uHist']

function ready(gl: WebGL2RenderingContext, program: WebGLProgram, names: string[]): Ready {
  return { program, at: new Map(names.map((n) => [n, gl.getUniformLocation(program, n)])) }
}

interface Target {
  texture: WebGLTexture
  buffer: WebGLFramebuffer
  w: number
  h: number
}

export class SceneRenderer {
  readonly canvas: HTMLCanvasElement
  readonly renderer: string
  quality = 1
  onReady: () => void = () => {}
  onError: (message: string) => void = () => {}

  private readonly gl: WebGL2RenderingContext
  private readonly parallel: { COMPLETION_STATUS_KHR: number } | null
  private readonly history: WebGLTexture
  private head = 0
  private every = 1
  private pushes = 0
  private look = 0
  private param = 0
  private readonly cache = new Map<string, Ready>()
  private current: Ready | null = null
  private pending: Built | null = null
  private poll: ReturnType<typeof setInterval> | undefined
  private passes: { down: Ready; up: Ready; composite: Ready } | null = null
  private image: WebGLTexture | null = null
  private targets: Target[] = []

  /**
   * Throws NO_WEBGL when there is no WebGL2, or (unless allowed) only one that runs on the
   * processor. `adapter` is the display's adapter as the program found it, for engines that hide
   * the real name from WebGL.
   */
  constructor(
    /** The full fragment source of a scene name; none when no pack brought it. */
    private readonly source: (name: string) => string | undefined,
    allowSoftware: boolean,
    canvas: HTMLCanvasElement,
    adapter = '',
  ) {
    this.canvas = canvas
    const gl = canvas.getContext('webgl2', {
      alpha: false,
      antialias: false,
      powerPreference: 'high-performance',
      failIfMajorPerformanceCaveat: !allowSoftware,
    })
    if (!gl) throw NO_WEBGL
    this.gl = gl
    const info = gl.getExtension('WEBGL_debug_renderer_info')
    const name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER)
    this.renderer = adapter || (typeof name === 'string' && name ? name : 'nieznana')
    if (!allowSoftware && isSoftwareRenderer(this.renderer)) {
      gl.getExtension('WEBGL_lose_context')?.loseContext()
      throw NO_WEBGL
    }
    this.parallel = gl.getExtension('KHR_parallel_shader_compile') as { COMPLETION_STATUS_KHR: number } | null
    const history = gl.createTexture()
    if (!history) throw 'nie udało się utworzyć tekstury widma'
    this.history = history
    gl.bindTexture(gl.TEXTURE_2D, history)
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1)
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8, 64, 64, 0, gl.RED, gl.UNSIGNED_BYTE, new Uint8Array(64 * 64))
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.REPEAT)
  }

  // ---- programs ----

  private build(name: string, fragment: string): Built {
    const gl = this.gl
    const program = gl.createProgram()
    if (!program) throw 'nie udało się utworzyć programu'
    const shaders: WebGLShader[] = []
    for (const [kind, source] of [
      [gl.VERTEX_SHADER, FULL_SCREEN_VERTEX],
      [gl.FRAGMENT_SHADER, fragment],
    ] as const) {
      const shader = gl.createShader(kind)
      if (!shader) {
        for (const s of shaders) gl.deleteShader(s)
        gl.deleteProgram(program)
        throw 'nie udało się utworzyć shadera'
      }
      gl.shaderSource(shader, source)
      gl.compileShader(shader)
      gl.attachShader(program, shader)
      shaders.push(shader)
    }
    gl.linkProgram(program)
    return { name, program, shaders }
  }

  private drop(b: Built): void {
    for (const s of b.shaders) this.gl.deleteShader(s)
    this.gl.deleteProgram(b.program)
  }

  private validate(b: Built): void {
    const gl = this.gl
    for (const shader of b.shaders) {
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
        const log = gl.getShaderInfoLog(shader) ?? ''
        this.drop(b)
        throw `shader „${b.name}”: ${log.trim()}`
      }
    }
    if (!gl.getProgramParameter(b.program, gl.LINK_STATUS)) {
      const log = gl.getProgramInfoLog(b.program) ?? ''
      this.drop(b)
      throw `łączenie „${b.name}”: ${log.trim()}`
    }
    for (const s of b.shaders) {
      gl.detachShader(b.program, s)
      gl.deleteShader(s)
    }
  }

  private direct(name: string, fragment: string, uniforms: string[]): Ready {
    const b = this.build(name, fragment)
    this.validate(b)
    return ready(this.gl, b.program, uniforms)
  }

  /** Selects a scene; a program still compiling becomes current once the driver is done with it. */
  scene(name: string, look = 0, param = 0, every = 1): void {
    this.look = look
    this.param = param
    this.every = Math.max(1, every)
    const cached = this.cache.get(name)
    if (cached) {
      if (this.pending) this.drop(this.pending)
      this.pending = null
      clearInterval(this.poll)
      this.current = cached
      return
    }
    const source = this.source(name)
    if (source === undefined) throw `brak sceny „${name}” — pakiet wizualizacji nie jest zainstalowany`
    const built = this.build(name, source)
    if (!this.parallel) {
      this.validate(built)
      this.current = ready(this.gl, built.program, SCENE_UNIFORMS)
      this.cache.set(name, this.current)
      return
    }
    if (this.pending && this.pending !== built) this.drop(this.pending)
    this.pending = built
    this.current = null
    clearInterval(this.poll)
    this.poll = setInterval(() => this.settle(), 80)
    this.settle()
  }

  private settle(): void {
    const b = this.pending
    if (!b || !this.parallel) return
    if (!this.gl.getProgramParameter(b.program, this.parallel.COMPLETION_STATUS_KHR)) return
    this.pending = null
    clearInterval(this.poll)
    try {
      this.validate(b)
      this.current = ready(this.gl, b.program, SCENE_UNIFORMS)
      this.cache.set(b.name, this.current)
      this.onReady()
    } catch (error) {
      this.onError(String(error))
    }
  }

  // ---- the history ----

  push(bands: readonly number[]): void {
    this.pushes += 1
    if (this.pushes % this.every !== 0) return
    const gl = this.gl
    this.head = (this.head + 1) % 64
    gl.bindTexture(gl.TEXTURE_2D, this.history)
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false)
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1)
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, this.head, 64, 1, gl.RED, gl.UNSIGNED_BYTE, historyRow(bands))
  }

  /** The row of the newest stored reading. */
  get newest(): number {
    return this.head
  }

  // ---- drawing ----

  private fit(w: number, h: number): void {
    if (this.canvas.width !== w) this.canvas.width = w
    if (this.canvas.height !== h) this.canvas.height = h
  }

  render(time: number, travel: number, level: number, punch: number, hue: number): void {
    this.settle()
    const r = this.current
    if (!r) return
    const gl = this.gl
    // Drawn at the size the canvas is shown, under the window's CSS zoom.
    const zoom = effectiveZoom(this.canvas)
    const [w, h] = pixelSize(this.canvas.clientWidth * zoom, this.canvas.clientHeight * zoom, devicePixelRatio, SCENE_BUDGET, this.quality, 2)
    this.fit(w, h)
    gl.bindFramebuffer(gl.FRAMEBUFFER, null)
    gl.viewport(0, 0, w, h)
    gl.disable(gl.BLEND)
    gl.useProgram(r.program)
    gl.uniform2f(r.at.get('uRes')!, w, h)
    gl.uniform1f(r.at.get('uTime')!, time)
    gl.uniform1f(r.at.get('uTravel')!, travel)
    gl.uniform1f(r.at.get('uLevel')!, level)
    gl.uniform1f(r.at.get('uPunch')!, punch)
    gl.uniform1f(r.at.get('uHue')!, hue)
    gl.uniform1f(r.at.get('uHead')!, this.head)
    gl.uniform1i(r.at.get('uLook')!, this.look)
    gl.uniform1f(r.at.get('uParam')!, this.param)
    gl.activeTexture(gl.TEXTURE0)
    gl.bindTexture(gl.TEXTURE_2D, this.history)
    gl.uniform1i(r.at.get('uHist')!, 0)
    gl.drawArrays(gl.TRIANGLES, 0, 3)
  }

  private texture(): WebGLTexture | null {
    const gl = this.gl
    const t = gl.createTexture()
    if (!t) return null
    gl.bindTexture(gl.TEXTURE_2D, t)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE)
    return t
  }

  private levels(w: number, h: number): Target[] {
    const gl = this.gl
    const sizes = Array.from({ length: 5 }, (_, t) => [Math.max(2, w >> (t + 1)), Math.max(2, h >> (t + 1))])
    if (this.targets.length === 5 && this.targets.every((t, i) => t.w === sizes[i][0] && t.h === sizes[i][1])) return this.targets
    this.freeTargets()
    for (const [tw, th] of sizes) {
      const texture = this.texture()
      const buffer = gl.createFramebuffer()
      if (!texture || !buffer) throw 'nie udało się utworzyć celu renderowania'
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, tw, th, 0, gl.RGBA, gl.UNSIGNED_BYTE, null)
      gl.bindFramebuffer(gl.FRAMEBUFFER, buffer)
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0)
      this.targets.push({ texture, buffer, w: tw, h: th })
    }
    return this.targets
  }

  private freeTargets(): void {
    for (const t of this.targets) {
      this.gl.deleteTexture(t.texture)
      this.gl.deleteFramebuffer(t.buffer)
    }
    this.targets = []
  }

  private pass(r: Ready, source: WebGLTexture, texel: [number, number], into: Target | null, w: number, h: number): void {
    const gl = this.gl
    gl.bindFramebuffer(gl.FRAMEBUFFER, into ? into.buffer : null)
    gl.viewport(0, 0, w, h)
    gl.useProgram(r.program)
    gl.activeTexture(gl.TEXTURE0)
    gl.bindTexture(gl.TEXTURE_2D, source)
    gl.uniform1i(r.at.get('uSrc')!, 0)
    gl.uniform2f(r.at.get('uTexel')!, texel[0], texel[1])
    gl.drawArrays(gl.TRIANGLES, 0, 3)
  }

  /** Shows a 2D frame through the bloom and the composite pass. */
  post(frame: HTMLCanvasElement, glow: number, punch: number, seed: number): void {
    const { width: w, height: h } = frame
    if (w < 2 || h < 2) return
    const gl = this.gl
    this.passes ??= {
      down: this.direct('poświata ↓', BLOOM_DOWN, ['uSrc', 'uTexel', 'uFirst']),
      up: this.direct('poświata ↑', BLOOM_UP, ['uSrc', 'uTexel']),
      composite: this.direct('kompozycja', COMPOSITE, ['uImage', 'uGlowTex', 'uGlow', 'uPunch', 'uSeed']),
    }
    const { down, up, composite } = this.passes
    this.fit(w, h)
    this.image ??= this.texture()
    if (!this.image) throw 'nie udało się utworzyć tekstury obrazu'
    gl.bindTexture(gl.TEXTURE_2D, this.image)
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true)
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, frame)
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false)
    gl.disable(gl.BLEND)
    let bloom: WebGLTexture | null = null
    if (glow > 0) {
      const levels = this.levels(w, h)
      gl.useProgram(down.program)
      levels.forEach((t, i) => {
        const from = i === 0 ? { texture: this.image!, w, h } : levels[i - 1]
        gl.useProgram(down.program)
        gl.uniform1i(down.at.get('uFirst')!, i === 0 ? 1 : 0)
        this.pass(down, from.texture, [1 / from.w, 1 / from.h], t, t.w, t.h)
      })
      gl.enable(gl.BLEND)
      gl.blendFunc(gl.ONE, gl.ONE)
      for (let t = 4; t >= 1; t--) {
        const from = levels[t]
        this.pass(up, from.texture, [1 / from.w, 1 / from.h], levels[t - 1], levels[t - 1].w, levels[t - 1].h)
      }
      gl.disable(gl.BLEND)
      bloom = levels[0].texture
    }
    gl.bindFramebuffer(gl.FRAMEBUFFER, null)
    gl.viewport(0, 0, w, h)
    gl.useProgram(composite.program)
    gl.activeTexture(gl.TEXTURE0)
    gl.bindTexture(gl.TEXTURE_2D, this.image)
    gl.uniform1i(composite.at.get('uImage')!, 0)
    gl.activeTexture(gl.TEXTURE1)
    gl.bindTexture(gl.TEXTURE_2D, bloom ?? this.image)
    gl.uniform1i(composite.at.get('uGlowTex')!, 1)
    gl.uniform1f(composite.at.get('uGlow')!, glow > 0 ? glow : 0)
    gl.uniform1f(composite.at.get('uPunch')!, punch)
    gl.uniform1f(composite.at.get('uSeed')!, seed)
    gl.drawArrays(gl.TRIANGLES, 0, 3)
    gl.activeTexture(gl.TEXTURE0)
  }

  dispose(): void {
    const gl = this.gl
    clearInterval(this.poll)
    if (this.pending) this.drop(this.pending)
    this.pending = null
    for (const r of this.cache.values()) gl.deleteProgram(r.program)
    this.cache.clear()
    if (this.passes) for (const r of Object.values(this.passes)) gl.deleteProgram(r.program)
    this.passes = null
    this.freeTargets()
    if (this.image) gl.deleteTexture(this.image)
    gl.deleteTexture(this.history)
    this.current = null
    gl.getExtension('WEBGL_lose_context')?.loseContext()
  }
}

// Draws the cassette on the graphics card: one full-screen triangle whose fragment
// stage ray-marches the signed-distance model in cassetteShader.ts.
import { cassetteCamera, FOCAL, frameBody, reelUnder, type Camera, type Framing } from './cassetteCamera'
import {
  GUIDE_RADIUS,
  GUIDES,
  HUBS,
  outerTangent,
  reelPacks,
  TAPE_EXTRA,
  type Reel,
} from './cassetteRenderer'
import { FRAGMENT_SHADER, VERTEX_SHADER } from './cassetteShader'
import { LABEL_PX_PER_MM } from './labelPrinter'
import { canvasRatio, ReelAnimation } from './reelAnimation'
import { paperImage, stippleImage } from './surfaceTextures'

const TEXTURE_SIZE = 256
const UNIFORMS = [
  'u_size',
  'u_scale',
  'u_offset',
  'u_focal',
  'u_eye',
  'u_right',
  'u_up',
  'u_forward',
  'u_angles',
  'u_packs',
  'u_tapeLeft',
  'u_tapeRight',
  'u_labelLod',
  'u_label',
  'u_stipple',
  'u_paper',
] as const
type Uniform = (typeof UNIFORMS)[number]

export class GpuCassetteRenderer {
  private readonly gl: WebGL2RenderingContext
  private readonly program: WebGLProgram
  private readonly shaders: WebGLShader[] = []
  private readonly vertices: WebGLVertexArrayObject
  private readonly uniforms = {} as Record<Uniform, WebGLUniformLocation | null>
  private readonly textures: { label: WebGLTexture; stipple: WebGLTexture; paper: WebGLTexture }
  private readonly camera: Camera = cassetteCamera()
  private framing: Framing = { scale: 1, offset: [0, 0] }
  private readonly reels = new ReelAnimation(
    () => this.draw(),
    () => this.resize(),
  )
  private width = 1
  private height = 1
  private ratio = 1

  constructor(private readonly canvas: HTMLCanvasElement) {
    const gl = canvas.getContext('webgl2', { antialias: false, alpha: false, preserveDrawingBuffer: true })
    if (!gl) throw new Error('WebGL2 niedostępny')
    this.gl = gl
    const vertex = this.compile(gl.VERTEX_SHADER, VERTEX_SHADER)
    const fragment = this.compile(gl.FRAGMENT_SHADER, FRAGMENT_SHADER)
    const program = gl.createProgram()
    if (!program) throw new Error('program kasety: brak programu')
    gl.attachShader(program, vertex)
    gl.attachShader(program, fragment)
    gl.linkProgram(program)
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
      const log = gl.getProgramInfoLog(program) ?? ''
      gl.deleteProgram(program)
      this.releaseShaders()
      throw new Error(`program kasety: ${log}`)
    }
    this.program = program
    for (const name of UNIFORMS) this.uniforms[name] = gl.getUniformLocation(program, name)
    this.vertices = gl.createVertexArray()!
    this.textures = { label: this.greyTexture(), stipple: this.greyTexture(), paper: this.greyTexture() }
    this.fill(this.textures.stipple, stippleImage(TEXTURE_SIZE))
    this.fill(this.textures.paper, paperImage(TEXTURE_SIZE))
    this.resize()
  }

  setLabel(label: HTMLCanvasElement): void {
    const gl = this.gl
    gl.bindTexture(gl.TEXTURE_2D, this.textures.label)
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false)
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, label)
    gl.generateMipmap(gl.TEXTURE_2D)
    // Mipmaps keep the small print readable when the window is small.
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE)
    this.reels.request()
  }

  set(progress: number, running: boolean): void {
    this.reels.set(progress, running)
  }

  /** Which reel a point of the canvas (CSS pixels) is on, the left one tested first. */
  reelAt(x: number, y: number): Reel | null {
    return reelUnder(this.camera, this.framing, this.width, this.height, x, y)
  }

  resize(): void {
    const box = this.canvas.getBoundingClientRect()
    this.width = Math.max(1, box.width)
    this.height = Math.max(1, box.height)
    this.ratio = canvasRatio(this.width, this.height, this.reels.quality)
    this.canvas.width = Math.max(1, Math.round(this.width * this.ratio))
    this.canvas.height = Math.max(1, Math.round(this.height * this.ratio))
    this.framing = frameBody(this.camera, this.width, this.height)
    this.reels.request()
  }

  destroy(): void {
    this.reels.stop()
    const gl = this.gl
    for (const texture of Object.values(this.textures)) gl.deleteTexture(texture)
    gl.deleteVertexArray(this.vertices)
    gl.deleteProgram(this.program)
    this.releaseShaders()
  }

  private compile(kind: number, source: string): WebGLShader {
    const gl = this.gl
    const shader = gl.createShader(kind)
    if (!shader) throw new Error('shader kasety: brak shadera')
    gl.shaderSource(shader, source)
    gl.compileShader(shader)
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
      const log = gl.getShaderInfoLog(shader) ?? ''
      gl.deleteShader(shader)
      this.releaseShaders()
      throw new Error(`shader kasety: ${log}`)
    }
    this.shaders.push(shader)
    return shader
  }

  private releaseShaders(): void {
    for (const shader of this.shaders.splice(0)) this.gl.deleteShader(shader)
  }

  /** A texture that shows as mid grey until its image is given. */
  private greyTexture(): WebGLTexture {
    const gl = this.gl
    const texture = gl.createTexture()!
    gl.bindTexture(gl.TEXTURE_2D, texture)
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([128, 128, 128, 255]))
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR)
    return texture
  }

  private fill(texture: WebGLTexture, bytes: Uint8Array): void {
    const gl = this.gl
    gl.bindTexture(gl.TEXTURE_2D, texture)
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, TEXTURE_SIZE, TEXTURE_SIZE, 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes)
    gl.generateMipmap(gl.TEXTURE_2D)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.REPEAT)
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.REPEAT)
  }

  private draw(): void {
    const gl = this.gl
    const u = this.uniforms
    const packs = reelPacks(this.reels.progress)
    const [leftFrom, leftTo] = outerTangent(HUBS.left, packs.left + TAPE_EXTRA, GUIDES.left, GUIDE_RADIUS)
    const [rightFrom, rightTo] = outerTangent(HUBS.right, packs.right + TAPE_EXTRA, GUIDES.right, GUIDE_RADIUS)
    const scale = this.framing.scale * this.ratio
    gl.viewport(0, 0, this.canvas.width, this.canvas.height)
    gl.useProgram(this.program)
    gl.bindVertexArray(this.vertices)
    gl.uniform2f(u.u_size, this.canvas.width, this.canvas.height)
    gl.uniform1f(u.u_scale, scale)
    gl.uniform2f(u.u_offset, this.framing.offset[0], this.framing.offset[1])
    gl.uniform1f(u.u_focal, FOCAL)
    gl.uniform3fv(u.u_eye, this.camera.position)
    gl.uniform3fv(u.u_right, this.camera.right)
    gl.uniform3fv(u.u_up, this.camera.up)
    gl.uniform3fv(u.u_forward, this.camera.forward)
    gl.uniform2f(u.u_angles, this.reels.angles.left, this.reels.angles.right)
    gl.uniform2f(u.u_packs, packs.left, packs.right)
    gl.uniform4f(u.u_tapeLeft, leftFrom.x, leftFrom.y, leftTo.x, leftTo.y)
    gl.uniform4f(u.u_tapeRight, rightFrom.x, rightFrom.y, rightTo.x, rightTo.y)
    // Label texels per screen pixel near the front face picks the mip level.
    gl.uniform1f(u.u_labelLod, Math.max(0, Math.log2(LABEL_PX_PER_MM / scale)))
    const bound: Array<[Uniform, WebGLTexture]> = [
      ['u_label', this.textures.label],
      ['u_stipple', this.textures.stipple],
      ['u_paper', this.textures.paper],
    ]
    bound.forEach(([name, texture], unit) => {
      gl.activeTexture(gl.TEXTURE0 + unit)
      gl.bindTexture(gl.TEXTURE_2D, texture)
      gl.uniform1i(u[name], unit)
    })
    gl.drawArrays(gl.TRIANGLES, 0, 3)
  }
}

// The shaders of the full-screen passes: one vertex stage shared by every pass (a triangle
// larger than the screen, from the vertex index alone) and the bloom and composite passes
// that every 2D frame goes through.
import { HASH21 } from '../prelude'

export const FULL_SCREEN_VERTEX = `#version 300 es
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}`

const HEAD = `#version 300 es
precision highp float;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSrc;
uniform vec2 uTexel;
`

/** 13 taps; on the first level only the bright parts are kept. */
export const BLOOM_DOWN = `${HEAD}uniform int uFirst;
vec3 tap(float x, float y) { return texture(uSrc, vUv + vec2(x, y) * uTexel).rgb; }
void main() {
  vec3 c = tap(0.0, 0.0) * 0.125
    + (tap(1.0, 1.0) + tap(-1.0, 1.0) + tap(1.0, -1.0) + tap(-1.0, -1.0)) * 0.125
    + (tap(0.0, 2.0) + tap(0.0, -2.0) + tap(2.0, 0.0) + tap(-2.0, 0.0)) * 0.0625
    + (tap(2.0, 2.0) + tap(-2.0, 2.0) + tap(2.0, -2.0) + tap(-2.0, -2.0)) * 0.03125;
  if (uFirst == 1) c *= smoothstep(0.22, 0.75, max(c.r, max(c.g, c.b)));
  fragColor = vec4(c, 1.0);
}`

/** A 3 × 3 tent, added onto the next larger level. */
export const BLOOM_UP = `${HEAD}
vec3 tap(float x, float y) { return texture(uSrc, vUv + vec2(x, y) * uTexel).rgb; }
void main() {
  vec3 c = (tap(-1.0, -1.0) + tap(1.0, -1.0) + tap(-1.0, 1.0) + tap(1.0, 1.0))
    + (tap(0.0, -1.0) + tap(0.0, 1.0) + tap(-1.0, 0.0) + tap(1.0, 0.0)) * 2.0
    + tap(0.0, 0.0) * 4.0;
  fragColor = vec4(c / 16.0, 1.0);
}`

/** Chromatic aberration, the glow as a screen blend, a vignette and a dither. */
export const COMPOSITE = `#version 300 es
precision highp float;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uImage;
uniform sampler2D uGlowTex;
uniform float uGlow;
uniform float uPunch;
uniform float uSeed;
${HASH21}
void main() {
  vec2 c = vUv - 0.5;
  float r2 = dot(c, c);
  float a = (0.0006 + uPunch * 0.005) * 2.0;
  vec3 col = vec3(texture(uImage, vUv + c * a).r, texture(uImage, vUv).g, texture(uImage, vUv - c * a).b);
  vec3 g = uGlow > 0.0 ? texture(uGlowTex, vUv).rgb * uGlow : vec3(0.0);
  col = col + (1.0 - col) * clamp(g, 0.0, 1.0);
  col *= 1.0 - 0.9 * r2;
  col += (hash21(gl_FragCoord.xy + uSeed) - 0.5) / 160.0;
  fragColor = vec4(col, 1.0);
}`

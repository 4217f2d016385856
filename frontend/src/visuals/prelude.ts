// The shared start of every scene's fragment shader: the uniforms the renderer sets and the
// helpers scene authors build on. A scene body is appended after a line break.

/** The pseudo-random value of a 2D point; the composite pass uses it for its dither too. */
export const HASH21 = `float hash21(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}`

export const SCENE_PRELUDE = `#version 300 es
precision highp float;
precision highp int;
uniform vec2 uRes;
uniform float uTime;
uniform float uTravel;
uniform float uLevel;
uniform float uPunch;
uniform float uHue;
uniform float uHead;
uniform int uLook;
uniform float uParam;
uniform sampler2D uHist;
out vec4 fragColor;
#define PI 3.14159265
// The history is read at an explicit level of detail: derivatives inside loops make some
// shader compilers unroll them without end.
float H(float x, float ago) {
  return textureLod(uHist, vec2(clamp(x, 0.0, 1.0), (uHead - ago + 0.5) / 64.0), 0.0).r;
}
mat2 rot(float a) {
  float c = cos(a), s = sin(a);
  return mat2(c, s, -s, c);
}
${HASH21}
float hash31(vec3 p) {
  vec3 q = fract(p * 0.1031);
  q += dot(q, q.zyx + 31.32);
  return fract((q.x + q.y) * q.z);
}
float sdBox(vec3 p, vec3 b) {
  vec3 q = abs(p) - b;
  return length(max(q, 0.0)) + min(max(q.x, max(q.y, q.z)), 0.0);
}
float sdBox(vec2 p, vec2 b) {
  vec2 q = abs(p) - b;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
}
float sdRoundBox(vec3 p, vec3 b, float r) { return sdBox(p, b - r) - r; }
float sdRoundBox(vec2 p, vec2 b, float r) { return sdBox(p, b - r) - r; }
float n3(vec3 p) {
  vec3 i = floor(p);
  vec3 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  float a = mix(hash31(i), hash31(i + vec3(1, 0, 0)), f.x);
  float b = mix(hash31(i + vec3(0, 1, 0)), hash31(i + vec3(1, 1, 0)), f.x);
  float c = mix(hash31(i + vec3(0, 0, 1)), hash31(i + vec3(1, 0, 1)), f.x);
  float d = mix(hash31(i + vec3(0, 1, 1)), hash31(i + vec3(1, 1, 1)), f.x);
  return mix(mix(a, b, f.y), mix(c, d, f.y), f.z);
}
float fbm(vec3 p) {
  float sum = 0.0, amp = 0.5;
  for (int i = 0; i < 4; i++) {
    sum += amp * n3(p);
    p = p * 2.03 + vec3(1.7, 9.2, 3.1);
    amp *= 0.5;
  }
  return sum;
}
vec3 hsv(float h) {
  return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}
float gridLine(float v) {
  float rate = fwidth(v);
  float d = abs(fract(v) - 0.5);
  float w = 1.5 * rate + 0.035;
  return smoothstep(0.5 - w, 0.5, d) * (1.0 - smoothstep(0.3, 0.7, rate));
}
vec3 trio(float t) {
  vec3 a = vec3(0.1, 0.8, 1.0), b = vec3(0.5, 0.3, 1.0), c = vec3(1.0, 0.2, 0.7);
  if (uLook == 1) { a = vec3(1.0, 0.12, 0.08); b = vec3(1.0, 0.5, 0.1); c = vec3(1.0, 0.9, 0.35); }
  else if (uLook == 2) { a = vec3(0.1, 0.3, 1.0); b = vec3(0.55, 0.35, 1.0); c = vec3(1.0, 0.35, 0.75); }
  return mix(mix(a, b, smoothstep(0.0, 0.5, t)), c, smoothstep(0.5, 1.0, t));
}
float segDist(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-8), 0.0, 1.0);
  return length(pa - ba * h);
}
vec3 pal(float t) {
  vec3 a = vec3(0.5), b = vec3(0.5), d = vec3(0.0, 0.33, 0.67);
  float drift = uHue;
  if (uLook == 1) { a = vec3(0.55, 0.32, 0.2); b = vec3(0.5, 0.32, 0.2); d = vec3(0.0, 0.1, 0.2); drift = uHue * 0.15; }
  else if (uLook == 2) { a = vec3(0.35, 0.5, 0.62); b = vec3(0.35, 0.42, 0.4); d = vec3(0.5, 0.55, 0.65); drift = uHue * 0.15; }
  return a + b * cos(6.28318530 * (t + d + drift));
}
vec3 finish(vec3 col, vec2 uv) {
  col *= 1.0 - 0.35 * dot(uv, uv);
  col = 1.0 - exp(-0.95 * max(col, 0.0));
  return pow(col, vec3(1.05));
}`

/** The full fragment source of a scene body. */
export function sceneSource(body: string): string {
  return SCENE_PRELUDE + '\n' + body
}

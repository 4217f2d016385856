// The cassette as a signed-distance model, marched per pixel from a full-screen triangle.
// Millimetres, x right, y up, z towards the viewer; the front face sits at z = 6.

export const VERTEX_SHADER = `#version 300 es
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
`

export const FRAGMENT_SHADER = `#version 300 es
precision highp float;

uniform vec2 u_size;
uniform float u_scale;
uniform vec2 u_offset;
uniform float u_focal;
uniform vec3 u_eye;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec3 u_forward;
uniform vec2 u_angles;
uniform vec2 u_packs;
uniform vec4 u_tapeLeft;
uniform vec4 u_tapeRight;
uniform float u_labelLod;
uniform sampler2D u_label;
uniform sampler2D u_stipple;
uniform sampler2D u_paper;

out vec4 colour;

const vec3 BODY = vec3(50.2, 31.9, 6.0);
const vec2 HUB_L = vec2(-22.0, 3.5);
const vec2 HUB_R = vec2(22.0, 3.5);
const vec2 GUIDE_L = vec2(-33.0, -17.0);
const vec2 GUIDE_R = vec2(33.0, -17.0);
const float GUIDE = 1.72;
const float TAPE_Y = -18.72;

const float M_BODY = 1.0;
const float M_LABEL = 2.0;
const float M_HUB = 3.0;
const float M_PACK = 4.0;
const float M_TAPE = 5.0;
const float M_METAL = 6.0;
const float M_ROLLER = 7.0;

float box(vec3 p, vec3 b, float r) {
  vec3 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, max(q.y, q.z)), 0.0) - r;
}
float rect(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
// A cylinder along z: radius r, z from z0 to z1.
float disc(vec3 p, vec2 c, float r, float z0, float z1) {
  float d = length(p.xy - c) - r;
  float h = abs(p.z - 0.5 * (z0 + z1)) - 0.5 * (z1 - z0);
  return length(max(vec2(d, h), 0.0)) + min(max(d, h), 0.0);
}
float segment(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h);
}
// Openings of the front shell: the window, the hub holes and the slot for the tape path.
float openings(vec3 p) {
  float window = rect(p.xy - vec2(0.0, 3.5), vec2(12.3, 5.8), 1.2);
  float holes = min(length(p.xy - HUB_L), length(p.xy - HUB_R)) - 6.2;
  float slot = rect(p.xy - vec2(0.0, -18.6), vec2(37.0, 3.6), 1.0);
  return min(min(window, holes), slot);
}
float hub(vec3 p, vec2 c, float angle) {
  vec2 q = p.xy - c;
  float ca = cos(angle), sa = sin(angle);
  q = mat2(ca, sa, -sa, ca) * q;
  float ring = abs(length(q) - 7.2) - 3.3;
  // Six teeth reaching inwards to the spindle.
  float sector = 6.2831853 / 6.0;
  float a = mod(atan(q.y, q.x) + sector * 0.5, sector) - sector * 0.5;
  vec2 r = length(q) * vec2(cos(a), sin(a));
  float tooth = rect(r - vec2(3.6, 0.0), vec2(0.9, 0.55), 0.2);
  float d = min(ring, tooth);
  float h = abs(p.z - 0.0) - 3.0;
  return length(max(vec2(d, h), 0.0)) + min(max(d, h), 0.0);
}
float screw(vec3 p, vec2 c) {
  float head = disc(p, c, 1.35, 5.2, 6.25);
  vec2 q = abs(p.xy - c);
  float slot = max(min(q.x, q.y) - 0.2, p.z - 6.05);
  slot = max(slot, length(p.xy - c) - 1.0);
  return max(head, -slot);
}

vec2 pick(vec2 a, float d, float m) { return d < a.x ? vec2(d, m) : a; }

vec2 scene(vec3 p) {
  float cut = openings(p);
  float shell = box(p, BODY, 1.6);
  // The front opens down to the inner wall at z = -4.
  shell = max(shell, -max(cut, -(p.z + 4.0)));
  vec2 r = vec2(shell, M_BODY);
  float label = box(p - vec3(0.0, 6.5, 6.0), vec3(45.4, 20.5, 0.09), 0.05);
  label = max(label, -(cut - 0.3));
  r = pick(r, label, M_LABEL);
  if (abs(p.z) < 6.5) {
    r = pick(r, hub(p, HUB_L, u_angles.x), M_HUB);
    r = pick(r, hub(p, HUB_R, u_angles.y), M_HUB);
    float packs = min(disc(p, HUB_L, u_packs.x, -2.0, 1.9) , disc(p, HUB_R, u_packs.y, -2.0, 1.9));
    packs = max(packs, -min(length(p.xy - HUB_L), length(p.xy - HUB_R)) + 10.4);
    r = pick(r, packs, M_PACK);
    float path = min(segment(p.xy, u_tapeLeft.xy, u_tapeLeft.zw), segment(p.xy, u_tapeRight.xy, u_tapeRight.zw));
    path = min(path, segment(p.xy, vec2(GUIDE_L.x, TAPE_Y), vec2(GUIDE_R.x, TAPE_Y)));
    path = min(path, min(abs(length(p.xy - GUIDE_L) - GUIDE - 0.06), abs(length(p.xy - GUIDE_R) - GUIDE - 0.06)) + step(-17.0, p.y) * 1e3);
    float tape = max(path - 0.18, abs(p.z + 0.05) - 1.9);
    r = pick(r, tape, M_TAPE);
    float guides = min(disc(p, GUIDE_L, GUIDE, -3.0, 3.0), disc(p, GUIDE_R, GUIDE, -3.0, 3.0));
    r = pick(r, guides, M_METAL);
    float rollers = min(disc(p, vec2(-26.5, -20.55), 1.8, -2.6, 2.6), disc(p, vec2(26.5, -20.55), 1.8, -2.6, 2.6));
    r = pick(r, rollers, M_ROLLER);
  }
  float screws = min(min(screw(p, vec2(-46.0, 28.0)), screw(p, vec2(46.0, 28.0))),
                     min(min(screw(p, vec2(-46.0, -28.0)), screw(p, vec2(46.0, -28.0))), screw(p, vec2(0.0, -27.0))));
  r = pick(r, screws, M_METAL);
  return r;
}

vec3 normalAt(vec3 p) {
  vec2 e = vec2(0.02, -0.02);
  return normalize(e.xyy * scene(p + e.xyy).x + e.yyx * scene(p + e.yyx).x +
                   e.yxy * scene(p + e.yxy).x + e.xxx * scene(p + e.xxx).x);
}

float softShadow(vec3 p, vec3 l) {
  float k = 1.0, t = 0.15;
  for (int i = 0; i < 20; i++) {
    float h = scene(p + l * t).x;
    k = min(k, 10.0 * h / t);
    t += clamp(h, 0.15, 3.0);
    if (k < 0.02 || t > 40.0) break;
  }
  return clamp(k, 0.0, 1.0);
}

float occlusion(vec3 p, vec3 n) {
  float o = 0.0, w = 1.0;
  for (int i = 1; i <= 4; i++) {
    float h = 0.6 * float(i);
    o += (h - scene(p + n * h).x) * w;
    w *= 0.6;
  }
  return clamp(1.0 - 0.45 * o, 0.0, 1.0);
}

vec3 aces(vec3 x) {
  return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

vec3 environment(vec3 d) {
  float up = d.y * 0.5 + 0.5;
  return mix(vec3(0.05, 0.045, 0.04), vec3(0.55, 0.58, 0.62), up * up);
}

// The body's bounding box along the ray, so rays that miss it cost nothing.
vec2 bounds(vec3 o, vec3 d) {
  vec3 b = BODY + vec3(0.3);
  vec3 inv = 1.0 / d;
  vec3 t0 = (-b - o) * inv, t1 = (b - o) * inv;
  vec3 lo = min(t0, t1), hi = max(t0, t1);
  return vec2(max(max(lo.x, lo.y), lo.z), min(min(hi.x, hi.y), hi.z));
}

void main() {
  vec2 frag = gl_FragCoord.xy;
  vec2 uv = (frag - 0.5 * u_size) / u_scale + u_offset;
  vec3 dir = normalize(u_right * uv.x + u_up * uv.y + u_forward * u_focal);
  vec2 span = bounds(u_eye, dir);
  vec3 back = mix(vec3(0.075, 0.07, 0.068), vec3(0.125, 0.12, 0.115), frag.y / u_size.y);
  if (span.x > span.y || span.y < 0.0) {
    colour = vec4(back, 1.0);
    return;
  }
  float t = max(span.x, 0.0);
  vec2 hit = vec2(0.0, -1.0);
  for (int i = 0; i < 80; i++) {
    vec3 p = u_eye + dir * t;
    vec2 h = scene(p);
    if (h.x < 0.01) { hit = vec2(t, h.y); break; }
    t += h.x;
    if (t > span.y) break;
  }
  if (hit.y < 0.0) {
    colour = vec4(back, 1.0);
    return;
  }
  vec3 p = u_eye + dir * hit.x;
  vec3 n = normalAt(p);
  float m = hit.y;
  vec3 albedo = vec3(0.03);
  float rough = 0.5;
  float spec = 0.04;
  vec2 grain = p.xy / 24.0;
  float stipple = texture(u_stipple, grain).r;
  if (m == M_BODY) {
    albedo = vec3(0.022, 0.023, 0.025) * (0.75 + 0.5 * stipple);
    rough = 0.35 + 0.4 * stipple;
    n = normalize(n + 0.08 * vec3(stipple - 0.5, texture(u_stipple, grain + 0.37).r - 0.5, 0.0) * step(5.9, p.z));
  } else if (m == M_LABEL) {
    vec2 luv = vec2((p.x + 45.4) / 90.8, (27.0 - p.y) / 41.0);
    vec3 ink = textureLod(u_label, luv, u_labelLod).rgb;
    float paper = texture(u_paper, p.xy / 30.0).r;
    albedo = pow(ink, vec3(2.2)) * (0.7 + 0.3 * paper);
    rough = 0.85;
    spec = 0.025;
  } else if (m == M_HUB) {
    albedo = vec3(0.72, 0.7, 0.66);
    rough = 0.4;
  } else if (m == M_PACK) {
    albedo = vec3(0.09, 0.045, 0.022);
    rough = 0.3;
    spec = 0.06;
  } else if (m == M_TAPE) {
    albedo = vec3(0.2, 0.1, 0.045);
    rough = 0.35;
  } else if (m == M_METAL) {
    albedo = vec3(0.35, 0.34, 0.33);
    rough = 0.3;
    spec = 0.5;
  } else if (m == M_ROLLER) {
    albedo = vec3(0.6, 0.58, 0.55);
    rough = 0.5;
  }
  // Darken the inside of the shell, which the front keeps out of the light.
  float inside = smoothstep(5.0, 1.0, p.z);

  vec3 light = normalize(vec3(-0.45, 0.65, 0.75));
  vec3 fill = normalize(vec3(0.7, -0.2, 0.6));
  float diffuse = max(dot(n, light), 0.0);
  float shadow = diffuse > 0.0 ? softShadow(p + n * 0.03, light) : 0.0;
  float ao = occlusion(p, n);
  vec3 v = -dir;
  vec3 hv = normalize(light + v);
  float shine = exp2(10.0 * (1.0 - rough) + 1.0);
  float specular = pow(max(dot(n, hv), 0.0), shine) * (shine + 2.0) / 8.0;
  float fresnel = spec + (1.0 - spec) * pow(1.0 - max(dot(n, v), 0.0), 5.0);
  vec3 lit = vec3(0.0);
  lit += albedo * diffuse * shadow * vec3(2.6, 2.45, 2.25);
  lit += albedo * max(dot(n, fill), 0.0) * vec3(0.35, 0.4, 0.48);
  lit += specular * fresnel * shadow * vec3(2.0) * (1.0 - 0.6 * rough);
  vec3 refl = reflect(dir, n);
  lit += albedo * environment(n) * 0.6 * ao;
  lit += environment(refl) * fresnel * (1.0 - rough) * 0.5 * ao;
  lit *= mix(1.0, 0.35, inside * step(M_HUB - 0.5, m));
  colour = vec4(pow(aces(lit * 0.6), vec3(1.0 / 2.2)), 1.0);
}
`

// The built-in scene "eclipse": a planet in front of a glowing sky with the spectrum as a ring
// of bars round it, light strands, smoke, dust and a crowd along the bottom.

export const ECLIPSE_SCENE = `vec3 hueTurn(vec3 c, float a) {
  const vec3 k = vec3(0.57735027);
  float ca = cos(a);
  return c * ca + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - ca);
}
void main() {
  vec2 uv = (gl_FragCoord.xy - uRes * 0.5) / uRes.y;
  float t = uTime;
  vec3 cyan = vec3(0.1, 0.8, 1.0), pink = vec3(1.0, 0.15, 0.7), third = vec3(0.55, 0.3, 1.0);
  if (uLook == 1) { cyan = vec3(1.0, 0.6, 0.1); pink = vec3(1.0, 0.1, 0.1); third = vec3(1.0, 0.85, 0.3); }
  else if (uLook == 2) { cyan = vec3(0.5, 0.8, 1.0); pink = vec3(0.55, 0.4, 1.0); third = vec3(0.85, 0.95, 1.0); }
  vec2 q = uv - vec2(0.0, 0.03);
  float r = length(q);
  float angle = atan(q.x, q.y);
  const float R0 = 0.27;

  float s = uLook == 0 ? t * 0.12 : 0.45 * sin(t * 0.13);
  vec3 tint = hueTurn(mix(cyan, pink, smoothstep(-0.25, 0.25, uv.x)), s);

  vec3 top = hueTurn(mix(pink, third, 0.5 + 0.5 * sin(0.09 * t)), s + 0.6) * 0.09;
  vec3 bottom = hueTurn(mix(cyan, pink, 0.5 + 0.5 * sin(0.07 * t + 1.0)), s - 0.4) * 0.24;
  float horizon = uv.y + 0.07 * sin(1.6 * uv.x + 0.21 * t) + 0.04 * sin(3.1 * uv.x - 0.13 * t);
  vec3 sky = mix(bottom, top, smoothstep(-0.5, 0.55, horizon))
           * (0.75 + 0.5 * fbm(vec3(uv * 1.3 + vec2(0.025 * t, 0.0), 0.04 * t)));
  vec3 col = sky * (0.85 + 0.35 * uLevel);

  float smoke = fbm(vec3(uv * 2.4, 0.06 * t)) * fbm(vec3(uv * 4.5 + 3.0, 0.09 * t));
  col += tint * smoke * 3.2 * smoothstep(1.0, 0.2, r) * (0.6 + uLevel);

  float x = abs(uv.x);
  float strands = 0.0;
  for (int i = 0; i < 9; i++) {
    float fi = float(i);
    float y = -0.12 - 0.16 * sin(2.4 * x + 0.3 * fi - 0.5 * t) * (0.5 + 0.5 * fi / 9.0) - 0.012 * fi + 0.2 * x * x;
    float d = abs(uv.y - y - 0.1 * sin(5.0 * x + t + fi));
    strands += 0.0014 / (d + 0.0016);
  }
  col += tint * strands * smoothstep(0.35, 0.6, x) * smoothstep(1.1, 0.7, x) * 0.3;

  float spin = 0.35 * t + 0.4 * uPunch;
  float g = 0.5 + 0.5 * sin(angle + spin);
  float g2 = 0.5 + 0.5 * sin(2.0 * angle - 1.3 * spin);
  vec3 rim = mix(mix(cyan, pink, g), third, 0.45 * g2);
  rim = hueTurn(rim, s + 0.5 * sin(3.0 * angle - 0.6 * t));

  float disc = smoothstep(R0, R0 - 0.004, r);
  float stone = fbm(vec3(uv * 6.0, 0.03 * t));
  vec3 rock = vec3(0.01, 0.012, 0.03) + rim * 0.05 * stone * stone;
  col = mix(col, rock, disc);
  col += rim * smoothstep(0.015, 0.0, abs(r - R0)) * 0.9 * (0.6 + 1.4 * uLevel);
  col += rim * exp(-22.0 * max(r - R0, 0.0)) * 0.18 * (1.0 - disc);

  float cells = angle / (2.0 * PI) * 220.0;
  float within = abs(fract(cells) - 0.5);
  float u = 0.9 * abs(angle) / PI;
  float v = max(H(u, 0.0), 0.5 * (H(clamp(u + 0.02, 0.0, 1.0), 0.0) + H(clamp(u - 0.02, 0.0, 1.0), 0.0)));
  float jitter = 0.7 + 0.5 * hash21(vec2(floor(cells), floor(12.0 * t)));
  float len = (0.02 + 0.42 * v * jitter) * (1.0 + 0.4 * uPunch);
  float r1 = R0 + 0.035;
  float bar = step(r1, r) * step(r, r1 + len) * smoothstep(0.34, 0.2, within);
  float tip = smoothstep(0.015, 0.0, abs(r - (r1 + len)));
  vec3 barColour = rim * 1.5 + 0.6 * (1.0 - smoothstep(0.0, len + 0.001, r - r1));
  col += barColour * bar * 1.2 + rim * tip * bar * 0.6;
  if (r > r1) col += rim * exp(-9.0 * (r - r1)) * v * 0.18;

  float head = 0.05 + 0.045 * hash21(vec2(floor(26.0 * uv.x), 3.0)) + 0.012 * sin(40.0 * uv.x);
  float column = floor(38.0 * uv.x);
  float hands = 0.0;
  if (hash21(vec2(column, 9.0)) >= 0.72 && abs(fract(38.0 * uv.x) - 0.5) <= 0.12)
    hands = 0.07 + 0.09 * hash21(vec2(column, 11.0)) + 0.05 * uLevel * sin(6.0 * t + column);
  if (uv.y < -0.5 + head + hands) col = vec3(0.0);

  if (hash21(floor(uv * 300.0 + floor(2.0 * t))) >= 0.9985) col += tint * 0.6;

  fragColor = vec4(finish(col, uv * 0.7), 1.0);
}`

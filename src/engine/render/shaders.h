#pragma once
// The renderer's shaders, GLSL ES 3.00 (what WebGL2 runs too).

namespace sky::render::shaders {

// Meshes: per-vertex position, normal, colour (alpha: gloss); per-instance model matrix and
// tint. One sun, a sky/ground ambient, distance fog towards the horizon colour. One source,
// four programs, chosen by a line "#define KIND" after the version:
//   MODEL   the library's models;
//   GLOW    rings and the finish: lit as models, part self-lit and less fogged, so that they
//           read from far away;
//   TERRAIN the ground: sand, grass, rock and snow weighed per vertex by height above the
//           water and slope, a detail texture made in code near the eye, a wet band and foam
//           at the shoreline;
//   WATER   the sea: waves from the detail texture moving two ways, the sky's colour by the
//           viewing angle (Fresnel), the sun's glint.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iN0;
layout(location = 8) in vec4 iN1;
layout(location = 9) in vec4 iN2;
layout(location = 10) in vec4 iColor;
uniform mat4 uViewProj;
uniform float uWaterLevel;
uniform float uSnowLine;
uniform vec3 uCamPos;
uniform float uFogDensity;
uniform float uFogScale;
out vec3 vWorld;
out vec2 vFade;  // x: the fog's share, y: how near the eye (1 close, 0 far), both per vertex
out vec3 vNormal;
out vec4 vColor;
out float vGloss;
#ifdef TERRAIN
out vec4 vMaterial;  // sand, grass, rock, snow
out vec3 vLight;     // sun and ambient, per vertex (the ground's normals are smooth)
out float vFoam;     // height above the line of foam, which comes and goes along the shore
uniform float uTime;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
#endif
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(iN0.xyz, iN1.xyz, iN2.xyz) * aNormal;
    vColor = vec4(aColor.rgb * iColor.rgb, iColor.a);
    vGloss = aColor.a;
    float dist = length(uCamPos - w.xyz);
    vFade = vec2(1.0 - exp(-dist * uFogDensity * uFogScale), 0.0);
#ifdef TERRAIN
    vFade.y = 1.0 - smoothstep(150.0, 800.0, dist);
#endif
#ifdef WATER
    vFade.y = 1.0 - smoothstep(300.0, 2500.0, dist);
#endif
#ifdef TERRAIN
    float up = abs(normalize(vNormal).y);
    float h = w.y - uWaterLevel;
    float sand = 1.0 - smoothstep(1.5, 5.5, h + 3.0 * (aColor.a - 0.5));
    float rock = smoothstep(0.74, 0.56, up);  // from slopes of about 45 degrees
    float snow = smoothstep(uSnowLine - 25.0, uSnowLine + 25.0, w.y + 30.0 * (aColor.a - 0.5)) * smoothstep(0.55, 0.75, up);
    rock *= 1.0 - snow;
    sand *= 1.0 - rock;
    float grass = max(0.0, 1.0 - sand - rock - snow);
    vMaterial = vec4(sand, grass, rock, snow);
    vec3 c = sand * vec3(0.8, 0.73, 0.53) + grass * aColor.rgb + rock * vec3(0.47, 0.44, 0.41) + snow * vec3(0.95, 0.96, 0.99);
    vColor = vec4(c * iColor.rgb, iColor.a);
    vGloss = 0.03 + 0.3 * snow;
    vec3 wn = normalize(vNormal);
    if (wn.y < 0.0) wn = -wn;
    vLight = mix(uAmbientGround, uAmbientSky, wn.y * 0.5 + 0.5) + uSunColor * max(dot(wn, uSunDir), 0.0);
    // The foam line's slow wander (a wave hundreds of metres long) is exact enough per vertex.
    vFoam = h - 0.5 - 0.35 * sin(uTime * 1.3 + (w.x + w.z) * 0.02);
#endif
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMeshFragment = R"(
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in float vGloss;
in vec2 vFade;
#ifdef TERRAIN
in vec4 vMaterial;
in vec3 vLight;
in float vFoam;
#endif
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec3 uCamPos;
uniform float uTime;
uniform float uWaterLevel;
uniform vec3 uZenith;
uniform sampler2D uDetail;
out vec4 fragColor;

// Powers by multiplication: far cheaper per pixel than pow() on a software rasteriser.
float pow8(float x) { x *= x; x *= x; return x * x; }
float pow64(float x) { x = pow8(x); return pow8(x); }
float pow512(float x) { x = pow64(x); return pow8(x); }
// x to the power e, near enough for a highlight (Schlick's rational form): no exp or log.
float highlightPow(float x, float e) { return x / (e - e * x + x); }

void main() {
#ifndef TERRAIN
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCamPos - vWorld);
#endif
    vec3 base = vColor.rgb;
    float gloss = vGloss;
    float near = vFade.y;
#ifdef TERRAIN
    // Near the eye the material's own grain; everywhere patches of lighter and darker ground.
    vec4 wide = texture(uDetail, vWorld.xz * 0.0061);
    base *= 0.8 + 0.36 * wide.g;
    if (near > 0.0) {
        vec4 fine = texture(uDetail, vWorld.xz * 0.09);
        float grain = dot(vMaterial, vec4(fine.r, fine.a, 0.45 * fine.b + 0.55 * fine.r, 0.5 + 0.3 * (fine.r - 0.5)));
        base *= mix(1.0, 0.62 + 0.76 * grain, near);
    }
    // The shore: wet sand just above the water and a line of foam that comes and goes.
    float h = vWorld.y - uWaterLevel;
    base *= mix(0.7, 1.0, smoothstep(0.0, 2.5, h));
    float foam = 1.0 - smoothstep(0.0, 1.1, abs(vFoam));
    base = mix(base, vec3(0.93, 0.96, 0.98), foam * (0.55 + 0.45 * wide.r));
#endif
#ifdef WATER
    // Waves: two moving samples of the detail texture tilt the normal; calmer far away.
    vec2 p = vWorld.xz * 0.011;
    vec4 a = texture(uDetail, p + vec2(uTime * 0.013, uTime * 0.007));
    vec4 b = texture(uDetail, mat2(0.8, -0.6, 0.6, 0.8) * p * 2.3 + vec2(-uTime * 0.011, uTime * 0.016));
    vec2 slope = (a.rg + b.gr - 1.0) * (0.08 + 0.4 * near);
    n = normalize(vec3(slope.x, 1.0, slope.y));
    float facing = max(dot(n, v), 0.0);
    float f = 1.0 - facing, f2 = f * f;
    float fresnel = 0.03 + 0.97 * f2 * f2 * f;
    vec3 r = reflect(-v, n);
    vec3 sky = mix(uFogColor, uZenith, sqrt(clamp(r.y, 0.0, 1.0)));
    vec3 deep = base * (mix(uAmbientGround, uAmbientSky, 0.7) + uSunColor * max(dot(n, uSunDir), 0.0) * 0.5);
    vec3 color = mix(deep, sky, clamp(fresnel, 0.0, 1.0) * 0.9);
    float sunDot = max(dot(r, uSunDir), 0.0);
    float s64 = pow64(sunDot);
    color += uSunColor * (pow8(s64) * 6.0 + s64 * 0.7 + pow8(sunDot) * 0.12) * (0.4 + 0.6 * near);
#elif defined(TERRAIN)
    vec3 color = base * vLight;
#else
    if (dot(n, v) < 0.0) n = -n;
    float diffuse = max(dot(n, uSunDir), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 hv = normalize(uSunDir + v);
    float highlight = highlightPow(max(dot(n, hv), 0.0), 12.0 + 90.0 * gloss) * gloss;
    vec3 color = base * (ambient + uSunColor * diffuse) + uSunColor * highlight * 0.6;
#endif
#ifdef GLOW
    color = mix(color, base * 1.35, 0.45);
#endif
    color = mix(color, uFogColor, clamp(vFade.x, 0.0, 1.0));
    fragColor = vec4(color, vColor.a);
}
)";

// The sky, drawn after the opaque scene on what they left uncovered (at the far plane, with
// the depth test): a grid of kSkyColumns x kSkyRows cells over the screen, its vertices made
// from their index alone. The gradient by angle and the sun's wide glow are worked out per
// vertex.
// Clouds are in the world (billboards), not painted on the sky.
inline constexpr int kSkyColumns = 24;
inline constexpr int kSkyRows = 14;
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec3 vDir;
out vec3 vColor;
const int kColumns = 24;
const int kRows = 14;
float pow8(float x) { x *= x; x *= x; return x * x; }
void main() {
    int cell = gl_VertexID / 6, corner = gl_VertexID - cell * 6;
    int cx = cell - (cell / kColumns) * kColumns, cy = cell / kColumns;
    // Two triangles per cell: corners (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
    int dx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
    int dy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
    vec2 p = vec2(float(cx + dx) / float(kColumns), float(cy + dy) / float(kRows)) * 2.0 - 1.0;
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vDir = far.xyz * sign(far.w);
    vec3 dir = normalize(vDir);
    float up = dir.y;
    vec3 color = up >= 0.0 ? mix(uHorizon, uZenith, sqrt(up)) : mix(uHorizon, uGround, sqrt(sqrt(-up)));
    float s8 = pow8(max(dot(dir, uSunDir), 0.0));
    color += uSunColor * (s8 * 0.25 + s8 * s8 * 0.2);
    vColor = color;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The pixel is the vertex colour alone, which the software rasteriser fills on its fastest
// path; the sun's halo and disc are billboards, the stars points (below). Under an aurora
// (NIGHT defined) its bands are worked out per pixel.
inline constexpr const char* kSkyFragment = R"(
precision highp float;
in vec3 vDir;
in vec3 vColor;
uniform float uAurora;
uniform float uTime;
out vec4 fragColor;

void main() {
    vec3 color = vColor;
#ifdef NIGHT
    vec3 dir = normalize(vDir);
    float up = dir.y;
    if (up > 0.0) {
        vec2 p = dir.xz / (up + 0.08);
        float band = sin(p.x * 1.2 + 2.0 * sin(p.y * 0.9 + uTime * 0.1) + sin(p.x * 2.7 - uTime * 0.07));
        float a = smoothstep(0.6, 1.0, band) * smoothstep(0.05, 0.3, up) * smoothstep(0.9, 0.4, up);
        color += vec3(0.1, 0.9, 0.5) * a * uAurora * 0.6 + vec3(0.4, 0.1, 0.6) * a * a * uAurora * 0.3;
    }
#endif
    fragColor = vec4(color, 1.0);
}
)";

// The stars: points at the far plane in fixed directions of the upper sky, added to the sky
// on what nothing covered; each twinkles at its own pace and fades towards the horizon.
inline constexpr const char* kStarVertex = R"(#version 300 es
layout(location = 0) in vec4 aStar;  // xyz: direction (unit), w: brightness in (0, 1]
uniform mat4 uSkyViewProj;          // the projection and the view's turn alone
uniform float uStars;
uniform float uTime;
uniform float uPointSize;
out vec3 vColor;
void main() {
    float twinkle = 0.6 + 0.4 * sin(uTime * 2.0 + aStar.w * 97.0);
    vColor = vec3(aStar.w * twinkle * uStars * smoothstep(0.0, 0.25, aStar.y));
    vec4 p = uSkyViewProj * vec4(aStar.xyz, 1.0);
    gl_Position = p.xyww;
    gl_PointSize = uPointSize;
}
)";

inline constexpr const char* kStarFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The 3-D picture drawn at a lower resolution, stretched over the screen.
inline constexpr const char* kStretchVertex = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kStretchFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uPicture, vUv).rgb, 1.0); }
)";

// Maps positions in 0..uScreen to clip space with y up and the origin at the bottom left: on a
// 1280 x 720 screen (640, 360) lands on (0, 0). uScreen must not be zero in either axis.
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The atlas red channel is coverage and only scales the alpha. The colour is not premultiplied, so
// blending has to weight it by source alpha.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// Lines and particles: soft round quads (the middle of the texture square is solid).
inline constexpr const char* kBillboardVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform float uFogDensity;
uniform vec3 uCamPos;
out vec2 vUv;
out vec4 vColor;
out float vFog;  // per vertex: a quad is small beside the haze's depth
void main() {
    vUv = aUv;
    vColor = aColor;
    // u beyond 1.5: a quad the haze does not reach (the sun), its u moved by 2.
    vFog = aUv.x > 1.5 ? 0.0 : clamp(1.0 - exp(-length(uCamPos - aPos) * uFogDensity), 0.0, 1.0);
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kBillboardFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in float vFog;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    float r = length(vUv - vec2(vUv.x > 1.5 ? 2.5 : 0.5, 0.5)) * 2.0;
    float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
    fragColor = vec4(mix(vColor.rgb, uFogColor, vFog), a);
}
)";

}  // namespace sky::render::shaders

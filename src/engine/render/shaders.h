/*
 * Holds GLSL sources as string constants in four vertex and fragment pairs: lit meshes, the sky,
 * the UI, and billboards for lines and particles. Within a pair the vertex outputs and fragment
 * inputs are matched by name and type, so both strings must change together, and the attribute
 * locations must agree with the vertex layout set up by the code that draws. The sky pair takes no
 * attributes: vertices 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), which cover the screen.
 * Meshes and billboards use the same fog formula, so they fade alike when given the same fog
 * uniforms.
 */
#pragma once
// The renderer's shaders, GLSL ES 3.00 (what WebGL2 runs too).

namespace sky::render::shaders {

// Meshes: per-vertex position, normal, colour (alpha: gloss); per-instance model matrix and
// tint. One sun, a sky/ground ambient, distance fog towards the horizon colour.
inline constexpr const char* kMeshVertex = R"(#version 300 es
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
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out float vGloss;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(iN0.xyz, iN1.xyz, iN2.xyz) * aNormal;
    vColor = vec4(aColor.rgb * iColor.rgb, iColor.a);
    vGloss = aColor.a;
    gl_Position = uViewProj * w;
}
)";

// uDetail picks the surface: above 1.5 water, above 0.5 ground, otherwise the plain colour. Water
// replaces the mesh normal with one close to straight up, so it suits level surfaces. Normals
// facing away from the eye are flipped, which lights both sides of a thin mesh. The highlight
// exponent runs from 12 at gloss 0 to 102 at gloss 1, and the multiplication by gloss removes the
// highlight at 0. uSunDir must have unit length. Fog grows with distance: density 0.0005 at
// distance 2000 gives 1 - exp(-1), about 0.63 fog colour.
inline constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in float vGloss;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCamPos;
uniform float uDetail;
uniform float uTime;
out vec4 fragColor;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = uCamPos - vWorld;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);
    vec3 base = vColor.rgb;
    float gloss = vGloss;
    if (uDetail > 1.5) {
        // Water: small moving ripples tilt the normal and catch the sun.
        // They fade with distance, where they would only shimmer.
        vec2 p = vWorld.xz * 0.05;
        float a = noise(p + uTime * 0.3), b = noise(p * 1.7 - uTime * 0.25);
        float near = 1.0 - smoothstep(150.0, 900.0, dist);
        n = normalize(vec3((a - 0.5) * 0.35 * near, 1.0, (b - 0.5) * 0.35 * near));
        base *= 0.85 + 0.3 * mix(0.5, a, near);
        gloss = 1.0;
    } else if (uDetail > 0.5) {
        // Ground: fields and patches at two scales so the land does not look painted.
        float big = noise(vWorld.xz * 0.004);
        float small = noise(vWorld.xz * 0.05);
        base *= 0.8 + 0.25 * big + 0.15 * small;
    }
    if (dot(n, v) < 0.0) n = -n;
    float diffuse = max(dot(n, uSunDir), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 h = normalize(uSunDir + v);
    float spec = pow(max(dot(n, h), 0.0), 12.0 + 90.0 * gloss) * gloss;
    vec3 color = base * (ambient + uSunColor * diffuse) + uSunColor * spec * 0.6;
    float fog = 1.0 - exp(-dist * uFogDensity);
    color = mix(color, uFogColor, clamp(fog, 0.0, 1.0));
    fragColor = vec4(color, vColor.a);
}
)";

// The sky: one triangle over the screen; each pixel looks up its view direction.
inline constexpr const char* kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The far-plane point is used directly as a direction, so uInvViewProj must come from a view
// without the camera's translation. uSunSize is compared with a cosine, not an angle: a 2 degree
// disc needs about 0.9994, and 1 or more draws no disc. Stars, aurora and clouds are laid on a
// plane overhead by dividing by height; the added 0.08 keeps that finite at the horizon. Clouds
// are blended last so they cover the stars and the sun. About 1.5 percent of the cells hold a
// star, since the hash must reach 0.985.
inline constexpr const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunSize;
uniform float uClouds;
uniform float uStars;
uniform float uAurora;
uniform float uTime;
out vec4 fragColor;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
float fbm(vec2 p) {
    float s = 0.0, a = 0.5;
    for (int i = 0; i < 4; ++i) { s += a * noise(p); p *= 2.03; a *= 0.5; }
    return s;
}

void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w);
    float up = dir.y;
    vec3 color;
    if (up >= 0.0) {
        color = mix(uHorizon, uZenith, pow(up, 0.55));
    } else {
        color = mix(uHorizon, uGround, clamp(pow(-up, 0.4), 0.0, 1.0));
    }
    float sunDot = dot(dir, uSunDir);
    // Glow round the sun, brighter at the horizon.
    color += uSunColor * (pow(max(sunDot, 0.0), 8.0) * 0.25 + pow(max(sunDot, 0.0), 200.0) * 0.6);
    if (uSunSize < 1.0 && sunDot > uSunSize) color = mix(color, uSunColor * 1.2 + vec3(0.15), 0.95);
    if (up > 0.0) {
        vec2 p = dir.xz / (up + 0.08);
        if (uStars > 0.0) {
            vec2 cell = floor(p * 60.0);
            float star = step(0.985, hash(cell)) * smoothstep(0.0, 0.25, up);
            float twinkle = 0.6 + 0.4 * sin(uTime * 2.0 + hash(cell + 3.0) * 40.0);
            color += vec3(star * twinkle * uStars);
        }
        if (uAurora > 0.0) {
            float band = sin(p.x * 1.2 + fbm(p * 0.8 + uTime * 0.05) * 4.0);
            float a = smoothstep(0.6, 1.0, band) * smoothstep(0.05, 0.3, up) * smoothstep(0.9, 0.4, up);
            color += vec3(0.1, 0.9, 0.5) * a * uAurora * 0.6 + vec3(0.4, 0.1, 0.6) * a * a * uAurora * 0.3;
        }
        if (uClouds > 0.0) {
            float c = fbm(p * 0.9 + vec2(uTime * 0.01, 0.0));
            float cover = smoothstep(1.0 - uClouds, 1.0 - uClouds * 0.35 + 0.15, c) * smoothstep(0.0, 0.15, up);
            vec3 lit = mix(vec3(0.55), vec3(1.0), clamp(uSunDir.y + 0.4, 0.0, 1.0)) * mix(vec3(1.0), uSunColor, 0.35);
            vec3 cloud = mix(lit, uHorizon * 0.8, 0.3 * uClouds);
            color = mix(color, cloud, cover * 0.9);
        }
    }
    fragColor = vec4(color, 1.0);
}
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
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vUv = aUv;
    vColor = aColor;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kBillboardFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCamPos;
out vec4 fragColor;
void main() {
    float r = length(vUv - vec2(0.5)) * 2.0;
    float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
    float fog = 1.0 - exp(-length(uCamPos - vWorld) * uFogDensity);
    fragColor = vec4(mix(vColor.rgb, uFogColor, clamp(fog, 0.0, 1.0)), a);
}
)";

}  // namespace sky::render::shaders

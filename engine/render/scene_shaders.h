#pragma once
// GLSL of the scene renderer. Internal to engine/render.

namespace ws::shaders {

// The tone curve of lit surfaces. In: linear colour (gamma 2). An exposure that keeps mid-grey
// where it was, an extended Reinhard curve that rolls highlights off towards a white of 3 instead
// of clipping, back to the screen's gamma. A rational and three square roots: cheap enough for
// the software rasteriser. Skies and unlit parts are shown as authored.
#define WS_SCENE_TONE_MAP                                                                                      \
    "vec3 toneMap(vec3 c) {\n"                                                                                 \
    "    c *= 1.333;\n"                                                                                        \
    "    c = c * (1.0 + c * 0.1111) / (1.0 + c);\n"                                                            \
    "    return sqrt(c);\n"                                                                                    \
    "}\n"

// Sources carry no version line: gl::buildProgram puts one in front (gl_util.h).

// Flat shading: one normal per face, so the sun and the hemisphere ambient are the same all over
// a face and are worked out per vertex; each pixel finds its place in the shadow map, looks it
// up, adds the lamps (when the sky has them on) and fog. `flat` varyings cost the rasteriser no interpolation. Variants:
//  - instanced (default): one primitive drawn many times, each instance with its own matrix and
//    colour; normals go through the instance matrix's cofactor, right under any scale;
//  - BAKED: static batches whose vertices are already in world space with their colours, so the
//    vertex stage does nothing but project (it runs on one thread in the software rasteriser);
//  - TEXTURED (instanced): textures projected along the face's main axis in the mesh's own
//    space (the unit primitive spans 0..1);
//  - LAMPS n (with any of the above): adds n point and spot lights, for skies that turn them on.
//    Each draw takes the variant for as many lamps as reach what it draws: the loop has a fixed
//    count, so the compiler unrolls it, and the software rasteriser works through every lamp of
//    the variant on every pixel (a pixel out of a lamp's reach skips nothing). Without lamps a
//    pixel pays nothing for them.
inline const char* kMeshVertex = R"(
#if !defined(LAMPS) && !defined(TEXTURED)
#define TONE_PER_FACE
#endif
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
#ifndef BAKED
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
#endif
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec3 aGlow;
uniform mat4 uViewProj;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform int uLit;
uniform float uShadowTexel;
uniform float uGlow;
// Few varyings, most of them flat: the rasteriser sets up every smooth one per triangle on the
// thread that submits, so the shadow map's coordinates are worked out per pixel from vWorld.
out vec3 vWorld;
flat out vec4 vAmbient; // surface colour times the ambient light (the colour itself when unlit); alpha
flat out vec4 vSun;     // surface colour times the sunlight on this face; shadow depth bias for the
                        // face's slope to the sun, below 0 for unlit faces (shown as authored)
// With neither lamps nor a texture a lit pixel is its face's ambient plus the share of its sun
// that the shadow lets through: the tone curve is worked out per face for no sun and for all of
// it (TONE_PER_FACE), and the pixel goes between the two by its shadow. The same colours in sun
// and in shade; only the soft edge between them follows a straight line instead of the curve.
#ifdef LAMPS
flat out vec3 vBase;    // surface colour in linear terms, for the lamps
flat out vec3 vNormal;
#endif
#ifdef TEXTURED
out vec3 vObject;
flat out vec3 vObjectNormal;
#endif
)" WS_SCENE_TONE_MAP R"(
void main() {
#ifdef BAKED
    vec4 w = vec4(aPos, 1.0);
    vec3 n = aNormal;
#else
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(cross(iM1.xyz, iM2.xyz), cross(iM2.xyz, iM0.xyz), cross(iM0.xyz, iM1.xyz)) * aNormal);
#endif
    vWorld = w.xyz;
#ifdef LAMPS
    vNormal = n;
#endif
    if (uLit != 0) {
        float ndl = dot(n, -uSunDir);
        // Colours are authored for the screen; light adds up in linear terms (gamma 2 here,
        // undone after the tone curve), so a sunlit face no longer clips to a flat colour.
        vec3 base = aColor.rgb * aColor.rgb;
        vec3 sky = uAmbSky * uAmbSky, ground = uAmbGround * uAmbGround;
#ifdef LAMPS
        vBase = base;
#endif
        // Hemisphere ambient with a little wrap, so faces turned from the sky are not flat black.
        vAmbient = vec4(base * mix(ground, sky, n.y * 0.5 + 0.5) + aGlow * aGlow * uGlow, aColor.a);
        // Slope-scaled: faces that meet the sun at a grazing angle need more room before they
        // shadow themselves, capped so thin parts still cast.
        float c = max(ndl, 0.1);
        vSun = vec4(base * uSunColor * uSunColor * max(ndl, 0.0),
                    uShadowTexel * min(1.5 + 2.5 * sqrt(max(1.0 - c * c, 0.0)) / c, 12.0));
    } else {
        vAmbient = aColor; // unlit: shown as authored, past the tone curve
        vSun = vec4(0.0, 0.0, 0.0, -1.0);
#ifdef LAMPS
        vBase = vec3(0.0);
#endif
    }
#ifdef TEXTURED
    vObject = aPos;
    vObjectNormal = aNormal;
#endif
#ifdef TONE_PER_FACE
    if (uLit != 0) {
        vec3 shade = toneMap(vAmbient.rgb);
        vSun.rgb = toneMap(vAmbient.rgb + vSun.rgb) - shade;
        vAmbient.rgb = shade;
    }
#endif
    gl_Position = uViewProj * w;
}
)";

inline const char* kMeshFragment = R"(
#if !defined(LAMPS) && !defined(TEXTURED)
#define TONE_PER_FACE
#endif
in vec3 vWorld;
flat in vec4 vAmbient;
flat in vec4 vSun;
#ifdef LAMPS
flat in vec3 vBase;
flat in vec3 vNormal;
#endif
#ifdef TEXTURED
in vec3 vObject;
flat in vec3 vObjectNormal;
uniform sampler2D uTex;
uniform vec2 uUvScale;
#endif
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uShadows;
uniform mat4 uShadowMatrix;
uniform sampler2DShadow uShadowMap;
uniform float uShadowFade;
uniform float uShadowTexel;
#ifdef LAMPS
// Lamps: position and 1 / range^2; linear colour times intensity; for a spot its direction and
// the cosine of its half angle, both times 1 / the width of its soft rim (a point light: 0 and
// -1, so its cone takes in everything).
uniform vec4 uLampPos[LAMPS];
uniform vec3 uLampColor[LAMPS];
uniform vec4 uLampDir[LAMPS];
#endif
out vec4 fragColor;
)" WS_SCENE_TONE_MAP R"(

float sunVisibility() {
    // The map is an orthographic projection: no division by w.
    vec3 p = (uShadowMatrix * vec4(vWorld, 1.0)).xyz * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Two filtered taps a texel apart on the diagonal: each is a bilinear 2 x 2 comparison, so
    // the edge is a smooth ramp instead of a staircase, at twice the cost of one lookup.
    float z = p.z - vSun.w;
    vec2 o = vec2(0.5, 0.5) * uShadowTexel;
    float s = 0.5 * (texture(uShadowMap, vec3(p.xy + o, z)) + texture(uShadowMap, vec3(p.xy - o, z)));
    // Fade out towards the edge of the shadowed range instead of a hard border.
    vec2 e = abs(p.xy - 0.5) * 2.0;
    return mix(s, 1.0, smoothstep(uShadowFade, 1.0, max(e.x, e.y)));
}

#ifdef LAMPS
// Light from the lamps on this pixel: a smooth fall-off to nothing at the lamp's range, the
// face's angle to it, and a spot's cone with a soft rim.
// Every pixel runs every lamp of the variant, so there is no branch: beyond the range the
// fall-off is 0, outside a spot's cone the rim term is.
vec3 lampLight() {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < LAMPS; ++i) {
        vec3 d = uLampPos[i].xyz - vWorld;
        float d2 = dot(d, d);
        float fall = max(1.0 - d2 * uLampPos[i].w, 0.0);
        vec3 l = d * inversesqrt(max(d2, 1e-4));
        float k = fall * fall * (0.2 + 0.8 * max(dot(vNormal, l), 0.0));
        k *= clamp(dot(l, uLampDir[i].xyz) - uLampDir[i].w, 0.0, 1.0);
        sum += uLampColor[i] * k;
    }
    return sum * vBase;
}
#endif

void main() {
    bool lit = vSun.w >= 0.0;
    vec3 c = vAmbient.rgb;
    if (vSun.rgb != vec3(0.0)) c += vSun.rgb * (uShadows != 0 ? sunVisibility() : 1.0);
#ifdef LAMPS
    if (lit) c += lampLight();
#endif
    float a = vAmbient.a;
#ifdef TEXTURED
    vec3 on = abs(vObjectNormal);
    vec2 uv = on.y >= on.x && on.y >= on.z ? vObject.xz : (on.x >= on.z ? vObject.zy : vObject.xy);
    vec4 t = texture(uTex, (uv + 0.5) * uUvScale);
    c *= t.rgb;
    a *= t.a;
#endif
#ifndef TONE_PER_FACE
    if (lit) c = toneMap(c);
#endif
    // Fog after the curve, in the screen's terms, so that far away the ground meets the sky's
    // horizon colour exactly. exp(-t) for t = (density * distance)^2, as a short rational: no
    // sqrt, no exp.
    vec3 dv = vWorld - uCamPos;
    float f = dot(dv, dv) * uFogDensity * uFogDensity;
    c = mix(uFogColor, c, 1.0 / (1.0 + f * (1.0 + f * (0.5 + f * 0.1666667))));
    fragColor = vec4(c, a);
}
)";

// Depth only, for the shadow map: instanced, or BAKED (already in world space).
inline const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
#ifndef BAKED
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
#endif
uniform mat4 uViewProj;
void main() {
#ifdef BAKED
    gl_Position = uViewProj * vec4(aPos, 1.0);
#else
    gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0));
#endif
}
)";

inline const char* kDepthFragment = R"(
void main() {}
)";

// A full-screen triangle; each pixel looks up the gradient along its view ray.
// The sky: a dome around the camera drawn at the far plane. The gradient and the sun's glow are
// worked out per vertex (the dome is fine enough for smooth bands), so each pixel only
// interpolates: the software rasteriser fills a full screen of sky for almost nothing.
inline const char* kSkyVertex = R"(
layout(location = 0) in vec3 aDir;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform vec3 uSun;
uniform vec3 uSunDir;
out vec3 vColor;
void main() {
    vec3 dir = normalize(aDir);
    float y = dir.y;
    vec3 c = y >= 0.0 ? mix(uHorizon, uTop, sqrt(y)) : mix(uHorizon, uBottom, sqrt(-y));
    float s = max(dot(dir, -uSunDir), 0.0);
    c += uSun * pow(s, 10.0) * 0.35 * step(-0.02, y);
    vColor = c;
    vec4 p = uViewProj * vec4(uCamPos + dir * 10.0, 1.0);
    gl_Position = p.xyww; // on the far plane, behind everything
}
)";

inline const char* kSkyFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The sun (or moon) disc: a small quad facing the camera, soft at the rim.
inline const char* kSunVertex = R"(
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform float uSize;
out vec2 vLocal;
void main() {
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) - 1.0; // a triangle holding the square
    corner = corner * 2.0 + 1.0;
    vec3 d = -uSunDir;
    vec3 right = normalize(cross(abs(d.y) > 0.99 ? vec3(0, 0, 1) : vec3(0, 1, 0), d));
    vec3 up = cross(d, right);
    vLocal = corner * 1.6;
    vec3 p = uCamPos + (d + (right * corner.x + up * corner.y) * uSize * 1.6) * 10.0;
    vec4 c = uViewProj * vec4(p, 1.0);
    gl_Position = c.xyww;
}
)";

inline const char* kSunFragment = R"(
in vec2 vLocal;
uniform vec3 uSun;
out vec4 fragColor;
void main() {
    float r = length(vLocal);
    float disc = 1.0 - smoothstep(0.85, 1.0, r);
    float halo = max(1.0 - r / 1.6, 0.0);
    float a = disc + halo * halo * 0.35;
    if (a <= 0.0) discard;
    fragColor = vec4(uSun, a);
}
)";

// Stars: points on the upper dome, only for skies that have them.
inline const char* kStarVertex = R"(
layout(location = 0) in vec4 aStar; // direction, brightness
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform float uStars;
out float vBright;
void main() {
    vBright = aStar.w * uStars * smoothstep(0.0, 0.25, aStar.y);
    vec4 p = uViewProj * vec4(uCamPos + aStar.xyz * 10.0, 1.0);
    gl_Position = p.xyww;
    gl_PointSize = 2.0;
}
)";

inline const char* kStarFragment = R"(
in float vBright;
out vec4 fragColor;
void main() { fragColor = vec4(vec3(1.0), vBright); }
)";

inline const char* kLineVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline const char* kLineFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

#undef WS_SCENE_TONE_MAP

} // namespace ws::shaders

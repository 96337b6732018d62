// The programs: lit and textured meshes in the world (fogged by distance, worked out per
// vertex), the sky behind them, flat and textured triangles in screen space for the interface.
#include "platform/render/render_internal.h"

#include <string>

#include "platform/core/log.h"

namespace engine {
namespace render_internal {
namespace {

// Positions go to world space first, so lighting, fog and tiling share one set of coordinates.
// With uTile at 2, a floor point at x = 5 gets u = 2.5, whatever the mesh's own uv says. Fog grows
// in a line with distance: start 20 and end 120 give uFog = (20, 0.01), so a vertex 70 away is
// half fogged. The normal is left at whatever length uNormal gives it; the plane choice only
// compares its parts, and the fragment shader normalizes it.
const char* kWorldVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
uniform vec4 uUvST;
uniform float uTile;   // > 0: texture laid in world space, one repeat per uTile metres
uniform vec3 uEye;
uniform vec2 uFog;     // start, 1 / (end - start)
out vec3 vPos;
out vec3 vNormal;
out vec2 vUv;
out float vFog;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vPos = w.xyz;
    vNormal = uNormal * aNormal;
    vec2 uv = aUv;
    if (uTile > 0.0) {
        // Each face takes the plane it faces most: floors x-z, walls x-y or z-y.
        vec3 a = abs(vNormal);
        uv = (a.y >= a.x && a.y >= a.z ? w.xz : (a.x >= a.z ? w.zy : w.xy)) / uTile;
    }
    vUv = uv * uUvST.xy + uUvST.zw;
    vFog = clamp((distance(w.xyz, uEye) - uFog.x) * uFog.y, 0.0, 1.0);
    gl_Position = uViewProj * w;
}
)";

// Without its version line: the glossy variant defines GLOSSY first.
const char* kWorldFragment = R"(
in vec3 vPos;
in vec3 vNormal;
in vec2 vUv;
in float vFog;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uUseTex;
uniform int uLit;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec3 uEye;
uniform float uShine;
uniform float uShinePower;
uniform int uDirCount;
uniform vec3 uDirDir[4];
uniform vec3 uDirColor[4];
uniform int uPointCount;
uniform vec3 uPointPos[8];
uniform vec3 uPointColor[8];
uniform float uPointRange[8];
out vec4 frag;
void main() {
    vec4 base = uColor;
    if (uUseTex == 1) base *= texture(uTex, vUv);
    if (uLit == 0) { frag = vec4(mix(base.rgb, uFogColor, vFog), base.a); return; }
    vec3 n = normalize(vNormal);
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    for (int i = 0; i < uDirCount; ++i) light += uDirColor[i] * max(dot(n, -uDirDir[i]), 0.0);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i] - vPos;
        float dist = length(d);
        float fade = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, d / max(dist, 1e-4)), 0.0) * fade * fade;
    }
    vec3 rgb = base.rgb * light;
#ifdef GLOSSY
    // The sun's highlight. A variant of its own: as a branch, Mesa's software renderer would
    // pay for it on every matt pixel too.
    vec3 h = normalize(normalize(uEye - vPos) - uDirDir[0]);
    rgb += uDirColor[0] * (uShine * pow(max(dot(n, h), 0.0), uShinePower));
#endif
    frag = vec4(mix(rgb, uFogColor, vFog), base.a);
}
)";

// The sky: a band of screen-wide strips, each corner coloured by how high it looks.
const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
uniform mat4 uInverseViewProj;
uniform float uBottom;  // where the band starts, in y from -1 (the screen's bottom) to 1
uniform vec3 uZenith;
uniform vec3 uHorizon;
out vec3 vColor;
void main() {
    vec2 at = vec2(aPos.x, mix(uBottom, 1.0, aPos.y));
    vec4 far = uInverseViewProj * vec4(at, 1.0, 1.0);
    vec4 near = uInverseViewProj * vec4(at, -1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w - near.xyz / near.w);
    float up = clamp(d.y, 0.0, 1.0);
    vColor = mix(uHorizon, uZenith, smoothstep(0.0, 0.7, up));
    gl_Position = vec4(at, 0.0, 1.0);
}
)";

// The colour is worked out at the strip corners, so this stage only passes on the interpolated
// value, fully opaque.
const char* kSkyFragment = R"(#version 330 core
in vec3 vColor;
out vec4 frag;
void main() {
    frag = vec4(vColor, 1.0);
}
)";

// Takes pixels with the origin at the bottom left and y up. On a screen 1280 wide, x = 0 lands at
// -1, 640 at 0 and 1280 at 1.
const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texture is multiplied by uColor, so a white picture, such as rendered text, takes on the
// colour of the draw.
const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uUseTex;
out vec4 frag;
void main() {
    frag = uColor;
    if (uUseTex == 1) frag *= texture(uTex, vUv);
}
)";

// Gives back the shader's name even when compiling fails; the log carries the reason, and the link
// in Program then fails as well. The caller deletes the shader.
GLuint Compile(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    // A null length array tells GL that the source ends at its zero byte.
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled, so a driver that writes no log still leaves a valid empty string. Longer
        // logs are cut at 1023 characters.
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Debug::LogError(std::string("Renderer: shader does not compile: ") + log);
    }
    return s;
}

// Links one vertex and one fragment shader. The caller owns the program, and it is returned after
// a failed link too, so the result alone does not tell success.
GLuint Program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL only marks an attached shader for deletion here. It goes away together with the program,
    // so nothing else has to remember it.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Debug::LogError(std::string("Renderer: shaders do not link: ") + log);
    }
    return p;
}

}  // namespace

// Both variants share the vertex shader and differ only by the GLOSSY define, so a change to the
// common lighting reaches both. Each call builds a new program that the caller must delete.
GLuint WorldProgram(bool glossy) {
    // GLSL wants the version line ahead of any other code, so the define has to go between it and
    // the body. The joined text is held in a local because Program gets only a pointer into it.
    const std::string fragment =
        std::string("#version 330 core\n") + (glossy ? "#define GLOSSY\n" : "") + kWorldFragment;
    return Program(kWorldVertex, fragment.c_str());
}

// Builds a new program on each call, owned by the caller.
GLuint SkyProgram() {
    return Program(kSkyVertex, kSkyFragment);
}

// Built once by the renderer's constructor and deleted in its destructor.
GLuint UiProgram() {
    return Program(kUiVertex, kUiFragment);
}

}  // namespace render_internal

}  // namespace engine

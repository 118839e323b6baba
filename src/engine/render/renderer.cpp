/*
 * Draws one frame of a World with OpenGL ES 3: ground and models, then the sky, then blended quads
 * that face the eye, then the UI on top. Renderer forwards to Impl, which owns the GL objects, the
 * model library and the per-frame arrays. After a successful init, draw refreshes its cached
 * component lists, picks a camera, fills ribbonView and runs the passes. drawMeshes has to come
 * first, since it finds the planes, the code-built ground and the sea level that the quads need.
 * The 3-D passes may go to a smaller framebuffer that is stretched before the UI. prepare takes
 * the same path without GL calls.
 */
#include "engine/render/renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/camera.h"
#include "engine/line_renderer.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/render/mesh_library.h"
#include "engine/render/ribbon.h"
#include "engine/render/shaders.h"
#include "engine/render/sky_styles.h"
#include "engine/render/ui_painter.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"

namespace sky::render {
namespace {

// `prelude` goes before the source: the version line and a program's defines, or nothing
// for a source that has its own.
GLuint compile(GLenum kind, const char* source, std::string& error, const char* prelude = "") {
    // glShaderSource joins the two strings, so a version line in the prelude ends up first in the
    // source, where GLSL ES wants it. With an empty prelude the source's own version line is the
    // first.
    GLuint s = glCreateShader(kind);
    const char* parts[2] = {prelude, source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed, so the text is terminated even if GL writes nothing; a longer log is cut at 1023
        // characters.
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns a program that the caller owns, or 0 with the reason in error. The same prelude goes
// before both stages, so a define such as TERRAIN switches the vertex and the fragment shader
// together.
GLuint link(const char* vs, const char* fs, std::string& error, const char* prelude = "") {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error, prelude);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error, prelude);
    if (!f) {
        // The vertex shader already exists by now and no program holds it yet, so it has to be
        // freed here.
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader still attached is only marked for deletion and goes away with its program, so from
    // here on the program is the one name to keep track of.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Per instance: the model matrix, the matrix for its normals (inverse transpose, worked out
// once here rather than for every vertex) and the tint.
struct Instance {
    float model[16];
    // The three columns of a 3x3 matrix, each padded to four floats. That makes the struct 16 + 12
    // + 4 = 32 floats with no gaps, so it can be read as a row of vec4 attributes.
    float normal[12];
    float color[4];
};
// 32 floats / 4 = 8 attributes, at locations 3 to 10 after the three of Vertex. It must change
// together with Instance, because init, upload and drawMeshes all step through the struct by it.
constexpr int kInstanceVec4s = 8;

// One corner of a blended quad in world space; six of them make a quad. Besides the place in the
// quad, uv carries two marks set by billboard: 0.5, 0.5 at all corners for a flat quad, and 2
// added to the first number for one the haze leaves alone.
struct BillboardVertex {
    float position[3];
    float uv[2];
    uint8_t color[4];
};

// Clamps before scaling, so values out of range saturate instead of wrapping round: 1.2 gives 255,
// -0.1 gives 0, and 0.5 gives 127.5, rounded to 128.
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// Cheap, repeatable noise from integers, for particles.
float hash01(uint32_t a, uint32_t b) {
    // Unsigned arithmetic wraps by definition, so a pair of inputs gives the same number in every
    // frame. Particles, clouds and stars lean on that: they keep their shape with no stored state.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, and dividing by the largest of them gives 0 to 1 with both ends
    // possible.
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0xFFFFFF);
}

// The green of the grass by height in the map (lush low down, darker forest higher up),
// with a little variation per vertex; the shader lays sand, rock and snow over it.
Vec3 grassColor(float t, float variation) {
    // The bands join without a step, since each mix starts at the colour the one before ends with.
    // At t = 0.45 the second band is half way, (0.45 - 0.3) / 0.3 = 0.5, which gives (0.32, 0.54,
    // 0.205) before the variation.
    const Vec3 grass(0.32f, 0.58f, 0.2f), meadow(0.44f, 0.64f, 0.24f), forest(0.2f, 0.44f, 0.17f), heath(0.38f, 0.47f, 0.25f);
    Vec3 c;
    if (t < 0.3f) c = glm::mix(grass, meadow, t / 0.3f);
    else if (t < 0.6f) c = glm::mix(meadow, forest, (t - 0.3f) / 0.3f);
    else c = glm::mix(forest, heath, clamp01((t - 0.6f) / 0.3f));
    // A variation of 0 darkens by a tenth, 1 brightens by a tenth, and 0.5 leaves the colour as it
    // is.
    return c * (0.9f + 0.2f * variation);
}

// A tiling value noise of `period` cells over a side of `size` texels, 0..1.
float tileNoise(int x, int y, int size, int period, uint32_t seed) {
    // The texel's place measured in noise cells. With a size of 256 and a period of 32, x = 20
    // gives 2.5: cell 2, half way across.
    const float fx = static_cast<float>(x) * static_cast<float>(period) / static_cast<float>(size);
    const float fy = static_cast<float>(y) * static_cast<float>(period) / static_cast<float>(size);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    // Smoothed weights, flat at both ends of a cell, so that no crease shows where cells meet:
    // 0.25 of the way across weighs 0.156.
    const float ux = tx * tx * (3.0f - 2.0f * tx), uy = ty * ty * (3.0f - 2.0f * ty);
    // The corner after the last cell wraps round to cell 0. The texture's last texels therefore
    // blend towards the value its first ones start from, which is what makes it tile.
    auto at = [&](int i, int j) {
        return hash01(static_cast<uint32_t>((i % period) + (j % period) * period), seed);
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    // Blends along x on the upper and the lower pair of corners, then along y between the two
    // results. The value stays within the range of the four corners, so within 0..1.
    return (a + (b - a) * ux) + ((c + (d - c) * ux) - (a + (b - a) * ux)) * uy;
}

// The ground's and the sea's detail texture, made here rather than read from a file: four
// tiling noises, RGBA. r: fine grain (sand, snow), g: soft patches, b: streaks along one
// way (rock strata), a: speckles (grass tufts).
std::vector<uint8_t> detailTexture(int size) {
    // Four bytes per texel, row by row without padding, as the upload in init reads them.
    std::vector<uint8_t> texels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // In each mix the weights add up to 1, so no channel is cut off by byte. The last
            // argument is a seed that differs from layer to layer; without it the two noises of 64
            // cells here and in speck would be the same picture.
            const float fine = 0.5f * tileNoise(x, y, size, 32, 1) + 0.3f * tileNoise(x, y, size, 64, 2) +
                               0.2f * tileNoise(x, y, size, 128, 3);
            const float patch = 0.6f * tileNoise(x, y, size, 4, 4) + 0.4f * tileNoise(x, y, size, 8, 5);
            // x / 8 gives eight texels in a row the same sample while y runs at full rate. At a
            // size of 256 a cell of the first noise is thus 64 texels wide and 8 high, which draws
            // the streaks out along x.
            const float streak = 0.6f * tileNoise(x / 8, y, size / 8, 4, 6) + 0.4f * tileNoise(x, y, size, 16, 7);
            // The hash is taken per texel with no blending between neighbours, so it adds hard
            // grain that the smooth noises cannot give.
            const float speck = hash01(static_cast<uint32_t>(x + y * size), 8) * 0.5f + 0.5f * tileNoise(x, y, size, 64, 9);
            uint8_t* t = &texels[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
            t[0] = byte(fine);
            t[1] = byte(patch);
            t[2] = byte(streak);
            t[3] = byte(speck);
        }
    return texels;
}

// Whether any of a box (in model space) may be seen through `mvp`: false only when all its
// corners lie beyond one side of the view.
bool boxInView(const glm::mat4& mvp, Vec3 lo, Vec3 hi) {
    // The three low bits of i pick the corner: i = 5 is (hi.x, lo.y, hi.z).
    glm::vec4 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = mvp * glm::vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1.0f);
    // In clip space a point is in view when x, y and z each lie between -w and w. Comparing with w
    // instead of dividing by it keeps the test right for corners behind the eye. A box whose
    // corners lie beyond different sides can pass while out of sight; that costs a draw but leaves
    // no hole.
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            bool allOut = true;
            for (int i = 0; i < 8 && allOut; ++i) allOut = static_cast<float>(sign) * c[i][axis] > c[i].w;
            if (allOut) return false;
        }
    return true;
}

// The box, lined up with the world's axes, that holds a model-space box moved by `toWorld`.
void worldBox(const glm::mat4& toWorld, Vec3 lo, Vec3 hi, Vec3& worldLo, Vec3& worldHi) {
    // The centre moves as a point, and the half sizes add up through the absolute values of the
    // matrix columns. A half size of (2, 1, 1) turned 90 degrees about y becomes (1, 1, 2); turned
    // 45 degrees it reaches about 2.12 on x and z.
    const Vec3 centre(toWorld * glm::vec4((lo + hi) * 0.5f, 1.0f));
    const Vec3 half = (hi - lo) * 0.5f;
    const glm::mat3 m(toWorld);
    const Vec3 reach = glm::abs(m[0]) * half.x + glm::abs(m[1]) * half.y + glm::abs(m[2]) * half.z;
    worldLo = centre - reach;
    worldHi = centre + reach;
}

// Whether the triangles are a height-map grid of W x H vertices as the terrain lays it out
// (vertex c + r W; per cell (c, r+1) (c, r) (c+1, r+1) and (c, r) (c+1, r) (c+1, r+1)).
bool heightGrid(const std::vector<int32_t>& tris, size_t vertices, int& W, int& H) {
    if (tris.size() < 6) return false;
    // The first index of such a grid is vertex (0, 1), which is 0 + 1 * W, so the width can be
    // read straight from it. It is a guess until the checks below have passed; W and H mean
    // nothing when the result is false.
    W = tris[0];
    // The test for W < 2 has to come first, as it also keeps a zero out of the division.
    if (W < 2 || vertices % static_cast<size_t>(W)) return false;
    H = static_cast<int>(vertices / static_cast<size_t>(W));
    // Two triangles of three indices per cell: 3 x 3 vertices have 2 x 2 cells, so 24 indices.
    if (H < 2 || tris.size() != static_cast<size_t>(W - 1) * static_cast<size_t>(H - 1) * 6) return false;
    for (int c = 0; c + 1 < W; ++c)
        for (int r = 0; r + 1 < H; ++r) {
            // d is the cell's first corner and base the place of its six indices, cells running
            // along a row first. For W = 3, cell (1, 0) has d = 1 and base = 6 and must read 4, 1,
            // 5, 1, 2, 5.
            const int32_t d = c + r * W;
            const size_t base = 6 * (static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(W - 1));
            if (tris[base] != d + W || tris[base + 1] != d || tris[base + 2] != d + W + 1 || tris[base + 3] != d ||
                tris[base + 4] != d + 1 || tris[base + 5] != d + W + 1)
                return false;
        }
    return true;
}

}  // namespace

// Holds plain GL names, which the destructor frees through release, so it must be destroyed while
// the context they were made in is current. Arrays kept per mesh renderer are parallel to meshes
// and are resized with it; those kept per model follow the library's order.
struct Renderer::Impl {
    FrameStats stats;
    // The size in pixels of the framebuffer that the finished frame goes to. resize keeps both at
    // 1 or more, because draw divides by the height.
    int width = 1280, height = 720;
    bool ready = false;
    bool submitting = true;  // false: the frame's CPU work only, no GL call

    MeshLibrary library;
    UiPainter ui;

    // The mesh programs, one per kind of surface (see shaders.h).
    enum MeshKind { kModel, kGlow, kTerrain, kWater, kMeshKinds };
    // The locations are looked up once in init. A uniform that a program does not use has location
    // -1, which GL ignores, so useMeshProgram can set the same list for each kind without asking
    // which ones it has.
    struct MeshProgram {
        GLuint program = 0;
        GLint viewProj, sunDir, sunColor, ambientSky, ambientGround, fogColor, fogDensity, camPos, time, waterLevel,
            snowLine, zenith, detail, fogScale;
    } mesh[kMeshKinds]{};
    GLuint skyProgram = 0, nightProgram = 0, uiProgram = 0, billboardProgram = 0;
    // init fills this by position, so the order of the members has to match the list there.
    struct SkyUniforms {
        GLint invViewProj, zenith, horizon, ground, sunDir, sunColor, aurora, time;
    } sky[2]{};  // the sky, and the sky under an aurora
    // The stars: points in the upper sky, made at init.
    static constexpr int kStars = 6000;
    // Measured in the plane's own units. The horizon would lie at 1 / 0.08 = 12.5, so at 6 the
    // stars end some 5 degrees above it.
    static constexpr float kStarPlaneRadius = 6.0f;
    GLuint starProgram = 0, starVao = 0, starVbo = 0;
    GLint starViewProj = -1, starBrightness = -1, starTime = -1, starPointSize = -1;
    GLuint detailTex = 0;
    // The 3-D picture at a lower resolution: its framebuffer, colour texture and depth.
    float sceneScale = 1.0f;
    GLuint stretchProgram = 0, sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    GLint stretchPicture = -1;
    // The size the colour texture and the depth buffer were last given. beginScaledScene compares
    // against it to notice a new window size or scale.
    int sceneWidth = 0, sceneHeight = 0;
    bool beginScaledScene(GLint& target);
    void endScaledScene(GLint target);
    std::vector<uint8_t> modelKind;  // per library model: its MeshKind
    GLint uiScreen = -1, uiAtlas = -1;
    GLint bbViewProj = -1, bbFogColor = -1, bbFogDensity = -1, bbCamPos = -1;

    GLuint libVao = 0, libVbo = 0, libIbo = 0, instanceVbo = 0;
    GLuint skyVao = 0;
    GLuint uiVao = 0, uiVbo = 0, atlasTex = 0;
    GLuint bbVao = 0, bbVbo = 0;
    // Counted in elements, not bytes: the room each streamed buffer has on the GPU. A frame that
    // needs more reallocates the buffer and raises the number.
    size_t instanceCapacity = 0, uiCapacity = 0, bbCapacity = 0;

    // Meshes built in code (terrain), uploaded once per version.
    struct Uploaded {
        // Compared as an address only. owner tells whether the mesh behind it still lives, which
        // the address alone cannot, as a later mesh may be given the same one.
        const Mesh* mesh = nullptr;
        std::weak_ptr<Mesh> owner;
        // The mesh version the buffers were built from; upload builds them again when the mesh
        // reports another.
        uint64_t version = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        // 0 for a mesh without triangles, which drawMeshes and groundBelow then pass over.
        GLsizei indexCount = 0;
        bool used = false;
        // The triangles sorted into a grid of chunks over the mesh's ground plan, so that
        // only the chunks in view are drawn.
        static constexpr int kLevels = 3;
        // Ranges in the shared index buffer and the chunk's box in the mesh's own space. first and
        // count repeat level 0, which groundBelow walks for heights. An empty chunk has a count of
        // 0 and a box turned inside out, so test the count before using the box.
        struct Chunk {
            uint32_t first = 0, count = 0;  // the full detail
            uint32_t firstAt[kLevels] = {}, countAt[kLevels] = {};  // by level of detail
            Vec3 min{0.0f}, max{0.0f};
        };
        std::vector<Chunk> chunks;
        // 1 for a mesh that keeps its own triangles, kLevels for a height-map grid; drawChunks
        // uses no level at or above it.
        int levels = 1;
        // In the same order as the vertices on the GPU, so that cpuIndices fits both.
        std::vector<Vec3> positions;       // the drawn vertices, in the mesh's space
        std::vector<uint32_t> cpuIndices;  // and the drawn indices
    };
    std::vector<Uploaded> uploaded;

    // What the scene holds, refreshed when components come or go.
    uint64_t seenComponents = ~0ull;
    // Compared by address, and null at first, so the first draw fills the lists whatever the
    // scene's version is.
    World* seenWorld = nullptr;
    // Borrowed pointers, used until the scene's version changes. The scene must therefore change
    // its version whenever one of these components goes away.
    std::vector<MeshRenderer*> meshes;
    std::vector<LineRenderer*> lines;
    std::vector<ParticleSystem*> particles;
    std::vector<Camera*> cameras;
    std::vector<int> modelOf;      // per mesh renderer: library model, -1 none
    std::vector<uint8_t> visible;  // per mesh renderer: 0 out of view this frame, else the body drawn (kBody or kFar, plus 1)
    std::vector<uint8_t> isPlane;  // per library model: a plane (shadow, trails, propeller disc)
    // Holds no more than the capacity reserved in init. An entry always has a library model behind
    // it, because the box drawn for an unknown name does not count as a plane.
    std::vector<int> planes;       // this frame's planes, by mesh renderer index
    // The value without a sea lies far below any ground, so heights compared with it count as
    // above the water.
    float waterLevel = -1e9f;      // the sea's height this frame, when there is one
    bool haveWater = false;
    Vec3 seaMin{0.0f}, seaMax{0.0f};  // and the box it spans, in the world
    std::vector<std::string> modelName;  // the name the model was looked up by
    std::vector<std::string> warned;     // model names already reported missing

    // Per frame, reserved once. Parts are counted per library model, kParts each.
    enum Part : size_t { kBody, kSpin, kFar, kParts };
    // Indexed by model * kParts + part: the spinning part of model 4 is 4 * 3 + 1 = 13. partCount
    // holds the instances in view and partLive the active ones in view or not, partOffset is where
    // the part's range starts in instances, and partFill is the next free slot in that range.
    std::vector<int> partCount, partLive, partOffset, partFill;
    std::vector<Instance> instances;
    // This frame's renderers with a mesh of their own. Their order here is also the order of their
    // slots at the end of instances.
    std::vector<const MeshRenderer*> codeMeshes;
    std::vector<BillboardVertex> billboards;
    RibbonView ribbonView;  // this frame's eye, for lines
    int quality = 2;        // 0 low, 1 medium, 2 high: what the frame draws
    std::vector<float> lastSpin, spinRate;  // per mesh renderer: its spin angle last frame, radians per second

    // Wingtip trails of up to four planes: where the tips were over the last frames.
    static constexpr int kTrailLength = 12;
    // A ring of the last wingtip positions. head is the newest entry and count says how many are
    // filled, so the entry k frames back is (head - k + 12) % 12: with head at 2, three frames
    // back is slot 11. owner serves as an identity and is not dereferenced.
    struct Trail {
        const MeshRenderer* owner = nullptr;
        std::array<Vec3, kTrailLength> left{}, right{};
        std::array<float, kTrailLength> speed{};
        int head = 0, count = 0;
        Vec3 last{0.0f};
        bool seen = false;
    };
    std::array<Trail, 4> trails;

    bool groundBelow(Vec3 p, float& groundY, Vec3& normal) const;
    void planeEffects(World& world, Vec3 camPos);
    void clouds(const SkyStyle& s, Vec3 camPos, float time);
    void sunGlow(const SkyStyle& s, Vec3 camPos);
    void quad(Vec3 c, Vec3 a, Vec3 b, Vec4 color);

    ~Impl() { release(); }
    void release();
    bool init(const std::filesystem::path& font, std::string& error);
    void refreshLists(World& world);
    void draw(World& world);
    // `pixelsHigh`: the height of what the 3-D picture is drawn into (the stars' size).
    void drawSky(const SkyStyle& style, const glm::mat4& skyViewProj, float time, int pixelsHigh);
    void drawMeshes(World& world, const SkyStyle& style, const glm::mat4& viewProj, Vec3 camPos);
    void drawBillboards(World& world, const SkyStyle& style, const glm::mat4& viewProj, Vec3 camPos, Vec3 camRight,
                        Vec3 camUp);
    void drawUi(World& world);
    Uploaded* upload(const std::shared_ptr<Mesh>& mesh);
    void drawChunks(const Uploaded& u, const glm::mat4& mvp, Vec3 camPos, const glm::mat4& toWorld);
    void useMeshProgram(int kind, const SkyStyle& s, const glm::mat4& viewProj, Vec3 camPos, float time);
    void particleQuads(const ParticleSystem& p, Vec3 camRight, Vec3 camUp);
    // u < 0: a flat quad (no round falloff). unfogged: the haze does not reach it (the sun).
    void billboard(Vec3 c, float size, Vec3 right, Vec3 up, Vec4 color, float u = 0.5f, bool unfogged = false);
};

// May be called more than once: the lists are emptied and ready is cleared, so a second call has
// nothing to free. The code-built meshes are handled before the test of ready because they are
// made later, by upload, and not by init.
void Renderer::Impl::release() {
    for (Uploaded& u : uploaded) {
        glDeleteVertexArrays(1, &u.vao);
        glDeleteBuffers(1, &u.vbo);
        glDeleteBuffers(1, &u.ibo);
    }
    uploaded.clear();
    if (!ready) return;
    GLuint buffers[] = {libVbo, libIbo, instanceVbo, uiVbo, bbVbo};
    glDeleteBuffers(5, buffers);
    GLuint arrays[] = {libVao, skyVao, uiVao, bbVao};
    glDeleteVertexArrays(4, arrays);
    glDeleteTextures(1, &atlasTex);
    for (MeshProgram& m : mesh) glDeleteProgram(m.program);
    glDeleteTextures(1, &detailTex);
    glDeleteProgram(skyProgram);
    glDeleteProgram(nightProgram);
    glDeleteProgram(starProgram);
    glDeleteVertexArrays(1, &starVao);
    glDeleteBuffers(1, &starVbo);
    glDeleteProgram(stretchProgram);
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    // Set to zero so that beginScaledScene makes new objects after another init instead of binding
    // names that are gone. The size must go too, or the new texture would seem to have the right
    // size already and get no storage.
    sceneFbo = sceneColor = sceneDepth = 0;
    sceneWidth = sceneHeight = 0;
    glDeleteProgram(uiProgram);
    glDeleteProgram(billboardProgram);
    ready = false;
}

// Builds what lasts from frame to frame and needs a current context. ready is set as the very last
// step, so after an early return draw does no more than clear its statistics, and error says what
// went wrong.
bool Renderer::Impl::init(const std::filesystem::path& font, std::string& error) {
    // GL gives no version string without a current context, which makes this a cheap test before
    // anything is created.
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        error = "no current OpenGL ES context";
        return false;
    }
    if (!ui.init(font, error)) return false;
    // Indexed by MeshKind, so the order has to follow that enum. One pair of sources becomes four
    // programs through these defines.
    const char* preludes[kMeshKinds] = {"#version 300 es\n#define MODEL\n", "#version 300 es\n#define GLOW\n",
                                        "#version 300 es\n#define TERRAIN\n", "#version 300 es\n#define WATER\n"};
    for (int k = 0; k < kMeshKinds; ++k) {
        mesh[k].program = link(shaders::kMeshVertex, shaders::kMeshFragment, error, preludes[k]);
        if (!mesh[k].program) return false;
    }
    skyProgram = link(shaders::kSkyVertex, shaders::kSkyFragment, error, "#version 300 es\n");
    if (!skyProgram) return false;
    nightProgram = link(shaders::kSkyVertex, shaders::kSkyFragment, error, "#version 300 es\n#define NIGHT\n");
    if (!nightProgram) return false;
    starProgram = link(shaders::kStarVertex, shaders::kStarFragment, error);
    if (!starProgram) return false;
    stretchProgram = link(shaders::kStretchVertex, shaders::kStretchFragment, error);
    if (!stretchProgram) return false;
    uiProgram = link(shaders::kUiVertex, shaders::kUiFragment, error);
    if (!uiProgram) return false;
    billboardProgram = link(shaders::kBillboardVertex, shaders::kBillboardFragment, error);
    if (!billboardProgram) return false;

    auto U = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    for (MeshProgram& m : mesh) {
        const GLuint p = m.program;
        m.viewProj = U(p, "uViewProj");
        m.sunDir = U(p, "uSunDir");
        m.sunColor = U(p, "uSunColor");
        m.ambientSky = U(p, "uAmbientSky");
        m.ambientGround = U(p, "uAmbientGround");
        m.fogColor = U(p, "uFogColor");
        m.fogDensity = U(p, "uFogDensity");
        m.camPos = U(p, "uCamPos");
        m.time = U(p, "uTime");
        m.waterLevel = U(p, "uWaterLevel");
        m.snowLine = U(p, "uSnowLine");
        m.zenith = U(p, "uZenith");
        m.detail = U(p, "uDetail");
        m.fogScale = U(p, "uFogScale");
    }
    // drawSky counts on this order: 0 for the plain sky, 1 for the program built with NIGHT, taken
    // when the style has an aurora.
    for (int k = 0; k < 2; ++k) {
        const GLuint p = k ? nightProgram : skyProgram;
        sky[k] = {U(p, "uInvViewProj"), U(p, "uZenith"), U(p, "uHorizon"), U(p, "uGround"),
                  U(p, "uSunDir"),      U(p, "uSunColor"), U(p, "uAurora"),  U(p, "uTime")};
    }
    starViewProj = U(starProgram, "uSkyViewProj");
    starBrightness = U(starProgram, "uStars");
    starTime = U(starProgram, "uTime");
    starPointSize = U(starProgram, "uPointSize");

    // The detail texture, mipmapped and tiling.
    {
        // A size that the noise periods in detailTexture divide evenly: at the finest, 128 cells,
        // each cell still spans two texels.
        constexpr int kDetailSize = 256;
        const std::vector<uint8_t> texels = detailTexture(kDetailSize);
        glGenTextures(1, &detailTex);
        glBindTexture(GL_TEXTURE_2D, detailTex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kDetailSize, kDetailSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        // Blends four texels of the nearest mip level instead of eight over two levels, which
        // costs less on the large ground and sea surfaces.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Repeating works without a seam because tileNoise wraps its cells at the texture's edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    modelKind.assign(library.models().size(), kModel);
    isPlane.assign(library.models().size(), 0);
    // drawMeshes stops adding planes when this capacity is full, so the number is a limit and not
    // just a hint.
    planes.reserve(8);
    for (size_t i = 0; i < library.models().size(); ++i) {
        const std::string& name = library.models()[i].name;
        // The kind decides both the program and the place in the drawing order. A name not listed
        // here stays an ordinary model.
        if (name == "water") modelKind[i] = kWater;
        else if (name == "gate_ring" || name == "goal_arch") modelKind[i] = kGlow;
        // rfind with position 0 matches at the start of the name only, so plane_3 counts while
        // escort_plane has to be named on its own.
        isPlane[i] = name.rfind("plane_", 0) == 0 || name == "escort_plane";
    }
    stretchPicture = U(stretchProgram, "uPicture");
    uiScreen = U(uiProgram, "uScreen");
    uiAtlas = U(uiProgram, "uAtlas");
    bbViewProj = U(billboardProgram, "uViewProj");
    bbFogColor = U(billboardProgram, "uFogColor");
    bbFogDensity = U(billboardProgram, "uFogDensity");
    bbCamPos = U(billboardProgram, "uCamPos");

    // The model library: one vertex and index buffer, with a per-instance buffer beside it.
    glGenVertexArrays(1, &libVao);
    // The vertex array records the attribute layout and the index buffer bound while it is
    // current, so both have to be set up before it is unbound below.
    glBindVertexArray(libVao);
    glGenBuffers(1, &libVbo);
    glBindBuffer(GL_ARRAY_BUFFER, libVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(library.vertices().size() * sizeof(Vertex)),
                 library.vertices().data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    glGenBuffers(1, &libIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, libIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(library.indices().size() * sizeof(uint32_t)),
                 library.indices().data(), GL_STATIC_DRAW);
    glGenBuffers(1, &instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    instanceCapacity = 2048;
    // Room only, no data yet: drawMeshes writes the instances each frame.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(Instance)), nullptr, GL_DYNAMIC_DRAW);
    for (int k = 0; k < kInstanceVec4s; ++k) {
        const GLuint loc = static_cast<GLuint>(3 + k);
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(k * 4 * sizeof(float))));
        // A divisor of 1 moves these attributes on once per instance rather than once per vertex.
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);

    // No attributes are set up in it. The sky and the stretched picture are drawn with it bound,
    // so the vertex's number is all their shaders get per vertex.
    glGenVertexArrays(1, &skyVao);

    // Stars as a flat sky would hold them, evenly spread over the plane the view sees the
    // upper sky through (p = xz / (up + 0.08), out to where the haze at the horizon takes
    // them): thinner overhead, thicker towards the horizon. Half to full brightness.
    {
        std::vector<float> stars;
        stars.reserve(kStars * 4);
        for (uint32_t i = 0; i < kStars; ++i) {
            // The square root spreads the points evenly by area: a quarter of them fall within
            // half the radius, which holds a quarter of the disc.
            const float r = kStarPlaneRadius * std::sqrt(hash01(i, 21)), turn = glm::two_pi<float>() * hash01(i, 22);
            // The height whose ring on the plane has radius r: sqrt(1 - up^2) = r (up + 0.08).
            const float a = 1.0f + r * r, b = 0.16f * r * r, c = 0.0064f * r * r - 1.0f;
            // Squaring the equation gives (1 + r^2) up^2 + 0.16 r^2 up + 0.0064 r^2 - 1 = 0, and
            // the larger root is the one above the horizon. r = 0 gives up = 1, straight overhead;
            // r = 6 gives about 0.086.
            const float up = (-b + std::sqrt(b * b - 4.0f * a * c)) / (2.0f * a);
            // The floor at 0 catches an up that rounding has pushed slightly past 1, where the
            // root would not be a number.
            const float out = std::sqrt(std::max(0.0f, 1.0f - up * up));
            // Three numbers for a direction of length 1 and a fourth for the brightness, read as
            // one vec4 attribute.
            stars.insert(stars.end(), {out * std::cos(turn), up, out * std::sin(turn), 0.5f + 0.5f * hash01(i, 23)});
        }
        glGenVertexArrays(1, &starVao);
        glBindVertexArray(starVao);
        glGenBuffers(1, &starVbo);
        glBindBuffer(GL_ARRAY_BUFFER, starVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stars.size() * sizeof(float)), stars.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        glBindVertexArray(0);
    }

    // UI: one stream of quads over the atlas.
    glGenTextures(1, &atlasTex);
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    // The atlas has one byte per texel and no padding at the end of a row, while GL by default
    // expects rows to start at multiples of four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, UiPainter::kAtlasSize, UiPainter::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 ui.atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    uiCapacity = 24000;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity * sizeof(UiVertex)), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));

    // Lines and particles: camera-facing quads in world space.
    glGenVertexArrays(1, &bbVao);
    glBindVertexArray(bbVao);
    glGenBuffers(1, &bbVbo);
    glBindBuffer(GL_ARRAY_BUFFER, bbVbo);
    // Counted in vertices: 12000 / 6 = 2000 quads before drawBillboards has to enlarge the buffer.
    bbCapacity = 12000;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bbCapacity * sizeof(BillboardVertex)), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                          reinterpret_cast<void*>(offsetof(BillboardVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), reinterpret_cast<void*>(offsetof(BillboardVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BillboardVertex),
                          reinterpret_cast<void*>(offsetof(BillboardVertex, color)));
    glBindVertexArray(0);

    // The library does not change after it is built, so these arrays get their final length here
    // and drawMeshes only has to clear them.
    const size_t parts = library.models().size() * kParts;
    partCount.assign(parts, 0);
    partLive.assign(parts, 0);
    partOffset.assign(parts, 0);
    partFill.assign(parts, 0);
    // This and the reserves after it let ordinary frames run without allocating; the vectors can
    // still grow past them.
    instances.reserve(instanceCapacity);
    billboards.reserve(bbCapacity);
    codeMeshes.reserve(16);
    meshes.reserve(1024);
    lines.reserve(32);
    particles.reserve(256);
    cameras.reserve(16);
    uploaded.reserve(8);
    ready = true;
    return true;
}

// Does nothing while the world and its version are the same as last time. Otherwise it copies the
// component lists and resizes the arrays that run parallel to meshes, which the passes index
// without checking lengths.
void Renderer::Impl::refreshLists(World& world) {
    const RenderScene& scene = world.renderScene();
    if (seenWorld == &world && seenComponents == scene.version()) return;
    seenWorld = &world;
    seenComponents = scene.version();
    meshes.assign(scene.meshes().begin(), scene.meshes().end());
    lines.assign(scene.lines().begin(), scene.lines().end());
    particles.assign(scene.particles().begin(), scene.particles().end());
    cameras.assign(scene.cameras().begin(), scene.cameras().end());
    modelOf.assign(meshes.size(), -1);
    visible.assign(meshes.size(), 0);
    lastSpin.assign(meshes.size(), 0.0f);
    spinRate.assign(meshes.size(), 0.0f);
    // Starting from the present angle keeps the first frame from taking the whole angle for one
    // frame's turn and flashing a propeller disc.
    for (size_t i = 0; i < meshes.size(); ++i) lastSpin[i] = meshes[i]->spinAngle;
    modelName.resize(meshes.size());
    for (size_t i = 0; i < meshes.size(); ++i) {
        // Kept beside the index so that drawMeshes can notice a renderer whose model name changes
        // while the scene's version does not.
        modelName[i] = meshes[i]->mesh;
        modelOf[i] = library.find(meshes[i]->mesh);
        // An empty name and "terrain" have no library model by design and are skipped later.
        // Another unknown name is logged once, however often the lists are rebuilt, and the box is
        // drawn in its place.
        if (modelOf[i] < 0 && !meshes[i]->mesh.empty() && meshes[i]->mesh != "terrain" &&
            std::find(warned.begin(), warned.end(), meshes[i]->mesh) == warned.end()) {
            warned.push_back(meshes[i]->mesh);
            world.log().error("MeshRenderer on '" + meshes[i]->gameObject().path() + "': no model named '" +
                              meshes[i]->mesh + "', drawn as a box");
        }
    }
    // Code-built meshes no renderer holds any more are let go.
    for (Uploaded& u : uploaded) u.used = false;
}

// Returns the GPU copy of a mesh, building it when the mesh is new or its version has moved on. It
// makes GL calls, so drawMeshes reaches it only past the submitting test. The pointer leads into
// uploaded and holds until the next call, which may grow that vector.
Renderer::Impl::Uploaded* Renderer::Impl::upload(const std::shared_ptr<Mesh>& mesh) {
    Uploaded* slot = nullptr;
    for (Uploaded& u : uploaded)
        if (u.mesh == mesh.get() && !u.owner.expired()) slot = &u;
    if (slot && slot->version == mesh->version()) return slot;
    if (!slot) {
        // A slot whose mesh is gone is taken over with its GL names, so replacing the ground again
        // and again does not pile up buffers.
        for (Uploaded& u : uploaded)
            if (u.owner.expired()) slot = &u;
        if (!slot) {
            uploaded.push_back({});
            slot = &uploaded.back();
        }
        // A reused slot has its names already; making new ones would lose the old.
        if (!slot->vao) {
            glGenVertexArrays(1, &slot->vao);
            glGenBuffers(1, &slot->vbo);
            glGenBuffers(1, &slot->ibo);
        }
        slot->mesh = mesh.get();
        slot->owner = mesh;
    }
    slot->version = mesh->version();
    const auto& v = mesh->vertices();
    const auto& n = mesh->normals();
    const Bounds& b = mesh->bounds();
    // Never 0, so a perfectly flat mesh gets t = 0 for each vertex instead of a division by zero.
    const float span = std::max(1e-3f, b.max.y - b.min.y);
    std::vector<Vertex> data(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const Vec3 normal = i < n.size() ? n[i] : kUp;
        // The vertex's height as a share of the mesh's own range: on ground from 10 to 210, a
        // vertex at 70 has t = 0.3.
        const float t = (v[i].y - b.min.y) / span;
        const float variation = hash01(static_cast<uint32_t>(i), 7u);
        const Vec3 c = grassColor(t, variation);
        // Alpha: the variation again, which shifts the sand and snow lines vertex by vertex.
        data[i] = {{v[i].x, v[i].y, v[i].z}, {normal.x, normal.y, normal.z}, {byte(c.r), byte(c.g), byte(c.b), byte(variation)}};
    }
    const auto& tris = mesh->triangles();
    // The triangles in a grid of chunks over the ground plan. A height-map grid (one vertex
    // per sample, two triangles per cell, as the terrain builds it) gets three levels of
    // detail per chunk, every sample, every second and every fourth, each with a skirt (its
    // edges repeated a little lower) so that no gap opens where chunks of two levels meet.
    // Any other mesh keeps its own triangles, bucketed by where they lie.
    constexpr int kGrid = 8;
    // drawChunks keeps a fixed array of 64 levels, so a finer grid would have to enlarge that
    // array too.
    constexpr size_t kChunks = kGrid * kGrid;
    std::vector<std::vector<uint32_t>> lists;
    int levels = 1, W = 0, H = 0;
    // At least 32 cells along each side, which gives each full chunk at least 4, one whole step of
    // the coarsest level. A smaller grid takes the other branch.
    if (heightGrid(tris, v.size(), W, H) && W - 1 >= kGrid * 4 && H - 1 >= kGrid * 4) {
        levels = Uploaded::kLevels;
        lists.assign(static_cast<size_t>(levels) * kChunks, {});
        // Cells per chunk, rounded up so that eight chunks cover the side: 100 cells give (100 +
        // 7) / 8 = 13, that is seven chunks of 13 and a last one of 9.
        const int cw = (W - 1 + kGrid - 1) / kGrid, chh = (H - 1 + kGrid - 1) / kGrid;
        // The skirt's depth grows with the relief, since the gaps between two levels do too: a
        // span of 200 gives 9.
        const float skirt = 0.04f * span + 1.0f;
        // The lowered copy of each vertex, or -1 when there is none yet. It is shared by chunks
        // and levels, so an edge vertex is copied once.
        std::vector<int64_t> skirtOf(v.size(), -1);
        auto lowered = [&](uint32_t i) {
            if (skirtOf[i] < 0) {
                // A copy and not a reference, as the push below may move data to new memory.
                Vertex x = data[i];
                x.position[1] -= skirt;
                skirtOf[i] = static_cast<int64_t>(data.size());
                data.push_back(x);
            }
            return static_cast<uint32_t>(skirtOf[i]);
        };
        auto at = [&](int c, int r) { return static_cast<uint32_t>(c + r * W); };
        for (int level = 0; level < levels; ++level) {
            // The step between samples: 1, 2 and 4.
            const int st = 1 << level;
            for (int j = 0; j < kGrid; ++j)
                for (int i = 0; i < kGrid; ++i) {
                    std::vector<uint32_t>& out = lists[static_cast<size_t>(level) * kChunks + static_cast<size_t>(i + j * kGrid)];
                    const int c0 = i * cw, c1 = std::min((i + 1) * cw, W - 1), r0 = j * chh, r1 = std::min((j + 1) * chh, H - 1);
                    // Rounding up can leave the last chunks with nothing: 33 cells give chunks of
                    // 5, so chunk 6 covers 30 to 33 and chunk 7 would start at 35.
                    if (c0 >= c1 || r0 >= r1) continue;
                    for (int c = c0; c < c1; c += st)
                        for (int r = r0; r < r1; r += st) {
                            // The last step is cut short at the chunk's border so that each level
                            // ends on the same line: 13 cells at step 4 use the columns 0, 4, 8,
                            // 12 and 13.
                            const int cn = std::min(c + st, c1), rn = std::min(r + st, r1);
                            // As the mesh's own cells: (c, r+1) (c, r) (c+1, r+1), (c, r) (c+1, r) (c+1, r+1).
                            out.insert(out.end(), {at(c, rn), at(c, r), at(cn, rn), at(c, r), at(cn, r), at(cn, rn)});
                        }
                    // Hangs a wall of two triangles from the edge p-q down to its lowered copies.
                    // draw turns face culling off, so the way the wall faces does not matter.
                    auto edge = [&](uint32_t p, uint32_t q) {
                        const uint32_t p2 = lowered(p), q2 = lowered(q);
                        out.insert(out.end(), {p, q, q2, p, q2, p2});
                    };
                    for (int c = c0; c < c1; c += st) {
                        const int cn = std::min(c + st, c1);
                        edge(at(c, r0), at(cn, r0));
                        edge(at(cn, r1), at(c, r1));
                    }
                    for (int r = r0; r < r1; r += st) {
                        const int rn = std::min(r + st, r1);
                        edge(at(c0, rn), at(c0, r));
                        edge(at(c1, r), at(c1, rn));
                    }
                }
        }
    } else {
        lists.assign(kChunks, {});
        // The floor keeps a mesh that is flat along one axis from dividing by zero below.
        const Vec3 lo = b.min, size = glm::max(b.max - b.min, Vec3(1e-3f));
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            const Vec3 centre = (v[static_cast<size_t>(tris[t])] + v[static_cast<size_t>(tris[t + 1])] +
                                 v[static_cast<size_t>(tris[t + 2])]) / 3.0f;
            // A centre 130 into a width of 400 gives 130 / 400 * 8 = 2.6, so column 2; one on the
            // far edge gives 8 and is clamped to 7. A triangle goes whole into the chunk of its
            // centre, so the boxes of neighbouring chunks may overlap.
            const int cx = std::clamp(static_cast<int>((centre.x - lo.x) / size.x * kGrid), 0, kGrid - 1);
            const int cz = std::clamp(static_cast<int>((centre.z - lo.z) / size.z * kGrid), 0, kGrid - 1);
            std::vector<uint32_t>& out = lists[static_cast<size_t>(cx + cz * kGrid)];
            for (size_t k = 0; k < 3; ++k) out.push_back(static_cast<uint32_t>(tris[t + k]));
        }
    }
    // One index buffer, level by level and chunk by chunk within a level, so that
    // neighbouring chunks drawn at the same level are one draw.
    slot->levels = levels;
    slot->chunks.assign(kChunks, {});
    std::vector<uint32_t> indices;
    for (int level = 0; level < levels; ++level)
        for (size_t c = 0; c < kChunks; ++c) {
            const std::vector<uint32_t>& list = lists[static_cast<size_t>(level) * kChunks + c];
            Uploaded::Chunk& ch = slot->chunks[c];
            ch.firstAt[level] = static_cast<uint32_t>(indices.size());
            ch.countAt[level] = static_cast<uint32_t>(list.size());
            indices.insert(indices.end(), list.begin(), list.end());
            // The box is taken from level 0 alone. The coarser levels use a subset of its
            // vertices, skirts included, so it holds for them as well.
            if (level) continue;
            ch.first = ch.firstAt[0];
            ch.count = ch.countAt[0];
            ch.min = Vec3(std::numeric_limits<float>::max());
            ch.max = Vec3(-std::numeric_limits<float>::max());
            for (uint32_t idx : list) {
                const Vec3 p(data[idx].position[0], data[idx].position[1], data[idx].position[2]);
                ch.min = glm::min(ch.min, p);
                ch.max = glm::max(ch.max, p);
            }
        }
    // Each chunk gets its own copy of the vertices it uses, so drawing a chunk touches only
    // those (the seams share positions, so no crack opens).
    std::vector<Vertex> packed;
    // The extra quarter is for vertices on the seams, which are copied once per chunk that uses
    // them.
    packed.reserve(data.size() + data.size() / 4);
    std::vector<int64_t> remap(data.size(), -1);
    std::vector<uint32_t> touched;
    for (const Uploaded::Chunk& ch : slot->chunks) {
        // The levels of one chunk share one set of copies, so the coarser levels add no vertices.
        for (int level = 0; level < levels; ++level)
            for (uint32_t i = ch.firstAt[level]; i < ch.firstAt[level] + ch.countAt[level]; ++i) {
                const uint32_t old = indices[i];
                if (remap[old] < 0) {
                    remap[old] = static_cast<int64_t>(packed.size());
                    packed.push_back(data[old]);
                    touched.push_back(old);
                }
                indices[i] = static_cast<uint32_t>(remap[old]);
            }
        // Forgets this chunk's copies so that the next chunk makes its own. Resetting just the
        // entries that were touched saves clearing the whole array once per chunk.
        for (uint32_t old : touched) remap[old] = -1;
        touched.clear();
    }
    glBindVertexArray(slot->vao);
    glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(Vertex)), packed.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    // The instance attributes come from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // These offsets start at the first instance; drawMeshes sets them again to the mesh's own slot
    // before it draws.
    for (int k = 0; k < kInstanceVec4s; ++k) {
        const GLuint loc = static_cast<GLuint>(3 + k);
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(k * 4 * sizeof(float))));
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    slot->indexCount = static_cast<GLsizei>(indices.size());
    // A copy kept for the heights of the ground (the plane's shadow).
    slot->positions.resize(packed.size());
    for (size_t i = 0; i < packed.size(); ++i)
        slot->positions[i] = Vec3(packed[i].position[0], packed[i].position[1], packed[i].position[2]);
    // Kept for all levels, though groundBelow reads the full-detail ranges only.
    slot->cpuIndices = indices;
    return slot;
}

// skyViewProj holds the camera's turn but not its place, so the sky stays equally far however the
// camera moves. It has to run after drawMeshes, against whose depth it is tested, and before the
// blended quads, which need the sky behind them.
void Renderer::Impl::drawSky(const SkyStyle& s, const glm::mat4& skyViewProj, float time, int pixelsHigh) {
    if (!submitting) return;
    const bool aurora = s.aurora > 0.0f;
    const SkyUniforms& su = sky[aurora ? 1 : 0];
    glUseProgram(aurora ? nightProgram : skyProgram);
    glUniformMatrix4fv(su.invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(skyViewProj)));
    glUniform3fv(su.zenith, 1, glm::value_ptr(s.zenith));
    glUniform3fv(su.horizon, 1, glm::value_ptr(s.horizon));
    glUniform3fv(su.ground, 1, glm::value_ptr(s.ground));
    const Vec3 sun = s.sunDirection();
    glUniform3fv(su.sunDir, 1, glm::value_ptr(sun));
    glUniform3fv(su.sunColor, 1, glm::value_ptr(s.sunColor));
    glUniform1f(su.aurora, s.aurora);
    glUniform1f(su.time, time);
    // At the far plane, after the opaque scene: only the pixels nothing covered are shaded.
    glEnable(GL_DEPTH_TEST);
    // An equal depth has to pass: the sky lies at the far plane, where the cleared depth is also
    // 1, and a plain less-than would reject it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, shaders::kSkyColumns * shaders::kSkyRows * 6);
    ++stats.drawCalls;
    stats.triangles += shaders::kSkyColumns * shaders::kSkyRows * 2;
    if (s.stars > 0.0f) {
        // Added to the sky where it shows: a star costs its own pixels, not the sky's.
        glUseProgram(starProgram);
        glUniformMatrix4fv(starViewProj, 1, GL_FALSE, glm::value_ptr(skyViewProj));
        glUniform1f(starBrightness, s.stars);
        glUniform1f(starTime, time);
        // Two pixels at a height of 720, growing with the picture: 1080 rows give 3. The floor of
        // 1.5 keeps the stars from thinning out when the 3-D picture is small.
        glUniform1f(starPointSize, std::max(1.5f, 2.0f * static_cast<float>(pixelsHigh) / 720.0f));
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glBindVertexArray(starVao);
        glDrawArrays(GL_POINTS, 0, kStars);
        ++stats.drawCalls;
        glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
}

namespace {

// The six planes of a view (a x + b y + c z + d >= 0 inside), from its matrix.
struct Frustum {
    // In the order left, right, bottom, top, near, far, with the normals pointing inwards.
    glm::vec4 planes[6];
};

// glm keeps matrices by column, so the transpose gives access to the rows. The clip test -w <= x,
// for instance, says that the last row plus the first, applied to a point, is at least 0, and that
// sum is the left plane.
Frustum frustumOf(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    Frustum f;
    f.planes[0] = t[3] + t[0];
    f.planes[1] = t[3] - t[0];
    f.planes[2] = t[3] + t[1];
    f.planes[3] = t[3] - t[1];
    f.planes[4] = t[3] + t[2];
    f.planes[5] = t[3] - t[2];
    // With normals of length 1 the plane equation gives a distance in world units, which
    // sphereInView can compare with a radius.
    for (glm::vec4& p : f.planes) p /= std::max(1e-12f, glm::length(Vec3(p)));
    return f;
}

// Rejects a sphere that lies wholly behind one of the planes. One near a corner of the view may
// pass though it is out of sight, which costs a draw and no more.
bool sphereInView(const Frustum& f, Vec3 centre, float radius) {
    for (const glm::vec4& p : f.planes)
        if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
    return true;
}

}  // namespace

// Uniforms belong to a program, so each kind gets the full list again when it is switched on.
// waterLevel must already be this frame's, which the first loop of drawMeshes sees to; for the
// ground, drawMeshes then replaces it and adds the snow line.
void Renderer::Impl::useMeshProgram(int kind, const SkyStyle& s, const glm::mat4& viewProj, Vec3 camPos, float time) {
    const MeshProgram& m = mesh[kind];
    glUseProgram(m.program);
    glUniformMatrix4fv(m.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    const Vec3 sun = s.sunDirection();
    glUniform3fv(m.sunDir, 1, glm::value_ptr(sun));
    // A cover above 0.8 cuts the direct sunlight to 55 percent; the ambient light is left alone.
    const Vec3 sunLight = s.sunColor * (s.clouds > 0.8f ? 0.55f : 1.0f);
    glUniform3fv(m.sunColor, 1, glm::value_ptr(sunLight));
    glUniform3fv(m.ambientSky, 1, glm::value_ptr(s.ambientSky));
    glUniform3fv(m.ambientGround, 1, glm::value_ptr(s.ambientGround));
    glUniform3fv(m.fogColor, 1, glm::value_ptr(s.horizon));
    glUniform3fv(m.zenith, 1, glm::value_ptr(s.zenith));
    glUniform1f(m.fogDensity, s.fogDensity);
    glUniform3fv(m.camPos, 1, glm::value_ptr(camPos));
    glUniform1f(m.time, time);
    glUniform1f(m.waterLevel, waterLevel);
    // Texture unit 0, where drawMeshes binds the detail texture before it draws.
    glUniform1i(m.detail, 0);
    glUniform1f(m.fogScale, kind == kGlow ? 0.3f : 1.0f);  // rings read through the haze
}

// Two loops over the renderers, so that the instances of a part lie side by side: the first culls
// and counts, the second writes matrices into the ranges worked out in between. After that come
// one upload and the draws, solid ground before the rest.
void Renderer::Impl::drawMeshes(World& world, const SkyStyle& s, const glm::mat4& viewProj, Vec3 camPos) {
    const auto& models = library.models();
    std::fill(partCount.begin(), partCount.end(), 0);
    std::fill(partLive.begin(), partLive.end(), 0);
    codeMeshes.clear();
    planes.clear();
    const int boxModel = library.find("box");
    const float time = static_cast<float>(world.time().time);
    const Frustum frustum = frustumOf(viewProj);
    haveWater = false;
    waterLevel = -1e9f;
    // Which renderers are in view, with the instances of each part counted; then the
    // instances laid out part by part.
    for (size_t i = 0; i < meshes.size(); ++i) {
        MeshRenderer* m = meshes[i];
        // Cleared before the ways out of this loop, so that a renderer skipped here is not drawn
        // with last frame's value.
        visible[i] = 0;
        if (!m->isActiveAndEnabled()) continue;
        if (m->sharedMesh) {
            // Not culled as a whole; drawChunks tests its chunks one by one.
            codeMeshes.push_back(m);
            continue;
        }
        if (modelName[i] != m->mesh) {
            modelName[i] = m->mesh;  // the player picked another plane
            modelOf[i] = library.find(m->mesh);
        }
        int model = modelOf[i];
        if (model < 0) {
            if (m->mesh.empty() || m->mesh == "terrain") continue;
            model = boxModel;
        }
        const Model& md = models[static_cast<size_t>(model)];
        const glm::mat4& toWorld = m->transform().localToWorld();
        // The first active water model sets the sea for the frame, its height being the model's
        // origin. Later ones are still drawn but do not move the level.
        if (modelKind[static_cast<size_t>(model)] == kWater && !haveWater) {
            haveWater = true;
            waterLevel = toWorld[3].y;
            worldBox(toWorld, -md.extent, md.extent, seaMin, seaMax);
        }
        // Done before the view test, because a plane out of sight can still cast its shadow or
        // leave its trail within view.
        if (isPlane[static_cast<size_t>(model)] && planes.size() < planes.capacity()) planes.push_back(static_cast<int>(i));
        const size_t first = static_cast<size_t>(model) * kParts;
        if (md.body.indexCount) ++partLive[first + kBody];
        if (md.spin.indexCount) ++partLive[first + kSpin];
        if (md.far.indexCount) ++partLive[first + kFar];
        // The longest matrix column is the largest stretch along an axis, so a model scaled
        // unevenly is not dropped too early.
        const float scale = std::max({glm::length(Vec3(toWorld[0])), glm::length(Vec3(toWorld[1])), glm::length(Vec3(toWorld[2]))});
        // extent is a half size, so its length reaches the corner of the box, and a tenth is added
        // as a margin. An extent of (3, 4, 0) at scale 2 gives 5 * 2 * 1.1 = 11.
        const float radius = glm::length(md.extent) * scale * 1.1f;
        if (!sphereInView(frustum, Vec3(toWorld[3]), radius)) continue;
        // Small on screen: the far body, when the model has one.
        const float pixels = radius / (ribbonView.unitsPerPixel * std::max(glm::length(Vec3(toWorld[3]) - camPos), 1e-3f));
        // With a 60 degree view over 720 rows a pixel is about 0.0016 wide at distance 1. A radius
        // of 11 at distance 100 then covers about 69 pixels, less than 90, so the far body is
        // taken if there is one.
        const Part body = md.far.indexCount && pixels < MeshLibrary::kFarBelowPixels ? kFar : kBody;
        visible[i] = static_cast<uint8_t>(body + 1);
        if (md.body.indexCount) ++partCount[first + body];
        if (md.spin.indexCount) ++partCount[first + kSpin];
    }
    // Each part's range is as long as its live instances, whether in view or not, so that the
    // ranges (and the attribute offsets each draw reads from) stay put while the camera
    // turns: the driver then never meets a new vertex layout mid-flight and has nothing to
    // compile. The instances in view fill the start of their part's range.
    int total = 0;
    // Live counts of 3, 0 and 2 give the offsets 0, 3 and 3 and a total of 5.
    for (size_t p = 0; p < partCount.size(); ++p) {
        partOffset[p] = total;
        partFill[p] = total;
        total += partLive[p];
    }
    // The code-built meshes take one slot each after the ranges of all the parts.
    total += static_cast<int>(codeMeshes.size());
    if (static_cast<size_t>(total) > instances.capacity()) instances.reserve(static_cast<size_t>(total) * 2);
    // Slots beyond a part's instances in view hold no meaningful data; the draw stops before them
    // because it uses partCount.
    instances.resize(static_cast<size_t>(total));
    auto put = [&](int slot, const glm::mat4& model, Vec4 color) {
        Instance& in = instances[static_cast<size_t>(slot)];
        std::copy(glm::value_ptr(model), glm::value_ptr(model) + 16, in.model);
        // The inverse transpose keeps normals at right angles to a surface that is stretched
        // unevenly: doubling x halves the normal's x. The matrix has to be invertible, so no axis
        // may be scaled to 0.
        const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(model)));
        for (int c = 0; c < 3; ++c) {
            in.normal[c * 4 + 0] = n[c][0];
            in.normal[c * 4 + 1] = n[c][1];
            in.normal[c * 4 + 2] = n[c][2];
            in.normal[c * 4 + 3] = 0.0f;
        }
        in.color[0] = color.r;
        in.color[1] = color.g;
        in.color[2] = color.b;
        in.color[3] = color.a;
    };
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (!visible[i]) continue;
        MeshRenderer* m = meshes[i];
        const int model = modelOf[i] < 0 ? boxModel : modelOf[i];
        const Model& md = models[static_cast<size_t>(model)];
        const glm::mat4& world = m->transform().localToWorld();
        const size_t first = static_cast<size_t>(model) * kParts;
        // visible holds the part plus 1, so taking 1 off gives the near or the far body that the
        // first loop chose and counted.
        if (md.body.indexCount) put(partFill[first + visible[i] - 1]++, world, m->color);
        if (md.spin.indexCount) {
            // The angle set by the game plus the model's own turning, in radians: half a turn per
            // second after 3 seconds is 1.5 turns, about 9.42.
            const float angle = m->spinAngle + md.turnsPerSecond * 6.2831853f * time;
            // Read from right to left: the hub is moved to the origin, the part turned about the
            // axis, moved back and then placed in the world. Without the two shifts it would swing
            // about the model's origin. angleAxis expects an axis of length 1.
            const glm::mat4 spin = world * glm::translate(glm::mat4(1.0f), md.hub) *
                                   glm::mat4_cast(glm::angleAxis(angle, md.axis)) *
                                   glm::translate(glm::mat4(1.0f), -md.hub);
            put(partFill[first + kSpin]++, spin, m->color);
        }
    }
    const int codeBase = total - static_cast<int>(codeMeshes.size());
    for (size_t k = 0; k < codeMeshes.size(); ++k)
        put(codeBase + static_cast<int>(k), codeMeshes[k]->transform().localToWorld(), codeMeshes[k]->color);

    // A prepare run ends here, with planes, codeMeshes and the sea already found for
    // drawBillboards.
    if (!submitting) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    if (instances.size() > instanceCapacity) {
        // Follows the vector's capacity, so the GPU buffer grows in the same large jumps. Its old
        // contents are lost, which is fine since the whole array is written next.
        instanceCapacity = instances.capacity();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(Instance)), nullptr, GL_DYNAMIC_DRAW);
    }
    if (!instances.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data());

    // Set again each frame, as drawUi may have left the depth test off at the end of the one
    // before.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, detailTex);

    // Code-built meshes (the ground) first: they cover most of the screen.
    if (!codeMeshes.empty()) useMeshProgram(kTerrain, s, viewProj, camPos, time);
    for (size_t k = 0; k < codeMeshes.size(); ++k) {
        const glm::mat4& toWorld = codeMeshes[k]->transform().localToWorld();
        Uploaded* u = upload(codeMeshes[k]->sharedMesh);
        u->used = true;
        if (!u->indexCount) continue;
        // Snow on the top fifth of the ground's height, on mountains (150 m above the sea or
        // more) rather than hills.
        const Bounds& b = codeMeshes[k]->sharedMesh->bounds();
        // Uses two opposite corners of the box, which gives the height range of a ground that is
        // moved, scaled or turned about y, but not of a tilted one.
        const float y0 = (toWorld * glm::vec4(b.min, 1.0f)).y, y1 = (toWorld * glm::vec4(b.max, 1.0f)).y;
        // Without a sea, a level just below the lowest ground takes its place, so no part of the
        // land counts as under water.
        const float sea = haveWater ? waterLevel : std::min(y0, y1) - 5.0f;
        // With the sea at 20, ground from 0 to 300 gets the larger of 240 and 170, so snow from
        // 240 up. A hill that tops out at 60 gets the larger of 48 and 170 and stays bare.
        glUniform1f(mesh[kTerrain].snowLine, std::max(std::min(y0, y1) + 0.8f * std::abs(y1 - y0), sea + 150.0f));
        glUniform1f(mesh[kTerrain].waterLevel, sea);
        glBindVertexArray(u->vao);
        // The instance attributes read from this mesh's slot of the shared buffer.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // Draw calls in GL ES 3.0 cannot name a first instance, so the start goes into the
        // attribute offsets: slot 5 begins at 5 * 128 = 640 bytes.
        for (int a = 0; a < kInstanceVec4s; ++a)
            glVertexAttribPointer(static_cast<GLuint>(3 + a), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(
                                      (static_cast<size_t>(codeBase) + k) * sizeof(Instance) + static_cast<size_t>(a) * 4 * sizeof(float))));
        drawChunks(*u, viewProj * toWorld, camPos, toWorld);
    }

    // Then the models, the glowing ones, and last the sea, which the land and the models
    // mostly cover: its pixels under them are never shaded.
    glBindVertexArray(libVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int kind : {kModel, kGlow, kWater}) {
        bool used = false;
        for (size_t p = 0; p < partCount.size(); ++p) {
            // p / kParts is the model and p % kParts the part. Parts with nothing in view are
            // passed over, and a program is switched on at the first part that needs it.
            if (!partCount[p] || modelKind[p / kParts] != kind) continue;
            if (!used) useMeshProgram(kind, s, viewProj, camPos, time);
            used = true;
            const Model& md = models[p / kParts];
            const MeshPart& part = p % kParts == kSpin ? md.spin : (p % kParts == kFar ? md.far : md.body);
            for (int a = 0; a < kInstanceVec4s; ++a)
                glVertexAttribPointer(static_cast<GLuint>(3 + a), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                      reinterpret_cast<void*>(static_cast<uintptr_t>(
                                          static_cast<size_t>(partOffset[p]) * sizeof(Instance) + static_cast<size_t>(a) * 4 * sizeof(float))));
            // GL wants the start as a byte offset into the bound index buffer, hence the factor of
            // four bytes per index.
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(static_cast<uintptr_t>(part.firstIndex * sizeof(uint32_t))),
                                    partCount[p]);
            ++stats.drawCalls;
            stats.triangles += static_cast<int>(part.indexCount / 3) * partCount[p];
        }
    }
    glBindVertexArray(0);
}

// Binds nothing itself: the program, the vertex array and the instance offsets must be in place.
// It first gives each chunk a level, or -1 to leave it out, and then draws runs of neighbours.
void Renderer::Impl::drawChunks(const Uploaded& u, const glm::mat4& mvp, Vec3 camPos, const glm::mat4& toWorld) {
    // Each chunk in view at the level its distance asks for (the far ones coarser); chunks
    // of a level that follow in the index order are drawn together. Seen from above the
    // sea, a chunk wholly under it is hidden by the water (drawn opaque after the ground).
    const bool seaHides = haveWater && camPos.y > waterLevel;
    std::array<int8_t, 64> level{};
    const size_t n = std::min(u.chunks.size(), level.size());
    for (size_t c = 0; c < n; ++c) {
        const Uploaded::Chunk& ch = u.chunks[c];
        level[c] = -1;
        if (!ch.count || !boxInView(mvp, ch.min, ch.max)) continue;
        if (seaHides) {
            Vec3 lo, hi;
            worldBox(toWorld, ch.min, ch.max, lo, hi);
            // The chunk must also lie within the sea's own extent on x and z, since ground beyond
            // the edge of the water is not covered by it.
            if (hi.y < waterLevel && lo.x >= seaMin.x && hi.x <= seaMax.x && lo.z >= seaMin.z && hi.z <= seaMax.z) continue;
        }
        const Vec3 centre(toWorld * glm::vec4((ch.min + ch.max) * 0.5f, 1.0f));
        // A w of 0 leaves the matrix's translation out, so this is the half diagonal of the box
        // after scaling.
        const float radius = glm::length(Vec3(toWorld * glm::vec4((ch.max - ch.min) * 0.5f, 0.0f)));
        // The distance to the near side of a sphere around the chunk, 0 when the eye is inside it,
        // so that a large chunk underfoot keeps its full detail.
        const float d = std::max(0.0f, glm::length(centre - camPos) - radius);
        // With a radius of 250, a centre 700 away is at d = 450 and gets level 0, and one 1200
        // away is at 950 and gets level 1. The cap means that a mesh with a single level stays at
        // 0.
        level[c] = static_cast<int8_t>(std::min(u.levels - 1, d < 500.0f ? 0 : (d < 1300.0f ? 1 : 2)));
    }
    uint32_t runFirst = 0, runCount = 0;
    // Draws the run gathered so far, if there is one, and empties it, so calling it twice in a row
    // is harmless.
    auto flush = [&] {
        if (!runCount) return;
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(runCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(runFirst * sizeof(uint32_t))), 1);
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(runCount / 3);
        runCount = 0;
    };
    for (int l = 0; l < u.levels; ++l) {
        for (size_t c = 0; c < n; ++c) {
            const Uploaded::Chunk& ch = u.chunks[c];
            // The indices of a chunk left out would lie in the middle of the run, so the run has
            // to end before it.
            if (level[c] != l || !ch.countAt[l]) {
                flush();
                continue;
            }
            // A chunk whose indices begin where the run ends joins it. Chunks 3 and 4, both in
            // view at one level, thus cost one draw call instead of two.
            if (runCount && runFirst + runCount == ch.firstAt[l]) {
                runCount += ch.countAt[l];
            } else {
                flush();
                runFirst = ch.firstAt[l];
                runCount = ch.countAt[l];
            }
        }
        flush();
    }
}

// Adds two triangles around c. size is half the length of a side, measured along right and up,
// which need not have length 1: quad passes ready-made half sides with a size of 1. Nothing is
// drawn here; drawBillboards sends the whole list.
void Renderer::Impl::billboard(Vec3 c, float size, Vec3 right, Vec3 up, Vec4 color, float u, bool unfogged) {
    const uint8_t col[4] = {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
    const Vec3 r = right * size, t = up * size;
    const Vec3 p[4] = {c - r - t, c + r - t, c + r + t, c - r + t};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    // The mark for no haze travels as 2 added to the first uv number, so the vertex needs no
    // further attribute: numbers from 2 to 3 are the same quad as 0 to 1.
    for (int k : order)
        billboards.push_back({{p[k].x, p[k].y, p[k].z},
                              {(u < 0.0f ? 0.5f : uv[k][0]) + (unfogged ? 2.0f : 0.0f), u < 0.0f ? 0.5f : uv[k][1]},
                              {col[0], col[1], col[2], col[3]}});
}

// Works out each particle anew from the seed, its index and the system's age. Nothing is stored or
// stepped from frame to frame, so the same age gives the same picture.
void Renderer::Impl::particleQuads(const ParticleSystem& p, Vec3 right, Vec3 up) {
    const Vec3 origin = p.transform().position();
    const float age = p.age();
    // The floors here and on size keep the divisions below away from 0 and a particle from
    // shrinking to nothing.
    const float duration = std::max(0.1f, p.duration);
    const uint32_t seed = static_cast<uint32_t>(p.seed) * 7919u + 17u;
    const float k = std::max(0.05f, p.size);
    for (int i = 0; i < p.count; ++i) {
        const uint32_t n = static_cast<uint32_t>(i);
        // Each particle has five hash inputs to itself, of which four are used, so no two
        // particles share a number.
        const float a = hash01(seed, n * 5 + 0) * 6.2831853f;
        // An even spread in height together with an even angle gives directions spread evenly over
        // a sphere, without crowding at the poles.
        const float z = hash01(seed, n * 5 + 1) * 2.0f - 1.0f;
        const float rxy = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const Vec3 dir(rxy * std::cos(a), z, rxy * std::sin(a));
        const float speed = 0.4f + 0.6f * hash01(seed, n * 5 + 2);
        const float jitter = hash01(seed, n * 5 + 3);
        Vec3 pos = origin;
        Vec4 color(1.0f);
        float size = k;
        switch (p.style) {
        case ParticleStyle::Explosion: {
            // A fireball that blows out and fades into rising smoke; the wreck smoulders on.
            const float life = duration * (0.6f + 0.4f * jitter);
            float t = age;
            if (t > life) t = std::fmod(age - life, 1.6f) + life * 0.5f;  // smouldering loop
            const float u = clamp01(t / life);
            // Fast at first, then slowing: a quarter of the way through its life a particle has
            // covered 63 percent of the distance. The other styles use the same curve with other
            // rates.
            const float out = 1.0f - std::exp(-4.0f * u);
            pos = origin + dir * (18.0f * k * speed * out) + Vec3(0, 10.0f * k * u * u, 0);
            const Vec3 hot(1.0f, 0.85f, 0.35f), fire(1.0f, 0.4f, 0.08f), smoke(0.18f, 0.16f, 0.15f);
            const Vec3 c = u < 0.3f ? glm::mix(hot, fire, u / 0.3f) : glm::mix(fire, smoke, clamp01((u - 0.3f) / 0.4f));
            // The opacity falls from 0.9 to 0.27 and not to 0, which is why the smouldering loop
            // stays visible.
            color = Vec4(c, (1.0f - u * 0.7f) * 0.9f);
            size = k * (2.5f + 6.0f * out) * (0.6f + 0.6f * speed);
            break;
        }
        case ParticleStyle::Smoke: {
            const float period = duration * 1.5f;
            // The jitter starts each puff at another point of the period, so they rise as a steady
            // column. The opacity is 0 at the end of the period, which hides the jump back to the
            // ground.
            const float t = std::fmod(age + jitter * period, period) / period;
            pos = origin + Vec3(dir.x * 3.0f * k, 0.0f, dir.z * 3.0f * k) * (0.5f + t) + Vec3(0, 22.0f * k * t, 0);
            color = Vec4(Vec3(0.22f + 0.2f * t), 0.6f * (1.0f - t));
            size = k * (2.0f + 6.0f * t);
            break;
        }
        case ParticleStyle::Celebration: {
            // Fireworks: bursts of colour that fall and twinkle out, round after round.
            const float period = duration;
            const float t = std::fmod(age + (n % 4) * 0.37f * period, period);
            const float u = t / period;
            // A number for each group and round: group 1 in its third round is 1 + 2 * 4 = 9. It
            // feeds the hashes for centre and colour, so the particles of one burst agree on both
            // and the next round differs.
            const uint32_t burst = n % 4 + static_cast<uint32_t>((age + (n % 4) * 0.37f * period) / period) * 4;
            const Vec3 centre = origin + Vec3(hash01(seed + burst, 1) * 60.0f - 30.0f, 20.0f + hash01(seed + burst, 2) * 30.0f,
                                              hash01(seed + burst, 3) * 60.0f - 30.0f) * k;
            const float out = 1.0f - std::exp(-5.0f * u);
            pos = centre + dir * (25.0f * k * speed * out) - Vec3(0, 12.0f * k * u * u, 0);
            const float hue = hash01(seed + burst, 4);
            // Three cosines a third of a turn apart run through the colours as hue goes from 0 to
            // 1; a hue of 0 gives a red.
            const Vec3 c = Vec3(0.5f) + 0.5f * Vec3(std::cos(6.283f * hue), std::cos(6.283f * (hue + 0.33f)),
                                                   std::cos(6.283f * (hue + 0.67f)));
            color = Vec4(glm::mix(Vec3(1.0f), c, 0.8f), 1.0f - u);
            size = k * 1.4f;
            break;
        }
        case ParticleStyle::Splash: {
            const float t = std::fmod(age + jitter * 0.6f, duration) / duration;
            const Vec3 flat(dir.x, 0.0f, dir.z);
            // A thrown arc: at speed 1 the drop is highest at t = 0.42, about 4.2 times k up, and
            // is back at its starting height at t = 0.83.
            pos = origin + flat * (10.0f * k * speed * t) + Vec3(0, (20.0f * speed * t - 24.0f * t * t) * k, 0);
            color = Vec4(0.75f, 0.88f, 1.0f, 0.8f * (1.0f - t));
            size = k * (1.0f + 2.0f * t);
            break;
        }
        case ParticleStyle::Burst: {
            // A popped balloon: bright shreds thrown out fast that flutter down and fade, once.
            const float u = clamp01(age / duration);
            const float out = 1.0f - std::exp(-6.0f * u);
            pos = origin + dir * (14.0f * k * speed * out) - Vec3(0, 8.0f * k * u * u, 0);
            const Vec3 c = jitter < 0.5f ? Vec3(1.0f, 0.25f, 0.3f) : Vec3(1.0f, 0.95f, 0.9f);
            // The opacity reaches 0 at u = 1, where the clamp holds it, so the burst is over for
            // good without anything having to remove it.
            color = Vec4(c, 1.0f - u * u);
            size = k * (0.9f + 0.5f * speed) * (1.0f - 0.5f * u);
            break;
        }
        case ParticleStyle::Sparkle: {
            // A picked coin: golden glints rising in a ring, each twinkling out at its own pace.
            const float u = clamp01(age / (duration * (0.6f + 0.4f * jitter)));
            const Vec3 flat(dir.x, 0.0f, dir.z);
            pos = origin + flat * (6.0f * k * (0.3f + u)) + Vec3(0, 9.0f * k * u * speed, 0);
            // About five flashes a second, 30 / 6.283, with the jitter shifting each glint so that
            // they do not blink together. The factor stays between 0.2 and 1.
            const float twinkle = 0.6f + 0.4f * std::sin(age * 30.0f + jitter * 6.283f);
            color = Vec4(1.0f, 0.85f + 0.15f * jitter, 0.35f, (1.0f - u) * twinkle);
            size = k * 0.9f * (1.0f - 0.6f * u);
            break;
        }
        }
        billboard(pos, size, right, up, color);
    }
}

// For shapes that lie in the world instead of facing the eye: a and b are the half sides
// themselves, so the two lengths can differ and a round falloff becomes an oval.
void Renderer::Impl::quad(Vec3 c, Vec3 a, Vec3 b, Vec4 color) { billboard(c, 1.0f, a, b, color); }

// Finds the highest surface straight below p, ground or sea, and returns false when there is none.
// It reads the CPU copies kept by upload and needs codeMeshes and the sea from this frame's
// drawMeshes.
bool Renderer::Impl::groundBelow(Vec3 p, float& groundY, Vec3& normal) const {
    bool found = false;
    groundY = -std::numeric_limits<float>::max();
    normal = kUp;
    for (const MeshRenderer* m : codeMeshes) {
        // Stays null while the mesh has not been uploaded, so a prepare before the first real draw
        // finds no ground, though it may find the sea.
        const Uploaded* u = nullptr;
        for (const Uploaded& up : uploaded)
            if (up.mesh == m->sharedMesh.get() && up.indexCount) u = &up;
        if (!u) continue;
        const glm::mat4& toWorld = m->transform().localToWorld();
        const glm::mat4 toLocal = glm::inverse(toWorld);
        const Vec3 o(toLocal * glm::vec4(p, 1.0f));
        // A direction, so w is 0 and the mesh's position does not enter into it.
        const Vec3 d(toLocal * glm::vec4(0.0f, -1.0f, 0.0f, 0.0f));
        if (std::abs(d.x) + std::abs(d.z) > 1e-4f * std::abs(d.y)) continue;  // a ground laid flat only
        for (const Uploaded::Chunk& ch : u->chunks) {
            if (!ch.count || o.x < ch.min.x || o.x > ch.max.x || o.z < ch.min.z || o.z > ch.max.z) continue;
            for (uint32_t i = ch.first; i + 2 < ch.first + ch.count; i += 3) {
                const Vec3& a = u->positions[u->cpuIndices[i]];
                const Vec3& b = u->positions[u->cpuIndices[i + 1]];
                const Vec3& c = u->positions[u->cpuIndices[i + 2]];
                // Where the vertical through the point meets the triangle, by its plan.
                const float det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
                // Seen from above such a triangle has no area, as with the skirts, which hang
                // straight down; dividing by it would be meaningless.
                if (std::abs(det) < 1e-12f) continue;
                // wa, wb and wc are the shares of the three corners in the point and add up to 1.
                // At the triangle's centre each is a third; outside it at least one is negative.
                // The same shares then blend the corner heights.
                const float wa = ((b.z - c.z) * (o.x - c.x) + (c.x - b.x) * (o.z - c.z)) / det;
                const float wb = ((c.z - a.z) * (o.x - c.x) + (a.x - c.x) * (o.z - c.z)) / det;
                const float wc = 1.0f - wa - wb;
                // The small tolerance keeps a point on a shared edge from being missed by both
                // triangles.
                if (wa < -1e-5f || wb < -1e-5f || wc < -1e-5f) continue;
                const Vec3 hit(o.x, wa * a.y + wb * b.y + wc * c.y, o.z);
                const Vec3 world(toWorld * glm::vec4(hit, 1.0f));
                // A surface above the point is not below the plane, and one lower than the best so
                // far is hidden by it.
                if (world.y > p.y || world.y < groundY) continue;
                groundY = world.y;
                Vec3 n = glm::transpose(glm::inverse(glm::mat3(toWorld))) * glm::cross(b - a, c - a);
                n = glm::normalize(n);
                // Turned to point upwards, so the result does not depend on the order of the
                // triangle's corners.
                normal = n.y < 0.0f ? -n : n;
                found = true;
            }
        }
    }
    // Water between the point and the ground takes its place, so a shadow lies on the sea and not
    // on its bed.
    if (haveWater && waterLevel <= p.y && waterLevel > groundY) {
        groundY = waterLevel;
        normal = kUp;
        found = true;
    }
    return found;
}

// For each plane: its blob shadow on the ground below, the disc its propeller sweeps, and
// at speed the trails off its wingtips.
void Renderer::Impl::planeEffects(World& world, Vec3 camPos) {
    const auto& models = library.models();
    const float dt = world.time().deltaTime;
    // Set again for the planes still here; what stays false at the end loses its slot.
    for (Trail& t : trails) t.seen = false;
    for (int index : planes) {
        const MeshRenderer* m = meshes[static_cast<size_t>(index)];
        const Model& md = models[static_cast<size_t>(modelOf[static_cast<size_t>(index)])];
        const glm::mat4& toWorld = m->transform().localToWorld();
        const Vec3 pos(toWorld[3]);
        // Taken from the x axis alone, so a plane is expected to be scaled evenly.
        const float scale = glm::length(Vec3(toWorld[0]));
        // The shadow: a soft dark oval under the plane, on the slope it falls on, fading with height.
        float groundY = 0.0f;
        Vec3 n = kUp;
        if (groundBelow(pos, groundY, n)) {
            const float height = pos.y - groundY;
            // Full up to a height of 4 and gone at 160, with half the strength at 82.
            const float fade = 1.0f - glm::smoothstep(4.0f, 160.0f, height);
            if (fade > 0.01f) {
                Vec3 fwd = Vec3(toWorld[2]);
                // Takes out the part of the nose direction that points off the slope, so that the
                // oval lies on the ground. When the plane points straight along the normal nothing
                // is left to normalise, and another direction is used.
                fwd -= n * glm::dot(fwd, n);
                if (glm::length(fwd) < 1e-4f) fwd = glm::cross(n, kRight);
                fwd = glm::normalize(fwd);
                const Vec3 side = glm::normalize(glm::cross(n, fwd));
                // The shadow spreads with height: at 60 above the ground it is 1.5 times as large,
                // while fade makes it paler.
                const float grow = 1.0f + height / 120.0f;
                const Vec3 c = Vec3(pos.x, groundY, pos.z) + n * 0.3f;
                quad(c, side * (md.extent.x * scale * 0.85f * grow), fwd * (md.extent.z * scale * 0.8f * grow),
                     Vec4(0.02f, 0.03f, 0.04f, 0.55f * fade));
            }
        }
        // The propeller disc, as the eye sees a fast propeller: a pale blur.
        const size_t i = static_cast<size_t>(index);
        // With no time passed, as in a pause, the rate and the last angle stay as they are and
        // nothing is divided by 0.
        if (dt > 0.0f) {
            // Takes in 30 percent of each new reading, which smooths an uneven frame rate: a
            // propeller that jumps from rest to 40 radians per second reads 12 after one frame and
            // 20.4 after two.
            spinRate[i] = glm::mix(spinRate[i], std::abs(m->spinAngle - lastSpin[i]) / dt, 0.3f);
            lastSpin[i] = m->spinAngle;
        }
        if (md.spin.indexCount && md.spinRadius > 0.0f && spinRate[i] > 12.0f) {
            const Vec3 hub(toWorld * glm::vec4(md.hub, 1.0f));
            const Vec3 axis = glm::normalize(glm::mat3(toWorld) * md.axis);
            // The helper direction must not run along the axis, or the cross product would vanish,
            // so a nearly upright axis uses kRight instead.
            const Vec3 t1 = glm::normalize(glm::cross(axis, std::abs(axis.y) < 0.9f ? kUp : kRight));
            const Vec3 t2 = glm::cross(axis, t1);
            const float r = md.spinRadius * scale * 1.05f;
            // The disc appears above 12 radians per second, has half its strength at 24.5 and is
            // complete at 37.
            quad(hub, t1 * r, t2 * r, Vec4(0.85f, 0.86f, 0.88f, 0.3f * clamp01((spinRate[i] - 12.0f) / 25.0f)));
        }
        // Wingtip trails (medium quality and up).
        if (quality < 1 || md.wingTip == Vec3(0.0f)) continue;
        Trail* trail = nullptr;
        for (Trail& t : trails)
            if (t.owner == m) trail = &t;
        // Takes over a slot whose owner is not among this frame's planes, so two planes do not
        // share one. The count goes back to 0, or a line would join the new plane to the old one's
        // path. With the four slots taken, the plane goes without a trail.
        if (!trail)
            for (Trail& t : trails)
                if (!t.seen && (!t.owner || t.count == 0 || t.owner != m)) {
                    bool taken = false;
                    for (int other : planes) taken = taken || meshes[static_cast<size_t>(other)] == t.owner;
                    if (taken) continue;
                    trail = &t;
                    trail->owner = m;
                    trail->count = 0;
                    break;
                }
        if (!trail) continue;
        trail->seen = true;
        if (dt > 0.0f) {
            const float speed = glm::length(pos - trail->last) / dt;
            // Starting afresh stops a streak across the map after a respawn or a change of level.
            // The wild speed of that one frame does not show, since a segment takes the speed of
            // its newer end and this entry is now the oldest.
            if (glm::length(pos - trail->last) > 60.0f) trail->count = 0;  // a jump, not a flight
            trail->last = pos;
            trail->head = (trail->head + 1) % kTrailLength;
            trail->left[static_cast<size_t>(trail->head)] =
                Vec3(toWorld * glm::vec4(-md.wingTip.x, md.wingTip.y, md.wingTip.z, 1.0f));
            trail->right[static_cast<size_t>(trail->head)] = Vec3(toWorld * glm::vec4(md.wingTip, 1.0f));
            trail->speed[static_cast<size_t>(trail->head)] = speed;
            trail->count = std::min(trail->count + 1, kTrailLength);
        }
        RibbonView thin = ribbonView;  // a thread on screen, however near
        thin.minPixels = 1.0f;
        thin.maxPixels = 3.0f;
        for (int k = 0; k + 1 < trail->count; ++k) {
            const size_t a = static_cast<size_t>((trail->head - k + kTrailLength) % kTrailLength);
            const size_t b = static_cast<size_t>((trail->head - k - 1 + kTrailLength) % kTrailLength);
            // No trail up to a speed of 45, half strength at 60 and all of it from 75.
            const float strength = clamp01((trail->speed[a] - 45.0f) / 30.0f);
            // The newest segment, k = 0, has the full 0.3 and each older one less, down to 1/11 of
            // it at k = 10.
            const float alpha = 0.3f * strength * (1.0f - static_cast<float>(k) / static_cast<float>(kTrailLength - 1));
            if (alpha <= 0.01f) continue;
            const uint8_t col[4] = {240, 244, 250, byte(alpha)};
            for (const auto* side : {&trail->left, &trail->right}) {
                std::array<Vec3, 4> q;
                if (!lineRibbon(thin, (*side)[a], (*side)[b], 0.2f * scale, q)) continue;
                const int order[6] = {0, 1, 2, 0, 2, 3};
                for (int o : order) billboards.push_back({{q[o].x, q[o].y, q[o].z}, {0.5f, 0.5f}, {col[0], col[1], col[2], col[3]}});
            }
        }
    }
    // Frees the slots of planes that have gone. Below medium quality no trail is marked, so all of
    // them are freed.
    for (Trail& t : trails)
        if (!t.seen) t.owner = nullptr;
    (void)camPos;
}

// The sun: its halo and its disc, far off along its direction, behind everything.
void Renderer::Impl::sunGlow(const SkyStyle& s, Vec3 camPos) {
    const Vec3 sun = s.sunDirection();
    // -0.2 is about 102 degrees away from the view direction. The margin past 90 is there because
    // the wide halo can reach into view while the sun's centre is outside it.
    if (glm::dot(sun, ribbonView.forward) < -0.2f) return;
    // Short of the far plane so that nothing is clipped: the corners of the halo, 0.28 of this
    // distance to each side, reach about 0.97 of the far plane.
    const float far = ribbonView.farPlane * 0.9f;
    const Vec3 c = camPos + sun * far;
    // With the sun almost overhead the cross product with kUp would be close to 0, so a fixed
    // direction is used.
    const Vec3 right = std::abs(sun.y) > 0.99f ? kRight : glm::normalize(glm::cross(kUp, sun));
    const Vec3 up = glm::cross(sun, right);
    // 1 up to a cover of 0.7, 0.5 at 0.85 and 0 under a full cover, so the halo goes out as the
    // clouds close.
    const float overcast = 1.0f - clamp01((s.clouds - 0.7f) / 0.3f);
    billboard(c, far * 0.28f, right, up, Vec4(s.sunColor, 0.22f * overcast), 0.5f, true);
    billboard(c, far * 0.09f, right, up, Vec4(s.sunColor, 0.35f * overcast), 0.5f, true);
    // The tangent turns the angle in degrees into a size at this distance, so the disc looks
    // equally large for any far plane. A size of 0 leaves the halo without a disc.
    if (s.sunSize > 0.0f)
        billboard(c, far * std::tan(s.sunSize * kDeg2Rad) * 1.6f, right, up,
                  Vec4(glm::min(s.sunColor * 1.2f + Vec3(0.15f), Vec3(1.0f)), 0.97f * (0.4f + 0.6f * overcast)), 0.5f, true);
}

// Clouds in the world: puffs of soft billboards over a grid of cells that drifts with the
// wind, as many as the sky's cover, fading out near the eye (the plane flies through them)
// and into the haze far off. Medium quality and up; high draws a wider field.
void Renderer::Impl::clouds(const SkyStyle& s, Vec3 camPos, float time) {
    if (s.clouds <= 0.0f) return;
    constexpr float kCell = 800.0f;
    // Cells on each side of the eye's own: 3 gives 7 x 7 = 49 cells, 2 gives 25.
    const int reach = quality >= 2 ? 3 : 2;
    // The share of cells that hold a cloud: a cover of 0.5 fills 60 percent, and a full one stops
    // at 90 so that some gaps remain.
    const float cover = std::min(0.9f, 0.2f + s.clouds * 0.8f);
    const Vec3 wind(3.0f * time, 0.0f, 1.2f * time);
    const Vec3 sun = s.sunDirection();
    const Vec3 lit = glm::mix(glm::mix(Vec3(0.62f), Vec3(1.0f), clamp01(sun.y + 0.45f)) * glm::mix(Vec3(1.0f), s.sunColor, 0.2f),
                              s.zenith, 0.12f);
    const Vec3 shade = glm::mix(lit * 0.72f, s.horizon * 0.8f, 0.3f);
    const Vec3 right = ribbonView.forward == kUp ? kRight : glm::normalize(glm::cross(kUp, ribbonView.forward));
    const Vec3 up = glm::cross(ribbonView.forward, right);
    // The eye's cell within the drifting grid. Taking the wind off here and adding it to the
    // centre below lets a cloud keep its cell number, and with it its shape, while it moves. floor
    // matters west of the origin: -100 / 800 belongs to cell -1, where a plain cast would give 0.
    const int ci = static_cast<int>(std::floor((camPos.x - wind.x) / kCell));
    const int cj = static_cast<int>(std::floor((camPos.z - wind.z) / kCell));
    for (int i = ci - reach; i <= ci + reach; ++i)
        for (int j = cj - reach; j <= cj + reach; ++j) {
            const uint32_t cell = static_cast<uint32_t>(i * 7919 + j * 104729);
            // The hash of a cell does not change, so a cell stays full or empty as long as the
            // cover is the same.
            if (hash01(cell, 11) > cover) continue;
            const Vec3 centre(static_cast<float>(i) * kCell + hash01(cell, 12) * kCell + wind.x, 190.0f + 330.0f * hash01(cell, 13),
                              static_cast<float>(j) * kCell + hash01(cell, 14) * kCell + wind.z);
            const float spread = 0.7f + 0.6f * hash01(cell, 15);
            for (uint32_t k = 0; k < 7; ++k) {
                // The hash inputs 20, 40, 60 and 80 lie further apart than the seven puffs, so no
                // two offsets or sizes share a number.
                const Vec3 off((hash01(cell, 20 + k) - 0.5f) * 220.0f * spread, (hash01(cell, 40 + k) - 0.3f) * 40.0f,
                               (hash01(cell, 60 + k) - 0.5f) * 140.0f * spread);
                const Vec3 p = centre + off;
                const float size = (45.0f + 40.0f * hash01(cell, 80 + k)) * spread;
                const float dist = glm::length(p - camPos);
                // A puff of size 60 is invisible up to 48 away and complete from 150, so flying
                // into it brings no sudden wall of white. It fades out again between 4500 and
                // 6000, so that cells do not pop in at the edge of the field.
                const float fade = glm::smoothstep(size * 0.8f, size * 2.5f, dist) * (1.0f - glm::smoothstep(4500.0f, 6000.0f, dist));
                if (fade <= 0.01f) continue;
                // Puffs low in the cloud are shaded and high ones lit: 12 below the centre gives
                // 0.2 of the light, 20 or more above it gives all.
                const Vec3 c = glm::mix(shade, lit, clamp01(0.5f + off.y / 40.0f));
                billboard(p, size, right, up, Vec4(c, 0.85f * fade));
            }
        }
}

// Gathers the frame's quads in one list and draws them with one call. They are not sorted by
// distance but blend in the order they are added: plane effects, sun, clouds, lines, particles.
// Depth is tested and not written, so land hides them but they do not cut holes in one another.
void Renderer::Impl::drawBillboards(World& world, const SkyStyle& s, const glm::mat4& viewProj, Vec3 camPos, Vec3 right,
                                    Vec3 up) {
    billboards.clear();
    planeEffects(world, camPos);
    sunGlow(s, camPos);
    if (quality >= 1) clouds(s, camPos, static_cast<float>(world.time().time));
    for (LineRenderer* l : lines) {
        // A line needs two points to have a segment.
        if (!l->isActiveAndEnabled() || l->positionCount < 2) continue;
        const Vec4 c = l->color;
        const uint8_t col[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
        for (int i = 0; i + 1 < l->positionCount; ++i) {
            std::array<Vec3, 4> p;
            if (!lineRibbon(ribbonView, l->getPosition(i), l->getPosition(i + 1), l->width, p)) continue;
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int k : order) billboards.push_back({{p[k].x, p[k].y, p[k].z}, {0.5f, 0.5f}, {col[0], col[1], col[2], col[3]}});
        }
    }
    for (ParticleSystem* p : particles)
        if (p->isActiveAndEnabled()) particleQuads(*p, right, up);
    if (billboards.empty() || !submitting) return;
    glBindBuffer(GL_ARRAY_BUFFER, bbVbo);
    if (billboards.size() > bbCapacity) {
        bbCapacity = billboards.capacity();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bbCapacity * sizeof(BillboardVertex)), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(billboards.size() * sizeof(BillboardVertex)), billboards.data());
    glUseProgram(billboardProgram);
    glUniformMatrix4fv(bbViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(bbFogColor, 1, glm::value_ptr(s.horizon));
    glUniform1f(bbFogDensity, s.fogDensity);
    glUniform3fv(bbCamPos, 1, glm::value_ptr(camPos));
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: over 1 the result is a + (1
    // - a) = 1. With the colour's factors a half transparent quad would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);  // the shadow lies on the ground
    // Negative values pull the quads a little towards the eye in depth, more so on surfaces seen
    // edge-on, so a shadow does not flicker against the ground it lies on.
    glPolygonOffset(-2.0f, -8.0f);
    glBindVertexArray(bbVao);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(billboards.size()));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(billboards.size() / 3);
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    (void)world;
}

// Laid out in the full window size and drawn after any stretching, so text stays sharp when the
// 3-D picture is small. There is no depth test: what is painted later lies on top.
void Renderer::Impl::drawUi(World& world) {
    ui.begin(Vec2(static_cast<float>(width), static_cast<float>(height)));
    ui.paintWorld(world);
    const auto& v = ui.vertices();
    if (v.empty() || !submitting) return;
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    if (v.size() > uiCapacity) {
        uiCapacity = v.capacity();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity * sizeof(UiVertex)), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(v.size() * sizeof(UiVertex)), v.data());
    glUseProgram(uiProgram);
    glUniform2f(uiScreen, static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    glUniform1i(uiAtlas, 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(uiVao);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(v.size() / 3);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::draw(World& world) {
    stats = {};
    if (!ready) return;
    const Vec2 screen(static_cast<float>(width), static_cast<float>(height));
    if (world.ui().screenSize() != screen) world.ui().setScreenSize(screen);
    refreshLists(world);
    const int level = world.app().qualityLevel();
    // Levels up to 1 are low, 2 is medium and 3 or more is high.
    quality = level <= 1 ? 0 : (level == 2 ? 1 : 2);

    const SkyStyle& style = skyStyle(world.renderSettings().skybox);
    // The active camera with the greatest depth is used; among equals, the first in the list.
    const Camera* camera = nullptr;
    for (Camera* c : cameras)
        if (c->isActiveAndEnabled() && (!camera || c->depth > camera->depth)) camera = c;

    GLint target = 0;
    // submitting is tested first because beginScaledScene makes GL calls, which a prepare run must
    // not do.
    const bool scaled = submitting && beginScaledScene(target);
    if (submitting) {
        if (!scaled) glViewport(0, 0, width, height);
        glDisable(GL_CULL_FACE);
        // A scissor left on would limit glClear as well as the draws.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(style.horizon.r, style.horizon.g, style.horizon.b, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    const float aspect = screen.x / screen.y;
    Vec3 camPos(0.0f, 60.0f, 0.0f);
    Quat camRot = eulerDegrees(Vec3(-8.0f, 0.0f, 0.0f));  // menus: a look just above the horizon
    float fov = 60.0f, nearPlane = 0.3f, farPlane = 5000.0f;
    if (camera) {
        camPos = camera->transform().position();
        camRot = camera->transform().rotation();
        // An active target overrides the camera's own rotation for this frame, without changing
        // the camera.
        if (const GameObject* target = camera->lookAt.get(); target && target->activeInHierarchy())
            camRot = lookRotation(target->transform().position() - camPos);
        fov = camera->fieldOfView;
        // The near plane must lie in front of the eye and the far one beyond it, or the projection
        // would divide by 0.
        nearPlane = std::max(1e-3f, camera->nearClipPlane);
        farPlane = std::max(nearPlane * 2.0f, camera->farClipPlane);
    }
    // World: x right, y up, z forward (left-handed); clip space from a left-handed projection.
    const glm::mat4 view = glm::inverse(glm::translate(glm::mat4(1.0f), camPos) * glm::mat4_cast(camRot));
    const glm::mat4 proj = glm::perspectiveLH_NO(fov * kDeg2Rad, aspect, nearPlane, farPlane);
    const glm::mat4 viewProj = proj * view;
    const glm::mat4 skyViewProj = proj * glm::mat4(glm::mat3(view));
    ribbonView.eye = camPos;
    ribbonView.forward = camRot * kForward;
    ribbonView.up = camRot * kUp;
    ribbonView.nearPlane = nearPlane;
    ribbonView.farPlane = farPlane;
    // The width of a pixel at distance 1, to be multiplied by the distance: 60 degrees over 720
    // rows give 2 * 0.577 / 720 = 0.0016. It has to be set before drawMeshes, which picks the far
    // bodies with it.
    ribbonView.unitsPerPixel = 2.0f * std::tan(0.5f * fov * kDeg2Rad) / screen.y;
    // Without an active camera, as in the menus, just the sky and the UI are drawn, seen from the
    // fixed eye above.
    if (camera) drawMeshes(world, style, viewProj, camPos);
    drawSky(style, skyViewProj, static_cast<float>(world.time().time), scaled ? sceneHeight : height);
    if (camera) drawBillboards(world, style, viewProj, camPos, camRot * kRight, camRot * kUp);
    if (scaled) endScaledScene(target);
    drawUi(world);
}

// Binds the lower-resolution framebuffer for the 3-D picture when the scale asks for one
// (made or resized here); `target` keeps the framebuffer the frame goes to.
bool Renderer::Impl::beginScaledScene(GLint& target) {
    if (sceneScale >= 0.999f) return false;
    // Rounded and kept at 1 or more: 1280 x 720 at a scale of 0.75 becomes 960 x 540.
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * sceneScale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * sceneScale)));
    // The frame may go to a framebuffer other than 0, so the one in use is asked for and not
    // assumed.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenTextures(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
    }
    // Storage is made again only when the size changes; in other frames the framebuffer is just
    // bound.
    if (w != sceneWidth || h != sceneHeight) {
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        sceneWidth = w;
        sceneHeight = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    // When the framebuffer is refused, the frame's own one is bound again and the caller goes on
    // at full size. sceneScale then reports 1 until it is set anew.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        sceneScale = 1.0f;  // this device cannot: full size from now on
        return false;
    }
    glViewport(0, 0, w, h);
    return true;
}

// Stretches the 3-D picture over the frame's own framebuffer, ready for the UI.
void Renderer::Impl::endScaledScene(GLint target) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
    // The picture has to replace each pixel of the frame, so neither old depth nor blending may
    // hold it back.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(stretchProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glUniform1i(stretchPicture, 0);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    stats.triangles += 1;
}

// ---- the public face ----------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
Renderer::~Renderer() = default;

// Frees what an earlier init made, so it can be called again to start over; the context of those
// objects must still be current.
bool Renderer::init(const std::filesystem::path& fontFile, std::string& error) {
    impl_->release();
    return impl_->init(fontFile, error);
}

// Only notes the size, without GL calls; the next draw sets the viewport and the scaled picture
// from it.
void Renderer::resize(int widthPx, int heightPx) {
    impl_->width = std::max(1, widthPx);
    impl_->height = std::max(1, heightPx);
}

void Renderer::draw(World& world) { impl_->draw(world); }

// Below a quarter of the size the value is raised to 0.25; a scale of 1 draws straight into the
// frame.
void Renderer::setSceneScale(float scale) { impl_->sceneScale = std::clamp(scale, 0.25f, 1.0f); }
float Renderer::sceneScale() const { return impl_->sceneScale; }

// Runs a frame's CPU work without GL calls. Trails and spin rates move on as in a real frame, and
// the counts in lastFrame stay at 0. submitting has to be set back, or later draws would show
// nothing.
void Renderer::prepare(World& world) {
    impl_->submitting = false;
    impl_->draw(world);
    impl_->submitting = true;
}

// The counts of the latest draw or prepare; the next one clears them and counts into the same
// object.
const FrameStats& Renderer::lastFrame() const { return impl_->stats; }

// Reads from the framebuffer bound at the time, so call it after draw while the frame's target is
// still bound. The result has four bytes per pixel, top row first.
void Renderer::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    width = impl_->width;
    height = impl_->height;
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL reads bottom row first.
    const size_t row = static_cast<size_t>(width) * 4;
    // Swaps the rows pairwise from the outside in. With an odd height the middle row stays: for 5
    // rows, 0 and 4 are swapped, then 1 and 3.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y + 1) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(height - 1 - y) * row));
}

}  // namespace sky::render

// ccQuadQueue.cpp: the queue of sprite quads drawn outside batch nodes.
#include "shaders/ccQuadQueue.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "math/MatrixStack.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"
#include "support/TraceProfile.h"

unsigned int g_uQuadQueuePending = 0;

namespace {

std::vector<ccV3F_C4B_T2F_Quad> s_quads;  // grows, never shrinks: no per-frame allocation
unsigned int s_quadRoom = 0;              // its size
// The quick way stops at the room, or at the end of the chunk being sent (see
// ccQuadChunks.h): both kept in g_uQuadChunkLimit.
void updateQuadLimit() { ccQuadChunksSetRoom(s_quadRoom); }
// A colour layer's vertex: in eye space, with the layer's own float colour.
struct ColorVertex {
    float x, y, z;
    ccColor4F color;
};
struct ColorQuad {
    ColorVertex v[4];
};
std::vector<ColorQuad> s_colorQuads;  // grows, never shrinks, like s_quads
bool s_colorRun = false;              // the pending quads are colour layers' (s_colorQuads)
GLuint s_vertexBuffer = 0;
GLuint s_indexBuffer = 0;
unsigned int s_bufferQuads = 0;   // room in the vertex buffer
unsigned int s_bufferCursor = 0;  // where the next flush writes
unsigned int s_bufferContext = 0;  // the context the buffers belong to
GLuint s_colorBuffer = 0;
unsigned int s_colorBufferQuads = 0;
unsigned int s_colorBufferCursor = 0;
// The textures of the pending quads (see ccQuadQueueSetTextureUnits): unit i of
// the batch holds s_batchTextures[i]; each change of unit along the quads starts
// a run. s_texture is the last quad's texture.
GLuint s_batchTextures[kCCMaxActiveTexture];
unsigned int s_batchTextureCount = 0;
struct UnitRun {
    unsigned int first;  // its first quad
    GLubyte unit;        // its unit, or in s_slotRuns its matrix slot
};
std::vector<UnitRun> s_unitRuns;         // empty: every quad is of unit 0
std::vector<GLushort> s_vertexUnits;     // the runs spelt out: a unit byte per vertex, or (unit, slot)
// Quads placed by matrices of their own (ccQuadQueueAddPlaced) keep their
// vertices in their node's space, and each vertex names the slot of its matrix:
// slot 0 holds the projection that takes the other quads, already in eye space,
// to the screen; each placed node's quads take a slot of their own. While no
// quad of the batch is placed, s_slotCount is 0 and no slot is named.
kmMat4 s_slotMatrices[kCCPlacedQuadSlots];
unsigned int s_slotCount = 0;
std::vector<UnitRun> s_slotRuns;  // each change of slot along the quads
bool s_tailPlaced = false;        // the last pending quad is placed: the quick way is off
CCGLProgram* s_placedPrograms[kCCMaxActiveTexture + 1] = {};  // by the units of their batch; the cache's
// Where the placed programs keep their matrices, by GL program name (one for
// each count of units): a program linked anew is looked up again.
struct MatricesLocation {
    GLuint program;
    GLint location;
};
MatricesLocation s_matricesLocations[5] = {};
// Quads deferred past the pending batch (see ccQuadQueueSetTextureUnits): quads
// in eye space of textures the batch has no unit for, drawn right after it, in
// their order, by a draw of their own. They may follow quads queued after them
// only where those share no pixel with them: each later quad of the batch whose
// footprint meets one of theirs draws the batch and them first.
struct ScreenBox {
    float x0, y0, x1, y1;  // normalized device coordinates, widened by kBoxMargin
};
const unsigned int kDeferredRoom = 32;
ccV3F_C4B_T2F_Quad s_deferred[kDeferredRoom];
GLubyte s_deferredUnits[kDeferredRoom];
ScreenBox s_deferredBoxes[kDeferredRoom];
unsigned int s_deferredCount = 0;
GLuint s_deferredTextures[kCCMaxActiveTexture];
unsigned int s_deferredTextureCount = 0;
bool s_slotDeferred = false;  // the slot last handed out is a deferred one
unsigned int s_textureUnits = kCCQuadQueueTextureUnits;  // the setting
unsigned int s_unitLimit = 0;            // the setting within what GL has; 0: not known
unsigned int s_deferredUnitLimit = 1;    // what deferred quads may take (with s_unitLimit)
unsigned int s_unitLimitContext = 0;     // the context s_unitLimit was found in
CCGLProgram* s_unitPrograms[kCCMaxActiveTexture + 1] = {};  // by the units of their batch; the cache's
CCGLProgram* s_program = nullptr;
CCGLProgram* s_defaultProgram = nullptr;  // owned by the shader cache
CCGLProgram* s_defaultColorProgram = nullptr;
GLuint s_texture = 0;
ccBlendFunc s_blend = {GL_ONE, GL_ZERO};
kmMat4 s_projection;  // the queued quads'
bool s_enabled = true;
bool s_directSprites = true;
unsigned int s_visitDepth = 0;

// Four floats handled at once: a matrix column, or a transformed vertex.
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes column(const kmMat4& m, int c) {
    Lanes lanes;
    std::memcpy(&lanes, &m.mat[c * 4], sizeof(lanes));
    return lanes;
}

struct Columns {
    Lanes c0, c1, c2, c3;
};
static_assert(sizeof(Columns) == sizeof(kmMat4::mat), "the columns lie as a matrix's elements do");

inline bool isProjective(const kmMat4& m) {
    return m.mat[3] != 0.0f || m.mat[7] != 0.0f || m.mat[11] != 0.0f || m.mat[15] != 1.0f;
}

// The stack's current matrices as last read, and the stack's version then; the
// projection is compared with the queued quads' only when it is read.
struct CurrentMatrices {
    unsigned long long version = ~0ull;
    Columns modelView;
    kmMat4 projection;
    bool modelViewProjective = false;
    // Neither projective nor holding an infinity or a NaN: what a sprite's own
    // transform can be folded into without the stack.
    bool modelViewFoldable = false;
    bool projectionQueued = false;  // projection equals s_projection
};
CurrentMatrices s_current;

// A sprite's rectangle may follow the queued quads the quick way, once the stack
// is known not to have changed and the quad's program, texture and blend to be
// the queued ones': direct sprites and merging on, the model-view foldable, the
// projection the queued quads'.
bool s_quickRun = false;

void updateQuickRun() {
    s_quickRun = s_directSprites && s_enabled && s_current.modelViewFoldable && s_current.projectionQueued &&
                 !s_tailPlaced && s_deferredCount == 0;
}

void readCurrentMatrices() {
    {
        s_current.version = kmGLGetMatrixVersion();
        kmMat4 modelView;
        kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
        kmGLGetMatrix(KM_GL_PROJECTION, &s_current.projection);
        s_current.modelView = {column(modelView, 0), column(modelView, 1), column(modelView, 2),
                               column(modelView, 3)};
        s_current.modelViewProjective = isProjective(modelView);
        float spread = 0;  // NaN when an element is infinite or NaN
        for (float element : modelView.mat) spread += element - element;
        s_current.modelViewFoldable = !s_current.modelViewProjective && spread == 0.0f;
        s_current.projectionQueued =
            std::memcmp(s_current.projection.mat, s_projection.mat, sizeof(s_projection.mat)) == 0;
        updateQuickRun();
    }
}

inline const CurrentMatrices& currentMatrices() {
    if (s_current.version != kmGLGetMatrixVersion()) readCurrentMatrices();
    return s_current;
}

bool isCachedProgram(CCGLProgram* program, const char* key, CCGLProgram*& known) {
    if (program == known) return true;
    // Looked up again only on a mismatch: the cache may have been rebuilt since.
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    CCGLProgram* found = shaders != nullptr ? shaders->programForKey(key) : nullptr;
    if (found == nullptr) return false;
    known = found;
    return program == found;
}

bool isDefaultProgram(CCGLProgram* program) {
    return isCachedProgram(program, kCCShader_PositionTextureColor, s_defaultProgram);
}

// Made at the first flush in each context. The names of an earlier context are
// forgotten, not tested: the new context may well have made buffers of those
// names for somebody else.
void ensureBuffers() {
    if (s_bufferContext != ccGLContextSerial()) {
        s_bufferContext = ccGLContextSerial();
        s_vertexBuffer = 0;
        s_indexBuffer = 0;
        s_colorBuffer = 0;
    }
    if (s_colorRun && s_colorBuffer == 0) {
        glGenBuffers(1, &s_colorBuffer);
        s_colorBufferQuads = 0;
        s_colorBufferCursor = 0;
    }
    if (s_vertexBuffer == 0) {
        glGenBuffers(1, &s_vertexBuffer);
        s_bufferQuads = 0;
        s_bufferCursor = 0;
    }
    if (s_indexBuffer == 0) {
        std::vector<GLushort> indices(kCCQuadsPerDrawCall * 6);
        ccFillQuadIndices(indices.data(), kCCQuadsPerDrawCall);
        glGenBuffers(1, &s_indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
    }
}

// out is in with its position replaced by eye's first three lanes. All four lanes
// are stored at once; the colour after the position then takes the fourth's place.
inline void placeVertex(const Lanes& eye, const ccV3F_C4B_T2F& in, ccV3F_C4B_T2F& out) {
    static_assert(offsetof(ccV3F_C4B_T2F, colors) == 3 * sizeof(float) && sizeof(ccColor4B) == sizeof(float),
                  "the colour follows the position, in the fourth lane's place");
    const ccColor4B colors = in.colors;
    const ccTex2F texCoords = in.texCoords;
    std::memcpy(&out, &eye, sizeof(eye));
    out.colors = colors;
    out.texCoords = texCoords;
}

// A vertex taken into eye space: each lane is row * (x, y, z, 1), summed in the
// order x, y, z, translation.
inline void transformVertex(const Columns& m, const ccV3F_C4B_T2F& in, ccV3F_C4B_T2F& out) {
    placeVertex(m.c0 * in.vertices.x + m.c1 * in.vertices.y + m.c2 * in.vertices.z + m.c3, in, out);
}

// The most textures a batch may take: the setting, within the units GL has and
// the state cache tracks, or 1 when the programs of several units are not to be had.
unsigned int unitLimit() {
    if (s_unitLimit == 0 || s_unitLimitContext != ccGLContextSerial()) {
        s_unitLimitContext = ccGLContextSerial();
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
        unsigned int limit = s_textureUnits;
        if (units > 0 && static_cast<unsigned int>(units) < limit) limit = static_cast<unsigned int>(units);
        if (limit > static_cast<unsigned int>(kCCMaxActiveTexture)) limit = kCCMaxActiveTexture;
        s_unitLimit = limit > 1 ? limit : 1;
        unsigned int deferred = s_textureUnits > 1 ? kCCQuadQueueDeferredUnits : 1;
        if (units > 0 && static_cast<unsigned int>(units) < deferred) deferred = static_cast<unsigned int>(units);
        if (deferred > static_cast<unsigned int>(kCCMaxActiveTexture)) deferred = kCCMaxActiveTexture;
        s_deferredUnitLimit = deferred > 1 ? deferred : 1;
    }
    return s_unitLimit;
}

// The program that draws a batch of that many textures (2 or more): the one of the
// fewest units of 2, 4, 8 and 16 that holds them, as a branch the rasteriser takes
// may cost every pixel a sample of every unit.
// With placed quads, the placed program of that many units (1 or more).
CCGLProgram* batchProgram(unsigned int textures, bool placed) {
    unsigned int units = placed ? 1 : 2;
    while (units < textures) units *= 2;
    if (units > static_cast<unsigned int>(kCCMaxActiveTexture)) return nullptr;
    CCGLProgram*& program = placed ? s_placedPrograms[units] : s_unitPrograms[units];
    if (program == nullptr) {
        // Building it makes it current through the state cache, which would draw
        // the pending quads: they are the batch that is to take more textures.
        const unsigned int pending = g_uQuadQueuePending;
        g_uQuadQueuePending = 0;
        CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
        if (shaders != nullptr) {
            program = placed ? shaders->programForPlacedQuads(units) : shaders->programForTextureUnits(units);
        }
        g_uQuadQueuePending = pending;
    }
    return program;
}

// Lets a quad of texture join the pending batch, of another texture (the program
// and blend being the batch's): the texture keeps its unit, or takes the next free
// one. False when no unit is left.
bool joinTexture(GLuint texture) {
    unsigned int unit = 0;
    while (unit < s_batchTextureCount && s_batchTextures[unit] != texture) ++unit;
    if (unit == s_batchTextureCount) {
        if (unit >= unitLimit() || batchProgram(unit + 1, s_slotCount > 0) == nullptr) return false;
        s_batchTextures[s_batchTextureCount++] = texture;
    }
    if (s_unitRuns.empty() && unit != 0) s_unitRuns.push_back({0, 0});
    if (!s_unitRuns.empty()) s_unitRuns.push_back({g_uQuadQueuePending, static_cast<GLubyte>(unit)});
    s_texture = texture;
    return true;
}

void drawBatchBeforeDeferred();

// Whether the next quad, of texture, goes to the deferred quads, which then
// have a unit for it (s_slotDeferred set): always where they hold the texture
// already; with orJoin also where they have a unit left for it. Only quads of
// the batch's own program (the default one, not colour layers) inside a visit
// are deferred, while there is room.
bool deferTexture(GLuint texture, bool orJoin) {
    if ((s_deferredCount == 0 && !orJoin) || s_deferredCount == kDeferredRoom || s_colorRun || s_visitDepth == 0 ||
        !s_enabled || !isDefaultProgram(s_program)) {
        return false;
    }
    unitLimit();  // s_deferredUnitLimit up to date
    if (s_deferredCount == 0) s_deferredTextureCount = 0;
    unsigned int unit = 0;
    while (unit < s_deferredTextureCount && s_deferredTextures[unit] != texture) ++unit;
    if (unit == s_deferredTextureCount) {
        if (!orJoin || unit >= s_deferredUnitLimit || (unit > 0 && batchProgram(unit + 1, false) == nullptr)) {
            return false;
        }
        s_deferredTextures[s_deferredTextureCount++] = texture;
    }
    s_deferredUnits[s_deferredCount] = static_cast<GLubyte>(unit);
    s_slotDeferred = true;
    return true;
}

// The slot for the next quad of program, texture and blend: what was queued is
// drawn first when the program, blend function or projection differs, or the
// texture differs and cannot join the batch on a unit of its own; the queue grows
// when full.
inline ccV3F_C4B_T2F_Quad& batchSlot(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend,
                                     bool mayDefer = false) {
    if (g_uQuadQueuePending != 0 &&
        (s_colorRun || program != s_program || blend.src != s_blend.src || blend.dst != s_blend.dst ||
         !s_current.projectionQueued || g_uQuadQueuePending >= g_uQuadChunkLeft)) {
        ccQuadQueueFlush();
    } else if (g_uQuadQueuePending != 0 && texture != s_texture) {
        if (mayDefer && deferTexture(texture, false)) return s_deferred[s_deferredCount];
        if (!joinTexture(texture)) {
            if (mayDefer && deferTexture(texture, true)) return s_deferred[s_deferredCount];
            // Quads deferred so far go on as the batch, which the quad may join.
            drawBatchBeforeDeferred();
            if (g_uQuadQueuePending != 0 && texture != s_texture && !joinTexture(texture)) ccQuadQueueFlush();
        }
    }
    if (g_uQuadQueuePending == 0) {
        s_colorRun = false;
        s_program = program;
        s_texture = texture;
        s_batchTextures[0] = texture;
        s_batchTextureCount = 1;
        s_unitRuns.clear();
        s_slotCount = 0;
        s_slotRuns.clear();
        s_tailPlaced = false;
        s_blend = blend;
        if (!s_current.projectionQueued) {
            s_projection = s_current.projection;
            s_current.projectionQueued = true;
            updateQuickRun();
        }
    }
    if (g_uQuadQueuePending == s_quadRoom) {
        s_quads.resize(s_quads.empty() ? 256 : s_quads.size() * 2);
        s_quadRoom = static_cast<unsigned int>(s_quads.size());
        updateQuadLimit();
    }
    return s_quads[g_uQuadQueuePending];
}

// The slot for the next quad in eye space, as batchSlot; after placed quads it
// starts a run of slot 0.
__attribute__((noinline)) ccV3F_C4B_T2F_Quad& startSlot(CCGLProgram* program, GLuint texture,
                                                       const ccBlendFunc& blend) {
    ccV3F_C4B_T2F_Quad& out = batchSlot(program, texture, blend, true);
    if (s_slotDeferred) return out;
    if (s_tailPlaced) {
        s_slotRuns.push_back({g_uQuadQueuePending, 0});
        s_tailPlaced = false;
        updateQuickRun();
    }
    return out;
}

// The slot for the next colour layer's rectangle, as startSlot for sprites' quads.
ColorQuad& colorSlot(CCGLProgram* program, const ccBlendFunc& blend) {
    if (g_uQuadQueuePending != 0 && (!s_colorRun || program != s_program || blend.src != s_blend.src ||
                                     blend.dst != s_blend.dst || !s_current.projectionQueued)) {
        ccQuadQueueFlush();
    }
    if (g_uQuadQueuePending == 0) {
        s_colorRun = true;
        s_program = program;
        s_texture = 0;
        s_blend = blend;
        if (!s_current.projectionQueued) {
            s_projection = s_current.projection;
            s_current.projectionQueued = true;
            updateQuickRun();
        }
    }
    if (g_uQuadQueuePending != 0 && g_uQuadQueuePending >= g_uQuadChunkLeft) ccQuadQueueFlush();
    if (g_uQuadQueuePending == s_colorQuads.size()) {
        s_colorQuads.resize(s_colorQuads.empty() ? 64 : s_colorQuads.size() * 2);
    }
    return s_colorQuads[g_uQuadQueuePending];
}

// The footprint of quad, through matrix m (the projection of quads in eye space),
// widened by kBoxMargin; the whole plane where a corner is at or behind the eye
// or not finite. The margin is more than the rasteriser's snapping of corners
// (1/256 of a pixel) in a viewport of any size, and than the rounding of the
// vertex program's product, so quads whose boxes do not meet share no pixel.
const float kBoxMargin = 1.0f / 64;

ScreenBox screenBox(const kmMat4& m, const ccV3F_C4B_T2F_Quad& quad) {
    const ccV3F_C4B_T2F* corners[4] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    ScreenBox box = {1e30f, 1e30f, -1e30f, -1e30f};
    const ScreenBox plane = {-1e30f, -1e30f, 1e30f, 1e30f};
    for (const ccV3F_C4B_T2F* corner : corners) {
        const float x = corner->vertices.x, y = corner->vertices.y, z = corner->vertices.z;
        const float w = m.mat[3] * x + m.mat[7] * y + m.mat[11] * z + m.mat[15];
        if (!(w > 1e-6f)) return plane;
        const float cx = (m.mat[0] * x + m.mat[4] * y + m.mat[8] * z + m.mat[12]) / w;
        const float cy = (m.mat[1] * x + m.mat[5] * y + m.mat[9] * z + m.mat[13]) / w;
        if (!(cx > -1e29f && cx < 1e29f && cy > -1e29f && cy < 1e29f)) return plane;
        box.x0 = std::min(box.x0, cx);
        box.y0 = std::min(box.y0, cy);
        box.x1 = std::max(box.x1, cx);
        box.y1 = std::max(box.y1, cy);
    }
    return {box.x0 - kBoxMargin, box.y0 - kBoxMargin, box.x1 + kBoxMargin, box.y1 + kBoxMargin};
}

bool meetsDeferred(const ScreenBox& box) {
    for (unsigned int i = 0; i < s_deferredCount; ++i) {
        const ScreenBox& d = s_deferredBoxes[i];
        if (box.x0 <= d.x1 && d.x0 <= box.x1 && box.y0 <= d.y1 && d.y0 <= box.y1) return true;
    }
    return false;
}

// slotFilled while quads are deferred, or for a deferred quad: a deferred quad
// takes its place among them; a quad of the batch that shares pixels with one
// of them is to be drawn after them, so the batch and they are drawn first and
// it starts the next batch.
__attribute__((noinline)) void settleSlot() {
    if (!s_slotDeferred) {
        if (!meetsDeferred(screenBox(s_projection, s_quads[g_uQuadQueuePending]))) {
            ++g_uQuadQueuePending;
            return;
        }
        const ccV3F_C4B_T2F_Quad quad = s_quads[g_uQuadQueuePending];
        CCGLProgram* program = s_program;
        const GLuint texture = s_texture;
        const ccBlendFunc blend = s_blend;
        drawBatchBeforeDeferred();
        startSlot(program, texture, blend) = quad;
        if (!s_slotDeferred) {
            ++g_uQuadQueuePending;
            return;
        }
    }
    s_slotDeferred = false;
    s_deferredBoxes[s_deferredCount] = screenBox(s_projection, s_deferred[s_deferredCount]);
    ++s_deferredCount;
    updateQuickRun();
}

// Counts the quad written into the slot; outside a visit, or with merging off, it
// is drawn at once.
inline void slotFilled() {
    if (s_slotDeferred || s_deferredCount != 0) {
        settleSlot();
    } else {
        ++g_uQuadQueuePending;
    }
    if (!s_enabled || s_visitDepth == 0) ccQuadQueueFlush();
}

}  // namespace

namespace {

bool sameVertex(const ccV3F_C4B_T2F& a, const ccV3F_C4B_T2F& b) {
    return a.vertices.x == b.vertices.x && a.vertices.y == b.vertices.y && a.vertices.z == b.vertices.z;
}

}  // namespace

bool ccQuadQueueAdd(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend,
                    const ccV3F_C4B_T2F_Quad& quad) {
    if (program == nullptr || !isDefaultProgram(program)) return false;
    const CurrentMatrices& current = currentMatrices();
    if (current.modelViewProjective) return false;
    // A quad of no width or no height (an empty label's) paints nothing: left out,
    // it does not break the run of the quads around it with its texture.
    if ((sameVertex(quad.tl, quad.bl) && sameVertex(quad.tr, quad.br)) ||
        (sameVertex(quad.tl, quad.tr) && sameVertex(quad.bl, quad.br))) {
        return true;
    }
    const Columns& m = current.modelView;
    ccV3F_C4B_T2F_Quad& out = startSlot(program, texture, blend);
    transformVertex(m, quad.tl, out.tl);
    transformVertex(m, quad.bl, out.bl);
    transformVertex(m, quad.tr, out.tr);
    transformVertex(m, quad.br, out.br);
    slotFilled();
    return true;
}

bool ccQuadQueueAddColorRect(CCGLProgram* program, const ccBlendFunc& blend, const ccVertex2F positions[4],
                             const ccColor4F colors[4]) {
    if (!s_directSprites || program == nullptr ||
        !isCachedProgram(program, kCCShader_PositionColor, s_defaultColorProgram)) {
        return false;
    }
    const CurrentMatrices& current = currentMatrices();
    if (current.modelViewProjective) return false;
    const Columns& m = current.modelView;
    ColorQuad& out = colorSlot(program, blend);
    for (int i = 0; i < 4; ++i) {
        // The same sum, in the same order, as a sprite's vertex (transformVertex).
        const Lanes eye = m.c0 * positions[i].x + m.c1 * positions[i].y + m.c2 * 0.0f + m.c3;
        out.v[i].x = eye[0];
        out.v[i].y = eye[1];
        out.v[i].z = eye[2];
        out.v[i].color = colors[i];
    }
    slotFilled();
    return true;
}

bool ccQuadQueueAddPlaced(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend,
                          const ccV3F_C4B_T2F_Quad* quads, unsigned int count) {
    // With merging off every node draws alone, as its own draw does.
    if (!s_directSprites || !s_enabled || program == nullptr || quads == nullptr || count == 0 ||
        !isDefaultProgram(program) ||
        batchProgram(1, true) == nullptr) {
        return false;
    }
    const CurrentMatrices& current = currentMatrices();
    // The product the default program's uniform gets from the node's own draw,
    // of the model-view as the stack holds it (read with the projection).
    kmMat4 modelView;
    std::memcpy(modelView.mat, &current.modelView, sizeof(modelView.mat));
    kmMat4 placement;
    kmMat4Multiply(&placement, &current.projection, &modelView);
    // Held together even outside a visit: one draw.
    ccQuadQueueVisitScope scope;
    unsigned int slot = 0;  // this node's slot in the pending batch; 0: none yet
    for (unsigned int i = 0; i < count; ++i) {
        const ccV3F_C4B_T2F_Quad& quad = quads[i];
        if ((sameVertex(quad.tl, quad.bl) && sameVertex(quad.tr, quad.br)) ||
            (sameVertex(quad.tl, quad.tr) && sameVertex(quad.bl, quad.br))) {
            continue;
        }
        if (s_deferredCount != 0 && meetsDeferred(screenBox(placement, quad))) {
            drawBatchBeforeDeferred();
            slot = 0;
        }
        if (slot != 0 && g_uQuadQueuePending < g_uQuadChunkLimit) {
            // The node's next quad in its run: room left and no chunk ending.
            s_quads[g_uQuadQueuePending++] = quad;
            continue;
        }
        // A batch of eye-space quads of several textures takes them on only when
        // the placed program of its units is to be had; a slot must be free.
        if (g_uQuadQueuePending != 0 && slot == 0) {
            unsigned int textures = s_batchTextureCount;
            if (std::find(s_batchTextures, s_batchTextures + s_batchTextureCount, texture) ==
                s_batchTextures + s_batchTextureCount) {
                ++textures;
            }
            if (s_slotCount >= kCCPlacedQuadSlots ||
                (textures <= unitLimit() && batchProgram(textures, true) == nullptr)) {
                ccQuadQueueFlush();
            }
        }
        ccV3F_C4B_T2F_Quad& out = batchSlot(program, texture, blend);
        if (g_uQuadQueuePending == 0) slot = 0;  // the batch was drawn: a new one
        if (slot == 0) {
            if (s_slotCount == 0) {
                s_slotCount = 1;
                if (g_uQuadQueuePending != 0) s_slotRuns.push_back({0, 0});
            }
            slot = s_slotCount++;
            s_slotMatrices[slot] = placement;
            s_slotRuns.push_back({g_uQuadQueuePending, static_cast<GLubyte>(slot)});
        }
        out = quad;
        ++g_uQuadQueuePending;
        s_tailPlaced = true;
    }
    updateQuickRun();
    return true;
}

namespace {

// The stack's product M of the model-view P and the node's matrix T, column by
// column: P.c0 * a + P.c1 * b + P.c2 * 0 + P.c3 * 0, and so on. With P finite the
// terms of T's zeros are zeros and its ones leave P's column as it is, so only the
// others are summed, in the same order. False where the stack would find M
// projective: T holds an infinity or a NaN.
inline __attribute__((always_inline)) bool foldModel(const Columns& p, const CCAffineTransform& t, float vertexZ,
                                                     Columns& m) {
    m.c0 = p.c0 * t.a + p.c1 * t.b;
    m.c1 = p.c0 * t.c + p.c1 * t.d;
    m.c3 = p.c0 * t.tx + p.c1 * t.ty + p.c2 * vertexZ + p.c3;
    // The last lanes are M's last row: 0, 0 and 1 while T is finite.
    const Lanes lastRow = m.c0 + m.c1 + m.c3;
    return lastRow[3] == 1.0f;
}

// Each corner is M.c0 * x + M.c1 * y + M.c2 * 0 + M.c3, where the zero term drops
// out as above, and the x and y terms are shared by two corners each.
inline __attribute__((always_inline)) void placeRect(const Columns& m, const ccV3F_C4B_T2F_Quad& quad,
                                                     ccV3F_C4B_T2F_Quad& out) {
    const Lanes left = m.c0 * quad.bl.vertices.x;
    const Lanes right = m.c0 * quad.tr.vertices.x;
    const Lanes bottom = m.c1 * quad.bl.vertices.y;
    const Lanes top = m.c1 * quad.tr.vertices.y;
    placeVertex(left + top + m.c3, quad.tl, out.tl);
    placeVertex(left + bottom + m.c3, quad.bl, out.bl);
    placeVertex(right + top + m.c3, quad.tr, out.tr);
    placeVertex(right + bottom + m.c3, quad.br, out.br);
}

__attribute__((noinline)) bool flushQueuedQuad() {
    ccQuadQueueFlush();
    return true;
}

// ccQuadQueueAddRect when the quick way does not hold: the first quad of a run, a
// program to look up, matrices to read again.
__attribute__((noinline)) bool addRectSlowly(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend,
                                             const ccV3F_C4B_T2F_Quad& quad, const CCAffineTransform& t,
                                             float vertexZ) {
    if (!s_directSprites || program == nullptr || !isDefaultProgram(program)) return false;
    const CurrentMatrices& current = currentMatrices();
    Columns m;
    if (!current.modelViewFoldable || !foldModel(current.modelView, t, vertexZ, m)) return false;
    placeRect(m, quad, startSlot(program, texture, blend));
    slotFilled();
    return true;
}

}  // namespace

bool ccQuadQueueAddRect(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend,
                        const ccV3F_C4B_T2F_Quad& quad, const CCAffineTransform& t, float vertexZ) {
    // The quick way calls nothing until the quad is queued: a sibling of the last
    // quad, of the same program (which was found the default one when queued),
    // texture and blend, with the matrices unchanged.
    const unsigned int pending = g_uQuadQueuePending;
    if (!s_quickRun || s_current.version != kmGLGetMatrixVersion() || pending == 0 || pending == g_uQuadChunkLimit ||
        program != s_program || texture != s_texture || std::memcmp(&blend, &s_blend, sizeof(blend)) != 0) {
        return addRectSlowly(program, texture, blend, quad, t, vertexZ);
    }
    Columns m;
    if (!foldModel(s_current.modelView, t, vertexZ, m)) return false;
    placeRect(m, quad, s_quads[pending]);
    g_uQuadQueuePending = pending + 1;
    if (s_visitDepth == 0) return flushQueuedQuad();
    return true;
}

namespace {

// Draws count quads through the bound index buffer, quad first on, in pieces:
// one draw call per kCCQuadsPerDrawCall quads, split where the chunk ends, each
// counted. pointAt(q) points the attribute arrays at quad q first.
template <class PointAt>
void drawQuadPieces(std::size_t first, unsigned int count, PointAt pointAt) {
    for (unsigned int done = 0; done < count;) {
        unsigned int n = count - done < kCCQuadsPerDrawCall ? count - done : kCCQuadsPerDrawCall;
        if (n > g_uQuadChunkLeft) n = g_uQuadChunkLeft;
        pointAt(first + done);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
        CC_INCREMENT_GL_DRAWS(1);
        ccQuadChunkSent(n);
        done += n;
    }
}

// Writes count quads of quadSize bytes from data into buffer, which holds room
// quads and is written from cursor on, and leaves it bound; returns the quad
// they start at. The storage is allocated again only when it grows (to at least
// minRoom quads), and writing starts over at 0 when the rest would not hold them.
unsigned int streamInto(GLuint buffer, unsigned int& room, unsigned int& cursor, std::size_t quadSize,
                        unsigned int minRoom, const void* data, unsigned int count) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (count > room) {
        room = count > room * 2 ? count : room * 2;
        if (room < minRoom) room = minRoom;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadSize * room), nullptr, GL_DYNAMIC_DRAW);
        cursor = 0;
    } else if (count > room - cursor) {
        cursor = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(quadSize * cursor), static_cast<GLsizeiptr>(quadSize * count),
                    data);
    const unsigned int first = cursor;
    cursor += count;
    return first;
}

// The colour layers' rectangles, streamed into their own buffer as the sprites'
// quads are into theirs, drawn through the same indices.
void flushColorQuads(unsigned int count) {
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    ensureBuffers();
    const size_t quadSize = sizeof(ColorQuad);
    const unsigned int first =
        streamInto(s_colorBuffer, s_colorBufferQuads, s_colorBufferCursor, quadSize, 256, s_colorQuads.data(), count);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_indexBuffer);
    const GLsizei stride = sizeof(ColorVertex);
    drawQuadPieces(first, count, [quadSize, stride](std::size_t quad) {
        const std::size_t offset = quadSize * quad;
        glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offset + offsetof(ColorVertex, x)));
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offset + offsetof(ColorVertex, color)));
    });
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace

namespace {

// Writes count queued quads into the streamed vertex buffer, left bound, and
// returns the quad they start at.
unsigned int streamQuads(unsigned int count) {
    return streamInto(s_vertexBuffer, s_bufferQuads, s_bufferCursor, sizeof(ccV3F_C4B_T2F_Quad), 1024, s_quads.data(),
                      count);
}

void setQuadUniforms(CCGLProgram* program) {
    program->use();
    // The vertices are already in eye space: the model-view is the identity.
    kmMat4 identity;
    kmMat4Identity(&identity);
    program->setUniformLocationWithMatrix4fv(program->getUniformLocation(kCCUniformPMatrix), s_projection.mat, 1);
    program->setUniformLocationWithMatrix4fv(program->getUniformLocation(kCCUniformMVMatrix), identity.mat, 1);
    program->setUniformLocationWithMatrix4fv(program->getUniformLocation(kCCUniformMVPMatrix), s_projection.mat,
                                             1);
}

// Spells the runs out into s_vertexUnits for count quads: a byte a vertex, its
// unit; with placed quads two, its unit and its matrix slot.
void spellOutRuns(unsigned int count, bool placed) {
    const unsigned int perQuad = placed ? 4 : 2;  // GLushorts
    if (s_vertexUnits.size() < count * perQuad) s_vertexUnits.resize(count * perQuad);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(s_vertexUnits.data());
    size_t nextUnit = 0, nextSlot = 0;
    GLubyte unit = 0, slot = 0;
    for (unsigned int quad = 0; quad < count;) {
        while (nextUnit < s_unitRuns.size() && s_unitRuns[nextUnit].first <= quad) unit = s_unitRuns[nextUnit++].unit;
        while (placed && nextSlot < s_slotRuns.size() && s_slotRuns[nextSlot].first <= quad) {
            slot = s_slotRuns[nextSlot++].unit;
        }
        unsigned int end = count;
        if (nextUnit < s_unitRuns.size()) end = std::min(end, s_unitRuns[nextUnit].first);
        if (placed && nextSlot < s_slotRuns.size()) end = std::min(end, s_slotRuns[nextSlot].first);
        if (placed) {
            GLushort pair;
            const GLubyte lanes[2] = {unit, slot};
            std::memcpy(&pair, lanes, sizeof(pair));
            std::fill(s_vertexUnits.data() + quad * 4, s_vertexUnits.data() + end * 4, pair);
        } else {
            std::memset(bytes + quad * 4, unit, (end - quad) * 4);
        }
        quad = end;
    }
}

GLint matricesLocation(CCGLProgram* program) {
    const GLuint name = program->getProgram();
    for (MatricesLocation& known : s_matricesLocations) {
        if (known.program == name) return known.location;
    }
    // The oldest gives way.
    std::copy_backward(s_matricesLocations, s_matricesLocations + 4, s_matricesLocations + 5);
    s_matricesLocations[0] = {name, program->getUniformLocationForName("CC_MVPMatrices")};
    return s_matricesLocations[0].location;
}

// The pending quads of several textures, each texture on its own unit and each
// vertex naming its unit: one draw (per kCCQuadsPerDrawCall quads, and split at a
// chunk's end as any other).
void flushUnitBatch(unsigned int count, CCGLProgram* program) {
    setQuadUniforms(program);
    const bool placed = s_slotCount > 0;
    if (placed) {
        s_slotMatrices[0] = s_projection;
        program->setUniformLocationWithMatrix4fv(matricesLocation(program), s_slotMatrices[0].mat, s_slotCount);
    }
    ccGLBlendFunc(s_blend.src, s_blend.dst);
    // Unit 0 bound last: the active unit is left the one a single texture uses.
    for (unsigned int unit = s_batchTextureCount; unit-- > 0;) ccGLBindTexture2DN(unit, s_batchTextures[unit]);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex | kCCVertexAttribFlag_TexUnit);
    ensureBuffers();

    // A byte a vertex, its unit; with placed quads two, its unit and its slot.
    // They follow the quads in the queue's storage and go up with them in one
    // write, taking the room of unitQuads quads.
    const unsigned int perVertex = placed ? 2 : 1;
    const unsigned int perQuad = 4 * perVertex;
    spellOutRuns(count, placed);
    const unsigned int unitQuads =
        static_cast<unsigned int>((count * perQuad + sizeof(ccV3F_C4B_T2F_Quad) - 1) / sizeof(ccV3F_C4B_T2F_Quad));
    if (s_quads.size() < count + unitQuads) {
        s_quads.resize(count + unitQuads);
        s_quadRoom = static_cast<unsigned int>(s_quads.size());
        updateQuadLimit();
    }
    std::memcpy(static_cast<void*>(&s_quads[count]), s_vertexUnits.data(), count * perQuad);
    const unsigned int first = streamQuads(count + unitQuads);
    const std::size_t unitsAt = sizeof(ccV3F_C4B_T2F_Quad) * (first + count);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_indexBuffer);
    drawQuadPieces(first, count, [first, unitsAt, perVertex, perQuad](std::size_t quad) {
        ccBindQuadAttributes(quad);
        glVertexAttribPointer(kCCVertexAttrib_TexUnit, static_cast<GLint>(perVertex), GL_UNSIGNED_BYTE, GL_FALSE,
                              static_cast<GLsizei>(perVertex),
                              reinterpret_cast<const GLvoid*>(unitsAt + (quad - first) * perQuad));
    });
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The whole pending batch, in one draw (per kCCQuadsPerDrawCall quads, split at
// a chunk's end).
void drawPending(unsigned int count) {
    if (!s_colorRun && (s_batchTextureCount > 1 || s_slotCount > 0)) {
        // Joined only while its program was to be had.
        flushUnitBatch(count, batchProgram(s_batchTextureCount, s_slotCount > 0));
        return;
    }
    setQuadUniforms(s_program);
    ccGLBlendFunc(s_blend.src, s_blend.dst);
    if (s_colorRun) {
        flushColorQuads(count);
        return;
    }
    ccGLBindTexture2D(s_texture);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ensureBuffers();
    const unsigned int first = streamQuads(count);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_indexBuffer);
    ccDrawQuadsFromBoundBuffers(first, count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The deferred quads become the pending batch (the one before them having been
// drawn), not drawn yet: later quads may join them.
void promoteDeferred() {
    const unsigned int count = s_deferredCount;
    s_deferredCount = 0;
    if (s_quads.size() < count) {
        s_quads.resize(count);
        s_quadRoom = static_cast<unsigned int>(s_quads.size());
        updateQuadLimit();
    }
    std::copy(s_deferred, s_deferred + count, s_quads.begin());
    s_program = s_defaultProgram;
    s_colorRun = false;
    std::copy(s_deferredTextures, s_deferredTextures + s_deferredTextureCount, s_batchTextures);
    s_batchTextureCount = s_deferredTextureCount;
    s_texture = s_deferredTextures[s_deferredUnits[count - 1]];
    s_unitRuns.clear();
    if (s_deferredTextureCount > 1) {
        for (unsigned int i = 0; i < count; ++i) {
            if (i == 0 || s_deferredUnits[i] != s_deferredUnits[i - 1]) s_unitRuns.push_back({i, s_deferredUnits[i]});
        }
    }
    s_slotCount = 0;
    s_slotRuns.clear();
    s_tailPlaced = false;
    g_uQuadQueuePending = count;
    updateQuickRun();
}

// Draws the pending batch alone: the deferred quads become the pending batch.
void drawBatchBeforeDeferred() {
    const unsigned int count = g_uQuadQueuePending;
    if (count == 0) return;
    g_uQuadQueuePending = 0;
    drawPending(count);
    if (s_deferredCount != 0) promoteDeferred();
}

}  // namespace

void ccQuadQueueFlush() {
    // Cleared before drawing: the state-cache calls must not flush again.
    drawBatchBeforeDeferred();
    const unsigned int count = g_uQuadQueuePending;
    if (count == 0) return;
    g_uQuadQueuePending = 0;
    drawPending(count);
}

void ccQuadQueueSetDirectSprites(bool enabled) {
    s_directSprites = enabled;
    updateQuickRun();
}

bool ccQuadQueueDirectSprites() { return s_directSprites; }

void ccQuadQueueSetEnabled(bool enabled) {
    if (!enabled) ccQuadQueueFlush();
    s_enabled = enabled;
    updateQuickRun();
}

bool ccQuadQueueIsEnabled() { return s_enabled; }

void ccQuadQueueSetTextureUnits(unsigned int units) {
    ccQuadQueueFlushIfPending();
    s_textureUnits = units != 0 ? units : 1;
    s_unitLimit = 0;
}

unsigned int ccQuadQueueTextureUnits() { return s_textureUnits; }

unsigned int ccQuadQueueTextureUnitsFor(const char* renderer, unsigned int fillThreads) {
    if (renderer == nullptr) return kCCQuadQueueTextureUnits;
    // The one software rasteriser that fills on threads of its own; the other
    // fills on the thread that draws, whatever the count.
    if (std::strstr(renderer, "llvmpipe") != nullptr) return fillThreads < 4 ? 1 : kCCQuadQueueTextureUnits;
    return std::strstr(renderer, "softpipe") != nullptr ? 1 : kCCQuadQueueTextureUnits;
}

void ccQuadQueueSuitRenderer() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    unsigned int threads = std::thread::hardware_concurrency();
    if (threads < 2) threads = 0;
    if (const char* set = std::getenv("LP_NUM_THREADS")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(set, &end, 10);
        if (end != set && *end == '\0') threads = static_cast<unsigned int>(std::min(value, 1024ul));
    }
    ccQuadQueueSetTextureUnits(ccQuadQueueTextureUnitsFor(renderer, threads));
}

void ccQuadQueueReset() {
    g_uQuadQueuePending = 0;
    s_program = nullptr;
    s_defaultProgram = nullptr;
    s_defaultColorProgram = nullptr;
    s_colorRun = false;
    s_batchTextureCount = 0;
    s_unitRuns.clear();
    s_unitLimit = 0;
    for (CCGLProgram*& program : s_unitPrograms) program = nullptr;
    for (CCGLProgram*& program : s_placedPrograms) program = nullptr;
    s_slotCount = 0;
    s_slotRuns.clear();
    s_tailPlaced = false;
    s_deferredCount = 0;
    s_slotDeferred = false;
    for (MatricesLocation& known : s_matricesLocations) known = {0, -1};
    s_current.version = ~0ull;
    s_quickRun = false;
}

void ccFillQuadIndices(GLushort* out, unsigned int quads) {
    for (unsigned int i = 0; i < quads; ++i, out += 6) {
        // tl, bl, tr and br, tr, bl: the two triangles of a sprite's strip.
        const GLushort base = static_cast<GLushort>(i * 4);
        out[0] = base;
        out[1] = static_cast<GLushort>(base + 1);
        out[2] = static_cast<GLushort>(base + 2);
        out[3] = static_cast<GLushort>(base + 3);
        out[4] = static_cast<GLushort>(base + 2);
        out[5] = static_cast<GLushort>(base + 1);
    }
}

void ccBindQuadAttributes(std::size_t first) {
    const std::size_t offset = sizeof(ccV3F_C4B_T2F_Quad) * first;
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offset + offsetof(ccV3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offset + offsetof(ccV3F_C4B_T2F, texCoords)));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offset + offsetof(ccV3F_C4B_T2F, colors)));
}

void ccDrawQuadsFromBoundBuffers(std::size_t first, unsigned int count) {
    drawQuadPieces(first, count, [](std::size_t quad) { ccBindQuadAttributes(quad); });
}

ccQuadQueueVisitScope::ccQuadQueueVisitScope() {
    if (s_visitDepth++ == 0) ccQuadChunksStartVisit();
}

ccQuadQueueVisitScope::~ccQuadQueueVisitScope() {
    if (--s_visitDepth == 0) {
        TraceSpan drawSpan("draw");
        ccQuadQueueFlush();
        ccQuadChunksEndVisit();
    }
}

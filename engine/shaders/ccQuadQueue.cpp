// ccQuadQueue.cpp: the queue of sprite quads drawn outside batch nodes.
#include "shaders/ccQuadQueue.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "math/MatrixStack.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

unsigned int g_uQuadQueuePending = 0;

namespace {

std::vector<ccV3F_C4B_T2F_Quad> s_quads;  // grows, never shrinks: no per-frame allocation
GLuint s_vertexBuffer = 0;
GLuint s_indexBuffer = 0;
unsigned int s_bufferQuads = 0;   // room in the vertex buffer
unsigned int s_bufferCursor = 0;  // where the next flush writes
unsigned int s_bufferContext = 0;  // the context the two buffers belong to
CCGLProgram* s_program = nullptr;
CCGLProgram* s_defaultProgram = nullptr;  // owned by the shader cache
GLuint s_texture = 0;
ccBlendFunc s_blend = {GL_ONE, GL_ZERO};
kmMat4 s_projection;
bool s_enabled = true;
unsigned int s_visitDepth = 0;

bool isDefaultProgram(CCGLProgram* program) {
    if (program == s_defaultProgram) return true;
    // Looked up again only on a mismatch: the cache may have been rebuilt since.
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    CCGLProgram* found =
        shaders != nullptr ? shaders->programForKey(kCCShader_PositionTextureColor) : nullptr;
    if (found == nullptr) return false;
    s_defaultProgram = found;
    return program == found;
}

// Made at the first flush in each context. The names of an earlier context are
// forgotten, not tested: the new context may well have made buffers of those
// names for somebody else.
void ensureBuffers() {
    if (s_bufferContext != ccGLContextSerial()) {
        s_bufferContext = ccGLContextSerial();
        s_vertexBuffer = 0;
        s_indexBuffer = 0;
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

inline void transformVertex(const kmMat4& m, ccV3F_C4B_T2F& v) {
    const float x = v.vertices.x;
    const float y = v.vertices.y;
    const float z = v.vertices.z;
    const float* a = m.mat;
    v.vertices.x = a[0] * x + a[4] * y + a[8] * z + a[12];
    v.vertices.y = a[1] * x + a[5] * y + a[9] * z + a[13];
    v.vertices.z = a[2] * x + a[6] * y + a[10] * z + a[14];
}

}  // namespace

bool ccQuadQueueAdd(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend,
                    const ccV3F_C4B_T2F_Quad& quad) {
    if (program == nullptr || !isDefaultProgram(program)) return false;
    kmMat4 modelView;
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    const float* m = modelView.mat;
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) return false;
    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);

    if (g_uQuadQueuePending != 0 &&
        (program != s_program || texture != s_texture || blend.src != s_blend.src ||
         blend.dst != s_blend.dst ||
         std::memcmp(projection.mat, s_projection.mat, sizeof(projection.mat)) != 0)) {
        ccQuadQueueFlush();
    }
    if (g_uQuadQueuePending == 0) {
        s_program = program;
        s_texture = texture;
        s_blend = blend;
        s_projection = projection;
    }
    if (g_uQuadQueuePending == s_quads.size()) {
        s_quads.resize(s_quads.empty() ? 256 : s_quads.size() * 2);
    }
    ccV3F_C4B_T2F_Quad& out = s_quads[g_uQuadQueuePending];
    out = quad;
    transformVertex(modelView, out.tl);
    transformVertex(modelView, out.bl);
    transformVertex(modelView, out.tr);
    transformVertex(modelView, out.br);
    ++g_uQuadQueuePending;
    if (!s_enabled || s_visitDepth == 0) ccQuadQueueFlush();
    return true;
}

void ccQuadQueueFlush() {
    const unsigned int count = g_uQuadQueuePending;
    if (count == 0) return;
    // Cleared first: the state-cache calls below must not flush again.
    g_uQuadQueuePending = 0;

    s_program->use();
    // The vertices are already in eye space: the model-view is the identity.
    kmMat4 identity;
    kmMat4Identity(&identity);
    s_program->setUniformLocationWithMatrix4fv(s_program->getUniformLocation(kCCUniformPMatrix),
                                               s_projection.mat, 1);
    s_program->setUniformLocationWithMatrix4fv(s_program->getUniformLocation(kCCUniformMVMatrix),
                                               identity.mat, 1);
    s_program->setUniformLocationWithMatrix4fv(s_program->getUniformLocation(kCCUniformMVPMatrix),
                                               s_projection.mat, 1);
    ccGLBlendFunc(s_blend.src, s_blend.dst);
    ccGLBindTexture2D(s_texture);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ensureBuffers();

    // The quads go into a streamed buffer, each flush after the previous one; the
    // storage is allocated again only when it grows.
    const size_t quadSize = sizeof(ccV3F_C4B_T2F_Quad);
    glBindBuffer(GL_ARRAY_BUFFER, s_vertexBuffer);
    if (count > s_bufferQuads) {
        s_bufferQuads = count > s_bufferQuads * 2 ? count : s_bufferQuads * 2;
        if (s_bufferQuads < 1024) s_bufferQuads = 1024;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadSize * s_bufferQuads), nullptr,
                     GL_DYNAMIC_DRAW);
        s_bufferCursor = 0;
    } else if (count > s_bufferQuads - s_bufferCursor) {
        s_bufferCursor = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(quadSize * s_bufferCursor),
                    static_cast<GLsizeiptr>(quadSize * count), s_quads.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_indexBuffer);

    ccDrawQuadsFromBoundBuffers(s_bufferCursor, count);
    s_bufferCursor += count;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ccQuadQueueSetEnabled(bool enabled) {
    if (!enabled) ccQuadQueueFlush();
    s_enabled = enabled;
}

bool ccQuadQueueIsEnabled() { return s_enabled; }

void ccQuadQueueReset() {
    g_uQuadQueuePending = 0;
    s_program = nullptr;
    s_defaultProgram = nullptr;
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
    for (unsigned int done = 0; done < count; done += kCCQuadsPerDrawCall) {
        const unsigned int n = count - done < kCCQuadsPerDrawCall ? count - done : kCCQuadsPerDrawCall;
        ccBindQuadAttributes(first + done);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
        CC_INCREMENT_GL_DRAWS(1);
    }
}

ccQuadQueueVisitScope::ccQuadQueueVisitScope() { ++s_visitDepth; }

ccQuadQueueVisitScope::~ccQuadQueueVisitScope() {
    if (--s_visitDepth == 0) ccQuadQueueFlush();
}

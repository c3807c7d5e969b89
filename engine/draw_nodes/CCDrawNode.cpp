#include "draw_nodes/CCDrawNode.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "draw_nodes/CCDrawingPrimitives.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

namespace {

const unsigned int kInitialCapacity = 512;

bool vertexArraysAvailable() {
    static const bool available = ccGLExtensionFunctionLoaded("glGenVertexArraysOES") &&
                                  ccGLExtensionFunctionLoaded("glBindVertexArrayOES");
    return available;
}

struct Vec2 {
    float x, y;
};

Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }

Vec2 perp(Vec2 v) { return {-v.y, v.x}; }

Vec2 normalize(Vec2 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    // Repeated vertices have no direction; a zero normal keeps the result finite.
    if (!(len > 0.0f)) return {0.0f, 0.0f};
    return {v.x / len, v.y / len};
}

ccColor4B toBytes(const ccColor4F& c) {
    return ccColor4B{static_cast<GLubyte>(static_cast<int>(c.r * 255)),
                     static_cast<GLubyte>(static_cast<int>(c.g * 255)),
                     static_cast<GLubyte>(static_cast<int>(c.b * 255)),
                     static_cast<GLubyte>(static_cast<int>(c.a * 255))};
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

ccColor4F clamped(const ccColor4F& c) {
    return ccColor4F{clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
}

ccV2F_C4B_T2F vertex(Vec2 p, ccColor4B c, Vec2 t) {
    return ccV2F_C4B_T2F{ccVertex2F{p.x, p.y}, c, ccTex2F{t.x, t.y}};
}

void bindAttributes() {
    const GLsizei stride = sizeof(ccV2F_C4B_T2F);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV2F_C4B_T2F, vertices)));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV2F_C4B_T2F, colors)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV2F_C4B_T2F, texCoords)));
}

}  // namespace

CCDrawNode::CCDrawNode()
    : m_uVao(0),
      m_uVbo(0),
      m_uBufferCapacity(0),
      m_nBufferCount(0),
      m_pBuffer(nullptr),
      m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_bDirty(false) {}

CCDrawNode::~CCDrawNode() {
    free(m_pBuffer);
    m_pBuffer = nullptr;
    if (m_uVbo != 0) glDeleteBuffers(1, &m_uVbo);
    if (m_uVao != 0) {
        glDeleteVertexArraysOES(1, &m_uVao);
        ccGLBindVAO(0);
    }
}

CCDrawNode* CCDrawNode::create() {
    CCDrawNode* node = new CCDrawNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool CCDrawNode::ensureCapacity(unsigned int count) {
    if (m_uBufferCapacity >= m_nBufferCount + count) return true;
    const unsigned int grow = m_uBufferCapacity > count ? m_uBufferCapacity : count;
    const unsigned int capacity = m_uBufferCapacity + grow;
    void* buffer = realloc(m_pBuffer, sizeof(ccV2F_C4B_T2F) * capacity);
    if (buffer == nullptr) return false;
    m_pBuffer = static_cast<ccV2F_C4B_T2F*>(buffer);
    m_uBufferCapacity = capacity;
    return true;
}

bool CCDrawNode::init() {
    m_sBlendFunc = ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    CCGLProgram* program =
        CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionLengthTexureColor);
    if (program == nullptr) return false;
    setShaderProgram(program);
    if (!ensureCapacity(kInitialCapacity)) return false;

    if (vertexArraysAvailable()) {
        glGenVertexArraysOES(1, &m_uVao);
        ccGLBindVAO(m_uVao);
    }
    glGenBuffers(1, &m_uVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ccV2F_C4B_T2F) * m_uBufferCapacity),
                 m_pBuffer, GL_STREAM_DRAW);
    if (m_uVao != 0) {
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
        glEnableVertexAttribArray(kCCVertexAttrib_Color);
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
        bindAttributes();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (m_uVao != 0) ccGLBindVAO(0);
    m_bDirty = true;
    return true;
}

void CCDrawNode::render() {
    if (m_bDirty) {
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(sizeof(ccV2F_C4B_T2F) * m_uBufferCapacity), m_pBuffer,
                     GL_STREAM_DRAW);
        m_bDirty = false;
    }
    if (m_uVao != 0) {
        ccGLBindVAO(m_uVao);
    } else {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        bindAttributes();
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_nBufferCount));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (m_uVao != 0) ccGLBindVAO(0);
    CC_INCREMENT_GL_DRAWS(1);
}

void CCDrawNode::draw() {
    CCGLProgram* program = getShaderProgram();
    if (program == nullptr || m_nBufferCount == 0) return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    render();
}

void CCDrawNode::drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor,
                             float borderWidth, const ccColor4F& borderColor) {
    // Fewer than three vertices enclose nothing (and two would divide by zero below).
    if (verts == nullptr || count < 3) return;
    if (count > kCCDrawMaxVertices / 9) {
        CCLog("CCDrawNode::drawPolygon: %u vertices is too many, ignored", count);
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (!std::isfinite(verts[i].x) || !std::isfinite(verts[i].y)) return;
    }
    if (!std::isfinite(borderWidth)) return;

    struct ExtrudeVerts {
        Vec2 offset;
        Vec2 n;
    };
    std::vector<ExtrudeVerts> extrude(count);
    for (unsigned int i = 0; i < count; ++i) {
        const Vec2 v0 = {verts[(i + count - 1) % count].x, verts[(i + count - 1) % count].y};
        const Vec2 v1 = {verts[i].x, verts[i].y};
        const Vec2 v2 = {verts[(i + 1) % count].x, verts[(i + 1) % count].y};
        const Vec2 n1 = normalize(perp(v1 - v0));
        const Vec2 n2 = normalize(perp(v2 - v1));
        double divisor = static_cast<double>(n1.x * n2.x + n1.y * n2.y) + 1.0;
        // A spike that turns back on itself has opposite normals: keep the offset
        // bounded instead of dividing by zero.
        if (divisor < 1e-3) divisor = 1e-3;
        const Vec2 offset = (n1 + n2) * static_cast<float>(1.0 / divisor);
        extrude[i] = ExtrudeVerts{offset, n2};
    }

    const bool outline = borderWidth > 0.0f && borderColor.a > 0.0f;
    const unsigned int triangles = 3 * count - 2;
    if (!ensureCapacity(3 * triangles)) {
        CCLog("CCDrawNode::drawPolygon: out of memory");
        return;
    }
    ccV2F_C4B_T2F* cursor = m_pBuffer + m_nBufferCount;
    const ccColor4B fill = toBytes(clamped(fillColor));
    const ccColor4B border = toBytes(clamped(borderColor));
    const Vec2 zero = {0.0f, 0.0f};

    const float inset = outline ? 0.0f : 0.5f;
    for (unsigned int i = 0; i + 2 < count; ++i) {
        const Vec2 a = Vec2{verts[0].x, verts[0].y} - extrude[0].offset * inset;
        const Vec2 b = Vec2{verts[i + 1].x, verts[i + 1].y} - extrude[i + 1].offset * inset;
        const Vec2 c = Vec2{verts[i + 2].x, verts[i + 2].y} - extrude[i + 2].offset * inset;
        *cursor++ = vertex(a, fill, zero);
        *cursor++ = vertex(b, fill, zero);
        *cursor++ = vertex(c, fill, zero);
    }

    const float width = outline ? borderWidth : 0.5f;
    const ccColor4B edge = outline ? border : fill;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int j = (i + 1) % count;
        const Vec2 v0 = {verts[i].x, verts[i].y};
        const Vec2 v1 = {verts[j].x, verts[j].y};
        const Vec2 n0 = extrude[i].n;
        const Vec2 offset0 = extrude[i].offset;
        const Vec2 offset1 = extrude[j].offset;
        const Vec2 inner0 = v0 - offset0 * width;
        const Vec2 inner1 = v1 - offset1 * width;
        const Vec2 outer0 = v0 + offset0 * width;
        const Vec2 outer1 = v1 + offset1 * width;
        const Vec2 innerTex = outline ? -n0 : zero;
        *cursor++ = vertex(inner0, edge, innerTex);
        *cursor++ = vertex(inner1, edge, innerTex);
        *cursor++ = vertex(outer1, edge, n0);
        *cursor++ = vertex(inner0, edge, innerTex);
        *cursor++ = vertex(outer0, edge, n0);
        *cursor++ = vertex(outer1, edge, n0);
    }

    m_nBufferCount += 9 * count - 6;
    m_bDirty = true;
}

void CCDrawNode::clear() {
    m_nBufferCount = 0;
    m_bDirty = true;
}

// CCDrawNode.cpp: the draw node's shapes, its vertex buffer and its one draw call.
#include "draw_nodes/CCDrawNode.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/CCCreateHelpers.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "platform/CCCommon.h"
#include "platform/CCGLContextObjects.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

namespace {

// Counted in vertices, not bytes. init() reserves this much up front, so the first shapes fit
// without growing the buffer.
const unsigned int kInitialCapacity = 512;

struct Vec2 {
    float x, y;
};

Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }

// The vector turned a quarter turn from x towards y, its length kept: (1, 0) gives (0, 1).
Vec2 perp(Vec2 v) { return {-v.y, v.x}; }

Vec2 normalize(Vec2 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    // Repeated vertices have no direction; a zero normal keeps the result finite.
    if (!(len > 0.0f)) return {0.0f, 0.0f};
    return {v.x / len, v.y / len};
}

// Expects components already within 0..1: a float too large for an int, or a NaN, has no defined
// conversion. Fractions are cut off, not rounded, so 0.5 gives 127.5 and then 127.
ccColor4B toBytes(const ccColor4F& c) {
    return ccColor4B{static_cast<GLubyte>(static_cast<int>(c.r * 255)),
                     static_cast<GLubyte>(static_cast<int>(c.g * 255)),
                     static_cast<GLubyte>(static_cast<int>(c.b * 255)),
                     static_cast<GLubyte>(static_cast<int>(c.a * 255))};
}

// NaN becomes 0: converting it to a byte would be undefined.
float clamp01(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

ccColor4F clamped(const ccColor4F& c) {
    return ccColor4F{clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
}

ccV2F_C4B_T2F vertex(Vec2 p, ccColor4B c, Vec2 t) {
    return ccV2F_C4B_T2F{ccVertex2F{p.x, p.y}, c, ccTex2F{t.x, t.y}};
}

// A coordinate, radius or width the node can place: finite and within the
// documented magnitude.
bool usable(float v) { return std::isfinite(v) && std::fabs(v) <= CCDrawNode::kMaxCoordinate; }
bool usable(const CCPoint& p) { return usable(p.x) && usable(p.y); }

// Kept as a double because the log lines print it with %.0f.
const double kMax = static_cast<double>(CCDrawNode::kMaxCoordinate);

// A number for a log line: a NaN shows as "nan" whatever its sign bit (0/0
// in a script sets it, and "-nan" reads as a different fault).
double shown(float v) { return std::isnan(v) ? std::fabs(static_cast<double>(v)) : static_cast<double>(v); }

// Each check below logs why a shape of call is refused and answers false.
bool pointUsable(const char* call, const char* what, const CCPoint& p) {
    if (usable(p)) return true;
    CCLogCallOncePerPlace("CCDrawNode::%s: %s (%g, %g) is not finite or beyond %.0f; nothing drawn", call, what,
                          shown(p.x), shown(p.y), kMax);
    return false;
}

// A radius of 0 passes here, since it is a valid request that adds nothing; the callers return on
// it without a log line. The range test comes after usable(), which has already turned a NaN away.
bool radiusUsable(const char* call, float radius) {
    if (usable(radius) && radius >= 0.0f) return true;
    CCLogCallOncePerPlace("CCDrawNode::%s: radius %g is not a number from 0 to %.0f; nothing drawn", call,
                          shown(radius), kMax);
    return false;
}

// GL ties each pointer to the buffer bound to GL_ARRAY_BUFFER at the time of the call, so the
// node's own buffer must be bound first. The offsets are then positions inside that buffer. Colour
// bytes are normalised: 255 reaches the shader as 1.0.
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
      m_bDirty(false) {
    // Paired with the remove() in the destructor. The registry is a friend of this class, which
    // gives it access to the private contextReplaced().
    CCGLContextObjects<CCDrawNode>::add(this);
}

CCDrawNode::~CCDrawNode() {
    CCGLContextObjects<CCDrawNode>::remove(this);
    free(m_pBuffer);
    m_pBuffer = nullptr;
    // In a newer context these names may belong to other objects, so they are dropped without a GL
    // call. The vertex memory above is the node's own and is freed either way.
    if (m_uBuffersContext != ccGLContextSerial()) return;
    if (m_uVbo != 0) glDeleteBuffers(1, &m_uVbo);
    if (m_uVao != 0) {
        glDeleteVertexArraysOES(1, &m_uVao);
        ccGLBindVAO(0);
    }
}

CCDrawNode* CCDrawNode::create() {
    CCDrawNode* node = new CCDrawNode();
    return autoreleasedOrDeleted(node, node->init());
}

// The count is of vertices to add, not a total. Capacity grows by the larger of itself and count:
// a full 512 asked for 6 more becomes 1024, while 512 with 500 used and 1000 more becomes 1512.
// The sums are 64-bit so that they cannot wrap before being compared with the limit. Growing may
// move m_pBuffer, which invalidates any pointer into it taken earlier.
bool CCDrawNode::ensureCapacity(unsigned int count) {
    const unsigned long long needed = static_cast<unsigned long long>(m_nBufferCount) + count;
    // The draw call takes the vertex count as a GLsizei.
    const unsigned long long limit = INT_MAX;
    if (needed > limit) return false;
    if (m_uBufferCapacity >= needed) return true;
    const unsigned long long grow = m_uBufferCapacity > count ? m_uBufferCapacity : count;
    unsigned long long wanted = m_uBufferCapacity + grow;
    // Still enough after the cap, because needed was found to be within the same limit above.
    if (wanted > limit) wanted = limit;
    const unsigned int capacity = static_cast<unsigned int>(wanted);
    void* buffer = realloc(m_pBuffer, sizeof(ccV2F_C4B_T2F) * capacity);
    // A failed realloc leaves the old block valid. The members are not touched yet, so the shapes
    // already queued stay drawable.
    if (buffer == nullptr) return false;
    m_pBuffer = static_cast<ccV2F_C4B_T2F*>(buffer);
    m_uBufferCapacity = capacity;
    return true;
}

bool CCDrawNode::makeRoom(const char* call, unsigned int count) {
    if (ensureCapacity(count)) return true;
    CCLogCallOncePerPlace("CCDrawNode::%s: no room for more vertices; nothing drawn", call);
    return false;
}

bool CCDrawNode::init() {
    m_sBlendFunc = ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    CCGLProgram* program =
        CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionLengthTexureColor);
    if (program == nullptr) return false;
    setShaderProgram(program);
    // Must come before makeBuffers(), which uploads m_uBufferCapacity vertices from m_pBuffer.
    if (!ensureCapacity(kInitialCapacity)) return false;
    makeBuffers();
    return true;
}

void CCDrawNode::makeBuffers() {
    // Without vertex array support m_uVao stays 0, and render() takes that as the sign to set the
    // attributes itself for each draw.
    if (ccGLVertexArraysLoaded()) {
        glGenVertexArraysOES(1, &m_uVao);
        ccGLBindVAO(m_uVao);
    }
    glGenBuffers(1, &m_uVbo);
    m_uBuffersContext = ccGLContextSerial();
    glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ccV2F_C4B_T2F) * m_uBufferCapacity),
                 m_pBuffer, GL_STREAM_DRAW);
    // The vertex array records the enabled attributes and their pointers once, here. It has to be
    // bound, with the vertex buffer bound too, while this runs.
    if (m_uVao != 0) {
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
        glEnableVertexAttribArray(kCCVertexAttrib_Color);
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
        bindAttributes();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (m_uVao != 0) ccGLBindVAO(0);
    m_bDirty = true;
}

void CCDrawNode::contextReplaced() {
    // Does nothing when init() never got as far as making buffers, or when they already belong to
    // the current context, so a repeated call is harmless.
    if (m_uVbo == 0 || m_uBuffersContext == ccGLContextSerial()) return;
    m_uVbo = 0;
    // Cleared as well as the buffer name, because makeBuffers() assigns m_uVao only if the new
    // context has vertex arrays. The queued shapes survive: they are uploaded again from
    // m_pBuffer.
    m_uVao = 0;
    makeBuffers();
}

void CCDrawNode::render() {
    // However many shapes were added since the last draw, they cost one upload. The whole capacity
    // is sent, so the GL store takes the size of m_pBuffer after it has grown. The buffer keeps
    // its name, so the pointers recorded in the vertex array remain valid.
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
    // An empty node changes no GL state, and an upload still pending after clear() waits until
    // there are shapes again.
    if (program == nullptr || m_nBufferCount == 0) return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    render();
}

// Queues a fan of count - 2 triangles from the first vertex for the fill, then two triangles along
// each side for the border or fringe. The fan expects a convex outline. Every refusal comes before
// the first vertex is written, so a refused polygon leaves the queue as it was.
void CCDrawNode::drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor,
                             float borderWidth, const ccColor4F& borderColor) {
    if (verts == nullptr) {
        CCLogCallOncePerPlace("CCDrawNode::drawPolygon: no vertices; nothing drawn");
        return;
    }
    // Fewer than three vertices enclose nothing (and two would divide by zero below).
    if (count < 3) {
        CCLogCallOncePerPlace("CCDrawNode::drawPolygon: %u vertices, a polygon needs at least 3; nothing drawn", count);
        return;
    }
    // A polygon becomes 9 * count - 6 vertices, so dividing by 9 keeps the result within the
    // vertex limit and the unsigned products below from wrapping.
    if (count > kCCDrawMaxVertices / 9) {
        CCLogCallOncePerPlace("CCDrawNode::drawPolygon: %u vertices, more than %u; nothing drawn", count,
                              kCCDrawMaxVertices / 9);
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        // The label is formatted only for the vertex that fails; pointUsable() then does the
        // logging. Vertices are numbered from 1 in the message.
        if (!usable(verts[i])) {
            char what[32];
            std::snprintf(what, sizeof what, "vertex %u", i + 1);
            pointUsable("drawPolygon", what, verts[i]);
            return;
        }
    }
    if (!usable(borderWidth)) {
        CCLogCallOncePerPlace("CCDrawNode::drawPolygon: border width %g is not finite or beyond %.0f; nothing drawn",
                              shown(borderWidth), kMax);
        return;
    }

    // For one vertex: n is the unit normal of the side that leaves it, and offset is how far the
    // corner moves when both of its sides move out by one unit.
    struct ExtrudeVerts {
        Vec2 offset;
        Vec2 n;
    };
    std::vector<ExtrudeVerts> extrude(count);
    for (unsigned int i = 0; i < count; ++i) {
        // Adding count before the modulo avoids an unsigned wrap at the first vertex: with 4
        // vertices, i = 0 gives 3.
        const Vec2 v0 = {verts[(i + count - 1) % count].x, verts[(i + count - 1) % count].y};
        const Vec2 v1 = {verts[i].x, verts[i].y};
        const Vec2 v2 = {verts[(i + 1) % count].x, verts[(i + 1) % count].y};
        const Vec2 n1 = normalize(perp(v1 - v0));
        const Vec2 n2 = normalize(perp(v2 - v1));
        // The offset is (n1 + n2) / (n1 . n2 + 1), whose projection on either normal is 1, so a
        // strip keeps its width around corners. Normals (0, 1) and (-1, 0) give divisor 1 and
        // offset (-1, 1); equal normals give divisor 2 and the normal itself. A repeated vertex
        // has one zero normal, so the divisor is 1 and the offset is the other normal.
        double divisor = static_cast<double>(n1.x * n2.x + n1.y * n2.y) + 1.0;
        // A spike that turns back on itself has opposite normals: keep the offset
        // bounded instead of dividing by zero.
        if (divisor < 1e-3) divisor = 1e-3;
        const Vec2 offset = (n1 + n2) * static_cast<float>(1.0 / divisor);
        extrude[i] = ExtrudeVerts{offset, n2};
    }

    const bool outline = borderWidth > 0.0f && borderColor.a > 0.0f;
    // count - 2 for the fill plus 2 * count for the sides: a square takes 2 + 8 = 10 triangles, 30
    // vertices.
    const unsigned int triangles = 3 * count - 2;
    if (!makeRoom("drawPolygon", 3 * triangles)) return;
    // Taken only after makeRoom(), which may have moved the buffer.
    ccV2F_C4B_T2F* cursor = m_pBuffer + m_nBufferCount;
    const ccColor4B fill = toBytes(clamped(fillColor));
    const ccColor4B border = toBytes(clamped(borderColor));
    const Vec2 zero = {0.0f, 0.0f};

    // Without a border the fill stops half a unit short along the offsets, exactly where the
    // fringe's inner edge begins, so the two meet without a gap. With a border the fill reaches
    // the vertices themselves and the border is drawn over its rim.
    const float inset = outline ? 0.0f : 0.5f;
    for (unsigned int i = 0; i + 2 < count; ++i) {
        const Vec2 a = Vec2{verts[0].x, verts[0].y} - extrude[0].offset * inset;
        const Vec2 b = Vec2{verts[i + 1].x, verts[i + 1].y} - extrude[i + 1].offset * inset;
        const Vec2 c = Vec2{verts[i + 2].x, verts[i + 2].y} - extrude[i + 2].offset * inset;
        *cursor++ = vertex(a, fill, zero);
        *cursor++ = vertex(b, fill, zero);
        *cursor++ = vertex(c, fill, zero);
    }

    // Applied on both sides of the outline, so a border of width 3 covers 6 units across, and the
    // fringe covers 1.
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
        // The length of the texture coordinate is the distance from the strip's solid part. Across
        // a border it goes from 1 through 0 in the middle to 1; across a fringe it goes from 0 at
        // the fill to 1 outside.
        const Vec2 innerTex = outline ? -n0 : zero;
        *cursor++ = vertex(inner0, edge, innerTex);
        *cursor++ = vertex(inner1, edge, innerTex);
        *cursor++ = vertex(outer1, edge, n0);
        *cursor++ = vertex(inner0, edge, innerTex);
        *cursor++ = vertex(outer0, edge, n0);
        *cursor++ = vertex(outer1, edge, n0);
    }

    // Equal to 3 * triangles, the amount reserved above.
    m_nBufferCount += 9 * count - 6;
    m_bDirty = true;
}

void CCDrawNode::appendQuad(const ccV2F_C4B_T2F& a, const ccV2F_C4B_T2F& b, const ccV2F_C4B_T2F& c,
                            const ccV2F_C4B_T2F& d) {
    // Does not check for space: the caller must have reserved 6 vertices per quad with makeRoom().
    ccV2F_C4B_T2F* cursor = m_pBuffer + m_nBufferCount;
    *cursor++ = a;
    *cursor++ = b;
    *cursor++ = c;
    *cursor++ = a;
    *cursor++ = c;
    *cursor++ = d;
    m_nBufferCount += 6;
    m_bDirty = true;
}

void CCDrawNode::drawDot(const CCPoint& pos, float radius, const ccColor4F& color) {
    if (!pointUsable("drawDot", "position", pos) || !radiusUsable("drawDot", radius)) return;
    // Radius 0 is tested first, so it returns without growing the buffer.
    if (radius == 0.0f || !makeRoom("drawDot", 6)) return;
    const ccColor4B c = toBytes(clamped(color));
    const Vec2 p = {pos.x, pos.y};
    const float r = radius;
    // The texture coordinate runs from -1 to 1 across the square: the shader
    // keeps the disc where its length is at most 1.
    appendQuad(vertex(p + Vec2{-r, -r}, c, {-1, -1}), vertex(p + Vec2{r, -r}, c, {1, -1}),
               vertex(p + Vec2{r, r}, c, {1, 1}), vertex(p + Vec2{-r, r}, c, {-1, 1}));
}

void CCDrawNode::drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color) {
    if (!pointUsable("drawSegment", "start point", from) || !pointUsable("drawSegment", "end point", to) ||
        !radiusUsable("drawSegment", radius))
        return;
    // Three quads of 6 vertices: start cap, body and end cap. The room is reserved for all of them
    // at once, so a segment is never queued in part.
    if (radius == 0.0f || !makeRoom("drawSegment", 18)) return;
    const ccColor4B c = toBytes(clamped(color));
    const Vec2 a = {from.x, from.y};
    const Vec2 b = {to.x, to.y};
    // Both ends at one place: any direction gives the two halves of one disc.
    Vec2 t = normalize(b - a);
    if (t.x == 0.0f && t.y == 0.0f) t = {1.0f, 0.0f};
    const Vec2 along = t * radius;
    // From (0, 0) to (10, 0) with radius 2, along is (2, 0) and across is (0, 2): the quads span x
    // from -2 to 12 and y from -2 to 2.
    const Vec2 across = perp(t) * radius;
    // Texture coordinates (along, across): the body is 0 along, so all of its
    // width is kept; each end cap is a half disc.
    appendQuad(vertex(a - along + across, c, {-1, 1}), vertex(a - along - across, c, {-1, -1}),
               vertex(a - across, c, {0, -1}), vertex(a + across, c, {0, 1}));
    appendQuad(vertex(a + across, c, {0, 1}), vertex(a - across, c, {0, -1}), vertex(b - across, c, {0, -1}),
               vertex(b + across, c, {0, 1}));
    appendQuad(vertex(b + across, c, {0, 1}), vertex(b - across, c, {0, -1}),
               vertex(b + along - across, c, {1, -1}), vertex(b + along + across, c, {1, 1}));
}

void CCDrawNode::clear() {
    // The memory and capacity are kept, so refilling the node every frame does not allocate again
    // until it outgrows its earlier size.
    m_nBufferCount = 0;
    m_bDirty = true;
}

void CCDrawNode::setBlendFunc(const ccBlendFunc& blendFunc) {
    // A refused pair leaves the previous blend function in force.
    if (ccGLBlendFuncAccepted("CCDrawNode::setBlendFunc", blendFunc.src, blendFunc.dst)) m_sBlendFunc = blendFunc;
}

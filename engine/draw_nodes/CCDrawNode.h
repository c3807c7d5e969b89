// CCDrawNode.h: a node that accumulates shapes (filled polygons, each with an
// anti-aliased fringe or a border, dots and round-capped segments) into one
// vertex buffer and draws them in one call.
#ifndef ENGINE_DRAW_NODES_CCDRAWNODE_H
#define ENGINE_DRAW_NODES_CCDRAWNODE_H

#include "base/ccTypes.h"
#include "nodes/CCNode.h"
#include "platform/CCGL.h"
#include "textures/ccVertexTypes.h"

class CCDrawNode : public CCNode {
public:
    CCDrawNode();
    ~CCDrawNode() override;

    static CCDrawNode* create();
    bool init() override;
    void draw() override;

    // Coordinates, radii and border widths are refused beyond this magnitude:
    // past 2^24 a float no longer holds every whole number, so the shape would
    // be drawn somewhere else than asked (and products of such values overflow).
    static constexpr float kMaxCoordinate = 16777216.0f;

    // Shapes given bad input (a null array, fewer than three vertices or more
    // than the vertex limit, a coordinate, radius or width that is NaN,
    // infinite or beyond kMaxCoordinate, a negative radius) add nothing and log
    // one line naming the call and the fault. Colour components are clamped
    // to 0..1 (NaN counts as 0).

    // Appends a polygon. A border with width <= 0 or alpha <= 0 is no border:
    // the fill gets a half-unit fringe instead.
    void drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor,
                     float borderWidth, const ccColor4F& borderColor);
    // Appends a filled disc; a radius of 0 adds nothing.
    void drawDot(const CCPoint& pos, float radius, const ccColor4F& color);
    // Appends a segment radius wide on each side, with round ends (a disc
    // where the ends meet); a radius of 0 adds nothing.
    void drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color);
    void clear();

    ccBlendFunc getBlendFunc() const { return m_sBlendFunc; }
    void setBlendFunc(const ccBlendFunc& blendFunc);
    // Vertices queued (three per triangle).
    unsigned int getVertexCount() const { return m_nBufferCount; }
    const ccV2F_C4B_T2F* getVertices() const { return m_pBuffer; }

private:
    // Makes the vertex buffer (and vertex array) with what is drawn so far.
    void makeBuffers();
    // In a context made after the one the buffers were made in: new ones (the
    // old names are never handed to GL).
    void contextReplaced();
    template <class T>
    friend class CCGLContextObjects;
    bool ensureCapacity(unsigned int count);
    // ensureCapacity, logging the refusal of call when there is no room.
    bool makeRoom(const char* call, unsigned int count);
    // Appends the quad a, b, c, d (in order around it) as two triangles, each
    // corner with its texture coordinate (the shader draws where its length is
    // at most 1).
    void appendQuad(const ccV2F_C4B_T2F& a, const ccV2F_C4B_T2F& b, const ccV2F_C4B_T2F& c,
                    const ccV2F_C4B_T2F& d);
    void render();

    GLuint m_uVao;
    GLuint m_uVbo;
    // The GL context the buffers were made in (ccGLContextSerial): a context made after it closed
    // may have given their names to others' objects.
    unsigned int m_uBuffersContext = 0;
    unsigned int m_uBufferCapacity;
    unsigned int m_nBufferCount;
    ccV2F_C4B_T2F* m_pBuffer;
    ccBlendFunc m_sBlendFunc;
    bool m_bDirty;
};

#endif  // ENGINE_DRAW_NODES_CCDRAWNODE_H

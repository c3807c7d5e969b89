// CCDrawNode.h: a node that accumulates filled polygons, each with an
// anti-aliased fringe or a border, into one vertex buffer and draws them in one call.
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

    // Appends a polygon (fewer than three vertices, a null array, more than the
    // vertex limit or non-finite input are ignored). A border with width <= 0 or
    // alpha <= 0 is no border: the fill gets a half-unit fringe instead.
    void drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor,
                     float borderWidth, const ccColor4F& borderColor);
    void clear();

    ccBlendFunc getBlendFunc() const { return m_sBlendFunc; }
    void setBlendFunc(const ccBlendFunc& blendFunc) { m_sBlendFunc = blendFunc; }
    // Vertices queued (three per triangle).
    unsigned int getVertexCount() const { return m_nBufferCount; }
    const ccV2F_C4B_T2F* getVertices() const { return m_pBuffer; }

private:
    bool ensureCapacity(unsigned int count);
    void render();

    GLuint m_uVao;
    GLuint m_uVbo;
    unsigned int m_uBufferCapacity;
    unsigned int m_nBufferCount;
    ccV2F_C4B_T2F* m_pBuffer;
    ccBlendFunc m_sBlendFunc;
    bool m_bDirty;
};

#endif  // ENGINE_DRAW_NODES_CCDRAWNODE_H

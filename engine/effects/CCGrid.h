// CCGrid.h: the grids a node draws through while a grid effect runs. The node
// and its children are drawn into the grid's texture, which is then drawn as a
// mesh whose vertices the effects move: shared vertices (CCGrid3D) keep the
// picture whole, separate tiles (CCTiledGrid3D) let its cells move apart.
#ifndef ENGINE_EFFECTS_CCGRID_H
#define ENGINE_EFFECTS_CCGRID_H

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "base/ccTypes.h"
#include "director/CCDirector.h"
#include "platform/CCGL.h"
#include "textures/ccVertexTypes.h"

class CCGrabber;
class CCGLProgram;
class CCNode;
class CCTexture2D;

class CCGridBase : public CCObject {
public:
    CCGridBase();
    ~CCGridBase() override;

    // False (logged) for a size below 1 cell, not whole, or too large for 16-bit
    // indices, or when the texture or its framebuffer cannot be made.
    virtual bool initWithSize(const CCSize& gridSize);
    virtual bool initWithSize(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);

    bool isActive() const { return m_bActive; }
    // Switching off re-applies the director's projection.
    void setActive(bool bActive);

    int getReuseGrid() const { return m_nReuseGrid; }
    void setReuseGrid(int nReuseGrid) { m_nReuseGrid = nReuseGrid; }
    const CCSize& getGridSize() const { return m_sGridSize; }
    const CCPoint& getStep() const { return m_obStep; }
    bool isTextureFlipped() const { return m_bIsTextureFlipped; }
    CCTexture2D* getTexture() const { return m_pTexture; }

    // Drawing between the two goes into the grid's texture, in window pixels.
    // mayCapture is false (logged once per grid) between them: a grid set on a
    // node and on one that node draws would start over inside its own capture
    // and leave its framebuffer bound for good.
    bool mayCapture();
    void beforeDraw();
    void afterDraw(CCNode* pTarget);
    void set2DProjection();

    virtual void blit() {}
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}

    // The number of grid points (CCGrid3D) or tiles (CCTiledGrid3D) a size
    // needs, or 0 when the size is refused.
    static unsigned int pointsFor(const CCSize& gridSize, bool tiled);

protected:
    // The viewport over the window's size in pixels from the target's corner.
    void setWindowViewport();
    // In a context made after the one the framebuffer was made in: the texture
    // (transparent) and the framebuffer are made again (the old names are
    // never handed to GL).
    void contextReplaced();
    template <class T>
    friend class CCGLContextObjects;

    bool m_bActive;
    int m_nReuseGrid;
    CCSize m_sGridSize;
    CCTexture2D* m_pTexture;
    CCPoint m_obStep;
    CCGrabber* m_pGrabber;
    bool m_bIsTextureFlipped;
    CCGLProgram* m_pShaderProgram;  // retained
    ccDirectorProjection m_directorProjection;
    // The viewport drawing went to before the capture: a render texture's,
    // when the node is drawn into one.
    GLint m_aDrawingViewport[4];

    bool m_bCapturing;
    bool m_bNestingLogged;

    // Whole cells across and up, once the size was accepted.
    unsigned int m_uCols;
    unsigned int m_uRows;
};

// One vertex per grid point; point (i, j) is element i * (rows + 1) + j.
class CCGrid3D : public CCGridBase {
public:
    CCGrid3D();
    ~CCGrid3D() override;

    // Autoreleased, or null when the size is refused or no texture can be made.
    static CCGrid3D* create(const CCSize& gridSize);
    static CCGrid3D* create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);

    // A position outside the grid reads a zero vertex and writes nothing (logged).
    ccVertex3F vertex(const CCPoint& pos);
    ccVertex3F originalVertex(const CCPoint& pos);
    void setVertex(const CCPoint& pos, const ccVertex3F& vertex);
    bool containsPoint(const CCPoint& pos) const;

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    // Unchecked access for the effects, which walk the grid they checked.
    ccVertex3F& vertexAt(unsigned int i, unsigned int j) { return m_pVertices[i * (m_uRows + 1) + j]; }
    const ccVertex3F& originalVertexAt(unsigned int i, unsigned int j) const {
        return m_pOriginalVertices[i * (m_uRows + 1) + j];
    }

protected:
    GLfloat* m_pTexCoordinates;
    ccVertex3F* m_pVertices;
    ccVertex3F* m_pOriginalVertices;
    GLushort* m_pIndices;
};

// Four own vertices per cell; cell (i, j) is element i * rows + j.
class CCTiledGrid3D : public CCGridBase {
public:
    CCTiledGrid3D();
    ~CCTiledGrid3D() override;

    static CCTiledGrid3D* create(const CCSize& gridSize);
    static CCTiledGrid3D* create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);

    // A position outside the grid reads a zero quad and writes nothing (logged).
    ccQuad3 tile(const CCPoint& pos);
    ccQuad3 originalTile(const CCPoint& pos);
    void setTile(const CCPoint& pos, const ccQuad3& coords);
    bool containsTile(const CCPoint& pos) const;

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    ccQuad3& tileAt(unsigned int i, unsigned int j) { return m_pVertices[i * m_uRows + j]; }
    const ccQuad3& originalTileAt(unsigned int i, unsigned int j) const {
        return m_pOriginalVertices[i * m_uRows + j];
    }

protected:
    GLfloat* m_pTexCoordinates;
    ccQuad3* m_pVertices;
    ccQuad3* m_pOriginalVertices;
    GLushort* m_pIndices;
};

#endif

// CCGrid.cpp: the grid base, the grid of shared vertices and the tiled grid.
#include "effects/CCGrid.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/CCCreateHelpers.h"
#include "effects/CCGrabber.h"
#include "math/Matrix4.h"
#include "math/MatrixStack.h"
#include "nodes/CCCamera.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"
#include "platform/CCConfiguration.h"
#include "platform/CCGLContextObjects.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/ccUtils.h"
#include "textures/CCTexture2D.h"

namespace {

// Reads a whole-numbered cell position inside cols x rows; false otherwise.
bool cellOf(const CCPoint& pos, unsigned int cols, unsigned int rows, unsigned int* i, unsigned int* j) {
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    // Accepted values are cut to whole numbers: with 4 columns 3.9 reads as 3, while 4 is refused.
    if (!(pos.x >= 0 && pos.y >= 0 && pos.x < static_cast<float>(cols) && pos.y < static_cast<float>(rows))) {
        return false;
    }
    *i = static_cast<unsigned int>(pos.x);
    *j = static_cast<unsigned int>(pos.y);
    return true;
}

// Turns a height in the picture into a texture coordinate; the texture may be taller than the
// picture. For a picture 320 high in a texture of 512, y = 0 gives 0, or 320 / 512 = 0.625 when
// flipped, and y = 320 gives the reverse.
float mapV(float y, bool flipped, float imageH, float texH) { return flipped ? (imageH - y) / texH : y / texH; }

}  // namespace

// CCGridBase

CCGridBase::CCGridBase()
    : m_bActive(false),
      m_nReuseGrid(0),
      m_sGridSize(CCSizeZero),
      m_pTexture(nullptr),
      m_obStep(CCPointZero),
      m_pGrabber(nullptr),
      m_bIsTextureFlipped(false),
      m_pShaderProgram(nullptr),
      m_directorProjection(kCCDirectorProjectionDefault),
      m_aDrawingViewport{0, 0, 0, 0},
      m_bCapturing(false),
      m_bNestingLogged(false),
      m_uCols(0),
      m_uRows(0) {
    // Paired with the remove that opens the destructor, so a deleted grid does not stay
    // registered.
    CCGLContextObjects<CCGridBase>::add(this);
}

CCGridBase::~CCGridBase() {
    CCGLContextObjects<CCGridBase>::remove(this);
    CC_SAFE_RELEASE(m_pTexture);
    CC_SAFE_RELEASE(m_pGrabber);
    CC_SAFE_RELEASE(m_pShaderProgram);
}

void CCGridBase::contextReplaced() {
    // Nothing to do for a grid that was never set up, or whose framebuffer already belongs to the
    // current context.
    if (m_pGrabber == nullptr || m_pTexture == nullptr || m_pGrabber->madeInThisContext()) return;
    // The texture comes first, because grab attaches it by its GL name and the old name means
    // nothing in this context.
    m_pTexture->makeAgainInThisContext();
    // The old grabber's framebuffer is not its own here: it is let go of, not deleted.
    m_pGrabber->release();
    m_pGrabber = new CCGrabber();
    if (!m_pGrabber->grab(m_pTexture)) {
        CCLog("CCGridBase: kept from a GL view that closed, the grid has no framebuffer in the new view");
    }
}

// The limit is on vertices, 65536 of them, but a tiled grid returns its tile count. Shared: 255 x
// 255 cells need 256 * 256 = 65536 points and pass, 256 x 255 need 65792 and give 0. Tiled: 128 x
// 128 cells need 16384 * 4 = 65536 vertices and return 16384.
unsigned int CCGridBase::pointsFor(const CCSize& gridSize, bool tiled) {
    const float w = gridSize.width;
    const float h = gridSize.height;
    // Every index must fit a GLushort; the bound also keeps the products finite.
    if (!(w >= 1 && h >= 1 && w <= 65535 && h <= 65535) || std::floor(w) != w || std::floor(h) != h) return 0;
    const unsigned long long cols = static_cast<unsigned long long>(w);
    const unsigned long long rows = static_cast<unsigned long long>(h);
    const unsigned long long points = tiled ? cols * rows * 4 : (cols + 1) * (rows + 1);
    if (points > 65536ull) return 0;
    return static_cast<unsigned int>(tiled ? cols * rows : points);
}

// Makes a blank texture of the window's size in pixels, rounded up to powers of two, and hands it
// to the other overload, which checks the grid size and does the rest of the setup.
bool CCGridBase::initWithSize(const CCSize& gridSize) {
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize s = director->getWinSizeInPixels();
    // A negative or NaN side becomes 0 here and is refused below by the test for less than one
    // pixel.
    const float fw = s.width > 0 ? s.width : 0;
    const float fh = s.height > 0 ? s.height : 0;
    // A window larger than any texture (a script's design resolution) has no
    // grid texture: its pixel count may not even fit an int, and its
    // power-of-two size would be gigabytes, cleared before GL refuses it.
    const float maxSide = static_cast<float>(CCConfiguration::sharedConfiguration()->getMaxTextureSize());
    if (!(fw <= maxSide && fh <= maxSide)) {
        CCLog("CCGridBase: the window of %g x %g pixels is larger than the largest texture (%g)",
              static_cast<double>(fw), static_cast<double>(fh), static_cast<double>(maxSide));
        return false;
    }
    // The sides are rounded up separately: a window of 480 x 320 gets a texture of 512 x 512, with
    // 480 x 320 passed on as its content size.
    const unsigned int potWide = ccNextPOT(static_cast<unsigned int>(fw));
    const unsigned int potHigh = ccNextPOT(static_cast<unsigned int>(fh));
    if (potWide == 0 || potHigh == 0 || fw < 1 || fh < 1) {
        CCLog("CCGridBase: no window to size the grid's texture by");
        return false;
    }
    // Zeroed memory is a transparent picture at 4 bytes per pixel, so 512 x 512 takes 1 MiB. The
    // cast makes the product a size_t before it is multiplied.
    void* data = std::calloc(static_cast<size_t>(potWide) * potHigh, 4);
    if (data == nullptr) {
        CCLog("CCGridBase: no memory for a %ux%u grid texture", potWide, potHigh);
        return false;
    }
    CCTexture2D* texture = new CCTexture2D();
    const bool uploaded =
        texture->initWithData(data, kCCTexture2DPixelFormat_RGBA8888, potWide, potHigh, CCSize(fw, fh));
    std::free(data);
    if (!uploaded) {
        CCLog("CCGridBase: the grid's texture could not be made");
        texture->release();
        return false;
    }
    const bool ok = initWithSize(gridSize, texture, false);
    // Drops the reference from creation. If the overload accepted the grid size, it has taken its
    // own.
    texture->release();
    return ok;
}

bool CCGridBase::initWithSize(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped) {
    // The two kinds of grid have different limits. The cast finds the derived class only because
    // this runs after construction, as in the create functions; called from the base constructor
    // it would always give false.
    const bool tiled = dynamic_cast<CCTiledGrid3D*>(this) != nullptr;
    if (pTexture == nullptr || pointsFor(gridSize, tiled) == 0) {
        CCLog("CCGridBase: grid size %gx%g refused (whole cells, at least 1x1, indices within 16 bits)",
              static_cast<double>(gridSize.width), static_cast<double>(gridSize.height));
        return false;
    }
    m_bActive = false;
    m_nReuseGrid = 0;
    m_sGridSize = gridSize;
    m_uCols = static_cast<unsigned int>(gridSize.width);
    m_uRows = static_cast<unsigned int>(gridSize.height);

    // Retained before the old one is released, so that setting the grid up again with the texture
    // it already holds does not destroy it in between.
    pTexture->retain();
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = pTexture;
    m_pTexture->setDrawnInto();
    m_bIsTextureFlipped = bFlipped;

    const CCSize texSize = m_pTexture->getContentSize();
    // The size of one cell in the texture's content units: content of 480 x 320 over a 12 x 8 grid
    // gives steps of 40 x 40. The vertices are laid out by it.
    m_obStep = CCPoint(texSize.width / m_sGridSize.width, texSize.height / m_sGridSize.height);

    CC_SAFE_RELEASE(m_pGrabber);
    m_pGrabber = new CCGrabber();
    // Failing here leaves the vertex arrays unbuilt, so on a new grid containsPoint and
    // containsTile answer false.
    if (!m_pGrabber->grab(m_pTexture)) return false;

    // Retained: its texture, which may hold it too, lets go of it when made
    // again in a new view.
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    CC_SAFE_RETAIN(program);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = program;
    // Comes last because the mesh is computed from the cell counts, the step, the texture and the
    // flip flag set above. It is virtual: each kind of grid builds its own arrays.
    calculateVertexPoints();
    return true;
}

void CCGridBase::setActive(bool bActive) {
    m_bActive = bActive;
    if (!bActive) {
        CCDirector* director = CCDirector::sharedDirector();
        // Setting the projection to the value it already has looks idle, but is how it gets
        // applied again.
        director->setProjection(director->getProjection());
    }
}

// Takes the size from the director at each call, so a window resized after the grid was made is
// followed, though the texture keeps its size.
void CCGridBase::setWindowViewport() {
    const CCSize size = CCDirector::sharedDirector()->getWinSizeInPixels();
    // A script's design resolution may make the window wider than any int
    // since the grid was made; GL clamps the viewport to its largest anyway.
    auto side = [](float pixels) -> GLsizei {
        if (!(pixels > 0)) return 0;
        // The bound is 2 to the power 31, since INT_MAX itself has no exact float. The largest
        // float below it is 2147483520, which still fits an int.
        return pixels < 2147483648.0f ? static_cast<GLsizei>(pixels) : INT_MAX;
    };
    glViewport(0, 0, side(size.width), side(size.height));
}

// Sets up one unit per window pixel with the origin at the lower left. Both matrices are
// overwritten, not pushed: afterDraw gets the projection back through the director, and the
// modelview is left as identity.
void CCGridBase::set2DProjection() {
    const CCSize size = CCDirector::sharedDirector()->getWinSizeInPixels();
    setWindowViewport();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 orthoMatrix;
    kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1, 1);
    kmGLMultMatrix(&orthoMatrix);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    ccSetProjectionMatrixDirty();
}

// Only asks: beforeDraw raises the flag and afterDraw lowers it. The caller has to check this
// before beforeDraw and skip both calls when the answer is false.
bool CCGridBase::mayCapture() {
    if (!m_bCapturing) return true;
    if (!m_bNestingLogged) {
        m_bNestingLogged = true;
        CCLog("CCGridBase: the grid is set on a node drawn inside another node with the same grid; "
              "the inner node is drawn without it");
    }
    return false;
}

// The projection and viewport are recorded before set2DProjection replaces them, and afterDraw
// relies on both records. Each call needs its afterDraw, or mayCapture goes on refusing.
void CCGridBase::beforeDraw() {
    m_bCapturing = true;
    m_directorProjection = CCDirector::sharedDirector()->getProjection();
    glGetIntegerv(GL_VIEWPORT, m_aDrawingViewport);
    set2DProjection();
    m_pGrabber->beforeRender(m_pTexture);
}

// Ends the capture and draws the picture as a mesh into the target that was bound before it. A
// null pTarget skips only the camera.
void CCGridBase::afterDraw(CCNode* pTarget) {
    // First, so that the earlier framebuffer is bound again by the time its binding is queried
    // below and the mesh is drawn.
    m_pGrabber->afterRender(m_pTexture);
    m_bCapturing = false;
    CCDirector::sharedDirector()->setProjection(m_directorProjection);
    if (pTarget != nullptr && pTarget->getCamera()->isDirty()) {
        // Moving to the anchor point, applying the camera and moving back makes the camera act
        // about the node's anchor and not about the corner of the window.
        const CCPoint offset = pTarget->getAnchorPointInPoints();
        kmGLTranslatef(offset.x, offset.y, 0);
        pTarget->getCamera()->locate();
        kmGLTranslatef(-offset.x, -offset.y, 0);
    }
    // Off the screen (a render texture, another grid's picture) a pixel of the
    // window is a pixel of the target from its corner, as this grid's own
    // picture was drawn: the screen's letterbox is no part of it.
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    if (target != 0) setWindowViewport();
    // Bound after the capture has ended, so the texture is not read while it is also being drawn
    // into.
    ccGLBindTexture2D(m_pTexture->getName());
    blit();
    // The picture is blitted at the window's size, over whatever target the
    // node is drawn into; what follows it draws at that target's size again.
    glViewport(m_aDrawingViewport[0], m_aDrawingViewport[1], m_aDrawingViewport[2], m_aDrawingViewport[3]);
}

// CCGrid3D

CCGrid3D::CCGrid3D()
    : m_pTexCoordinates(nullptr), m_pVertices(nullptr), m_pOriginalVertices(nullptr), m_pIndices(nullptr) {}

// The arrays come from calloc, hence free. On a grid whose setup failed they are still null, which
// free accepts.
CCGrid3D::~CCGrid3D() {
    std::free(m_pTexCoordinates);
    std::free(m_pVertices);
    std::free(m_pOriginalVertices);
    std::free(m_pIndices);
}

CCGrid3D* CCGrid3D::create(const CCSize& gridSize) {
    CCGrid3D* grid = new CCGrid3D();
    return autoreleasedOrDeleted(grid, grid->initWithSize(gridSize));
}

CCGrid3D* CCGrid3D::create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped) {
    CCGrid3D* grid = new CCGrid3D();
    return autoreleasedOrDeleted(grid, grid->initWithSize(gridSize, pTexture, bFlipped));
}

// Points outnumber cells by one each way: a grid of 4 x 3 cells has x from 0 to 4 and y from 0 to
// 3. Before a successful setup no point is inside.
bool CCGrid3D::containsPoint(const CCPoint& pos) const {
    unsigned int i = 0, j = 0;
    return m_pVertices != nullptr && cellOf(pos, m_uCols + 1, m_uRows + 1, &i, &j);
}

// Returns a copy, so changing the result does not move the mesh; setVertex does that.
ccVertex3F CCGrid3D::vertex(const CCPoint& pos) {
    if (!containsPoint(pos)) {
        CCLog("CCGrid3D::vertex: (%g, %g) is outside the grid", static_cast<double>(pos.x), static_cast<double>(pos.y));
        return vertex3(0, 0, 0);
    }
    return vertexAt(static_cast<unsigned int>(pos.x), static_cast<unsigned int>(pos.y));
}

ccVertex3F CCGrid3D::originalVertex(const CCPoint& pos) {
    if (!containsPoint(pos)) {
        CCLog("CCGrid3D::originalVertex: (%g, %g) is outside the grid", static_cast<double>(pos.x),
              static_cast<double>(pos.y));
        return vertex3(0, 0, 0);
    }
    return originalVertexAt(static_cast<unsigned int>(pos.x), static_cast<unsigned int>(pos.y));
}

void CCGrid3D::setVertex(const CCPoint& pos, const ccVertex3F& vertex) {
    if (!containsPoint(pos)) {
        CCLog("CCGrid3D::setVertex: (%g, %g) is outside the grid", static_cast<double>(pos.x),
              static_cast<double>(pos.y));
        return;
    }
    // Writes the working array only. The original vertices stay as they were until reuse copies
    // over them.
    vertexAt(static_cast<unsigned int>(pos.x), static_cast<unsigned int>(pos.y)) = vertex;
}

void CCGrid3D::blit() {
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    // The pointers are addresses in the grid's own memory, which GL takes as such only while no
    // buffer object is bound. Vertices moved since the last draw therefore show without any upload
    // step.
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoordinates);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_uCols * m_uRows * 6), GL_UNSIGNED_SHORT, m_pIndices);
    CC_INCREMENT_GL_DRAWS(1);
}

// Makes the current, deformed shape the new original, so an effect that follows starts from it.
// Each call uses up one count of m_nReuseGrid, and at 0 or below nothing is copied.
void CCGrid3D::reuse() {
    if (m_nReuseGrid > 0) {
        std::memcpy(m_pOriginalVertices, m_pVertices, (m_uCols + 1) * (m_uRows + 1) * sizeof(ccVertex3F));
        --m_nReuseGrid;
    }
}

// Builds the flat mesh from scratch, discarding any deformation and the arrays of an earlier
// setup.
void CCGrid3D::calculateVertexPoints() {
    const float width = static_cast<float>(m_pTexture->getPixelsWide());
    const float height = static_cast<float>(m_pTexture->getPixelsHigh());
    const float imageH = m_pTexture->getContentSizeInPixels().height;
    const size_t points = (m_uCols + 1) * (m_uRows + 1);

    std::free(m_pVertices);
    std::free(m_pOriginalVertices);
    std::free(m_pTexCoordinates);
    std::free(m_pIndices);
    m_pVertices = static_cast<ccVertex3F*>(std::calloc(points, sizeof(ccVertex3F)));
    m_pOriginalVertices = static_cast<ccVertex3F*>(std::calloc(points, sizeof(ccVertex3F)));
    m_pTexCoordinates = static_cast<GLfloat*>(std::calloc(points * 2, sizeof(GLfloat)));
    m_pIndices = static_cast<GLushort*>(std::calloc(m_uCols * m_uRows * 6, sizeof(GLushort)));

    for (unsigned int x = 0; x < m_uCols; ++x) {
        for (unsigned int y = 0; y < m_uRows; ++y) {
            const float x1 = static_cast<float>(x) * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = static_cast<float>(y) * m_obStep.y;
            const float y2 = y1 + m_obStep.y;
            // Point numbers run up a column, then on to the next. With 3 rows a column has 4
            // points, so cell (1, 2) gets a = 1 * 4 + 2 = 6, b = 10, c = 11 and d = 7.
            const GLushort a = static_cast<GLushort>(x * (m_uRows + 1) + y);
            const GLushort b = static_cast<GLushort>((x + 1) * (m_uRows + 1) + y);
            const GLushort c = static_cast<GLushort>((x + 1) * (m_uRows + 1) + (y + 1));
            const GLushort d = static_cast<GLushort>(x * (m_uRows + 1) + (y + 1));
            // Two triangles, a b d and b c d, share the diagonal from lower right to upper left
            // and wind the same way.
            const GLushort cell[6] = {a, b, d, b, c, d};
            // Cells are stored row by row here, unlike the points. That affects only the order of
            // drawing: with 4 columns cell (1, 2) starts at (2 * 4 + 1) * 6 = 54.
            std::memcpy(&m_pIndices[(y * m_uCols + x) * 6], cell, sizeof(cell));

            const GLushort at[4] = {a, b, c, d};
            const float px[4] = {x1, x2, x2, x1};
            const float py[4] = {y1, y1, y2, y2};
            for (int k = 0; k < 4; ++k) {
                // An inner point is a corner of four cells and is written once for each; the last
                // write stands.
                m_pVertices[at[k]] = vertex3(px[k], py[k], 0);
                // Divided by the full texture width, not the picture's, so the padding is left
                // out: 480 in a texture of 512 gives 0.9375.
                m_pTexCoordinates[at[k] * 2] = px[k] / width;
                m_pTexCoordinates[at[k] * 2 + 1] = mapV(py[k], m_bIsTextureFlipped, imageH, height);
            }
        }
    }
    // Both arrays start out equal, so effects have the flat shape to compute from.
    std::memcpy(m_pOriginalVertices, m_pVertices, points * sizeof(ccVertex3F));
}

// CCTiledGrid3D

CCTiledGrid3D::CCTiledGrid3D()
    : m_pTexCoordinates(nullptr), m_pVertices(nullptr), m_pOriginalVertices(nullptr), m_pIndices(nullptr) {}

CCTiledGrid3D::~CCTiledGrid3D() {
    std::free(m_pTexCoordinates);
    std::free(m_pVertices);
    std::free(m_pOriginalVertices);
    std::free(m_pIndices);
}

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize) {
    CCTiledGrid3D* grid = new CCTiledGrid3D();
    return autoreleasedOrDeleted(grid, grid->initWithSize(gridSize));
}

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped) {
    CCTiledGrid3D* grid = new CCTiledGrid3D();
    return autoreleasedOrDeleted(grid, grid->initWithSize(gridSize, pTexture, bFlipped));
}

// Counts cells, not points, so there is no extra one: 4 x 3 tiles have x from 0 to 3 and y from 0
// to 2.
bool CCTiledGrid3D::containsTile(const CCPoint& pos) const {
    unsigned int i = 0, j = 0;
    return m_pVertices != nullptr && cellOf(pos, m_uCols, m_uRows, &i, &j);
}

// A copy, as with CCGrid3D::vertex; a changed quad takes effect through setTile.
ccQuad3 CCTiledGrid3D::tile(const CCPoint& pos) {
    if (!containsTile(pos)) {
        CCLog("CCTiledGrid3D::tile: (%g, %g) is outside the grid", static_cast<double>(pos.x), static_cast<double>(pos.y));
        return ccQuad3();
    }
    return tileAt(static_cast<unsigned int>(pos.x), static_cast<unsigned int>(pos.y));
}

ccQuad3 CCTiledGrid3D::originalTile(const CCPoint& pos) {
    if (!containsTile(pos)) {
        CCLog("CCTiledGrid3D::originalTile: (%g, %g) is outside the grid", static_cast<double>(pos.x),
              static_cast<double>(pos.y));
        return ccQuad3();
    }
    return originalTileAt(static_cast<unsigned int>(pos.x), static_cast<unsigned int>(pos.y));
}

void CCTiledGrid3D::setTile(const CCPoint& pos, const ccQuad3& coords) {
    if (!containsTile(pos)) {
        CCLog("CCTiledGrid3D::setTile: (%g, %g) is outside the grid", static_cast<double>(pos.x),
              static_cast<double>(pos.y));
        return;
    }
    // Moves this tile alone, since neighbours have their own corners. Tiles may come to overlap or
    // leave gaps.
    tileAt(static_cast<unsigned int>(pos.x), static_cast<unsigned int>(pos.y)) = coords;
}

void CCTiledGrid3D::blit() {
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoordinates);
    // Six indices for each tile's four vertices, again read from the grid's own memory.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_uCols * m_uRows * 6), GL_UNSIGNED_SHORT, m_pIndices);
    CC_INCREMENT_GL_DRAWS(1);
}

// Works as in CCGrid3D, but copies one quad of four corners per tile.
void CCTiledGrid3D::reuse() {
    if (m_nReuseGrid > 0) {
        std::memcpy(m_pOriginalVertices, m_pVertices, m_uCols * m_uRows * sizeof(ccQuad3));
        --m_nReuseGrid;
    }
}

void CCTiledGrid3D::calculateVertexPoints() {
    const float width = static_cast<float>(m_pTexture->getPixelsWide());
    const float height = static_cast<float>(m_pTexture->getPixelsHigh());
    const float imageH = m_pTexture->getContentSizeInPixels().height;
    const size_t n = static_cast<size_t>(m_uCols) * m_uRows;

    std::free(m_pVertices);
    std::free(m_pOriginalVertices);
    std::free(m_pTexCoordinates);
    std::free(m_pIndices);
    m_pVertices = static_cast<ccQuad3*>(std::calloc(n, sizeof(ccQuad3)));
    m_pOriginalVertices = static_cast<ccQuad3*>(std::calloc(n, sizeof(ccQuad3)));
    // Eight floats a tile: two coordinates for each of four corners.
    m_pTexCoordinates = static_cast<GLfloat*>(std::calloc(n * 8, sizeof(GLfloat)));
    m_pIndices = static_cast<GLushort*>(std::calloc(n * 6, sizeof(GLushort)));

    // Counts along with the loops, so it equals x * m_uRows + y, the place tileAt looks in. With 3
    // rows tile (2, 1) is 7. Swapping the loops would break that match.
    size_t cell = 0;
    for (unsigned int x = 0; x < m_uCols; ++x) {
        for (unsigned int y = 0; y < m_uRows; ++y, ++cell) {
            const float x1 = static_cast<float>(x) * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = static_cast<float>(y) * m_obStep.y;
            const float y2 = y1 + m_obStep.y;
            ccQuad3& q = m_pVertices[cell];
            q.bl = vertex3(x1, y1, 0);
            q.br = vertex3(x2, y1, 0);
            q.tl = vertex3(x1, y2, 0);
            q.tr = vertex3(x2, y2, 0);
            const float vy1 = mapV(y1, m_bIsTextureFlipped, imageH, height);
            const float vy2 = mapV(y2, m_bIsTextureFlipped, imageH, height);
            // The corners go bl, br, tl, tr. This has to agree with the order of the fields in
            // ccQuad3, because blit reads the quads as a plain run of vertices.
            const GLfloat tex[8] = {x1 / width, vy1, x2 / width, vy1, x1 / width, vy2, x2 / width, vy2};
            std::memcpy(&m_pTexCoordinates[cell * 8], tex, sizeof(tex));
        }
    }
    for (size_t k = 0; k < n; ++k) {
        // Fits 16 bits thanks to the limit in pointsFor: the last of 16384 tiles starts at 16383 *
        // 4 = 65532, and its fourth corner is 65535.
        const GLushort b = static_cast<GLushort>(k * 4);
        // The triangles are bl br tl and br tl tr. They wind in opposite directions, which matters
        // if face culling is ever switched on.
        const GLushort idx[6] = {b, static_cast<GLushort>(b + 1), static_cast<GLushort>(b + 2),
                                 static_cast<GLushort>(b + 1), static_cast<GLushort>(b + 2),
                                 static_cast<GLushort>(b + 3)};
        std::memcpy(&m_pIndices[k * 6], idx, sizeof(idx));
    }
    std::memcpy(m_pOriginalVertices, m_pVertices, n * sizeof(ccQuad3));
}

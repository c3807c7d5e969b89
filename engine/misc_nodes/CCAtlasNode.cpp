// CCAtlasNode.cpp: the tile-sheet node: item counts from the texture size, one
// tint uniform, and one draw call for the first quads-to-draw quads.
#include "misc_nodes/CCAtlasNode.h"

#include <climits>

#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

namespace {

// Whole items along one side. A tiny content scale can make a point size larger
// than an int holds; such a count is capped rather than converted out of range.
int itemCount(float length, unsigned int item) {
    // Part items at the edge are dropped: a side of 100 with items of 32 gives 3.125, so 3.
    const double count = static_cast<double>(length) / item;
    // Written as a negated comparison so that NaN, which compares false with everything, ends here
    // too and is not converted to an int.
    if (!(count > 0)) return 0;
    return count >= INT_MAX ? INT_MAX : static_cast<int>(count);
}

}  // namespace

// Leaves the node without an atlas: draw then returns early and the destructor has nothing to
// release. The working values come from initWithTexture.
CCAtlasNode::CCAtlasNode()
    : m_uItemsPerRow(0),
      m_uItemsPerColumn(0),
      m_uItemWidth(0),
      m_uItemHeight(0),
      m_tColorUnmodified{0, 0, 0},
      m_pTextureAtlas(nullptr),
      m_bIsOpacityModifyRGB(false),
      m_tBlendFunc{0, 0},
      m_uQuadsToDraw(0),
      m_nUniformColor(0),
      m_uUniformColorProgram(0),
      m_bIgnoreContentScaleFactor(false) {}

CCAtlasNode::~CCAtlasNode() { CC_SAFE_RELEASE(m_pTextureAtlas); }

CCAtlasNode* CCAtlasNode::create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                                 unsigned int itemsToRender) {
    CCAtlasNode* node = new CCAtlasNode();
    return autoreleasedOrDeleted(node, node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender));
}

bool CCAtlasNode::initWithTileFile(const char* tile, unsigned int tileWidth,
                                   unsigned int tileHeight, unsigned int itemsToRender) {
    // Tested before the texture cache is asked. A file that yields no texture comes back as null
    // and is turned down by initWithTexture.
    if (tile == nullptr) return false;
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(tile);
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool CCAtlasNode::initWithTexture(CCTexture2D* texture, unsigned int tileWidth,
                                  unsigned int tileHeight, unsigned int itemsToRender) {
    // A zero item size would divide by zero when the items per row are counted.
    // A missing texture was reported where its image failed to load.
    if (texture == nullptr) return false;
    if (tileWidth == 0 || tileHeight == 0) {
        CCLogCall("CCAtlasNode: items of %u x %u have no area", tileWidth, tileHeight);
        return false;
    }
    // The last check on the arguments. Up to here no field has been written, so a call refused for
    // its arguments leaves the node as it was.
    if (itemsToRender > CCTextureAtlas::kMaxCapacity) {
        CCLogCall("CCAtlasNode: %u items are more than an atlas holds (%u)", itemsToRender,
                  CCTextureAtlas::kMaxCapacity);
        return false;
    }

    m_uItemWidth = tileWidth;
    m_uItemHeight = tileHeight;
    m_tColorUnmodified = ccWHITE;
    m_bIsOpacityModifyRGB = true;
    m_tBlendFunc.src = CC_BLEND_SRC;
    m_tBlendFunc.dst = CC_BLEND_DST;

    CCTextureAtlas* atlas = new CCTextureAtlas();
    // The new atlas is set up before the old one is released, so a failure here gives up only the
    // new one and the node keeps the atlas it had.
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        atlas->release();
        return false;
    }
    CC_SAFE_RELEASE(m_pTextureAtlas);
    // The reference that came with new becomes the node's own, so there is no retain here; the
    // destructor or the next replacement releases it.
    m_pTextureAtlas = atlas;

    // These three calls read the texture through m_pTextureAtlas, so they must follow the
    // assignment above.
    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();

    m_uQuadsToDraw = itemsToRender;
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    setShaderProgram(shaders != nullptr ? shaders->programForKey(kCCShader_PositionTexture_uColor)
                                        : nullptr);
    CCGLProgram* program = getShaderProgram();
    // OpenGL uses -1 for a uniform that does not exist, so the same value serves when there is no
    // program at all.
    m_nUniformColor = program != nullptr ? program->getUniformLocationForName("u_color") : -1;
    // OpenGL gives no program object the name 0, so after a start without a program the first real
    // one differs from this value and makes draw look the uniform up.
    m_uUniformColorProgram = program != nullptr ? program->getProgram() : 0;
    return true;
}

// Counts whole items from the texture's size: 256 x 100 with items of 32 x 32 gives 8 per row and
// 3 per column. Without a texture or an item size both counts are 0, which also keeps the division
// in itemCount off zero.
void CCAtlasNode::calculateMaxItems() {
    CCTexture2D* texture = getTexture();
    if (texture == nullptr || m_uItemWidth == 0 || m_uItemHeight == 0) {
        m_uItemsPerRow = m_uItemsPerColumn = 0;
        return;
    }
    CCSize size = m_bIgnoreContentScaleFactor ? texture->getContentSizeInPixels()
                                              : texture->getContentSize();
    // The items in a column are stacked along the height, so this is also the number of rows.
    m_uItemsPerColumn = itemCount(size.height, m_uItemHeight);
    m_uItemsPerRow = itemCount(size.width, m_uItemWidth);
}

// Changes the blend function only for straight alpha or no texture, where the source still has to
// be multiplied by its alpha. With premultiplied alpha the function already set stays.
void CCAtlasNode::updateBlendFunc() {
    CCTexture2D* texture = getTexture();
    if (texture == nullptr || !texture->hasPremultipliedAlpha()) {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

// In a premultiplied texture the colour channels already contain the alpha, so the tint has to be
// scaled by the opacity as well; this flag makes setColor do that.
void CCAtlasNode::updateOpacityModifyRGB() {
    CCTexture2D* texture = getTexture();
    m_bIsOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

void CCAtlasNode::setTextureAtlas(CCTextureAtlas* textureAtlas) {
    // The retain comes first: if the same atlas is passed in and the node holds its last
    // reference, releasing first would free it.
    CC_SAFE_RETAIN(textureAtlas);
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = textureAtlas;
}

CCTexture2D* CCAtlasNode::getTexture() {
    return m_pTextureAtlas != nullptr ? m_pTextureAtlas->getTexture() : nullptr;
}

void CCAtlasNode::setTexture(CCTexture2D* texture) {
    // The texture is held by the atlas and not by the node, so without an atlas there is nowhere
    // to put it and the call has no effect.
    if (m_pTextureAtlas == nullptr) return;
    m_pTextureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void CCAtlasNode::draw() {
    CCGLProgram* program = getShaderProgram();
    if (program == nullptr || m_pTextureAtlas == nullptr) return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    // Uniforms are written to the program in use, so this comes before the calls that set them.
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // A location is valid only for the program it was looked up in. The lookup is repeated when
    // the program's name changes and not on every draw.
    if (program->getProgram() != m_uUniformColorProgram) {
        m_nUniformColor = program->getUniformLocationForName("u_color");
        m_uUniformColorProgram = program->getProgram();
    }
    // Bytes become the 0 to 1 range of the shader, 51 giving 0.2. While opacity modifies RGB, the
    // colour was already scaled in setColor, so it is not multiplied by the opacity here.
    GLfloat colors[4] = {_displayedColor.r / 255.0f, _displayedColor.g / 255.0f,
                         _displayedColor.b / 255.0f, _displayedOpacity / 255.0f};
    program->setUniformLocationWith4fv(m_nUniformColor, colors, 1);
    m_pTextureAtlas->drawNumberOfQuads(m_uQuadsToDraw, 0);
}

// While opacity modifies RGB, the base holds the scaled colour, so the plain one is returned from
// its own field.
const ccColor3B& CCAtlasNode::getColor() {
    if (m_bIsOpacityModifyRGB) return m_tColorUnmodified;
    return CCNodeRGBA::getColor();
}

void CCAtlasNode::setColor(const ccColor3B& color) {
    ccColor3B stored = color;
    // The plain colour is kept apart because scaling loses precision: at opacity 0 the stored
    // colour is black, and the tint could not be recovered from it later.
    m_tColorUnmodified = color;
    if (m_bIsOpacityModifyRGB) {
        // Multiplied as int before the division, so nothing wraps at 255: red 200 at opacity 128
        // is 25600 / 255, stored as 100.
        stored.r = static_cast<GLubyte>(stored.r * _displayedOpacity / 255);
        stored.g = static_cast<GLubyte>(stored.g * _displayedOpacity / 255);
        stored.b = static_cast<GLubyte>(stored.b * _displayedOpacity / 255);
    }
    CCNodeRGBA::setColor(stored);
}

void CCAtlasNode::setOpacity(GLubyte opacity) {
    // The base takes the new opacity first, because setColor scales by _displayedOpacity.
    CCNodeRGBA::setOpacity(opacity);
    // The stored colour carries the opacity; recompute it from the plain one.
    if (m_bIsOpacityModifyRGB) setColor(m_tColorUnmodified);
}

void CCAtlasNode::setOpacityModifyRGB(bool bValue) {
    // Copy: getColor may hand out the very field setColor overwrites.
    const ccColor3B oldColor = getColor();
    // The flag changes between the read and the write: getColor chose its source under the old
    // mode, and setColor scales, or does not, under the new one.
    m_bIsOpacityModifyRGB = bValue;
    setColor(oldColor);
}

void CCAtlasNode::setBlendFunc(ccBlendFunc blendFunc) {
    // A pair that is not accepted leaves the current blend function in place.
    if (ccGLBlendFuncAccepted("CCAtlasNode::setBlendFunc", blendFunc.src, blendFunc.dst)) m_tBlendFunc = blendFunc;
}

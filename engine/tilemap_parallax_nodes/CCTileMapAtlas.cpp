// CCTileMapAtlas.cpp: tile maps laid out by TGA images.
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"

#include <cmath>

#include "base/CCCreateHelpers.h"
#include "base/CCDictionary.h"
#include "base/CCInteger.h"
#include "base/CCString.h"
#include "director/CCDirector.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

// Turns a TGA image into a tile map: each pixel is one cell, its red value picks the item of the
// tile sheet, and red 0 means no tile. Initialisation loads the image, counts the filled cells,
// sizes the atlas by that count, then writes one quad per filled cell and notes its index in a
// dictionary keyed by the cell's position. Later reads and writes work on the image's pixels in
// place, and a write uses the dictionary to find the quad to redo. The image, the count and the
// dictionary therefore have to describe the same map.
CCTileMapAtlas::CCTileMapAtlas() : m_pTGAInfo(nullptr), m_pPosToAtlasIndex(nullptr), m_nItemsToRender(0) {}

CCTileMapAtlas::~CCTileMapAtlas() {
    if (m_pTGAInfo != nullptr) tgaDestroy(m_pTGAInfo);
    CC_SAFE_RELEASE(m_pPosToAtlasIndex);
}

CCTileMapAtlas* CCTileMapAtlas::create(const char* tile, const char* mapFile, int tileWidth,
                                       int tileHeight) {
    CCTileMapAtlas* atlas = new CCTileMapAtlas();
    return autoreleasedOrDeleted(atlas, atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight));
}

bool CCTileMapAtlas::initWithTileFile(const char* tile, const char* mapFile, int tileWidth,
                                      int tileHeight) {
    if (tile == nullptr || mapFile == nullptr) return false;
    if (tileWidth <= 0 || tileHeight <= 0) {
        CCLog("CCTileMapAtlas: %s: the tile size %dx%d is not above 0; no tile map", ccTextForLog(mapFile).c_str(),
              tileWidth, tileHeight);
        return false;
    }
    // The map is read before the base class is initialised because the number of filled cells
    // becomes the atlas capacity. If a later step fails, the image stays with this object and the
    // destructor frees it.
    if (!loadTGAfile(mapFile)) return false;
    calculateItemsToRender();
    if (static_cast<unsigned int>(m_nItemsToRender) > CCTextureAtlas::kMaxCapacity) {
        CCLog("CCTileMapAtlas: %s: its %d filled cells are more than the %u one tile map draws; no tile map",
              ccTextForLog(mapFile).c_str(),
              m_nItemsToRender, CCTextureAtlas::kMaxCapacity);
        return false;
    }
    if (!CCAtlasNode::initWithTileFile(tile, static_cast<unsigned int>(tileWidth),
                                       static_cast<unsigned int>(tileHeight),
                                       static_cast<unsigned int>(m_nItemsToRender))) {
        return false;
    }
    CC_SAFE_RELEASE(m_pPosToAtlasIndex);
    // The dictionary has to exist before updateAtlasValues runs, which returns without writing a
    // quad when it is null.
    m_pPosToAtlasIndex = new CCDictionary();
    updateAtlasValues();
    // The size covers the whole image, empty cells included: a 10x5 image with 32x32 tiles gives
    // 320x160.
    setContentSize(CCSize(static_cast<float>(tileWidth) * m_pTGAInfo->width,
                          static_cast<float>(tileHeight) * m_pTGAInfo->height));
    return true;
}

bool CCTileMapAtlas::loadTGAfile(const char* file) {
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(file);
    ccTGAImage* info = tgaLoad(path.c_str());
    // The cells are read as red, green, blue triples (or with alpha after them).
    if (info == nullptr || info->status != TGA_OK || info->imageData == nullptr || info->width <= 0 ||
        info->height <= 0 || (info->pixelDepth != 24 && info->pixelDepth != 32)) {
        CCLog("CCTileMapAtlas: %s is no usable 24- or 32-bit TGA map", ccTextForLog(file).c_str());
        tgaDestroy(info);
        return false;
    }
    // A failed load returns before this point, so a map loaded earlier stays in place.
    setTGAInfo(info);
    return true;
}

// Takes ownership of info and destroys the image held before. The early return keeps the same
// pointer from being destroyed and then kept. Neither the count nor the quads are redone here.
void CCTileMapAtlas::setTGAInfo(ccTGAImage* info) {
    if (info == m_pTGAInfo) return;
    if (m_pTGAInfo != nullptr) tgaDestroy(m_pTGAInfo);
    m_pTGAInfo = info;
}

// Uses the same red test as updateAtlasValues, so the capacity matches the number of quads written
// there.
void CCTileMapAtlas::calculateItemsToRender() {
    m_nItemsToRender = 0;
    // Bytes per pixel, 3 or 4. In a 24-bit image 10 wide, cell (2, 1) starts at byte (2 + 1 * 10)
    // * 3 = 36.
    const int step = m_pTGAInfo->pixelDepth / 8;
    for (int x = 0; x < m_pTGAInfo->width; ++x) {
        for (int y = 0; y < m_pTGAInfo->height; ++y) {
            const unsigned char* pixel =
                m_pTGAInfo->imageData + (static_cast<long>(x) + static_cast<long>(y) * m_pTGAInfo->width) * step;
            if (pixel[0] != 0) ++m_nItemsToRender;
        }
    }
}

// Returns a pointer into the image itself, not a copy, so it is good only until the image is
// released or replaced. The caller's name is used just for the log lines.
unsigned char* CCTileMapAtlas::pixelAt(const CCPoint& position, const char* caller) {
    if (m_pTGAInfo == nullptr || m_pTGAInfo->imageData == nullptr) {
        CCLog("CCTileMapAtlas::%s: the map was released", caller);
        return nullptr;
    }
    // Written as a negated "inside" test so that a NaN coordinate, for which every comparison is
    // false, is turned away too.
    if (!(position.x >= 0.0f && position.x < m_pTGAInfo->width && position.y >= 0.0f &&
          position.y < m_pTGAInfo->height)) {
        CCLog("CCTileMapAtlas::%s: cell (%g, %g) is outside the %dx%d map", caller, position.x,
              position.y, m_pTGAInfo->width, m_pTGAInfo->height);
        return nullptr;
    }
    // Fractions are cut off, so (3.7, 2.2) means cell (3, 2).
    const long x = static_cast<long>(position.x);
    const long y = static_cast<long>(position.y);
    return m_pTGAInfo->imageData + (x + y * m_pTGAInfo->width) * (m_pTGAInfo->pixelDepth / 8);
}

// A position outside the map, or a released map, gives black, whose red 0 reads the same as an
// empty cell.
ccColor3B CCTileMapAtlas::tileAt(const CCPoint& position) {
    const unsigned char* pixel = pixelAt(position, "tileAt");
    if (pixel == nullptr) return ccc3(0, 0, 0);
    return ccc3(pixel[0], pixel[1], pixel[2]);
}

void CCTileMapAtlas::setTile(const ccColor3B& tile, const CCPoint& position) {
    unsigned char* pixel = pixelAt(position, "setTile");
    if (pixel == nullptr) return;
    if (pixel[0] == 0) {
        // It has no quad to show a tile in.
        CCLogCall("CCTileMapAtlas::setTile: cell (%g, %g) is empty; an empty cell takes no tile", position.x,
                  position.y);
        return;
    }
    // Writing red 0 empties the cell; later calls for it then stop at the check above.
    pixel[0] = tile.r;
    pixel[1] = tile.g;
    pixel[2] = tile.b;
    // The key has to be spelled as updateAtlasValues spells it, such as "3,7", with fractions cut
    // off as in pixelAt.
    CCString* key = CCString::createWithFormat("%ld,%ld", static_cast<long>(position.x),
                                               static_cast<long>(position.y));
    CCInteger* index = m_pPosToAtlasIndex != nullptr
                           ? dynamic_cast<CCInteger*>(m_pPosToAtlasIndex->objectForKey(key->getCString()))
                           : nullptr;
    if (index == nullptr || index->getValue() < 0) return;
    updateAtlasValueAt(position, tile, static_cast<unsigned int>(index->getValue()));
}

// Frees the image and the index but leaves the atlas alone, so the quads already written remain.
// Both pointers become null because the other methods and the destructor test them.
void CCTileMapAtlas::releaseMap() {
    if (m_pTGAInfo != nullptr) tgaDestroy(m_pTGAInfo);
    m_pTGAInfo = nullptr;
    CC_SAFE_RELEASE_NULL(m_pPosToAtlasIndex);
}

// Rewrites the whole quad at index from the cell's position and red value; green and blue play no
// part.
void CCTileMapAtlas::updateAtlasValueAt(const CCPoint& pos, const ccColor3B& value, unsigned int index) {
    if (m_pTextureAtlas == nullptr || index >= m_pTextureAtlas->getCapacity()) return;
    CCTexture2D* texture = m_pTextureAtlas->getTexture();
    if (texture == nullptr || texture->getPixelsWide() == 0 || texture->getPixelsHigh() == 0) return;
    ccV3F_C4B_T2F_Quad* quads = m_pTextureAtlas->getQuads();
    ccV3F_C4B_T2F_Quad* quad = &quads[index];

    const int x = static_cast<int>(pos.x);
    const int y = static_cast<int>(pos.y);
    // A tile sheet narrower than one tile has no whole column: count it as one.
    const int perRow = m_uItemsPerRow > 0 ? m_uItemsPerRow : 1;
    // Items are numbered from 0 along each row of the sheet: red 10 with 8 items per row gives row
    // 1, column 2.
    const int row = value.r / perRow;
    const int col = value.r % perRow;

    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // Item sizes are scaled to pixels because the texture is measured in pixels. A 32-wide item at
    // scale 2 takes 64 pixels, so column 2 of a 512-wide texture runs from 0.25 to 0.375.
    const float itemWidthInPixels = static_cast<float>(m_uItemWidth) * scale;
    const float itemHeightInPixels = static_cast<float>(m_uItemHeight) * scale;
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    const float left = col * itemWidthInPixels / textureWide;
    const float right = left + itemWidthInPixels / textureWide;
    const float top = row * itemHeightInPixels / textureHigh;
    const float bottom = top + itemHeightInPixels / textureHigh;

    const float w = static_cast<float>(m_uItemWidth);
    const float h = static_cast<float>(m_uItemHeight);
    quad->tl.texCoords = {left, top};
    quad->tr.texCoords = {right, top};
    quad->bl.texCoords = {left, bottom};
    quad->br.texCoords = {right, bottom};
    // Positions use the unscaled item size, with y growing upwards: cell (3, 2) with 32x32 items
    // spans (96, 64) to (128, 96).
    quad->bl.vertices = {x * w, y * h, 0.0f};
    quad->br.vertices = {x * w + w, y * h, 0.0f};
    quad->tl.vertices = {x * w, y * h + h, 0.0f};
    quad->tr.vertices = {x * w + w, y * h + h, 0.0f};
    if (value.r == 0) {
        // Red 0 is no tile (setTile may empty a cell): the quad covers nothing,
        // not item 0 of the sheet.
        quad->br.vertices = quad->bl.vertices;
        quad->tl.vertices = quad->bl.vertices;
        quad->tr.vertices = quad->bl.vertices;
    }
    const ccColor4B color = {_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity};
    quad->tl.colors = color;
    quad->tr.colors = color;
    quad->bl.colors = color;
    quad->br.colors = color;

    m_pTextureAtlas->setDirty(true);
    const unsigned int totalQuads = m_pTextureAtlas->getTotalQuads();
    // The quad total grows only when index lies past its end, so redoing an existing quad leaves
    // it unchanged.
    if (index + 1 > totalQuads) m_pTextureAtlas->increaseTotalQuadsWith(index + 1 - totalQuads);
}

void CCTileMapAtlas::updateAtlasValues() {
    if (m_pTGAInfo == nullptr || m_pPosToAtlasIndex == nullptr) return;
    int total = 0;
    const int step = m_pTGAInfo->pixelDepth / 8;
    for (int x = 0; x < m_pTGAInfo->width; ++x) {
        for (int y = 0; y < m_pTGAInfo->height; ++y) {
            // Keeps the indices within the count that sized the atlas.
            if (total >= m_nItemsToRender) return;
            const unsigned char* pixel =
                m_pTGAInfo->imageData + (static_cast<long>(x) + static_cast<long>(y) * m_pTGAInfo->width) * step;
            // Empty cells use up no index, so the quads stay contiguous from 0, numbered column by
            // column.
            if (pixel[0] == 0) continue;
            const ccColor3B value = ccc3(pixel[0], pixel[1], pixel[2]);
            updateAtlasValueAt(CCPoint(static_cast<float>(x), static_cast<float>(y)), value,
                               static_cast<unsigned int>(total));
            m_pPosToAtlasIndex->setObject(CCInteger::create(total),
                                          CCString::createWithFormat("%d,%d", x, y)->getCString());
            ++total;
        }
    }
}

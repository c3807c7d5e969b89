// CCTMXLayer.cpp: tile layers: positions by orientation, vertex z, flip flags,
// and the atlas index bookkeeping behind tileAt, setTileGID and removeTileAt.
#include "tilemap_parallax_nodes/CCTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "director/CCDirector.h"
#include "platform/CCCommon.h"
#include "shaders/ccGLStateCache.h"
#include "math/MatrixStack.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/SpriteSupport.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

namespace {

// The entries setupTiles makes a quad of: every one that is not 0.
unsigned int drawnTileCount(const unsigned int* tiles, unsigned int count) {
    if (tiles == nullptr) return 0;
    unsigned int drawn = 0;
    for (unsigned int i = 0; i < count; ++i) {
        if (tiles[i] != 0) ++drawn;
    }
    return drawn;
}

CCPoint pixelsToPoints(const CCPoint& p) {
    const float factor = directorContentScale();
    return CCPoint(p.x / factor, p.y / factor);
}

}  // namespace

CCTMXLayer::CCTMXLayer()
    : m_tLayerSize(CCSizeZero),
      m_tMapTileSize(CCSizeZero),
      m_pTiles(nullptr),
      m_uTileCount(0),
      m_pTileSet(nullptr),
      m_uLayerOrientation(CCTMXOrientationOrtho),
      m_pProperties(nullptr),
      m_cOpacity(255),
      m_uMinGID(100000),
      m_uMaxGID(0),
      m_nVertexZvalue(0),
      m_bUseAutomaticVertexZ(false),
      m_fAlphaFuncValue(0.0f),
      m_pReusedTile(nullptr),
      m_uBoxedQuads(~0u),
      m_fContentScaleFactor(1.0f) {}

CCTMXLayer::~CCTMXLayer() {
    CC_SAFE_RELEASE(m_pTileSet);
    CC_SAFE_RELEASE(m_pReusedTile);
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_DELETE_ARRAY(m_pTiles);
}

CCTMXLayer* CCTMXLayer::create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo,
                               CCTMXMapInfo* mapInfo) {
    CCTMXLayer* layer = new CCTMXLayer();
    return autoreleasedOrDeleted(layer, layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo));
}

bool CCTMXLayer::tilesFitOneLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo,
                                  unsigned int* drawnTiles) {
    if (layerInfo == nullptr) return true;
    const unsigned int drawn =
        drawnTileCount(layerInfo->m_pTiles, CCTMXLayerInfo::tileCountForSize(layerInfo->m_tLayerSize));
    if (drawnTiles != nullptr) *drawnTiles = drawn;
    if (drawn <= CCTextureAtlas::kMaxCapacity) return true;
    CCLog("TMX: %s: layer %s has %u tiles to draw; a layer draws at most %u",
          mapInfo != nullptr ? mapInfo->fileNameForLog().c_str() : "text",
          ccTextForLog(layerInfo->m_sName).c_str(), drawn, CCTextureAtlas::kMaxCapacity);
    return false;
}

bool CCTMXLayer::tilesInTilesets(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo,
                                 const CCTMXTilesetInfo* drawnFrom) {
    if (layerInfo == nullptr || layerInfo->m_pTiles == nullptr || mapInfo == nullptr) return true;
    const unsigned int count = CCTMXLayerInfo::tileCountForSize(layerInfo->m_tLayerSize);
    struct Range {
        CCTMXTilesetInfo* tileset;
        unsigned int tiles;  // in its image, once looked at
        bool counted;
    };
    std::vector<Range> ranges;
    if (CCArray* tilesets = mapInfo->getTilesets()) {
        for (unsigned int i = 0; i < tilesets->count(); ++i) {
            if (auto* tileset = dynamic_cast<CCTMXTilesetInfo*>(tilesets->objectAtIndex(i))) {
                ranges.push_back({tileset, 0, false});
            }
        }
    }
    // A tile belongs to the tileset with the highest first GID not above it.
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
        return a.tileset->m_uFirstGid < b.tileset->m_uFirstGid;
    });
    const unsigned int width = static_cast<unsigned int>(layerInfo->m_tLayerSize.width);
    unsigned int otherTilesetTiles = 0;
    std::string otherTileset;
    for (unsigned int i = 0; i < count; ++i) {
        if (layerInfo->m_pTiles[i] == 0) continue;
        const unsigned int gid = layerInfo->m_pTiles[i] & kCCFlippedMask;
        auto next = std::upper_bound(ranges.begin(), ranges.end(), gid, [](unsigned int g, const Range& r) {
            return g < r.tileset->m_uFirstGid;
        });
        std::string why;
        if (gid == 0) {
            // Flip flags alone would make a quad of no tile, which no call could remove.
            why = "has flip flags but no tile id";
        } else if (next == ranges.begin()) {
            why = "is in no tileset";
        } else {
            Range& range = *(next - 1);
            if (!range.counted) {
                CCTexture2D* image =
                    CCTextureCache::sharedTextureCache()->addImage(range.tileset->m_sSourceImage.c_str());
                range.tiles = image != nullptr ? range.tileset->tileCountInImage(image->getContentSizeInPixels()) : 0;
                range.counted = true;
            }
            const unsigned int first = range.tileset->m_uFirstGid;
            if (gid - first < range.tiles) {
                if (drawnFrom != nullptr && range.tileset != drawnFrom && otherTilesetTiles++ == 0) {
                    otherTileset = "tile " + std::to_string(gid) + " at column " +
                                   std::to_string(width > 0 ? i % width : 0) + ", row " +
                                   std::to_string(width > 0 ? i / width : 0) + " is of tileset " +
                                   range.tileset->m_sName;
                }
                continue;
            }
            why = "is past the " + std::to_string(range.tiles) + " tiles of tileset " + range.tileset->m_sName;
            if (range.tiles > 0) {
                why += " (GIDs " + std::to_string(first) + " to " + std::to_string(first + (range.tiles - 1)) + ")";
            }
        }
        CCLog("TMX: %s: layer %s: tile %u at column %u, row %u %s; the layer is not read",
              mapInfo->fileNameForLog().c_str(), ccTextForLog(layerInfo->m_sName).c_str(), gid,
              width > 0 ? i % width : 0,
              width > 0 ? i / width : 0, why.c_str());
        return false;
    }
    if (otherTilesetTiles > 0) {
        CCLog("TMX: %s: layer %s: %s, but the layer draws from tileset %s alone; %u such tile%s show%s "
              "another picture",
              mapInfo->fileNameForLog().c_str(), ccTextForLog(layerInfo->m_sName).c_str(),
              ccTextForLog(otherTileset).c_str(), ccTextForLog(drawnFrom->m_sName).c_str(), otherTilesetTiles,
              otherTilesetTiles == 1 ? "" : "s",
              otherTilesetTiles == 1 ? "s" : "");
    }
    return true;
}

bool CCTMXLayer::initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo,
                                     CCTMXMapInfo* mapInfo) {
    if (layerInfo == nullptr || mapInfo == nullptr) return false;
    unsigned int drawn = 0;
    if (!tilesFitOneLayer(layerInfo, mapInfo, &drawn)) return false;
    const CCSize size = layerInfo->m_tLayerSize;
    const double total = static_cast<double>(size.width) * size.height;
    // Room for every tile the layer draws, so that building them never grows
    // (and uploads) the atlas again; sparse layers keep a third of their size.
    const unsigned int capacity = std::max(
        total > 0.0 && total < 4.0e9 ? static_cast<unsigned int>(total * 0.35 + 1) : 1u, drawn);

    CCTexture2D* texture = nullptr;
    if (tilesetInfo != nullptr) {
        texture = CCTextureCache::sharedTextureCache()->addImage(tilesetInfo->m_sSourceImage.c_str());
    }
    // Tiles without a picture cannot be drawn, nor their size in the image found.
    if (texture == nullptr) {
        if (tilesetInfo == nullptr) {
            CCLog("TMX: %s: layer %s has no tileset; the layer is not read", mapInfo->fileNameForLog().c_str(),
                  ccTextForLog(layerInfo->m_sName).c_str());
        } else if (tilesetInfo->m_sSourceImage.empty()) {
            CCLog("TMX: %s: layer %s: tileset %s names no image; the layer is not read",
                  mapInfo->fileNameForLog().c_str(),
                  ccTextForLog(layerInfo->m_sName).c_str(), ccTextForLog(tilesetInfo->m_sName).c_str());
        } else {
            CCLog("TMX: %s: layer %s: tileset %s: its image %s does not load; the layer is not read",
                  mapInfo->fileNameForLog().c_str(), ccTextForLog(layerInfo->m_sName).c_str(),
                  ccTextForLog(tilesetInfo->m_sName).c_str(),
                  ccTextForLog(tilesetInfo->m_sSourceImage).c_str());
        }
        return false;
    }
    if (!tilesInTilesets(layerInfo, mapInfo, tilesetInfo)) return false;
    if (!CCSpriteBatchNode::initWithTexture(texture, capacity)) return false;

    m_sLayerName = layerInfo->m_sName;
    m_tLayerSize = size;
    // The layer keeps a copy of the tiles: the info keeps its own array, so a
    // layer made by a script from the same info cannot free it twice. A size
    // that holds no tiles gives none.
    m_uTileCount = CCTMXLayerInfo::tileCountForSize(size);
    CC_SAFE_DELETE_ARRAY(m_pTiles);
    if (m_uTileCount > 0 && layerInfo->m_pTiles != nullptr) {
        m_pTiles = new unsigned int[m_uTileCount];
        std::copy(layerInfo->m_pTiles, layerInfo->m_pTiles + m_uTileCount, m_pTiles);
    } else {
        m_uTileCount = 0;
    }
    m_uMinGID = layerInfo->m_uMinGID;
    m_uMaxGID = layerInfo->m_uMaxGID;
    m_cOpacity = layerInfo->m_cOpacity;
    setProperties(layerInfo->getProperties() != nullptr
                      ? CCDictionary::createWithDictionary(layerInfo->getProperties())
                      : CCDictionary::create());
    m_fContentScaleFactor = CCDirector::sharedDirector()->getContentScaleFactor();

    setTileSet(tilesetInfo);
    m_tMapTileSize = mapInfo->getTileSize();
    m_uLayerOrientation = static_cast<unsigned int>(mapInfo->getOrientation());

    const CCPoint offset = calculateLayerOffset(layerInfo->m_tOffset);
    setPosition(CCPoint(offset.x / m_fContentScaleFactor, offset.y / m_fContentScaleFactor));

    m_atlasIndexArray.clear();
    m_atlasIndexArray.reserve(drawn);

    setContentSize(CCSize(m_tLayerSize.width * m_tMapTileSize.width / m_fContentScaleFactor,
                          m_tLayerSize.height * m_tMapTileSize.height / m_fContentScaleFactor));
    m_bUseAutomaticVertexZ = false;
    m_nVertexZvalue = 0;
    return true;
}

void CCTMXLayer::releaseMap() {
    CC_SAFE_DELETE_ARRAY(m_pTiles);
    m_uTileCount = 0;
    std::vector<unsigned int>().swap(m_atlasIndexArray);
}

void CCTMXLayer::setTiles(unsigned int* tiles) {
    if (tiles == m_pTiles) return;
    delete[] m_pTiles;
    m_pTiles = tiles;
    m_uTileCount = tiles != nullptr ? CCTMXLayerInfo::tileCountForSize(m_tLayerSize) : 0;
}

void CCTMXLayer::setLayerSize(const CCSize& size) {
    const unsigned int tiles = CCTMXLayerInfo::tileCountForSize(size);
    const bool fits = m_pTiles != nullptr ? tiles == m_uTileCount
                                          : tiles > 0 || (size.width == 0 && size.height == 0);
    if (!fits) {
        CCLogCall("CCTMXLayer::setLayerSize: %gx%g does not match the %u tiles of layer %s; it stays %gx%g",
              size.width, size.height, m_uTileCount, ccTextForLog(m_sLayerName).c_str(), m_tLayerSize.width,
              m_tLayerSize.height);
        return;
    }
    m_tLayerSize = size;
}

void CCTMXLayer::setTileSet(CCTMXTilesetInfo* tileSet) {
    CC_SAFE_RETAIN(tileSet);
    CC_SAFE_RELEASE(m_pTileSet);
    m_pTileSet = tileSet;
}

void CCTMXLayer::setProperties(CCDictionary* properties) {
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

CCString* CCTMXLayer::propertyNamed(const char* propertyName) {
    if (propertyName == nullptr || m_pProperties == nullptr) return nullptr;
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

void CCTMXLayer::parseInternalProperties() {
    CCString* vertexz = propertyNamed("cc_vertexz");
    if (vertexz == nullptr) return;
    if (std::string(vertexz->getCString()) == "automatic") {
        m_bUseAutomaticVertexZ = true;
        CCString* alphaFuncVal = propertyNamed("cc_alpha_func");
        m_fAlphaFuncValue = alphaFuncVal != nullptr ? alphaFuncVal->floatValue() : 0.0f;
        CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
        CCGLProgram* program =
            shaders != nullptr ? shaders->programForKey(kCCShader_PositionTextureColorAlphaTest) : nullptr;
        if (program != nullptr) setShaderProgram(program);
    } else {
        m_nVertexZvalue = vertexz->intValue();
    }
}

void CCTMXLayer::draw() {
    // The alpha-test value is one uniform of a shared program that other nodes
    // (clipping nodes) set too: ours is set for every draw of this layer.
    if (m_bUseAutomaticVertexZ) {
        CCGLProgram* program = getShaderProgram();
        if (program != nullptr) {
            program->use();
            const GLint location = glGetUniformLocation(program->getProgram(), kCCUniformAlphaTestValue);
            program->setUniformLocationWith1f(location, m_fAlphaFuncValue);
        }
    }
    if (!drawVisibleRuns()) CCSpriteBatchNode::draw();
}

namespace {

// Quads a run box covers: a 480-point-wide view of 32-point tiles crosses one or
// two runs of a 200-tile row, so a scrolled 200x200 map sends about 1,200 of its
// 40,000 quads.
const unsigned int kQuadsPerRunBox = 16;
// Layers of fewer quads are drawn whole: the test would cost more than it saves.
const unsigned int kFewestQuadsToCull = 1024;
// A run is left out only when its box lies this far past an edge of clip space
// (1 %, a few pixels on any window): the driver's rounding of the corners can
// then not bring a pixel of it in.
const float kClipMargin = 1.01f;
bool s_visibleRunsOnly = true;

}  // namespace

void CCTMXLayer::setDrawsVisibleRunsOnly(bool enabled) { s_visibleRunsOnly = enabled; }

void CCTMXLayer::boxRuns() {
    CCTextureAtlas* atlas = m_pobTextureAtlas;
    const unsigned int total = atlas->getTotalQuads();
    // Reading the quads must not mark them for upload.
    const bool dirty = atlas->isDirty();
    const ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    atlas->setDirty(dirty);
    m_runBoxes.resize((total + kQuadsPerRunBox - 1) / kQuadsPerRunBox);
    for (unsigned int run = 0; run < m_runBoxes.size(); ++run) {
        RunBox& box = m_runBoxes[run];
        const ccVertex3F& first = quads[run * kQuadsPerRunBox].bl.vertices;
        box.lo[0] = box.hi[0] = first.x;
        box.lo[1] = box.hi[1] = first.y;
        box.lo[2] = box.hi[2] = first.z;
        const unsigned int end = std::min(total, (run + 1) * kQuadsPerRunBox);
        for (unsigned int q = run * kQuadsPerRunBox; q < end; ++q) {
            for (const ccV3F_C4B_T2F* v : {&quads[q].bl, &quads[q].br, &quads[q].tl, &quads[q].tr}) {
                const float c[3] = {v->vertices.x, v->vertices.y, v->vertices.z};
                for (int i = 0; i < 3; ++i) {
                    // A NaN corner makes the box infinite: it is then always drawn.
                    if (!(c[i] >= box.lo[i])) box.lo[i] = c[i] == c[i] ? c[i] : -INFINITY;
                    if (!(c[i] <= box.hi[i])) box.hi[i] = c[i] == c[i] ? c[i] : INFINITY;
                }
            }
        }
    }
    m_uBoxedQuads = total;
}

// A large layer shows a small part of itself on screen, yet every quad went
// through the driver's vertex work each frame: 40,000 for a 200x200 map of which
// a 480x854 view shows about 450. Runs whose box lies wholly outside clip space
// (past one edge, in front of the eye) are left out: they could not reach a
// pixel, so the picture is the one all quads draw. Projective views, boxes
// reaching behind the eye and small layers are drawn whole. Returns false when
// the layer was not drawn here (the batch node's own draw then draws it).
bool CCTMXLayer::drawVisibleRuns() {
    CCTextureAtlas* atlas = m_pobTextureAtlas;
    if (!s_visibleRunsOnly || atlas == nullptr || atlas->getTotalQuads() < kFewestQuadsToCull) return false;
    // Without a program the batch node's own draw would draw nothing either.
    if (!prepareAtlasDraw()) return true;

    const unsigned int total = atlas->getTotalQuads();
    if (atlas->isDirty() || m_uBoxedQuads != total) boxRuns();
    kmMat4 mvp;
    kmGLGetModelViewProjection(&mvp);
    const float* m = mvp.mat;
    auto visible = [m](const RunBox& box) {
        // Bits of the clip planes every corner lies beyond: one left over means
        // the whole box is outside.
        unsigned int outside = 0x0f;
        for (int corner = 0; corner < 8; ++corner) {
            const float x = (corner & 1) != 0 ? box.hi[0] : box.lo[0];
            const float y = (corner & 2) != 0 ? box.hi[1] : box.lo[1];
            const float z = (corner & 4) != 0 ? box.hi[2] : box.lo[2];
            const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
            const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
            const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
            // Behind the eye, or not a number: the box is drawn.
            if (!(cw > 0.0f)) return true;
            const float edge = cw * kClipMargin;
            unsigned int bits = 0;
            if (cx < -edge) bits |= 1;
            if (cx > edge) bits |= 2;
            if (cy < -edge) bits |= 4;
            if (cy > edge) bits |= 8;
            outside &= bits;
            if (outside == 0) return true;
        }
        return false;
    };
    // Neighbouring visible runs go to GL as one draw.
    unsigned int start = 0;
    unsigned int count = 0;
    for (unsigned int run = 0; run < m_runBoxes.size(); ++run) {
        if (!visible(m_runBoxes[run])) continue;
        const unsigned int first = run * kQuadsPerRunBox;
        const unsigned int n = std::min(total - first, kQuadsPerRunBox);
        if (count != 0 && start + count == first) {
            count += n;
            continue;
        }
        if (count != 0) atlas->drawNumberOfQuads(count, start);
        start = first;
        count = n;
    }
    if (count != 0) atlas->drawNumberOfQuads(count, start);
    return true;
}

void CCTMXLayer::setupTiles() {
    if (m_pTileSet == nullptr || getTexture() == nullptr) return;
    m_pTileSet->m_tImageSize = getTexture()->getContentSizeInPixels();
    getTexture()->setAliasTexParameters();
    parseInternalProperties();
    if (m_pTiles == nullptr) return;
    // A second build would give every tile a second quad, which no call could
    // take away, and the quad bookkeeping would lose its order.
    if (!m_atlasIndexArray.empty()) {
        CCLog("CCTMXLayer::setupTiles: the tiles of layer %s are built already", ccTextForLog(m_sLayerName).c_str());
        return;
    }
    if (CCTMXLayerInfo::tileCountForSize(m_tLayerSize) != m_uTileCount) {
        CCLog("CCTMXLayer::setupTiles: layer %s of %gx%g does not hold its %u tiles; none are built",
              ccTextForLog(m_sLayerName).c_str(), m_tLayerSize.width, m_tLayerSize.height, m_uTileCount);
        return;
    }

    // Room for every tile at once: growing step by step would overshoot the
    // atlas's limit and stop short of a layer that fits it.
    const unsigned int drawn = drawnTileCount(m_pTiles, m_uTileCount);
    if (drawn > m_pobTextureAtlas->getCapacity() && !m_pobTextureAtlas->resizeCapacity(drawn)) {
        CCLog("CCTMXLayer::setupTiles: no room for the %u tiles of layer %s", drawn,
              ccTextForLog(m_sLayerName).c_str());
    }

    TileQuads shapes;
    const unsigned int width = static_cast<unsigned int>(m_tLayerSize.width);
    const unsigned int height = static_cast<unsigned int>(m_tLayerSize.height);
    for (unsigned int row = 0; row < height; ++row) {
        for (unsigned int col = 0; col < width; ++col) {
            const unsigned int gid = m_pTiles[col + width * row];
            if (gid == 0) continue;
            const CCPoint pos(static_cast<float>(col), static_cast<float>(row));
            // Turned tiles take the sprite's whole way; the others only move.
            const bool appended = (gid & kCCTMXTileDiagonalFlag) != 0 ? appendTileForGID(gid, pos)
                                                                       : appendMovedTile(gid, pos, &shapes);
            if (!appended) {
                // The atlas cannot grow: the rest of the layer stays empty.
                CCLog("CCTMXLayer::setupTiles: layer %s is cut at tile (%u, %u): no room for more",
                      ccTextForLog(m_sLayerName).c_str(), col, row);
                for (unsigned int z = col + width * row; z < m_uTileCount; ++z) {
                    if (!std::binary_search(m_atlasIndexArray.begin(), m_atlasIndexArray.end(), z)) {
                        m_pTiles[z] = 0;
                    }
                }
                return;
            }
            m_uMinGID = std::min(gid, m_uMinGID);
            m_uMaxGID = std::max(gid, m_uMaxGID);
        }
    }
}

bool CCTMXLayer::tileIndex(const CCPoint& pos, const char* caller, unsigned int* z, CCPoint* cell) {
    if (m_pTiles == nullptr) {
        CCLogCall("CCTMXLayer::%s: layer %s has no tiles (released or never read)", caller,
              ccTextForLog(m_sLayerName).c_str());
        return false;
    }
    const float width = m_tLayerSize.width;
    const float height = m_tLayerSize.height;
    if (!(pos.x >= 0.0f && pos.x < width && pos.y >= 0.0f && pos.y < height)) {
        CCLogCall("CCTMXLayer::%s: tile (%g, %g) is outside layer %s of %gx%g", caller, pos.x, pos.y,
              ccTextForLog(m_sLayerName).c_str(), width, height);
        return false;
    }
    const unsigned long long index = static_cast<unsigned long long>(pos.x) +
                                     static_cast<unsigned long long>(pos.y) *
                                         static_cast<unsigned long long>(width);
    if (index >= m_uTileCount) {
        CCLog("CCTMXLayer::%s: tile (%g, %g) is outside the tiles of layer %s", caller, pos.x, pos.y,
              ccTextForLog(m_sLayerName).c_str());
        return false;
    }
    *z = static_cast<unsigned int>(index);
    if (cell != nullptr) *cell = CCPoint(std::floor(pos.x), std::floor(pos.y));
    return true;
}

CCPoint CCTMXLayer::calculateLayerOffset(const CCPoint& pos) {
    switch (m_uLayerOrientation) {
        case CCTMXOrientationOrtho:
            return CCPoint(pos.x * m_tMapTileSize.width, -pos.y * m_tMapTileSize.height);
        case CCTMXOrientationIso:
            return CCPoint(m_tMapTileSize.width / 2 * (pos.x - pos.y),
                           m_tMapTileSize.height / 2 * (-pos.x - pos.y));
        default:
            // Hexagonal maps take no offset.
            return CCPointZero;
    }
}

CCPoint CCTMXLayer::positionAt(const CCPoint& pos) {
    CCPoint ret;
    switch (m_uLayerOrientation) {
        case CCTMXOrientationOrtho: ret = positionForOrthoAt(pos); break;
        case CCTMXOrientationIso: ret = positionForIsoAt(pos); break;
        case CCTMXOrientationHex: ret = positionForHexAt(pos); break;
        default: ret = CCPointZero; break;
    }
    return pixelsToPoints(ret);
}

CCPoint CCTMXLayer::positionForOrthoAt(const CCPoint& pos) {
    return CCPoint(pos.x * m_tMapTileSize.width,
                   (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height);
}

CCPoint CCTMXLayer::positionForIsoAt(const CCPoint& pos) {
    return CCPoint(m_tMapTileSize.width / 2 * (m_tLayerSize.width + pos.x - pos.y - 1),
                   m_tMapTileSize.height / 2 * ((m_tLayerSize.height * 2 - pos.x - pos.y) - 2));
}

CCPoint CCTMXLayer::positionForHexAt(const CCPoint& pos) {
    float diffY = 0;
    const float col = pos.x;
    if (col > -2147483648.0f && col < 2147483648.0f && static_cast<int>(col) % 2 == 1) {
        diffY = -m_tMapTileSize.height / 2;
    }
    return CCPoint(pos.x * m_tMapTileSize.width * 3 / 4,
                   (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height + diffY);
}

int CCTMXLayer::vertexZForPos(const CCPoint& pos) {
    if (!m_bUseAutomaticVertexZ) return m_nVertexZvalue;
    double z = 0;
    switch (m_uLayerOrientation) {
        case CCTMXOrientationIso: {
            const unsigned int maxVal =
                static_cast<unsigned int>(std::max(0.0f, m_tLayerSize.width + m_tLayerSize.height));
            z = -(static_cast<double>(maxVal) - (pos.x + pos.y));
            break;
        }
        case CCTMXOrientationOrtho:
            z = -(m_tLayerSize.height - pos.y);
            break;
        default:
            z = 0;
            break;
    }
    return z > -2147483648.0 && z < 2147483648.0 ? static_cast<int>(z) : 0;
}

CCRect CCTMXLayer::tileRectForGID(unsigned int gid) {
    // A script may have taken the tileset away: such tiles show nothing.
    if (m_pTileSet == nullptr) return CCRect(0, 0, 0, 0);
    CCRect rect = m_pTileSet->rectForGID(gid);
    return CCRect(rect.origin.x / m_fContentScaleFactor, rect.origin.y / m_fContentScaleFactor,
                  rect.size.width / m_fContentScaleFactor, rect.size.height / m_fContentScaleFactor);
}

CCSprite* CCTMXLayer::reusedTileWithRect(const CCRect& rect) {
    if (m_pReusedTile == nullptr) {
        m_pReusedTile = new CCSprite();
        m_pReusedTile->initWithTexture(getTexture(), rect, false);
        m_pReusedTile->setBatchNode(this);
    } else {
        m_pReusedTile->setBatchNode(nullptr);
        m_pReusedTile->setTextureRect(rect, false, rect.size);
        m_pReusedTile->setBatchNode(this);
    }
    return m_pReusedTile;
}

void CCTMXLayer::setupTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid) {
    sprite->setPosition(positionAt(pos));
    sprite->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    sprite->setAnchorPoint(CCPointZero);
    sprite->setOpacity(m_cOpacity);
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0.0f);
    sprite->setAnchorPoint(CCPointZero);

    if (gid & kCCTMXTileDiagonalFlag) {
        // Turned by a quarter about its centre; the flags choose the turn.
        sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
        const CCPoint at = positionAt(pos);
        sprite->setPosition(CCPoint(at.x + sprite->getContentSize().height / 2,
                                    at.y + sprite->getContentSize().width / 2));
        const unsigned int flag = gid & (kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag);
        if (flag == kCCTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flag == kCCTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flag == (kCCTMXTileVerticalFlag | kCCTMXTileHorizontalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlipX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlipX(true);
        }
    } else {
        if (gid & kCCTMXTileHorizontalFlag) sprite->setFlipX(true);
        if (gid & kCCTMXTileVerticalFlag) sprite->setFlipY(true);
    }
}

bool CCTMXLayer::appendTileForGID(unsigned int gid, const CCPoint& pos) {
    const CCRect rect = tileRectForGID(gid);
    const unsigned int z = static_cast<unsigned int>(pos.x) +
                           static_cast<unsigned int>(pos.y) * static_cast<unsigned int>(m_tLayerSize.width);
    CCSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);
    const unsigned int index = static_cast<unsigned int>(m_atlasIndexArray.size());
    const unsigned int before = m_pobTextureAtlas->getTotalQuads();
    insertSpriteQuadAt(tile, index);
    if (m_pobTextureAtlas->getTotalQuads() != before + 1) return false;
    m_atlasIndexArray.push_back(z);
    return true;
}

bool CCTMXLayer::appendMovedTile(unsigned int gid, const CCPoint& pos, TileQuads* shapes) {
    auto shape = shapes->find(gid);
    if (shape == shapes->end()) {
        // The reused sprite sets up the first tile of each GID, as for any tile.
        CCSprite* tile = reusedTileWithRect(tileRectForGID(gid));
        setupTileSprite(tile, pos, gid);
        TileQuad made;
        made.quad = tile->getQuad();
        made.x1 = tile->getOffsetPosition().x;
        made.y1 = tile->getOffsetPosition().y;
        made.x2 = made.x1 + tile->getTextureRect().size.width;
        made.y2 = made.y1 + tile->getTextureRect().size.height;
        shape = shapes->emplace(gid, made).first;
    }
    // An unturned tile of scale 1 and anchor (0, 0) maps its corners by its
    // position alone: the sprite's sums come out the same.
    const TileQuad& made = shape->second;
    const CCPoint at = positionAt(pos);
    const float z = static_cast<float>(vertexZForPos(pos));
    ccV3F_C4B_T2F_Quad quad = made.quad;
    quad.bl.vertices = vertex3(made.x1 + at.x, made.y1 + at.y, z);
    quad.br.vertices = vertex3(made.x2 + at.x, made.y1 + at.y, z);
    quad.tl.vertices = vertex3(made.x1 + at.x, made.y2 + at.y, z);
    quad.tr.vertices = vertex3(made.x2 + at.x, made.y2 + at.y, z);

    const unsigned int index = static_cast<unsigned int>(m_atlasIndexArray.size());
    if (index >= m_pobTextureAtlas->getCapacity()) {
        increaseAtlasCapacity();
        if (index >= m_pobTextureAtlas->getCapacity()) return false;
    }
    m_pobTextureAtlas->insertQuad(&quad, index);
    m_atlasIndexArray.push_back(static_cast<unsigned int>(pos.x) +
                                static_cast<unsigned int>(pos.y) * static_cast<unsigned int>(m_tLayerSize.width));
    return true;
}

bool CCTMXLayer::insertTileForGID(unsigned int gid, const CCPoint& pos) {
    const CCRect rect = tileRectForGID(gid);
    unsigned int z = 0;
    if (!tileIndex(pos, "setTileGID", &z)) return false;
    CCSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);
    const unsigned int index = atlasIndexForNewZ(z);
    const unsigned int before = m_pobTextureAtlas->getTotalQuads();
    insertSpriteQuadAt(tile, index);
    if (m_pobTextureAtlas->getTotalQuads() != before + 1) {
        CCLog("CCTMXLayer::setTileGID: no room for another tile in layer %s", ccTextForLog(m_sLayerName).c_str());
        return false;
    }
    m_atlasIndexArray.insert(m_atlasIndexArray.begin() + index, z);
    if (m_pChildren != nullptr) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            CCSprite* child = dynamic_cast<CCSprite*>(m_pChildren->objectAtIndex(i));
            if (child == nullptr) break;
            if (child->getAtlasIndex() >= index) child->setAtlasIndex(child->getAtlasIndex() + 1);
        }
    }
    m_pTiles[z] = gid;
    return true;
}

void CCTMXLayer::updateTileForGID(unsigned int gid, const CCPoint& pos) {
    unsigned int z = 0;
    if (!tileIndex(pos, "setTileGID", &z)) return;
    unsigned int index = 0;
    if (!atlasIndexForExistantZ(z, &index)) return;
    const CCRect rect = tileRectForGID(gid);
    CCSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);
    tile->setAtlasIndex(index);
    tile->setDirty(true);
    tile->updateTransform();
    m_pTiles[z] = gid;
}

bool CCTMXLayer::atlasIndexForExistantZ(unsigned int z, unsigned int* index) {
    const auto it = std::lower_bound(m_atlasIndexArray.begin(), m_atlasIndexArray.end(), z);
    if (it == m_atlasIndexArray.end() || *it != z) {
        CCLog("CCTMXLayer: tile %u of layer %s has no quad", z, ccTextForLog(m_sLayerName).c_str());
        return false;
    }
    *index = static_cast<unsigned int>(it - m_atlasIndexArray.begin());
    return true;
}

unsigned int CCTMXLayer::atlasIndexForNewZ(unsigned int z) {
    const auto it = std::upper_bound(m_atlasIndexArray.begin(), m_atlasIndexArray.end(), z);
    return static_cast<unsigned int>(it - m_atlasIndexArray.begin());
}

CCSprite* CCTMXLayer::tileSpriteAt(unsigned int z) {
    if (z > 0x7FFFFFFFu) return nullptr;
    return dynamic_cast<CCSprite*>(getChildByTag(static_cast<int>(z)));
}

CCSprite* CCTMXLayer::tileAt(const CCPoint& pos) {
    unsigned int z = 0;
    CCPoint cell;
    if (!tileIndex(pos, "tileAt", &z, &cell)) return nullptr;
    const unsigned int gid = m_pTiles[z] & kCCFlippedMask;
    if (gid == 0) return nullptr;
    if (CCSprite* existing = tileSpriteAt(z)) return existing;
    unsigned int index = 0;
    if (!atlasIndexForExistantZ(z, &index)) return nullptr;

    const CCRect rect = tileRectForGID(gid);
    CCSprite* tile = new CCSprite();
    tile->initWithTexture(getTexture(), rect);
    tile->setBatchNode(this);
    // The sprite drives the tile's quad: it shows the tile as its flags turn
    // and mirror it, as the quad did.
    setupTileSprite(tile, cell, m_pTiles[z]);
    addChildWithoutQuad(tile, index, static_cast<int>(z));
    tile->release();
    return tile;
}

unsigned int CCTMXLayer::tileGIDAt(const CCPoint& pos) { return tileGIDAt(pos, nullptr); }

unsigned int CCTMXLayer::tileGIDAt(const CCPoint& pos, ccTMXTileFlags* flags) {
    unsigned int z = 0;
    if (!tileIndex(pos, "tileGIDAt", &z)) {
        if (flags != nullptr) *flags = static_cast<ccTMXTileFlags>(0);
        return 0;
    }
    const unsigned int tile = m_pTiles[z];
    if (flags != nullptr) *flags = static_cast<ccTMXTileFlags>(tile & kCCFlipedAll);
    return tile & kCCFlippedMask;
}

void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& pos) {
    setTileGID(gid, pos, static_cast<ccTMXTileFlags>(0));
}

void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& at, ccTMXTileFlags flags) {
    unsigned int z = 0;
    CCPoint pos;
    if (!tileIndex(at, "setTileGID", &z, &pos)) return;
    // Flag bits inside the GID count as flags: a GID whose tile id is 0 empties
    // the place instead of making a quad that the layer would take for none.
    const unsigned int flagBits = (static_cast<unsigned int>(flags) | gid) & kCCFlipedAll;
    gid &= kCCFlippedMask;
    const unsigned int current = m_pTiles[z];
    const unsigned int currentGID = current & kCCFlippedMask;
    if (currentGID == gid && (current & kCCFlipedAll) == flagBits) return;
    const unsigned int gidAndFlags = gid | flagBits;
    if (gid != 0 && !tileSetHolds(gid)) return;

    if (gid == 0) {
        removeTileAt(pos);
    } else if (currentGID == 0) {
        insertTileForGID(gidAndFlags, pos);
    } else if (CCSprite* sprite = tileSpriteAt(z)) {
        const CCRect rect = tileRectForGID(gid);
        sprite->setTextureRect(rect, false, rect.size);
        // Flags taken away must leave the sprite as well; a tile without flags
        // before and after keeps the place a script moved its sprite to.
        if (flagBits != 0 || (current & kCCFlipedAll) != 0) setupTileSprite(sprite, pos, gidAndFlags);
        m_pTiles[z] = gidAndFlags;
    } else {
        updateTileForGID(gidAndFlags, pos);
    }
}

bool CCTMXLayer::tileSetHolds(unsigned int gid) {
    if (m_pTileSet == nullptr || getTexture() == nullptr) return true;
    const unsigned int first = m_pTileSet->m_uFirstGid;
    const unsigned int held = m_pTileSet->tileCountInImage(getTexture()->getContentSizeInPixels());
    if (gid >= first && gid - first < held) return true;
    std::string range;
    if (held > 0) range = " (GIDs " + std::to_string(first) + " to " + std::to_string(first + (held - 1)) + ")";
    CCLogCall("CCTMXLayer::setTileGID: tile %u is not one of the %u tiles of tileset %s%s of layer %s; the tile stays",
          gid, held, ccTextForLog(m_pTileSet->m_sName).c_str(), range.c_str(), ccTextForLog(m_sLayerName).c_str());
    return false;
}

void CCTMXLayer::removeTileAt(const CCPoint& pos) {
    unsigned int z = 0;
    if (!tileIndex(pos, "removeTileAt", &z)) return;
    if ((m_pTiles[z] & kCCFlippedMask) == 0) return;
    unsigned int atlasIndex = 0;
    if (!atlasIndexForExistantZ(z, &atlasIndex)) return;
    m_pTiles[z] = 0;
    m_atlasIndexArray.erase(m_atlasIndexArray.begin() + atlasIndex);

    if (CCSprite* sprite = tileSpriteAt(z)) {
        CCSpriteBatchNode::removeChild(sprite, true);
    } else {
        m_pobTextureAtlas->removeQuadAtIndex(atlasIndex);
        if (m_pChildren != nullptr) {
            for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
                CCSprite* child = dynamic_cast<CCSprite*>(m_pChildren->objectAtIndex(i));
                if (child == nullptr) break;
                if (child->getAtlasIndex() >= atlasIndex) child->setAtlasIndex(child->getAtlasIndex() - 1);
            }
        }
    }
}

void CCTMXLayer::addChild(CCNode* /*child*/, int /*zOrder*/, int /*tag*/) {}

void CCTMXLayer::reorderChild(CCNode* child, int zOrder) {
    if (child == nullptr || child->getParent() != this || zOrder == child->getZOrder()) return;
    // The batch node's sort would number the sprites' quads from the first on,
    // giving a sprite the quad of another tile.
    CCLogCall("CCTMXLayer::reorderChild: the tiles of layer %s keep their order", ccTextForLog(m_sLayerName).c_str());
}

void CCTMXLayer::insertChild(CCSprite* /*child*/, unsigned int /*index*/) {
    CCLogCall("CCTMXLayer::insertChild: layer %s takes tiles only through setTileGID; the sprite is not added",
          ccTextForLog(m_sLayerName).c_str());
}

void CCTMXLayer::appendChild(CCSprite* /*sprite*/) {
    CCLogCall("CCTMXLayer::appendChild: layer %s takes tiles only through setTileGID; the sprite is not added",
          ccTextForLog(m_sLayerName).c_str());
}

void CCTMXLayer::removeSpriteFromAtlas(CCSprite* sprite) {
    // The layer lets go of a tile before it takes the tile sprite's quad away:
    // while the tile is held, the quad is the tile's.
    if (sprite != nullptr && m_pTiles != nullptr) {
        const unsigned int atlasIndex = sprite->getAtlasIndex();
        const int tag = sprite->getTag();
        if (tag >= 0 && static_cast<unsigned int>(tag) < m_uTileCount && m_pTiles[tag] != 0 &&
            atlasIndex < m_atlasIndexArray.size() && m_atlasIndexArray[atlasIndex] == static_cast<unsigned int>(tag)) {
            CCLogCall("CCTMXLayer::removeSpriteFromAtlas: the quad of tile %d of layer %s goes only with its tile "
                  "(removeTileAt, removeChild)",
                  tag, ccTextForLog(m_sLayerName).c_str());
            return;
        }
    }
    CCSpriteBatchNode::removeSpriteFromAtlas(sprite);
}

unsigned int CCTMXLayer::rebuildIndexInOrder(CCNode* /*parent*/, unsigned int index) {
    CCLogCall("CCTMXLayer::rebuildIndexInOrder: the tile sprites of layer %s keep their tiles' quads",
          ccTextForLog(m_sLayerName).c_str());
    return index;
}

void CCTMXLayer::sortAllChildren() {
    // The batch node's sort numbers the sprites' quads from the first on, which
    // would give a tile sprite the quad of another tile.
    m_bReorderChildDirty = false;
}

void CCTMXLayer::removeAllChildrenWithCleanup(bool cleanup) {
    // Each tile sprite goes as removeChild takes it (its tile emptied), so the
    // quads of the other tiles and their bookkeeping stay as they are.
    if (m_pChildren == nullptr) return;
    while (m_pChildren->count() > 0) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->lastObject());
        const unsigned int before = m_pChildren->count();
        removeChild(child, cleanup);
        if (m_pChildren->count() == before) CCSpriteBatchNode::removeChild(child, cleanup);
    }
}

void CCTMXLayer::removeChild(CCNode* node, bool cleanup) {
    CCSprite* sprite = dynamic_cast<CCSprite*>(node);
    if (sprite == nullptr || sprite->getParent() != this) return;
    const unsigned int atlasIndex = sprite->getAtlasIndex();
    if (m_pTiles != nullptr && atlasIndex < m_atlasIndexArray.size()) {
        const unsigned int z = m_atlasIndexArray[atlasIndex];
        if (z < m_uTileCount) m_pTiles[z] = 0;
        m_atlasIndexArray.erase(m_atlasIndexArray.begin() + atlasIndex);
    }
    CCSpriteBatchNode::removeChild(sprite, cleanup);
}

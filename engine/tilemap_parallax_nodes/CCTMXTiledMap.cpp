// CCTMXTiledMap.cpp: building the layers of a map and the look-ups by name.
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/ccReportedNames.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"

CCTMXTiledMap::CCTMXTiledMap()
    : m_tMapSize(CCSizeZero),
      m_tTileSize(CCSizeZero),
      m_nMapOrientation(CCTMXOrientationOrtho),
      m_pObjectGroups(nullptr),
      m_pProperties(nullptr),
      m_pTileProperties(nullptr) {}

CCTMXTiledMap::~CCTMXTiledMap() {
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
    CC_SAFE_RELEASE(m_pTileProperties);
}

CCTMXTiledMap* CCTMXTiledMap::create(const char* tmxFile) {
    CCTMXTiledMap* map = new CCTMXTiledMap();
    return autoreleasedOrDeleted(map, map->initWithTMXFile(tmxFile));
}

CCTMXTiledMap* CCTMXTiledMap::createWithXML(const char* tmxString, const char* resourcePath) {
    // A text that does not parse gives no map, as a file that does not parse.
    CCTMXTiledMap* map = new CCTMXTiledMap();
    return autoreleasedOrDeleted(map, map->initWithXML(tmxString, resourcePath));
}

namespace {

// Why a map file gave no map, once for each name a game asks for: a script
// that retries every frame does not fill the log.
void reportUnloadableMap(const char* tmxFile) {
    static ccReportedNames reported;
    const std::string name = tmxFile != nullptr ? tmxFile : "";
    if (!reported.firstTime(name)) return;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const bool found = !name.empty() && files->isFileExist(files->fullPathForFilename(name.c_str()));
    CCLogCall("CCTMXTiledMap: \"%s\" %s", ccTextForLog(name).c_str(),
          found ? "is not a map (it cannot be read or parsed)" : "not found");
}

}  // namespace

bool CCTMXTiledMap::initWithTMXFile(const char* tmxFile) {
    setContentSize(CCSizeZero);
    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithTMXFile(tmxFile);
    if (mapInfo == nullptr) {
        reportUnloadableMap(tmxFile);
        return false;
    }
    return buildWithMapInfo(mapInfo);
}

bool CCTMXTiledMap::initWithXML(const char* tmxString, const char* resourcePath) {
    setContentSize(CCSizeZero);
    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithXML(tmxString, resourcePath);
    if (mapInfo == nullptr) return false;
    return buildWithMapInfo(mapInfo);
}

void CCTMXTiledMap::setObjectGroups(CCArray* groups) {
    CC_SAFE_RETAIN(groups);
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = groups;
}

void CCTMXTiledMap::setProperties(CCDictionary* properties) {
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

CCTMXTilesetInfo* CCTMXTiledMap::tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    CCArray* tilesets = mapInfo->getTilesets();
    const unsigned int tiles = CCTMXLayerInfo::tileCountForSize(layerInfo->m_tLayerSize);
    if (tilesets == nullptr || layerInfo->m_pTiles == nullptr || tiles == 0) return nullptr;
    // The last tileset that any tile reaches is the last whose first GID is
    // not above the largest tile: one pass over the tiles, not one a tileset
    // (a map of many tilesets made building a layer cost tilesets x tiles).
    bool anyTile = false;
    unsigned int largest = 0;
    for (unsigned int i = 0; i < tiles; ++i) {
        const unsigned int gid = layerInfo->m_pTiles[i];
        if (gid == 0) continue;
        anyTile = true;
        largest = std::max(largest, gid & kCCFlippedMask);
    }
    if (!anyTile) return nullptr;
    // The tileset that holds the largest tile: of those whose first GID is not
    // above it, the one whose first GID is the highest (the one listed last of
    // equals). Tilesets need not be listed in the order of their first GIDs, so
    // the last one listed of them need not hold it.
    CCTMXTilesetInfo* holder = nullptr;
    for (unsigned int i = tilesets->count(); i-- > 0;) {
        CCTMXTilesetInfo* tileset = dynamic_cast<CCTMXTilesetInfo*>(tilesets->objectAtIndex(i));
        if (tileset == nullptr) break;
        if (largest >= tileset->m_uFirstGid && (holder == nullptr || tileset->m_uFirstGid > holder->m_uFirstGid)) {
            holder = tileset;
        }
    }
    return holder;
}

bool CCTMXTiledMap::buildWithMapInfo(CCTMXMapInfo* mapInfo) {
    m_tMapSize = mapInfo->getMapSize();
    m_tTileSize = mapInfo->getTileSize();
    m_nMapOrientation = mapInfo->getOrientation();
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    CC_SAFE_RETAIN(mapInfo->getTileProperties());
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = mapInfo->getTileProperties();

    CCArray* layers = mapInfo->getLayers();
    if (layers == nullptr) return true;
    int idx = 0;
    for (unsigned int i = 0; i < layers->count(); ++i) {
        CCTMXLayerInfo* layerInfo = dynamic_cast<CCTMXLayerInfo*>(layers->objectAtIndex(i));
        if (layerInfo == nullptr) break;
        if (!layerInfo->m_bVisible) continue;
        // A layer without tiles (all empty, or data that did not decode) has
        // no tileset to draw from: it gets no node and no index.
        CCTMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
        if (tileset == nullptr) {
            // Tiles below every tileset's first GID choose none: say so.
            CCTMXLayer::tilesInTilesets(layerInfo, mapInfo);
            continue;
        }
        // Showing part of a layer would pass for a map drawn whole.
        if (!CCTMXLayer::tilesFitOneLayer(layerInfo, mapInfo)) return false;
        CCTMXLayer* layer = CCTMXLayer::create(tileset, layerInfo, mapInfo);
        if (layer == nullptr) continue;
        layer->setupTiles();
        CCNode::addChild(layer, idx, idx);
        const CCSize current = getContentSize();
        const CCSize size = layer->getContentSize();
        setContentSize(CCSize(std::max(current.width, size.width), std::max(current.height, size.height)));
        ++idx;
    }
    return true;
}

CCTMXLayer* CCTMXTiledMap::layerNamed(const char* layerName) {
    if (layerName == nullptr || m_pChildren == nullptr) return nullptr;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCObject* child = m_pChildren->objectAtIndex(i);
        if (child == nullptr) break;
        CCTMXLayer* layer = dynamic_cast<CCTMXLayer*>(child);
        if (layer != nullptr && std::strcmp(layer->getLayerName(), layerName) == 0) return layer;
    }
    return nullptr;
}

CCTMXObjectGroup* CCTMXTiledMap::objectGroupNamed(const char* groupName) {
    if (groupName == nullptr || m_pObjectGroups == nullptr) return nullptr;
    for (unsigned int i = 0; i < m_pObjectGroups->count(); ++i) {
        CCTMXObjectGroup* group = dynamic_cast<CCTMXObjectGroup*>(m_pObjectGroups->objectAtIndex(i));
        if (group != nullptr && std::strcmp(group->getGroupName(), groupName) == 0) return group;
    }
    return nullptr;
}

CCString* CCTMXTiledMap::propertyNamed(const char* propertyName) {
    if (propertyName == nullptr || m_pProperties == nullptr) return nullptr;
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

CCDictionary* CCTMXTiledMap::propertiesForGID(int gid) {
    if (m_pTileProperties == nullptr) return nullptr;
    return dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey(gid));
}

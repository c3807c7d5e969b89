// CCTMXXMLParser.cpp: the TMX reader (a SAX delegate), its tileset and layer
// records, external tilesets, and the layers' data elements handed to the
// tile data reader.
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/ccNumberText.h"
#include "support/ccReportedNames.h"
#include "support/ccResourceNames.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"

namespace {

using Attributes = std::map<std::string, std::string>;

// The first of two equal names wins; a name without a value ends the list.
Attributes readAttributes(const char** atts) {
    Attributes result;
    if (atts == nullptr) return result;
    for (int i = 0; atts[i] != nullptr && atts[i + 1] != nullptr; i += 2) {
        result.emplace(atts[i], atts[i + 1]);
    }
    return result;
}

const std::string& valueOf(const Attributes& attributes, const char* name) {
    static const std::string empty;
    const auto it = attributes.find(name);
    return it != attributes.end() ? it->second : empty;
}

int intOf(const Attributes& attributes, const char* name) {
    return std::atoi(valueOf(attributes, name).c_str());
}

double realOf(const Attributes& attributes, const char* name) {
    return ccReadReal(valueOf(attributes, name).c_str());
}

// A whole attribute value: absent is 0, anything but decimal digits up to
// 4294967295 is none (atoi would wrap 4294967297 into 1).
bool wholeOf(const Attributes& attributes, const char* name, unsigned int* value) {
    const std::string& text = valueOf(attributes, name);
    *value = 0;
    return text.empty() || CCTMXTileData::parseTileNumber(text.data(), text.data() + text.size(), value);
}

// The first of an element's tilewidth and tileheight that places no tile (0
// or less, not finite, or no number), with its text: `tilewidth "inf"`; empty
// when both sides are finite numbers of pixels above 0.
std::string tileSizeFault(const Attributes& attributes) {
    for (const char* key : {"tilewidth", "tileheight"}) {
        const float pixels = static_cast<float>(realOf(attributes, key));
        if (!(pixels > 0) || !std::isfinite(pixels)) {
            return std::string(key) + " \"" + ccTextForLog(valueOf(attributes, key)) + "\"";
        }
    }
    return std::string();
}

// C casts of doubles that no int holds are undefined: such values become 0.
int toInt(double v) {
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return static_cast<int>(v);
}

template <typename T>
T* lastOf(CCArray* array) {
    if (array == nullptr || array->count() == 0) return nullptr;
    return dynamic_cast<T*>(array->lastObject());
}

CCString* text(const std::string& value) { return CCString::create(value); }

// A full path with "." and ".." worked out and no double slashes, as the file
// system reads it ("/" for one that climbs above the root).
std::string lexicallyNormal(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string normal;
    for (const std::string& part : parts) normal += "/" + part;
    return normal.empty() ? "/" : normal;
}

// Whether a full path lies in one of the search paths (the game's own among them).
bool inSearchPaths(const std::string& path) {
    const std::string normal = lexicallyNormal(path);
    for (const std::string& searchPath : CCFileUtils::sharedFileUtils()->getSearchPaths()) {
        if (searchPath.empty() || searchPath[0] != '/') continue;
        std::string folder = lexicallyNormal(searchPath);
        if (folder != "/") folder += '/';
        if (normal.compare(0, folder.size(), folder) == 0) return true;
    }
    return false;
}

// Whether a name a map gives from its folder (base) lies outside the resource
// folders. A full path (a full base, or an absolute name with none) must lie
// in one of the search paths, wherever its ".." lead; a map outside every
// search path has nothing to be measured against. A relative folder (a map
// read from text) is measured from where it starts, its own ".." setting how
// high names may go; a name's leading '/' after such a folder is read inside it.
bool leavesResourceFolders(const std::string& base, const std::string& name) {
    const std::string path = base + name;
    if (!path.empty() && path[0] == '/') {
        if (!base.empty() && !inSearchPaths(base)) return false;
        return !inSearchPaths(path);
    }
    const std::size_t first = std::min(name.find_first_not_of('/'), name.size());
    return ccNameLeavesResourceFolders(base, std::string(), name.substr(first));
}

}  // namespace

CCTMXLayerInfo::CCTMXLayerInfo()
    : m_pProperties(new CCDictionary()),
      m_sName(""),
      m_tLayerSize(CCSizeZero),
      m_pTiles(nullptr),
      m_bVisible(true),
      m_cOpacity(255),
      m_bOwnTiles(true),
      m_uMinGID(100000),
      m_uMaxGID(0),
      m_tOffset(CCPointZero) {}

CCTMXLayerInfo::~CCTMXLayerInfo() {
    CC_SAFE_RELEASE(m_pProperties);
    if (m_bOwnTiles) CC_SAFE_DELETE_ARRAY(m_pTiles);
}

void CCTMXLayerInfo::setProperties(CCDictionary* properties) {
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

unsigned int CCTMXLayerInfo::tileCountForSize(const CCSize& layerSize) {
    const double w = layerSize.width;
    const double h = layerSize.height;
    if (!(w >= 1.0 && h >= 1.0) || w != std::floor(w) || h != std::floor(h)) return 0;
    const double count = w * h;
    if (!(count <= static_cast<double>(kCCTMXMaxLayerTiles))) return 0;
    return static_cast<unsigned int>(count);
}

CCTMXTilesetInfo::CCTMXTilesetInfo()
    : m_uFirstGid(0),
      m_tTileSize(CCSizeZero),
      m_uSpacing(0),
      m_uMargin(0),
      m_tImageSize(CCSizeZero) {}

CCTMXTilesetInfo::~CCTMXTilesetInfo() {}

unsigned int CCTMXTilesetInfo::tilesAlong(float imageLength, float tileLength) const {
    const double tilesReal = (imageLength - 2.0f * static_cast<float>(m_uMargin) + static_cast<float>(m_uSpacing)) /
                             (tileLength + static_cast<float>(m_uSpacing));
    // An image shorter than one tile holds none.
    return tilesReal >= 1.0 && tilesReal < 2147483648.0 ? static_cast<unsigned int>(tilesReal) : 0;
}

unsigned int CCTMXTilesetInfo::tileCountInImage(const CCSize& imageSize) const {
    const unsigned long long count = static_cast<unsigned long long>(tilesAlong(imageSize.width, m_tTileSize.width)) *
                                     tilesAlong(imageSize.height, m_tTileSize.height);
    return count < 0xFFFFFFFFull ? static_cast<unsigned int>(count) : 0xFFFFFFFFu;
}

CCRect CCTMXTilesetInfo::rectForGID(unsigned int gid) {
    CCRect rect;
    rect.size = m_tTileSize;
    gid &= kCCFlippedMask;
    gid = gid - m_uFirstGid;
    const unsigned int columns = tilesAlong(m_tImageSize.width, m_tTileSize.width);
    // A tileset narrower than one tile has no columns: every tile is the first.
    if (columns == 0) {
        rect.origin = CCPoint(static_cast<float>(m_uMargin), static_cast<float>(m_uMargin));
        return rect;
    }
    rect.origin.x = static_cast<float>(gid % columns) * (m_tTileSize.width + m_uSpacing) +
                    static_cast<float>(m_uMargin);
    rect.origin.y = static_cast<float>(gid / columns) * (m_tTileSize.height + m_uSpacing) +
                    static_cast<float>(m_uMargin);
    return rect;
}

CCTMXMapInfo::CCTMXMapInfo()
    : m_nOrientation(CCTMXOrientationOrtho),
      m_tMapSize(CCSizeZero),
      m_tTileSize(CCSizeZero),
      m_pLayers(nullptr),
      m_pTilesets(nullptr),
      m_pObjectGroups(nullptr),
      m_nParentElement(TMXPropertyNone),
      m_uParentGID(0),
      m_nLayerAttribs(TMXLayerAttribNone),
      m_bStoringCharacters(false),
      m_pProperties(nullptr),
      m_pTileProperties(nullptr),
      m_uCurrentFirstGID(0),
      m_nExternalDepth(0),
      m_nSkippedDepth(0),
      m_bInTilesetTile(false),
      m_nParentBeforeTileset(TMXPropertyNone),
      m_ullMapTiles(0),
      m_bTooManyTiles(false),
      m_sTileSizeFault() {}

CCTMXMapInfo::~CCTMXMapInfo() {
    CC_SAFE_RELEASE(m_pTilesets);
    CC_SAFE_RELEASE(m_pLayers);
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
}

void CCTMXMapInfo::internalInit(const char* tmxFileName, const char* resourcePath) {
    CC_SAFE_RELEASE(m_pTilesets);
    m_pTilesets = new CCArray();
    m_pTilesets->init();
    CC_SAFE_RELEASE(m_pLayers);
    m_pLayers = new CCArray();
    m_pLayers->init();
    if (tmxFileName != nullptr) {
        m_sTMXFileName = CCFileUtils::sharedFileUtils()->fullPathForFilename(tmxFileName);
    }
    if (resourcePath != nullptr) m_sResources = resourcePath;
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = new CCArray();
    m_pObjectGroups->initWithCapacity(4);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = new CCDictionary();
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = new CCDictionary();
    m_sCurrentString = "";
    m_bStoringCharacters = false;
    m_nLayerAttribs = TMXLayerAttribNone;
    m_nParentElement = TMXPropertyNone;
    m_uCurrentFirstGID = 0;
    m_nSkippedDepth = 0;
    m_bInTilesetTile = false;
    m_nParentBeforeTileset = TMXPropertyNone;
    m_ullMapTiles = 0;
    m_bTooManyTiles = false;
    m_sTileSizeFault.clear();
}

CCTMXMapInfo* CCTMXMapInfo::formatWithTMXFile(const char* tmxFile) {
    CCTMXMapInfo* info = new CCTMXMapInfo();
    return autoreleasedOrDeleted(info, info->initWithTMXFile(tmxFile));
}

CCTMXMapInfo* CCTMXMapInfo::formatWithXML(const char* tmxString, const char* resourcePath) {
    CCTMXMapInfo* info = new CCTMXMapInfo();
    return autoreleasedOrDeleted(info, info->initWithXML(tmxString, resourcePath));
}

bool CCTMXMapInfo::initWithTMXFile(const char* tmxFile) {
    if (tmxFile == nullptr || *tmxFile == '\0') return false;
    internalInit(tmxFile, nullptr);
    return parseXMLFile(m_sTMXFileName.c_str());
}

bool CCTMXMapInfo::initWithXML(const char* tmxString, const char* resourcePath) {
    internalInit(nullptr, resourcePath);
    return parseXMLString(tmxString);
}

void CCTMXMapInfo::setLayers(CCArray* layers) {
    CC_SAFE_RETAIN(layers);
    CC_SAFE_RELEASE(m_pLayers);
    m_pLayers = layers;
}

void CCTMXMapInfo::setTilesets(CCArray* tilesets) {
    CC_SAFE_RETAIN(tilesets);
    CC_SAFE_RELEASE(m_pTilesets);
    m_pTilesets = tilesets;
}

void CCTMXMapInfo::setObjectGroups(CCArray* groups) {
    CC_SAFE_RETAIN(groups);
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = groups;
}

void CCTMXMapInfo::setProperties(CCDictionary* properties) {
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

void CCTMXMapInfo::setTileProperties(CCDictionary* tileProperties) {
    CC_SAFE_RETAIN(tileProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = tileProperties;
}

namespace {

// A map cut short by a failed copy would otherwise show as an empty level with
// nothing in the log. A file is named once (a script may retry every frame).
void reportXmlError(const CCSAXParser& parser, const std::string& source, bool isFile) {
    static ccReportedNames reported;
    if (!parser.hasError() || (isFile && !reported.firstTime(source))) return;
    CCLog("TMX: %s: the XML does not parse (line %d: %s); not read", ccTextForLog(source).c_str(),
          parser.getErrorLine(),
          parser.getError().c_str());
}

}  // namespace

bool CCTMXMapInfo::parseXMLFile(const char* xmlFilename) {
    if (xmlFilename == nullptr || *xmlFilename == '\0') return false;
    CCSAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(xmlFilename);
    const bool parsed = parser.parse(fullPath.c_str());
    reportXmlError(parser, fullPath, true);
    return parsed && !m_bTooManyTiles && !refusedForItsTileSize();
}

bool CCTMXMapInfo::parseXMLString(const char* xmlString) {
    if (xmlString == nullptr || *xmlString == '\0') return false;
    CCSAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    const bool parsed = parser.parse(xmlString, static_cast<unsigned int>(std::strlen(xmlString)));
    reportXmlError(parser, "text", false);
    return parsed && !m_bTooManyTiles && !refusedForItsTileSize();
}

bool CCTMXMapInfo::refusedForItsTileSize() const {
    // A tileset file's parse is part of its map's.
    if (m_nExternalDepth > 0 || m_sTileSizeFault.empty()) return false;
    CCLog("TMX: %s: the map's %s is not a finite number of pixels above 0; the map is not read",
          fileNameForLog().c_str(), m_sTileSizeFault.c_str());
    return true;
}

std::string CCTMXMapInfo::directoryOfMap() const {
    const std::string::size_type slash = m_sTMXFileName.rfind('/');
    if (slash != std::string::npos) return m_sTMXFileName.substr(0, slash + 1);
    return m_sResources.empty() ? std::string() : m_sResources + "/";
}

void CCTMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts) {
    // Scripts can replace or take away the arrays and dictionaries read into.
    if (name == nullptr || m_bTooManyTiles || m_pTilesets == nullptr || m_pLayers == nullptr ||
        m_pObjectGroups == nullptr || m_pTileProperties == nullptr) {
        return;
    }
    const std::string element(name);
    // A tileset file gives tilesets with their images, tiles and properties:
    // anything else in it (a layer, a whole map) would change the map that
    // names the file, so it is passed over with all it holds.
    if (m_nSkippedDepth > 0) {
        ++m_nSkippedDepth;
        return;
    }
    if (m_nExternalDepth > 0 && element != "tileset" && element != "image" && element != "tile" &&
        element != "properties" && element != "property") {
        CCLog("TMX: %s: a tileset file holds a <%s> element, which is not read there", placeForLog().c_str(),
              ccTextForLog(element).c_str());
        m_nSkippedDepth = 1;
        return;
    }
    const Attributes attributes = readAttributes(atts);

    // Inside a layer's data, tile elements are the layer's tiles, not a
    // tileset's; the rest is not read.
    if (m_tileData.isOpen()) {
        if (element == "tile") {
            const auto gid = attributes.find("gid");
            m_tileData.addTileElement(gid != attributes.end() ? &gid->second : nullptr);
        } else if (element == "chunk") {
            m_tileData.refuse("its tiles are in chunks (an infinite map), which are not read");
        }
        return;
    }

    // A tile's collision shapes would join the map's object groups, and an
    // image of one tile (a tileset of single images) would become the image
    // the whole tileset is cut from.
    if (m_bInTilesetTile && (element == "objectgroup" || element == "image")) {
        const CCTMXTilesetInfo* tileset = lastOf<CCTMXTilesetInfo>(m_pTilesets);
        CCLog("TMX: %s: tileset %s: a tile's own <%s> is not read", placeForLog().c_str(),
              tileset != nullptr ? ccTextForLog(tileset->m_sName).c_str() : "", ccTextForLog(element).c_str());
        m_nSkippedDepth = 1;
        return;
    }

    using Reader = void (CCTMXMapInfo::*)(const Attributes&);
    static const std::pair<const char*, Reader> kReaders[] = {
        {"map", &CCTMXMapInfo::startMap},         {"tileset", &CCTMXMapInfo::startTileset},
        {"tile", &CCTMXMapInfo::startTilesetTile}, {"layer", &CCTMXMapInfo::startLayer},
        {"objectgroup", &CCTMXMapInfo::startObjectGroup}, {"image", &CCTMXMapInfo::startImage},
        {"data", &CCTMXMapInfo::startData},       {"object", &CCTMXMapInfo::startObject},
        {"property", &CCTMXMapInfo::startProperty}, {"polygon", &CCTMXMapInfo::startPolygon},
    };
    for (const auto& reader : kReaders) {
        if (element == reader.first) {
            (this->*reader.second)(attributes);
            return;
        }
    }
}

void CCTMXMapInfo::startMap(const Attributes& attributes) {
    const std::string& orientation = valueOf(attributes, "orientation");
    if (orientation == "orthogonal") m_nOrientation = CCTMXOrientationOrtho;
    else if (orientation == "isometric") m_nOrientation = CCTMXOrientationIso;
    else if (orientation == "hexagonal") m_nOrientation = CCTMXOrientationHex;
    m_tMapSize = CCSize(static_cast<float>(realOf(attributes, "width")),
                        static_cast<float>(realOf(attributes, "height")));
    m_tTileSize = CCSize(static_cast<float>(realOf(attributes, "tilewidth")),
                         static_cast<float>(realOf(attributes, "tileheight")));
    // Every tile of the map would be drawn at one place, or mirrored: the
    // document is read on (a script may go on with the map it drives) and
    // the parse then fails.
    m_sTileSizeFault = tileSizeFault(attributes);
    m_nParentElement = TMXPropertyMap;
}

void CCTMXMapInfo::startTileset(const Attributes& attributes) {
    // A tileset's own properties are not kept: they belong neither to the map
    // nor to the tile read before the tileset. After the tileset, properties
    // go where they went before it.
    if (m_nExternalDepth == 0) m_nParentBeforeTileset = m_nParentElement;
    m_nParentElement = TMXPropertyNone;
    const std::string& source = valueOf(attributes, "source");
    if (!source.empty()) {
        // A tileset file that names another tileset file is not followed:
        // two files naming each other would recurse without end.
        if (m_nExternalDepth > 0) {
            CCLog("TMX: %s: the tileset file %s is not read: tileset files are followed one level",
                  placeForLog().c_str(), ccTextForLog(source).c_str());
            return;
        }
        if (leavesResourceFolders(directoryOfMap(), source)) {
            CCLog("TMX: %s: the tileset file \"%s\" lies outside the resource folders; not read",
                  fileNameForLog().c_str(), ccTextForLog(source).c_str());
            skipTileset();
            return;
        }
        unsigned int firstGid = 0;
        if (!wholeFirstGid(attributes, source, &firstGid)) {
            skipTileset();
            return;
        }
        const std::string path =
            CCFileUtils::sharedFileUtils()->fullPathForFilename((directoryOfMap() + source).c_str());
        m_uCurrentFirstGID = firstGid;
        const unsigned int tilesetsBefore = m_pTilesets->count();
        ++m_nExternalDepth;
        m_sExternalSource = source;
        parseXMLFile(path.c_str());
        m_sExternalSource.clear();
        --m_nExternalDepth;
        m_nSkippedDepth = 0;
        // The firstgid was the file's alone: left over from a file that gave
        // no tileset, the map's next tileset would take it for its own.
        m_uCurrentFirstGID = 0;
        if (m_pTilesets != nullptr && m_pTilesets->count() == tilesetsBefore) {
            CCLog("TMX: %s: the tileset file %s gives no tileset (missing, not XML, or holding none); "
                  "its tiles are in no tileset",
                  fileNameForLog().c_str(), ccTextForLog(source).c_str());
        }
    } else {
        unsigned int firstGid = m_uCurrentFirstGID;
        m_uCurrentFirstGID = 0;
        if (firstGid == 0 && !wholeFirstGid(attributes, valueOf(attributes, "name"), &firstGid)) {
            skipTileset();
            return;
        }
        const std::string& name = valueOf(attributes, "name");
        unsigned int spacing = 0;
        unsigned int margin = 0;
        if (!pixelsBetweenTiles(attributes, "spacing", name, &spacing) ||
            !pixelsBetweenTiles(attributes, "margin", name, &margin)) {
            skipTileset();
            return;
        }
        const CCSize tileSize(static_cast<float>(realOf(attributes, "tilewidth")),
                              static_cast<float>(realOf(attributes, "tileheight")));
        const std::string fault = tileSizeFault(attributes);
        if (!fault.empty()) {
            // Its tiles would be cut from nowhere in its image and drawn as nothing.
            CCLog("TMX: %s: tileset %s: its %s is not a finite number of pixels above 0; the tileset is not read",
                  placeForLog().c_str(), ccTextForLog(name).c_str(), fault.c_str());
            skipTileset();
            return;
        }
        CCTMXTilesetInfo* tileset = new CCTMXTilesetInfo();
        tileset->m_sName = name;
        tileset->m_uFirstGid = firstGid;
        tileset->m_uSpacing = spacing;
        tileset->m_uMargin = margin;
        tileset->m_tTileSize = tileSize;
        m_pTilesets->addObject(tileset);
        tileset->release();
    }
}

void CCTMXMapInfo::skipTileset() {
    // Its image and tiles would go to the tileset read before it. Passed over,
    // its end is not seen: properties go where they went before it now.
    m_nSkippedDepth = 1;
    if (m_nExternalDepth == 0) m_nParentElement = m_nParentBeforeTileset;
}

bool CCTMXMapInfo::pixelsBetweenTiles(const Attributes& attributes, const char* key, const std::string& tileset,
                                      unsigned int* pixels) {
    // A number of 0 or more leading the text counts ("2", "2.0"; "" or "x"
    // give 0); a negative one would be about 4 billion pixels once unsigned.
    const std::string& text = valueOf(attributes, key);
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != ERANGE && value >= 0 && value <= 0xFFFFFFFFll) {
        *pixels = static_cast<unsigned int>(value);
        return true;
    }
    CCLog("TMX: %s: tileset %s: %s \"%s\" is no whole number from 0 to 4294967295; the tileset is not read",
          placeForLog().c_str(), ccTextForLog(tileset).c_str(), key, ccTextForLog(text).c_str());
    return false;
}

bool CCTMXMapInfo::wholeFirstGid(const Attributes& attributes, const std::string& tileset, unsigned int* firstGid) {
    if (wholeOf(attributes, "firstgid", firstGid)) return true;
    CCLog("TMX: %s: tileset %s: firstgid \"%s\" is no whole number from 0 to 4294967295; the tileset is not read",
          placeForLog().c_str(), ccTextForLog(tileset).c_str(), ccTextForLog(valueOf(attributes,
          "firstgid")).c_str());
    return false;
}

void CCTMXMapInfo::startTilesetTile(const Attributes& attributes) {
    CCTMXTilesetInfo* tileset = lastOf<CCTMXTilesetInfo>(m_pTilesets);
    if (tileset == nullptr) return;  // a tile outside any tileset
    m_bInTilesetTile = true;
    unsigned int id = 0;
    if (!wholeOf(attributes, "id", &id) || id > 0xFFFFFFFFu - tileset->m_uFirstGid) {
        // Its properties would land on another tile.
        CCLog("TMX: %s: tileset %s: tile id \"%s\" after firstgid %u is no tile number "
              "(a whole number, up to 4294967295 in all); its properties are not read",
              placeForLog().c_str(), ccTextForLog(tileset->m_sName).c_str(), ccTextForLog(valueOf(attributes,
              "id")).c_str(), tileset->m_uFirstGid);
        m_nParentElement = TMXPropertyNone;
        return;
    }
    m_uParentGID = tileset->m_uFirstGid + id;
    CCDictionary* properties = new CCDictionary();
    m_pTileProperties->setObject(properties, static_cast<int>(m_uParentGID));
    properties->release();
    m_nParentElement = TMXPropertyTile;
}

void CCTMXMapInfo::startLayer(const Attributes& attributes) {
    CCTMXLayerInfo* layer = new CCTMXLayerInfo();
    layer->m_sName = valueOf(attributes, "name");
    layer->m_tLayerSize = CCSize(static_cast<float>(realOf(attributes, "width")),
                                 static_cast<float>(realOf(attributes, "height")));
    layer->m_bVisible = valueOf(attributes, "visible") != "0";
    const std::string& opacity = valueOf(attributes, "opacity");
    if (!opacity.empty()) {
        layer->m_cOpacity = static_cast<unsigned char>(
            static_cast<unsigned int>(toInt(ccReadReal(opacity.c_str()) * 255.0)) & 0xFFu);
    } else {
        layer->m_cOpacity = 255;
    }
    layer->m_tOffset = CCPoint(static_cast<float>(realOf(attributes, "x")),
                               static_cast<float>(realOf(attributes, "y")));
    // Refused at the layer that passes the bound, before its tiles are read.
    m_ullMapTiles += CCTMXLayerInfo::tileCountForSize(layer->m_tLayerSize);
    if (m_ullMapTiles > kCCTMXMaxMapTiles) {
        CCLog("TMX: %s: layer %s: its %gx%g tiles bring the map to %llu, past the %llu a map may hold; "
              "the map is not read",
              fileNameForLog().c_str(), ccTextForLog(layer->m_sName).c_str(), layer->m_tLayerSize.width,
              layer->m_tLayerSize.height,
              m_ullMapTiles, kCCTMXMaxMapTiles);
        m_bTooManyTiles = true;
    }
    m_pLayers->addObject(layer);
    layer->release();
    m_nParentElement = TMXPropertyLayer;
}

void CCTMXMapInfo::startObjectGroup(const Attributes& attributes) {
    CCTMXObjectGroup* group = new CCTMXObjectGroup();
    group->setGroupName(valueOf(attributes, "name").c_str());
    group->setPositionOffset(
        CCPoint(static_cast<float>(realOf(attributes, "x") * m_tTileSize.width),
                static_cast<float>(realOf(attributes, "y") * m_tTileSize.height)));
    m_pObjectGroups->addObject(group);
    group->release();
    m_nParentElement = TMXPropertyObjectGroup;
}

void CCTMXMapInfo::startImage(const Attributes& attributes) {
    CCTMXTilesetInfo* tileset = lastOf<CCTMXTilesetInfo>(m_pTilesets);
    if (tileset == nullptr) return;  // an image outside any tileset
    const std::string& source = valueOf(attributes, "source");
    if (leavesResourceFolders(directoryOfMap(), source)) {
        CCLog("TMX: %s: tileset %s: image \"%s\" lies outside the resource folders; not read",
              placeForLog().c_str(), ccTextForLog(tileset->m_sName).c_str(), ccTextForLog(source).c_str());
        return;
    }
    tileset->m_sSourceImage = directoryOfMap() + source;
}

void CCTMXMapInfo::startData(const Attributes& attributes) {
    // Each data element says its own encoding: a compressed layer does not
    // make the next, uncompressed one fail to inflate.
    m_nLayerAttribs = TMXLayerAttribNone;
    const std::string& encoding = valueOf(attributes, "encoding");
    const std::string& compression = valueOf(attributes, "compression");
    if (encoding == "base64") {
        m_nLayerAttribs |= TMXLayerAttribBase64;
        if (compression == "gzip") m_nLayerAttribs |= TMXLayerAttribGzip;
        else if (compression == "zlib") m_nLayerAttribs |= TMXLayerAttribZlib;
    }
    const CCTMXLayerInfo* layer = lastOf<CCTMXLayerInfo>(m_pLayers);
    m_tileData.start(encoding, compression,
                     layer != nullptr ? CCTMXLayerInfo::tileCountForSize(layer->m_tLayerSize) : 0);
    m_bStoringCharacters = m_tileData.takesText();
    m_sCurrentString.clear();
}

void CCTMXMapInfo::startObject(const Attributes& attributes) {
    CCTMXObjectGroup* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
    if (group == nullptr) return;  // an object outside any group
    CCDictionary* object = new CCDictionary();
    for (const char* key : {"name", "type", "width", "height", "gid"}) {
        object->setObject(text(valueOf(attributes, key)), std::string(key));
    }
    const CCPoint& offset = group->getPositionOffset();
    const long long x = static_cast<long long>(intOf(attributes, "x")) + toInt(offset.x);
    const long long y = static_cast<long long>(toInt(static_cast<double>(m_tMapSize.height) *
                                                     m_tTileSize.height)) -
                        (static_cast<long long>(intOf(attributes, "y")) + toInt(offset.y)) -
                        intOf(attributes, "height");
    // Written whole: a sum past the range of an int is not wrapped into another place.
    object->setObject(CCString::createWithFormat("%lld", x), std::string("x"));
    object->setObject(CCString::createWithFormat("%lld", y), std::string("y"));
    if (CCArray* objects = group->getObjects()) objects->addObject(object);
    object->release();
    m_nParentElement = TMXPropertyObject;
}

void CCTMXMapInfo::startProperty(const Attributes& attributes) {
    const std::string& propertyName = valueOf(attributes, "name");
    CCString* value = text(valueOf(attributes, "value"));
    CCDictionary* target = nullptr;
    switch (m_nParentElement) {
        case TMXPropertyMap: target = m_pProperties; break;
        case TMXPropertyLayer:
            if (CCTMXLayerInfo* layer = lastOf<CCTMXLayerInfo>(m_pLayers)) target = layer->getProperties();
            break;
        case TMXPropertyObjectGroup:
            if (CCTMXObjectGroup* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups)) {
                target = group->getProperties();
            }
            break;
        case TMXPropertyObject:
            if (CCTMXObjectGroup* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups)) {
                target = lastOf<CCDictionary>(group->getObjects());
            }
            break;
        case TMXPropertyTile:
            target = dynamic_cast<CCDictionary*>(
                m_pTileProperties->objectForKey(static_cast<int>(m_uParentGID)));
            break;
        default: break;
    }
    if (target != nullptr) target->setObject(value, propertyName);
}

void CCTMXMapInfo::startPolygon(const Attributes& attributes) {
    CCTMXObjectGroup* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
    CCDictionary* object = group != nullptr ? lastOf<CCDictionary>(group->getObjects()) : nullptr;
    if (object == nullptr) return;  // a polygon outside any object
    const CCPoint& offset = group->getPositionOffset();
    CCArray* points = CCArray::create();
    std::istringstream pairs(valueOf(attributes, "points"));
    std::string pair;
    while (std::getline(pairs, pair, ' ')) {
        if (pair.empty()) continue;
        CCDictionary* point = CCDictionary::create();
        const std::string::size_type comma = pair.find(',');
        const std::string xText = pair.substr(0, comma);
        if (!xText.empty()) {
            const long long x = static_cast<long long>(std::atoi(xText.c_str())) + toInt(offset.x);
            point->setObject(CCString::createWithFormat("%lld", x), std::string("x"));
        }
        if (comma != std::string::npos) {
            const long long y = static_cast<long long>(std::atoi(pair.c_str() + comma + 1)) + toInt(offset.y);
            point->setObject(CCString::createWithFormat("%lld", y), std::string("y"));
        }
        points->addObject(point);
    }
    object->setObject(points, std::string("points"));
}

void CCTMXMapInfo::decodeLayerData() {
    m_bStoringCharacters = false;
    CCTMXLayerInfo* layer = lastOf<CCTMXLayerInfo>(m_pLayers);
    const unsigned int tiles = layer != nullptr ? CCTMXLayerInfo::tileCountForSize(layer->m_tLayerSize) : 0;
    if (layer == nullptr || tiles == 0) {
        m_tileData.close();
        if (layer == nullptr) return;  // data outside any layer
    }
    std::string why;
    unsigned int* gids =
        tiles == 0 ? nullptr
                   : m_tileData.finish(m_sCurrentString, (m_nLayerAttribs & TMXLayerAttribBase64) != 0,
                                       (m_nLayerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) != 0,
                                       tiles, &why);
    // A layer whose tiles cannot all be read has none: a part of them, or
    // numbers read another way than written, would draw another map.
    if (layer->m_bOwnTiles) delete[] layer->m_pTiles;
    layer->m_pTiles = gids;
    layer->m_bOwnTiles = true;
    if (tiles == 0) {
        CCLog("TMX: %s: layer %s: its size %gx%g holds no usable number of tiles; the layer is not read",
              fileNameForLog().c_str(), ccTextForLog(layer->m_sName).c_str(), layer->m_tLayerSize.width,
              layer->m_tLayerSize.height);
    } else if (gids == nullptr) {
        CCLog("TMX: %s: layer %s: %s; the layer is not read", fileNameForLog().c_str(),
              ccTextForLog(layer->m_sName).c_str(),
              why.c_str());
    } else {
        m_sCurrentString.clear();
    }
}

void CCTMXMapInfo::endElement(void* /*ctx*/, const char* name) {
    if (name == nullptr || m_bTooManyTiles) return;
    if (m_nSkippedDepth > 0) {
        --m_nSkippedDepth;
        return;
    }
    const std::string element(name);
    if (element == "data" && ((m_nLayerAttribs & TMXLayerAttribBase64) || m_tileData.isOpen())) {
        decodeLayerData();
    } else if (element == "tile") {
        m_bInTilesetTile = false;
    } else if (element == "tileset") {
        m_bInTilesetTile = false;
        if (m_nExternalDepth == 0) m_nParentElement = m_nParentBeforeTileset;
    } else if (element == "map" || element == "layer" || element == "objectgroup" ||
               element == "object") {
        m_nParentElement = TMXPropertyNone;
    }
}

void CCTMXMapInfo::textHandler(void* /*ctx*/, const char* ch, int len) {
    if (!m_bStoringCharacters || m_bTooManyTiles || ch == nullptr || len <= 0) return;
    m_sCurrentString.append(ch, static_cast<std::string::size_type>(len));
}

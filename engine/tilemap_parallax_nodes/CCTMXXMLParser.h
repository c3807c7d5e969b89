// CCTMXXMLParser.h: reading TMX tile-map documents into plain records: the
// tilesets, the layers with their decoded tile numbers, the object groups and
// the properties of each.
#ifndef ENGINE_TILEMAP_PARALLAX_NODES_CCTMXXMLPARSER_H
#define ENGINE_TILEMAP_PARALLAX_NODES_CCTMXXMLPARSER_H

#include <map>
#include <string>

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "platform/CCCommon.h"
#include "platform/CCSAXParser.h"
#include "tilemap_parallax_nodes/CCTMXTileData.h"

class CCArray;
class CCDictionary;

// Tile numbers: the low 29 bits are the tile id (0: no tile), the top three
// bits flip the tile.
enum ccTMXTileFlags {
    kCCTMXTileHorizontalFlag = 0x80000000,
    kCCTMXTileVerticalFlag = 0x40000000,
    kCCTMXTileDiagonalFlag = 0x20000000,
    kCCFlipedAll = (kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag | kCCTMXTileDiagonalFlag),
    kCCFlippedMask = ~(kCCFlipedAll),
};

enum {
    CCTMXOrientationOrtho = 0,
    CCTMXOrientationHex = 1,
    CCTMXOrientationIso = 2,
};

enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

enum {
    TMXPropertyNone,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

// Layers hold at most this many tiles: a hostile size cannot ask for more memory.
const unsigned int kCCTMXMaxLayerTiles = 16u * 1024u * 1024u;
// The layers of one map hold at most this many tiles together (four layers of
// 1024x1024): each tile costs its number twice and, when drawn, a quad of
// about 100 bytes, so a small file of many large layers could otherwise ask
// for gigabytes.
const unsigned long long kCCTMXMaxMapTiles = 4ull * 1024ull * 1024ull;

class CCTMXLayerInfo : public CCObject {
public:
    CCTMXLayerInfo();
    ~CCTMXLayerInfo() override;

    virtual CCDictionary* getProperties() { return m_pProperties; }
    // Retains the new dictionary, releases the old one.
    virtual void setProperties(CCDictionary* properties);

    // The number of tiles a layer of layerSize holds, or 0 when the size is
    // no whole, usable count (negative, not a number, beyond the tile limit).
    static unsigned int tileCountForSize(const CCSize& layerSize);

    CCDictionary* m_pProperties;  // owned
    std::string m_sName;
    CCSize m_tLayerSize;
    unsigned int* m_pTiles;  // new[], layer width x height GIDs when not null
    bool m_bVisible;
    unsigned char m_cOpacity;
    bool m_bOwnTiles;
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    CCPoint m_tOffset;

private:
    CCTMXLayerInfo(const CCTMXLayerInfo&) = delete;
    CCTMXLayerInfo& operator=(const CCTMXLayerInfo&) = delete;
};

class CCTMXTilesetInfo : public CCObject {
public:
    CCTMXTilesetInfo();
    ~CCTMXTilesetInfo() override;

    // The tile's rectangle inside the tileset image, in pixels (flags ignored).
    CCRect rectForGID(unsigned int gid);
    // The tiles an image of imageSize pixels holds with this tileset's tile
    // size, margin and spacing (the GIDs first GID onwards that rectForGID
    // finds inside it).
    unsigned int tileCountInImage(const CCSize& imageSize) const;

    std::string m_sName;
    unsigned int m_uFirstGid;
    CCSize m_tTileSize;
    unsigned int m_uSpacing;
    unsigned int m_uMargin;
    std::string m_sSourceImage;
    CCSize m_tImageSize;

private:
    // Whole tiles along one side of the image.
    unsigned int tilesAlong(float imageLength, float tileLength) const;

    CCTMXTilesetInfo(const CCTMXTilesetInfo&) = delete;
    CCTMXTilesetInfo& operator=(const CCTMXTilesetInfo&) = delete;
};

class CCTMXMapInfo : public CCObject, public CCSAXDelegator {
public:
    CCTMXMapInfo();
    ~CCTMXMapInfo() override;

    // Autoreleased, or null when the file cannot be read or parsed.
    static CCTMXMapInfo* formatWithTMXFile(const char* tmxFile);
    // Autoreleased, or null for an empty text.
    static CCTMXMapInfo* formatWithXML(const char* tmxString, const char* resourcePath);
    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);

    bool parseXMLFile(const char* xmlFilename);
    bool parseXMLString(const char* xmlString);

    virtual int getOrientation() { return m_nOrientation; }
    virtual void setOrientation(int orientation) { m_nOrientation = orientation; }
    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual CCArray* getLayers() { return m_pLayers; }
    virtual void setLayers(CCArray* layers);
    virtual CCArray* getTilesets() { return m_pTilesets; }
    virtual void setTilesets(CCArray* tilesets);
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual int getParentElement() { return m_nParentElement; }
    virtual void setParentElement(int element) { m_nParentElement = element; }
    virtual unsigned int getParentGID() { return m_uParentGID; }
    virtual void setParentGID(unsigned int gid) { m_uParentGID = gid; }
    virtual int getLayerAttribs() { return m_nLayerAttribs; }
    virtual void setLayerAttribs(int attribs) { m_nLayerAttribs = attribs; }
    virtual bool getStoringCharacters() { return m_bStoringCharacters; }
    virtual void setStoringCharacters(bool storing) { m_bStoringCharacters = storing; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    // CCSAXDelegator. atts: name, value pairs ended by a null entry (a name
    // without a value also ends the list).
    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* ch, int len) override;

    CCDictionary* getTileProperties() { return m_pTileProperties; }
    void setTileProperties(CCDictionary* tileProperties);
    const char* getCurrentString() { return m_sCurrentString.c_str(); }
    void setCurrentString(const char* currentString) {
        m_sCurrentString = currentString != nullptr ? currentString : "";
    }
    const char* getTMXFileName() { return m_sTMXFileName.c_str(); }
    // The map's file name for log lines; a map read from text has none.
    std::string fileNameForLog() const { return m_sTMXFileName.empty() ? "text" : ccTextForLog(m_sTMXFileName); }
    void setTMXFileName(const char* fileName) { m_sTMXFileName = fileName != nullptr ? fileName : ""; }
    // Where the element being read is, for log lines: the map's file name, and
    // inside a tileset file the file as the map names it ("map.tmx: a.tsx").
    std::string placeForLog() const {
        return m_nExternalDepth > 0 ? fileNameForLog() + ": " + ccTextForLog(m_sExternalSource) : fileNameForLog();
    }

private:
    CCTMXMapInfo(const CCTMXMapInfo&) = delete;
    CCTMXMapInfo& operator=(const CCTMXMapInfo&) = delete;

    // An element's attributes by name (the first of two equal names).
    using Attributes = std::map<std::string, std::string>;
    // The readers of each element startElement meets outside a layer's data.
    void startMap(const Attributes& attributes);
    void startTileset(const Attributes& attributes);
    void startTilesetTile(const Attributes& attributes);
    // The tileset's firstgid read whole into *firstGid, or false with a line.
    bool wholeFirstGid(const Attributes& attributes, const std::string& tileset, unsigned int* firstGid);
    // A tileset that is not read: what it holds is passed over with it.
    void skipTileset();
    // The tileset's spacing or margin (key) into *pixels, or false with a line.
    bool pixelsBetweenTiles(const Attributes& attributes, const char* key, const std::string& tileset,
                            unsigned int* pixels);
    // Whether the map read has a tile size that places no tile; said once true.
    bool refusedForItsTileSize() const;
    void startLayer(const Attributes& attributes);
    void startObjectGroup(const Attributes& attributes);
    void startImage(const Attributes& attributes);
    void startData(const Attributes& attributes);
    void startObject(const Attributes& attributes);
    void startProperty(const Attributes& attributes);
    void startPolygon(const Attributes& attributes);

    void internalInit(const char* tmxFileName, const char* resourcePath);
    // Directory of the map file with its "/", else the resource folder and "/".
    std::string directoryOfMap() const;
    void decodeLayerData();

    int m_nOrientation;
    CCSize m_tMapSize;
    CCSize m_tTileSize;
    CCArray* m_pLayers;
    CCArray* m_pTilesets;
    CCArray* m_pObjectGroups;
    int m_nParentElement;
    unsigned int m_uParentGID;
    int m_nLayerAttribs;
    bool m_bStoringCharacters;
    CCDictionary* m_pProperties;
    std::string m_sTMXFileName;
    std::string m_sResources;
    std::string m_sCurrentString;
    CCDictionary* m_pTileProperties;
    unsigned int m_uCurrentFirstGID;
    // Nesting of external tileset files being read: they are followed one level.
    int m_nExternalDepth;
    // The tileset file being read, as the map names it (its source).
    std::string m_sExternalSource;
    // Inside an element of a tileset file that is none of its own (a layer, a
    // whole map): how deep; 0 outside one. Such elements are passed over.
    int m_nSkippedDepth;
    // Inside a tileset's tile element: its collision shapes and its own image
    // are none of the map's, nor the tileset's.
    bool m_bInTilesetTile;
    // What a property belonged to before the map's tileset element being read
    // began: it does again after that element.
    int m_nParentBeforeTileset;
    // The tiles of the layers read so far, and whether they passed
    // kCCTMXMaxMapTiles: the rest of the document is then not read.
    unsigned long long m_ullMapTiles;
    bool m_bTooManyTiles;
    // The side of the map element's tile size that is 0 or less, not finite,
    // or no number, with its text (`tilewidth "0"`); empty when it places tiles.
    std::string m_sTileSizeFault;
    // The data element being read, in whichever form its tiles are.
    CCTMXTileData m_tileData;
};

#endif  // ENGINE_TILEMAP_PARALLAX_NODES_CCTMXXMLPARSER_H

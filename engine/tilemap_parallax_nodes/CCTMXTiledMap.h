// CCTMXTiledMap.h: the node that shows a TMX tile map: one tile layer child per
// visible layer of the file, with the map's object groups and properties.
#ifndef ENGINE_TILEMAP_PARALLAX_NODES_CCTMXTILEDMAP_H
#define ENGINE_TILEMAP_PARALLAX_NODES_CCTMXTILEDMAP_H

#include "nodes/CCNode.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

class CCArray;
class CCDictionary;
class CCString;
class CCTMXLayer;
class CCTMXObjectGroup;

class CCTMXTiledMap : public CCNode {
public:
    CCTMXTiledMap();
    ~CCTMXTiledMap() override;

    // Autoreleased, or null when the file cannot be read or parsed, or a layer
    // has more tiles than a layer can draw.
    static CCTMXTiledMap* create(const char* tmxFile);
    // Autoreleased, or null when the text cannot be parsed.
    static CCTMXTiledMap* createWithXML(const char* tmxString, const char* resourcePath);
    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);

    // Null when there is none (or the name is null).
    CCTMXLayer* layerNamed(const char* layerName);
    CCTMXObjectGroup* objectGroupNamed(const char* groupName);
    CCString* propertyNamed(const char* propertyName);
    CCDictionary* propertiesForGID(int gid);

    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual int getMapOrientation() { return m_nMapOrientation; }
    virtual void setMapOrientation(int orientation) { m_nMapOrientation = orientation; }
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

private:
    CCTMXTiledMap(const CCTMXTiledMap&) = delete;
    CCTMXTiledMap& operator=(const CCTMXTiledMap&) = delete;

    // False (logged) when a layer has more tiles than one layer can draw.
    bool buildWithMapInfo(CCTMXMapInfo* mapInfo);
    CCTMXTilesetInfo* tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    CCSize m_tMapSize;
    CCSize m_tTileSize;
    int m_nMapOrientation;
    CCArray* m_pObjectGroups;     // retained
    CCDictionary* m_pProperties;  // retained
    CCDictionary* m_pTileProperties;  // retained
};

#endif  // ENGINE_TILEMAP_PARALLAX_NODES_CCTMXTILEDMAP_H

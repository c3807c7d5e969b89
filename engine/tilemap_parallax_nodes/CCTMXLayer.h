// CCTMXLayer.h: one layer of a tile map, drawn as a sprite batch: one atlas
// quad per non-empty tile, produced by a single reused sprite. A tile becomes a
// real sprite child only when asked for with tileAt.
#ifndef ENGINE_TILEMAP_PARALLAX_NODES_CCTMXLAYER_H
#define ENGINE_TILEMAP_PARALLAX_NODES_CCTMXLAYER_H

#include <string>
#include <unordered_map>
#include <vector>

#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/ccVertexTypes.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

class CCDictionary;
class CCSprite;
class CCString;

class CCTMXLayer : public CCSpriteBatchNode {
public:
    CCTMXLayer();
    ~CCTMXLayer() override;

    // Autoreleased, or null when the layer cannot be made (no tileset image,
    // more tiles than a layer draws, a tile no tileset holds).
    static CCTMXLayer* create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo,
                              CCTMXMapInfo* mapInfo);
    bool initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo,
                             CCTMXMapInfo* mapInfo);

    // Every tile that is not empty is one quad of the layer's atlas, so a layer
    // draws at most CCTextureAtlas::kMaxCapacity tiles. False, with a log line
    // naming the map's file and the layer, when the info holds more. The count
    // of tiles drawn goes to drawnTiles when it is given.
    static bool tilesFitOneLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo,
                                 unsigned int* drawnTiles = nullptr);

    // Every tile that is not empty must be one its map's tilesets holds: a
    // tileset whose first GID is at most the tile's, and whose image holds it
    // (a tile past its tileset's image would draw another part of the image);
    // flip flags with tile id 0 are no tile of any tileset.
    // False, with a log line naming the map's file, the layer and the first
    // tile that is not, otherwise. Loads the images of the tilesets used.
    // Given the tileset the layer draws from, tiles of other tilesets (which
    // it draws from other places of its own picture) are said in a line.
    static bool tilesInTilesets(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo,
                                const CCTMXTilesetInfo* drawnFrom = nullptr);

    // Builds the quads of all tiles; called once after creation.
    void setupTiles();
    // Frees the tiles and the quad bookkeeping: the layer still draws, but its
    // tiles can no longer be read or changed.
    void releaseMap();

    // Tile coordinates are (column, row), row 0 at the top. Coordinates outside
    // the layer, and every call after releaseMap, are refused: null, 0 or
    // nothing changed, with one log line.
    CCSprite* tileAt(const CCPoint& tileCoordinate);
    unsigned int tileGIDAt(const CCPoint& tileCoordinate);
    // Also the tile's flip flags (when flags is not null).
    unsigned int tileGIDAt(const CCPoint& tileCoordinate, ccTMXTileFlags* flags);
    // A tile id the layer's tileset does not hold is refused (logged): it would
    // be drawn from outside the tileset's image.
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate);
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate, ccTMXTileFlags flags);
    void removeTileAt(const CCPoint& tileCoordinate);
    // In points.
    CCPoint positionAt(const CCPoint& tileCoordinate);
    CCString* propertyNamed(const char* propertyName);

    virtual const CCSize& getLayerSize() { return m_tLayerSize; }
    // The tiles are laid out row by row with this size: a size that holds other
    // than the layer's tiles (or, without tiles, no whole number of them) is
    // refused with a log line and the size stays.
    virtual void setLayerSize(const CCSize& size);
    virtual const CCSize& getMapTileSize() { return m_tMapTileSize; }
    virtual void setMapTileSize(const CCSize& size) { m_tMapTileSize = size; }
    virtual unsigned int* getTiles() { return m_pTiles; }
    // Takes over a new[] array of layer width x height GIDs (freed by the layer).
    virtual void setTiles(unsigned int* tiles);
    virtual CCTMXTilesetInfo* getTileSet() { return m_pTileSet; }
    virtual void setTileSet(CCTMXTilesetInfo* tileSet);
    virtual unsigned int getLayerOrientation() { return m_uLayerOrientation; }
    virtual void setLayerOrientation(unsigned int orientation) { m_uLayerOrientation = orientation; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    const char* getLayerName() { return m_sLayerName.c_str(); }
    void setLayerName(const char* layerName) { m_sLayerName = layerName != nullptr ? layerName : ""; }

    // Tiles are added only through tileAt and setTileGID: other children are ignored.
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCSpriteBatchNode::addChild;
    // A tile sprite taken away empties its tile.
    void removeChild(CCNode* child, bool cleanup) override;
    using CCSpriteBatchNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // A tile sprite drives its tile's quad, whose place is the tile's: tiles
    // are not reordered (refused with a log line).
    void reorderChild(CCNode* child, int zOrder) override;
    // The batch node's quads are the tiles': no sprite is put among them, a
    // tile sprite's quad goes only with its tile (removeChild, removeTileAt),
    // and the tile sprites are not renumbered (refused with a log line).
    void insertChild(CCSprite* child, unsigned int index) override;
    void appendChild(CCSprite* sprite) override;
    void removeSpriteFromAtlas(CCSprite* sprite) override;
    unsigned int rebuildIndexInOrder(CCNode* parent, unsigned int index) override;
    void sortAllChildren() override;
    // Tile sprites take no sprites of their own: their quads would go among
    // the tiles' quads.
    bool takesNestedSprites() const override { return false; }
    void draw() override;
    // Off: every layer draws all its quads, also those that cannot reach the
    // viewport (used to compare pictures with and without leaving them out).
    static void setDrawsVisibleRunsOnly(bool enabled);

private:
    CCTMXLayer(const CCTMXLayer&) = delete;
    CCTMXLayer& operator=(const CCTMXLayer&) = delete;

    // The tile index of a coordinate inside the layer, or false (logged) when
    // the coordinate is outside it or the map was released. A coordinate that
    // is not whole names the cell it falls in, whose whole coordinate goes to
    // cell when given: tiles are placed there.
    bool tileIndex(const CCPoint& pos, const char* caller, unsigned int* z, CCPoint* cell = nullptr);
    CCPoint calculateLayerOffset(const CCPoint& offset);
    CCPoint positionForOrthoAt(const CCPoint& pos);
    CCPoint positionForIsoAt(const CCPoint& pos);
    CCPoint positionForHexAt(const CCPoint& pos);
    int vertexZForPos(const CCPoint& pos);
    void parseInternalProperties();
    CCSprite* reusedTileWithRect(const CCRect& rect);
    void setupTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid);
    CCRect tileRectForGID(unsigned int gid);
    bool appendTileForGID(unsigned int gid, const CCPoint& pos);
    // What the tiles of one GID share: the texture coordinates and colours of
    // the quad, and its corners before they are moved into place.
    struct TileQuad {
        ccV3F_C4B_T2F_Quad quad;
        float x1, y1, x2, y2;
    };
    using TileQuads = std::unordered_map<unsigned int, TileQuad>;
    // appendTileForGID for a tile that is not turned (no diagonal flag): the
    // quad of the first tile of its GID, moved.
    bool appendMovedTile(unsigned int gid, const CCPoint& pos, TileQuads* shapes);
    bool insertTileForGID(unsigned int gid, const CCPoint& pos);
    void updateTileForGID(unsigned int gid, const CCPoint& pos);
    // Position of z in the atlas index array, or false.
    bool atlasIndexForExistantZ(unsigned int z, unsigned int* index);
    unsigned int atlasIndexForNewZ(unsigned int z);
    CCSprite* tileSpriteAt(unsigned int z);
    // Whether the layer's tileset holds the tile id gid (true without a
    // tileset or texture to tell); logged when it does not.
    bool tileSetHolds(unsigned int gid);

    CCSize m_tLayerSize;
    CCSize m_tMapTileSize;
    unsigned int* m_pTiles;
    // How many GIDs m_pTiles holds (the layer size may be changed afterwards).
    unsigned int m_uTileCount;
    CCTMXTilesetInfo* m_pTileSet;  // retained
    unsigned int m_uLayerOrientation;
    CCDictionary* m_pProperties;  // retained
    std::string m_sLayerName;
    unsigned char m_cOpacity;
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    int m_nVertexZvalue;
    bool m_bUseAutomaticVertexZ;
    float m_fAlphaFuncValue;
    CCSprite* m_pReusedTile;  // owned, never a child
    // For each atlas quad in order, the tile index of its tile; ascending.
    std::vector<unsigned int> m_atlasIndexArray;
    // Drawing only the quads that may reach the viewport (see draw): the box,
    // in the layer's space, of each run of consecutive atlas quads, made again
    // whenever the atlas changed.
    struct RunBox {
        float lo[3];
        float hi[3];
    };
    std::vector<RunBox> m_runBoxes;
    unsigned int m_uBoxedQuads;
    void boxRuns();
    bool drawVisibleRuns();
    float m_fContentScaleFactor;
};

#endif  // ENGINE_TILEMAP_PARALLAX_NODES_CCTMXLAYER_H

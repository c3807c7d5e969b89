// CCTileMapAtlas.h: a tile map laid out by a TGA image: each pixel is a cell and
// its red value names the tile of the tile sheet drawn there (0: empty). All
// tiles are quads of one atlas node.
#ifndef ENGINE_TILEMAP_PARALLAX_NODES_CCTILEMAPATLAS_H
#define ENGINE_TILEMAP_PARALLAX_NODES_CCTILEMAPATLAS_H

#include "misc_nodes/CCAtlasNode.h"
#include "support/TGAlib.h"

class CCDictionary;

class CCTileMapAtlas : public CCAtlasNode {
public:
    CCTileMapAtlas();
    ~CCTileMapAtlas() override;

    // Autoreleased, or null when the map or the tile sheet cannot be loaded.
    static CCTileMapAtlas* create(const char* tile, const char* mapFile, int tileWidth, int tileHeight);
    bool initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight);

    // The cell's value; black for a cell outside the map or after releaseMap.
    ccColor3B tileAt(const CCPoint& position);
    // Changes a non-empty cell (empty cells cannot be filled); cells outside
    // the map and calls after releaseMap are refused (logged).
    void setTile(const ccColor3B& tile, const CCPoint& position);
    // Frees the map image and the cell dictionary: the tiles stay drawn.
    void releaseMap();

    virtual ccTGAImage* getTGAInfo() { return m_pTGAInfo; }
    // Takes over the record (freed by this node); the old one is freed.
    virtual void setTGAInfo(ccTGAImage* info);

    void updateAtlasValues() override;

private:
    CCTileMapAtlas(const CCTileMapAtlas&) = delete;
    CCTileMapAtlas& operator=(const CCTileMapAtlas&) = delete;

    bool loadTGAfile(const char* file);
    void calculateItemsToRender();
    // The cell's pixel, or null outside the map or without one.
    unsigned char* pixelAt(const CCPoint& position, const char* caller);
    void updateAtlasValueAt(const CCPoint& pos, const ccColor3B& value, unsigned int index);

    ccTGAImage* m_pTGAInfo;     // owned
    CCDictionary* m_pPosToAtlasIndex;  // retained
    int m_nItemsToRender;
};

#endif  // ENGINE_TILEMAP_PARALLAX_NODES_CCTILEMAPATLAS_H

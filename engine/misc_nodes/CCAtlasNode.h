// CCAtlasNode.h: the base of nodes that draw a tile sheet of equally sized items
// as a run of quads of one texture atlas, tinted with one colour through a shader
// uniform. Subclasses fill the quads in updateAtlasValues.
#ifndef ENGINE_MISC_NODES_CCATLASNODE_H
#define ENGINE_MISC_NODES_CCATLASNODE_H

#include "nodes/CCNodeRGBA.h"
#include "platform/CCGL.h"
#include "textures/CCProtocols.h"

class CCTexture2D;
class CCTextureAtlas;

class CCAtlasNode : public CCNodeRGBA, public CCTextureProtocol {
public:
    CCAtlasNode();
    ~CCAtlasNode() override;

    // Autoreleased, or null when the file gives no texture or the sizes are unusable.
    static CCAtlasNode* create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                               unsigned int itemsToRender);
    bool initWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                          unsigned int itemsToRender);
    // False for a null texture, an item size of 0 or a capacity the atlas refuses.
    bool initWithTexture(CCTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight,
                         unsigned int itemsToRender);

    virtual CCTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    virtual void setTextureAtlas(CCTextureAtlas* textureAtlas);
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override;
    virtual unsigned int getQuadsToDraw() { return m_uQuadsToDraw; }
    virtual void setQuadsToDraw(unsigned int quadsToDraw) { m_uQuadsToDraw = quadsToDraw; }
    // Subclasses rebuild their quads here.
    virtual void updateAtlasValues() {}
    CCTexture2D* getTexture() override;
    void setTexture(CCTexture2D* texture) override;

    void draw() override;

    // The colour as set, before opacity is multiplied in (while opacity modifies RGB).
    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;
    void setOpacity(GLubyte opacity) override;
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }

    // Measure the texture in pixels instead of points (the director's statistics
    // labels); set it before the first update.
    void setIgnoresContentScale(bool ignore) { m_bIgnoreContentScaleFactor = ignore; }
    bool getIgnoresContentScale() const { return m_bIgnoreContentScaleFactor; }

    int getItemsPerRow() const { return m_uItemsPerRow; }
    int getItemsPerColumn() const { return m_uItemsPerColumn; }
    unsigned int getItemWidth() const { return m_uItemWidth; }
    unsigned int getItemHeight() const { return m_uItemHeight; }

protected:
    void calculateMaxItems();
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    int m_uItemsPerRow;
    int m_uItemsPerColumn;
    unsigned int m_uItemWidth;
    unsigned int m_uItemHeight;
    ccColor3B m_tColorUnmodified;
    CCTextureAtlas* m_pTextureAtlas;  // owned
    bool m_bIsOpacityModifyRGB;
    ccBlendFunc m_tBlendFunc;
    unsigned int m_uQuadsToDraw;
    GLint m_nUniformColor;
    // The program m_nUniformColor was looked up in: a script may give the node
    // another program, where that location names another uniform or none.
    GLuint m_uUniformColorProgram;
    bool m_bIgnoreContentScaleFactor;

private:
    CCAtlasNode(const CCAtlasNode&) = delete;
    CCAtlasNode& operator=(const CCAtlasNode&) = delete;
};

#endif  // ENGINE_MISC_NODES_CCATLASNODE_H

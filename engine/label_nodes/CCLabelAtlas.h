// CCLabelAtlas.h: a fixed-width label drawn from a character map: an image cut
// into equally sized cells in character-code order from a start character, one
// quad per byte of the text.
#ifndef ENGINE_LABEL_NODES_CCLABELATLAS_H
#define ENGINE_LABEL_NODES_CCLABELATLAS_H

#include <bitset>
#include <string>

#include "label_nodes/CCLabelProtocol.h"
#include "misc_nodes/CCAtlasNode.h"

class CCLabelAtlas : public CCAtlasNode, public CCLabelProtocol {
public:
    CCLabelAtlas();
    ~CCLabelAtlas() override;

    // Autoreleased, or null when the map gives no texture or the cell size is 0.
    // Only the low 8 bits of startCharMap count.
    static CCLabelAtlas* create(const char* string, const char* charMapFile,
                                unsigned int itemWidth, unsigned int itemHeight,
                                unsigned int startCharMap);
    // From a description property list ("textureFilename", "itemWidth",
    // "itemHeight", "firstChar"); null when it is unreadable or incomplete.
    static CCLabelAtlas* create(const char* string, const char* fntFile);

    bool initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                        unsigned int itemHeight, unsigned int startCharMap);
    bool initWithString(const char* string, CCTexture2D* texture, unsigned int itemWidth,
                        unsigned int itemHeight, unsigned int startCharMap);
    bool initWithString(const char* string, const char* fntFile);

    // Null counts as the empty text. A text longer than the atlas can ever hold is
    // refused and the label keeps its old one. Characters the map has no cell for
    // are drawn from past its image and said in a line, each once per label (a
    // counter set every frame says its missing characters once).
    void setString(const char* label) override;
    const char* getString() override { return m_sString.c_str(); }

    void updateAtlasValues() override;

    unsigned char getMapStartChar() const { return m_uMapStartChar; }

protected:
    std::string m_sString;
    unsigned char m_uMapStartChar;

private:
    friend class CCDirector;  // its statistics labels pad with spaces on purpose
    void sayCharactersOutsideTheMap();

    std::bitset<256> m_saidOutsideTheMap;
};

#endif  // ENGINE_LABEL_NODES_CCLABELATLAS_H

// CCLabelBMFont.h: bitmap fonts (the BMFont text format: one page image, a glyph
// rectangle, offsets and advance per character, kerning pairs), the process-wide
// cache of parsed fonts, and the label that draws text with them: a sprite batch
// node with one glyph sprite per visible character.
#ifndef ENGINE_LABEL_NODES_CCLABELBMFONT_H
#define ENGINE_LABEL_NODES_CCLABELBMFONT_H

#include <set>
#include <string>
#include <vector>

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "label_nodes/CCLabelProtocol.h"
#include "nodes/CCNodeRGBA.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/ccTextDefinition.h"

// One character of a font, in pixels of the page image.
struct ccBMFontDef {
    unsigned int charID;
    CCRect rect;
    short xOffset;
    short yOffset;
    short xAdvance;
};

struct tCCFontDefHashElement;
struct tCCKerningHashElement;

// A parsed font file. Font files arrive with game updates: a line with a number
// that is malformed or out of range (ids beyond U+10FFFF, negative or huge sizes,
// offsets outside 16 bits), or a page line without a quoted file name, rejects the
// whole file; a character line without an id or a kerning line without both codes
// is skipped, and other missing fields read as 0.
class CCBMFontConfiguration : public CCObject {
public:
    CCBMFontConfiguration();
    ~CCBMFontConfiguration() override;

    // Autoreleased; null when the file cannot be read or is rejected.
    static CCBMFontConfiguration* create(const char* FNTfile);
    bool initWithFNTfile(const char* FNTfile);

    // Line height in pixels.
    int getCommonHeight() const { return m_nCommonHeight; }
    // Path of the page image; empty when the file names no page.
    const std::string& getAtlasName() const { return m_sAtlasName; }
    // Every id a character line defined; null before parsing.
    const std::set<unsigned int>* getCharacterSet() const { return m_pCharacterSet; }
    // The definition of a character (the last one given for a repeated id), or null.
    const ccBMFontDef* fontDefForCharacter(unsigned int id) const;
    // Kerning between two consecutive characters, 0 when the font has none.
    int kerningAmountForFirst(unsigned short first, unsigned short second) const;

    // Parses a font file into this configuration; the new character set, or null
    // when the file cannot be read or is rejected.
    std::set<unsigned int>* parseConfigFile(const char* controlFile);

private:
    CCBMFontConfiguration(const CCBMFontConfiguration&) = delete;
    CCBMFontConfiguration& operator=(const CCBMFontConfiguration&) = delete;

    bool parseLine(const std::string& line, const char* controlFile);
    bool parseCharacterDefinition(const std::string& line);
    bool parseKerningEntry(const std::string& line);
    bool parseCommonArguments(const std::string& line);
    bool parseImageFileName(const std::string& line, const char* controlFile);
    void purgeTables();

    tCCFontDefHashElement* m_pFontDefDictionary;
    int m_nCommonHeight;
    std::string m_sAtlasName;
    tCCKerningHashElement* m_pKerningDictionary;
    std::set<unsigned int>* m_pCharacterSet;
    std::string m_sParseError;
    // The page images the file names, each once, the last one named last;
    // kept while it is parsed.
    std::vector<std::string> m_pageNames;
};

// The cached configuration of a font file (keyed by the name as given), parsed on
// first use; null when it cannot be parsed (nothing is cached then).
CCBMFontConfiguration* FNTConfigLoadFile(const char* file);
// Empties and forgets the cache; labels keep the configurations they hold.
void FNTConfigRemoveCache();

enum {
    kCCLabelAutomaticWidth = -1,
};

class CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    // Glyphs laid out per label; characters beyond are kept in the text but not drawn.
    static const int kMaxGlyphs = 65536;

    CCLabelBMFont();
    ~CCLabelBMFont() override;

    static void purgeCachedData();

    static CCLabelBMFont* create();
    // Null when the font file cannot be parsed.
    static CCLabelBMFont* create(const char* str, const char* fntFile,
                                 float width = kCCLabelAutomaticWidth,
                                 CCTextAlignment alignment = kCCTextAlignmentLeft);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width,
                                 CCTextAlignment alignment, CCPoint imageOffset);

    bool init() override;
    bool initWithString(const char* str, const char* fntFile, float width = kCCLabelAutomaticWidth,
                        CCTextAlignment alignment = kCCTextAlignmentLeft,
                        CCPoint imageOffset = CCPointZero);

    // The text as set (UTF-8), never the wrapped one. Null counts as "".
    void setString(const char* newString) override;
    virtual void setString(const char* newString, bool needUpdateLabel);
    const char* getString() override { return m_sInitialStringUTF8.c_str(); }
    virtual void setCString(const char* label);
    // Wraps the text to the width and aligns its lines.
    virtual void updateLabel();
    virtual void setAlignment(CCTextAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    // CCRGBAProtocol.
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    GLubyte getOpacity() override { return m_cRealOpacity; }
    GLubyte getDisplayedOpacity() override { return m_cDisplayedOpacity; }
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    // Always false, although setOpacity and setColor do cascade while enabled.
    bool isCascadeOpacityEnabled() override { return false; }
    void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) override {
        m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
    }
    const ccColor3B& getColor() override { return m_tRealColor; }
    const ccColor3B& getDisplayedColor() override { return m_tDisplayedColor; }
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    bool isCascadeColorEnabled() override { return false; }
    void setCascadeColorEnabled(bool cascadeColorEnabled) override {
        m_bCascadeColorEnabled = cascadeColorEnabled;
    }

    // A UTF-16 text (one unit per character, zero-ended); with needUpdateLabel it
    // becomes the text as set and is wrapped and aligned.
    virtual void setString(unsigned short* newString, bool needUpdateLabel);

    // Glyph edges are measured with the scale, so scaling wraps the text again.
    using CCNode::setScale;
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setAnchorPoint(const CCPoint& point) override;

    // Nothing for null, the current name or a font that cannot be parsed.
    void setFntFile(const char* fntFile);
    const char* getFntFile() { return m_sFntFile.c_str(); }
    CCBMFontConfiguration* getConfiguration() { return m_pConfiguration; }

    CCTextAlignment getAlignment() const { return m_pAlignment; }
    float getWidth() const { return m_fWidth; }
    bool getLineBreakWithoutSpace() const { return m_bLineBreakWithoutSpaces; }
    // The text as laid out (after wrapping), UTF-16, zero-ended; may be null.
    const unsigned short* getCurrentString() const { return m_sString; }

protected:
    // Lays the glyphs of the current string out (no wrapping, no alignment).
    void createFontChars();
    // The first sprite child with each tag in [0, length) (only visible ones when asked).
    void glyphSprites(int length, bool visibleOnly, std::vector<CCSprite*>* out);

    unsigned short* m_sString;
    std::string m_sFntFile;
    unsigned short* m_sInitialString;
    std::string m_sInitialStringUTF8;
    CCTextAlignment m_pAlignment;
    float m_fWidth;
    CCBMFontConfiguration* m_pConfiguration;
    bool m_bLineBreakWithoutSpaces;
    // Whether the text set last was said to be cut at kMaxGlyphs: its layouts
    // after the first say nothing more.
    bool m_bToldTextCut;
    CCPoint m_tImageOffset;
    GLubyte m_cDisplayedOpacity;
    GLubyte m_cRealOpacity;
    ccColor3B m_tDisplayedColor;
    ccColor3B m_tRealColor;
    bool m_bCascadeColorEnabled;
    bool m_bCascadeOpacityEnabled;
    bool m_bIsOpacityModifyRGB;

private:
    CCLabelBMFont(const CCLabelBMFont&) = delete;
    CCLabelBMFont& operator=(const CCLabelBMFont&) = delete;
};

#endif  // ENGINE_LABEL_NODES_CCLABELBMFONT_H

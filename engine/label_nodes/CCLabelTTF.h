// CCLabelTTF.h: a label in a system font or a font file of the game's: a sprite
// whose texture is the text rendered by the platform's text renderer. Every
// effective change of text, font, size, box or alignment renders a new texture.
#ifndef ENGINE_LABEL_NODES_CCLABELTTF_H
#define ENGINE_LABEL_NODES_CCLABELTTF_H

#include <string>

#include "label_nodes/CCLabelProtocol.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/ccTextDefinition.h"

class CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    CCLabelTTF();
    ~CCLabelTTF() override;

    static CCLabelTTF* create();
    // Centred in its natural size.
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize,
                              const CCSize& dimensions, CCTextAlignment hAlignment);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize,
                              const CCSize& dimensions, CCTextAlignment hAlignment,
                              CCVerticalTextAlignment vAlignment);

    // An empty "Helvetica" label of 12 points, aligned left.
    bool init() override;
    // Aligned left (where the three-argument create centres).
    bool initWithString(const char* string, const char* fontName, float fontSize);
    bool initWithString(const char* string, const char* fontName, float fontSize,
                        const CCSize& dimensions, CCTextAlignment hAlignment);
    bool initWithString(const char* string, const char* fontName, float fontSize,
                        const CCSize& dimensions, CCTextAlignment hAlignment,
                        CCVerticalTextAlignment vAlignment);

    // A null text counts as empty.
    void setString(const char* label) override;
    const char* getString() override;

    CCTextAlignment getHorizontalAlignment() { return m_hAlignment; }
    void setHorizontalAlignment(CCTextAlignment alignment);
    CCVerticalTextAlignment getVerticalAlignment() { return m_vAlignment; }
    void setVerticalAlignment(CCVerticalTextAlignment verticalAlignment);
    // The text box in points; (0, 0) lets the text take its natural size.
    CCSize getDimensions() { return m_tDimensions; }
    void setDimensions(const CCSize& dim);
    float getFontSize() { return m_fFontSize; }
    void setFontSize(float fontSize);
    const char* getFontName() { return m_fontName.c_str(); }
    // A family name or a font file; a null name counts as empty (the default font).
    void setFontName(const char* fontName);

protected:
    // Renders the text into a new texture and shows all of it.
    void updateTexture();
    _ccFontDefinition prepareFontDefinition();

    CCSize m_tDimensions;
    CCTextAlignment m_hAlignment;
    CCVerticalTextAlignment m_vAlignment;
    std::string m_fontName;
    float m_fFontSize;
    std::string m_string;
};

#endif  // ENGINE_LABEL_NODES_CCLABELTTF_H

// CCLabelTTF.cpp: the label's state and its re-rendering after each change.
#include "label_nodes/CCLabelTTF.h"

#include <cmath>

#include "base/CCCreateHelpers.h"
#include "director/CCDirector.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "textures/CCTexture2D.h"

namespace {

// Pixels for the renderer: scripts may pass any number, and the conversion to
// an integer must stay defined. Anything the renderer cannot draw still fails there.
float toPixels(float points, float scale) {
    const float pixels = points * scale;
    // NaN and infinity fail isfinite, so they become 0 just as negative values do; the test has to
    // come before fmin, which would return the cap for a NaN.
    if (!std::isfinite(pixels) || pixels < 0.0f) return 0.0f;
    // The cap stays below the largest 32-bit int (about 2.147e9), so the cast to int in
    // prepareFontDefinition cannot overflow.
    return std::fmin(pixels, 1.0e9f);
}

}  // namespace

CCLabelTTF::CCLabelTTF()
    : m_tDimensions(CCSize(0, 0)),
      m_hAlignment(kCCTextAlignmentCenter),
      m_vAlignment(kCCVerticalTextAlignmentTop),
      m_fFontSize(0.0f) {}

CCLabelTTF::~CCLabelTTF() = default;

CCLabelTTF* CCLabelTTF::create() {
    CCLabelTTF* label = new CCLabelTTF();
    return autoreleasedOrDeleted(label, label->init());
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize) {
    // The short create centres the text, while the short initWithString aligns it left.
    return create(string, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentCenter,
                  kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize,
                               const CCSize& dimensions, CCTextAlignment hAlignment) {
    return create(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize,
                               const CCSize& dimensions, CCTextAlignment hAlignment,
                               CCVerticalTextAlignment vAlignment) {
    CCLabelTTF* label = new CCLabelTTF();
    return autoreleasedOrDeleted(
        label, label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment));
}

bool CCLabelTTF::init() {
    // With an empty text, setString finds nothing changed and returns early, so no texture is
    // rendered here; only the font, size and alignment are stored for the first real text.
    return initWithString("", "Helvetica", 12, CCSize(0, 0), kCCTextAlignmentLeft,
                          kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize) {
    return initWithString(string, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentLeft,
                          kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize,
                                const CCSize& dimensions, CCTextAlignment hAlignment) {
    return initWithString(string, fontName, fontSize, dimensions, hAlignment,
                          kCCVerticalTextAlignmentTop);
}

// Returns false only when the sprite's own init fails. A text that cannot be rendered still gives
// true, because updateTexture reports nothing back and just shows an empty sprite.
bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize,
                                const CCSize& dimensions, CCTextAlignment hAlignment,
                                CCVerticalTextAlignment vAlignment) {
    if (!CCSprite::init()) return false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    // The fields are written directly rather than through the setters, which could each render the
    // text; setString must stay last so that its single render sees all of them.
    m_tDimensions = CCSize(dimensions.width, dimensions.height);
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    m_fontName = fontName != nullptr ? fontName : "";
    m_fFontSize = fontSize;
    // The sprite's init dropped whatever was shown: a text equal to the one set
    // before must still be drawn.
    m_string.clear();
    setString(string);
    return true;
}

void CCLabelTTF::setString(const char* label) {
    // Null counts as an empty text. Going from some text to an empty one still reaches
    // updateTexture, which then clears the sprite.
    const char* text = label != nullptr ? label : "";
    if (m_string == text) return;
    m_string = text;
    updateTexture();
}

const char* CCLabelTTF::getString() { return m_string.c_str(); }

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment) {
    if (alignment == m_hAlignment) return;
    m_hAlignment = alignment;
    // With no text there is nothing to redraw: the new value is only stored, and the next
    // setString picks it up. The other style setters below do the same.
    if (!m_string.empty()) updateTexture();
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment verticalAlignment) {
    if (verticalAlignment == m_vAlignment) return;
    m_vAlignment = verticalAlignment;
    if (!m_string.empty()) updateTexture();
}

void CCLabelTTF::setDimensions(const CCSize& dim) {
    if (dim.width == m_tDimensions.width && dim.height == m_tDimensions.height) return;
    m_tDimensions = dim;
    if (!m_string.empty()) updateTexture();
}

void CCLabelTTF::setFontSize(float fontSize) {
    // The comparison is exact and in unscaled points, so any difference renders again, even one
    // that truncates to the same pixel size.
    if (fontSize == m_fFontSize) return;
    m_fFontSize = fontSize;
    if (!m_string.empty()) updateTexture();
}

void CCLabelTTF::setFontName(const char* fontName) {
    const char* name = fontName != nullptr ? fontName : "";
    if (m_fontName == name) return;
    m_fontName = name;
    if (!m_string.empty()) updateTexture();
}

// Collects the current fields into what the texture renderer takes, converting points to pixels
// with the director's content scale factor. It is called on each render, so a changed factor takes
// effect only at the next one.
_ccFontDefinition CCLabelTTF::prepareFontDefinition() {
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    _ccFontDefinition definition;
    definition.m_fontName = m_fontName;
    // The fraction is cut off, not rounded: 12.7 points at scale 1 give 12, and at scale 2 give 25
    // (from 25.4).
    definition.m_fontSize = static_cast<int>(toPixels(m_fFontSize, scale));
    definition.m_alignment = m_hAlignment;
    definition.m_vertAlignment = m_vAlignment;
    definition.m_dimensions =
        CCSize(toPixels(m_tDimensions.width, scale), toPixels(m_tDimensions.height, scale));
    // The glyphs are drawn white so that the sprite's colour, multiplied in by the shader, alone
    // decides the tint.
    definition.m_fontFillColor = ccColor3B{255, 255, 255};
    definition.m_shadow.m_shadowEnabled = false;
    definition.m_stroke.m_strokeEnabled = false;
    return definition;
}

void CCLabelTTF::updateTexture() {
    // A new texture is made for each render instead of reusing the one on show. The reference from
    // new belongs to this method and is given up by the release at the end, on both paths.
    CCTexture2D* texture = new CCTexture2D();
    if (texture->initWithString(m_string.c_str(), prepareFontDefinition())) {
        setTexture(texture);
        CCRect rect(0, 0, 0, 0);
        rect.size = texture->getContentSize();
        // The rectangle must follow the texture, since each text can give another size; keeping
        // the old one would crop or stretch the new image.
        setTextureRect(rect);
    } else {
        // Nothing drawable (an empty text, a font that cannot be loaded, a size
        // or box too large): show nothing rather than a texture without pixels.
        setTexture(nullptr);
        setTextureRect(CCRect(0, 0, 0, 0));
    }
    texture->release();
}

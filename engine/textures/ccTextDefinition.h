// ccTextDefinition.h: text alignments and the description of a text a label hands
// to the texture when it renders its string.
#ifndef ENGINE_TEXTURES_CCTEXTDEFINITION_H
#define ENGINE_TEXTURES_CCTEXTDEFINITION_H

#include <string>

#include "base/CCGeometry.h"
#include "base/ccTypes.h"

// Plain value records that nest by value, so copying a font definition copies its shadow and
// stroke too; a default one describes white text, centred across and set at the top, with both
// effects off.
enum CCVerticalTextAlignment {
    kCCVerticalTextAlignmentTop,
    kCCVerticalTextAlignmentCenter,
    kCCVerticalTextAlignmentBottom,
};

enum CCTextAlignment {
    kCCTextAlignmentLeft,
    kCCTextAlignmentCenter,
    kCCTextAlignmentRight,
};

// Offset, blur and opacity start at zero, so turning on the flag alone describes a shadow with no
// offset and zero opacity.
struct ccFontShadow {
    bool m_shadowEnabled = false;
    CCSize m_shadowOffset = CCSize(0, 0);
    float m_shadowBlur = 0.0f;
    float m_shadowOpacity = 0.0f;
};

struct ccFontStroke {
    bool m_strokeEnabled = false;
    ccColor3B m_strokeColor = {0, 0, 0};
    float m_strokeSize = 0.0f;
};

struct _ccFontDefinition {
    std::string m_fontName;
    int m_fontSize = 0;
    CCTextAlignment m_alignment = kCCTextAlignmentCenter;
    CCVerticalTextAlignment m_vertAlignment = kCCVerticalTextAlignmentTop;
    CCSize m_dimensions = CCSize(0, 0);
    ccColor3B m_fontFillColor = {255, 255, 255};
    ccFontShadow m_shadow;
    ccFontStroke m_stroke;
};
typedef _ccFontDefinition ccFontDefinition;

#endif  // ENGINE_TEXTURES_CCTEXTDEFINITION_H

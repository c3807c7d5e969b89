// LuaEnumRanges.h: the lowest and highest declared values of each enumeration
// that a bound function takes, for toluafix_enumarg. An enumeration without a
// fixed underlying type can hold only the values of its declared range; a
// number from a script outside it is refused before it reaches the engine. A
// bound function with a parameter of a new such enumeration does not compile
// until its range is here.
#ifndef SCRIPTING_LUA_BINDINGS_LUAENUMRANGES_H
#define SCRIPTING_LUA_BINDINGS_LUAENUMRANGES_H

#include "LuaBindingSupport.h"
#include "layers_scenes/CCTransition.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCImage.h"
#include "textures/CCTexture2D.h"
#include "textures/ccTextDefinition.h"

#define TOLUAFIX_ENUM_RANGE(E, first, last)             \
    template <>                                         \
    struct toluafix_enum_range<E> {                     \
        static constexpr long long lo = (first);        \
        static constexpr long long hi = (last);         \
    }

TOLUAFIX_ENUM_RANGE(CCImage::EImageFormat, CCImage::kFmtJpg, CCImage::kFmtUnKnown);
// Vertical nibble over horizontal nibble: 0x11 (top left) to 0x33 (centre).
TOLUAFIX_ENUM_RANGE(CCImage::ETextAlign, CCImage::kAlignTopLeft, CCImage::kAlignCenter);
TOLUAFIX_ENUM_RANGE(CCTexture2DPixelFormat, kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_PVRTC2);
TOLUAFIX_ENUM_RANGE(tCCImageFormat, kCCImageFormatJPEG, kCCImageFormatPNG);
TOLUAFIX_ENUM_RANGE(tOrientation, kCCTransitionOrientationLeftOver, kCCTransitionOrientationRightOver);
TOLUAFIX_ENUM_RANGE(CCTextAlignment, kCCTextAlignmentLeft, kCCTextAlignmentRight);
TOLUAFIX_ENUM_RANGE(CCVerticalTextAlignment, kCCVerticalTextAlignmentTop, kCCVerticalTextAlignmentBottom);

#undef TOLUAFIX_ENUM_RANGE

#endif

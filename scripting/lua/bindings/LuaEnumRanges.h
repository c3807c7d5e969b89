// LuaEnumRanges.h: the lowest and highest declared values of each enumeration
// that a bound function takes, for toluafix_enumarg. An enumeration without a
// fixed underlying type can hold only the values of its declared range; an
// integer from a script outside it is refused before it reaches the engine. A
// bound function with a parameter of a new such enumeration does not compile
// until its range is here.
//
// An enumeration that a function answering for every value takes (see
// toluafix_enumarg_any) also names other(n): the value in its range that the
// engine treats as it would treat the integer n.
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
#define TOLUAFIX_ENUM_RANGE_OTHER(E, first, last, standIn) \
    template <>                                           \
    struct toluafix_enum_range<E> {                       \
        static constexpr long long lo = (first);          \
        static constexpr long long hi = (last);           \
        static E other(int) { return (standIn); }         \
    }

// Decoders: WebP and raw data have their own; any other value, known or not,
// lets the decoder find the format from the data, as kFmtUnKnown does.
TOLUAFIX_ENUM_RANGE_OTHER(CCImage::EImageFormat, CCImage::kFmtJpg, CCImage::kFmtUnKnown, CCImage::kFmtUnKnown);

// Vertical nibble over horizontal nibble: 0x11 (top left) to 0x33 (centre).
// The text renderer reads the two nibbles of any mask: vertical 1 top, 3
// middle, anything else bottom; horizontal 2 right, 3 centre, anything else
// left. A mask outside the range stands for the declared one read alike.
template <>
struct toluafix_enum_range<CCImage::ETextAlign> {
    static constexpr long long lo = CCImage::kAlignTopLeft;
    static constexpr long long hi = CCImage::kAlignCenter;
    static CCImage::ETextAlign other(int n) {
        const unsigned vertical = (static_cast<unsigned>(n) >> 4) & 0xFu;
        const unsigned horizontal = static_cast<unsigned>(n) & 0xFu;
        return static_cast<CCImage::ETextAlign>(((vertical == 1 || vertical == 3 ? vertical : 2u) << 4) |
                                                (horizontal == 2 || horizontal == 3 ? horizontal : 1u));
    }
};

// A format past the last names no format: the one after PVRTC2, which the
// type holds (its range is that of 4 bits), stands for all of them.
TOLUAFIX_ENUM_RANGE_OTHER(CCTexture2DPixelFormat, kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_PVRTC2,
                          static_cast<CCTexture2DPixelFormat>(kCCTexture2DPixelFormat_PVRTC2 + 1));

// The render texture's saveToFile does not consult its format: the name decides.
TOLUAFIX_ENUM_RANGE_OTHER(tCCImageFormat, kCCImageFormatJPEG, kCCImageFormatPNG, kCCImageFormatJPEG);

TOLUAFIX_ENUM_RANGE(tOrientation, kCCTransitionOrientationLeftOver, kCCTransitionOrientationRightOver);
TOLUAFIX_ENUM_RANGE(CCTextAlignment, kCCTextAlignmentLeft, kCCTextAlignmentRight);
TOLUAFIX_ENUM_RANGE(CCVerticalTextAlignment, kCCVerticalTextAlignmentTop, kCCVerticalTextAlignmentBottom);

#undef TOLUAFIX_ENUM_RANGE
#undef TOLUAFIX_ENUM_RANGE_OTHER

#endif

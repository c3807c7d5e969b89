// CCImageText.cpp: rendering text into a bitmap with the font rasteriser. The
// bitmap is the measured text (or the requested box, when larger) plus a margin
// for the stroke and the shadow; the text is placed in it by the alignment mask.
#include "platform/CCImage.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "platform/CCCommon.h"
#include "platform/FontRasterizer.h"

namespace {

// The bitmap's side from the requested one and the measured one (rounded up,
// so the last column of the widest line is never cut).
double sideFor(int requested, float measured) {
    const double text = std::ceil(static_cast<double>(measured));
    return requested > 0 && requested > text ? requested : text;
}

}  // namespace

bool CCImage::initWithStyledString(const char* pText, int nWidth, int nHeight,
                                   ETextAlign eAlignMask, const char* pFontName, int nSize,
                                   float textTintR, float textTintG, float textTintB, bool shadow,
                                   float shadowOffsetX, float shadowOffsetY, float shadowOpacity,
                                   float shadowBlur, bool stroke, float strokeR, float strokeG,
                                   float strokeB, float strokeSize) {
    return drawStyledString(pText, nWidth, nHeight, eAlignMask, pFontName, nSize, textTintR,
                            textTintG, textTintB, shadow, shadowOffsetX, shadowOffsetY,
                            shadowOpacity, shadowBlur, stroke, strokeR, strokeG, strokeB,
                            strokeSize) ||
           emptied();
}

bool CCImage::drawStyledString(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                               const char* pFontName, int nSize, float textTintR, float textTintG,
                               float textTintB, bool shadow, float shadowOffsetX,
                               float shadowOffsetY, float shadowOpacity, float shadowBlur,
                               bool stroke, float strokeR, float strokeG, float strokeB,
                               float strokeSize) {
    // Drawing shows the shadow at a fixed third of full opacity, so the
    // requested opacity takes no part.
    (void)shadowOpacity;
    if (pText == nullptr) return false;
    const std::string text(pText);
    const std::string fontName = pFontName != nullptr ? pFontName : "";
    const float size = static_cast<float>(nSize);
    const int boxWidth = nWidth > 0 ? nWidth : 0;
    const int boxHeight = nHeight > 0 ? nHeight : 0;

    // A script's font size may be anything; the rasteriser draws none outside this.
    // The refusals below name the script's place, once for each place: a label
    // may be given a new text every frame.
    if (!text.empty() && !(size > 0 && size <= FontRasterizer::kMaxSizePoints)) {
        CCLogCallOncePerPlace("CCImage: no text image at a font size of %d pixels (1 to %.0f are drawn)",
                              nSize, static_cast<double>(FontRasterizer::kMaxSizePoints));
        return false;
    }

    FontRasterizer* fonts = FontRasterizer::shared();
    float textWidth = 0;
    float textHeight = 0;
    if (!fonts->measure(text, fontName, size, static_cast<float>(boxWidth),
                        static_cast<float>(boxHeight), &textWidth, &textHeight))
        return false;

    const int vertical = (static_cast<int>(eAlignMask) >> 4) & 0x0F;
    const int horizontal = static_cast<int>(eAlignMask) & 0x0F;
    int startY = 0;
    if (boxHeight > textHeight) {
        const double spare = boxHeight - static_cast<double>(textHeight);
        if (vertical == 1) startY = 0;
        else if (vertical == 3) startY = static_cast<int>(spare / 2);
        else startY = static_cast<int>(spare);
    }

    const bool stroked = stroke && std::isfinite(strokeSize) && strokeSize > 0;
    const bool shadowed = shadow && std::isfinite(shadowOffsetX) && std::isfinite(shadowOffsetY);
    // Margins past kMaxImageSide make the bitmap too large below anyway.
    const double strokeMargin = stroked ? std::ceil(std::fmin(strokeSize, 1e6f)) : 0.0;
    double marginX = strokeMargin;
    double marginY = strokeMargin;
    if (shadowed) {
        marginX = std::fmax(strokeMargin, std::fabs(std::trunc(std::fmin(std::fabs(shadowOffsetX), 1e6f))));
        marginY = std::fmax(strokeMargin, std::fabs(std::trunc(std::fmin(std::fabs(shadowOffsetY), 1e6f))));
    }

    const double width = sideFor(boxWidth, textWidth) + marginX;
    const double height = sideFor(boxHeight, textHeight) + marginY;
    // Nothing to draw into (an empty text without a box), or more than a
    // texture can hold.
    if (width < 1 || height < 1) return false;
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > static_cast<double>(kMaxImagePixels)) {
        CCLogCallOncePerPlace(
            "CCImage: a text image of %.0f x %.0f pixels is more than %u a side or %lu in all; not drawn", width,
            height, kMaxImageSide, kMaxImagePixels);
        return false;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    auto* pixels = new (std::nothrow) unsigned char[bytes];
    if (pixels == nullptr) return false;
    std::memset(pixels, 0, bytes);

    FontRasterizer::Style style;
    style.fillR = textTintR;
    style.fillG = textTintG;
    style.fillB = textTintB;
    style.stroke = stroked;
    style.strokeR = strokeR;
    style.strokeG = strokeG;
    style.strokeB = strokeB;
    style.strokeSize = strokeSize;
    style.shadow = shadowed;
    style.shadowOffsetX = shadowOffsetX;
    style.shadowOffsetY = shadowOffsetY;
    style.shadowBlur = shadowBlur;

    const FontRasterizer::Align align = horizontal == 2   ? FontRasterizer::Align::Right
                                        : horizontal == 3 ? FontRasterizer::Align::Center
                                                          : FontRasterizer::Align::Left;
    // A shadow to the left moves the text right by the margin, a shadow
    // upwards moves it down by the margin, so the shadow stays in the bitmap.
    const float originX = shadowed && shadowOffsetX < 0 ? static_cast<float>(marginX) : 0.0f;
    const float originY = static_cast<float>(startY + (shadowed && shadowOffsetY > 0 ? marginY : 0.0));
    if (!fonts->draw(text, fontName, size, static_cast<float>(boxWidth),
                     static_cast<float>(boxHeight), align, originX, originY,
                     static_cast<float>(width - marginX), style, pixels, w, h)) {
        delete[] pixels;
        return false;
    }
    adopt(pixels, static_cast<unsigned int>(w), static_cast<unsigned int>(h), true);
    return true;
}

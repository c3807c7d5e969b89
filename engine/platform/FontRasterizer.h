// FontRasterizer.h: text in system fonts and in fonts shipped with the game:
// measuring it and drawing it into label bitmaps. Both run one layout (same font
// resolution, per-code-point fallback and line breaking), so a label's bitmap
// holds exactly the lines, and the size, that measuring reports.
//
// A font name ending in ".ttf", ".ttc" or ".otf" is a file of the game's,
// resolved through CCFileUtils; when no such file loads, the file name without
// folder and extension is tried as a system family. Any other name is a family asked of the system;
// when the system has no such family, or the file cannot be loaded, the default
// chain is used instead, so text is never measured with nothing. Every code
// point is looked up along the chain (the named font, then the default sans,
// then the CJK font, then any system font that covers it), so Latin and CJK mix
// in one text.
//
// Main thread only: the font cache is not guarded. The font library and the
// system font configuration are opened on first use and closed by purge(),
// which also runs at exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

class FontRasterizer {
public:
    static FontRasterizer* shared();
    // Frees every font, the font library and the system font configuration;
    // the next shared() starts afresh.
    static void purge();

    ~FontRasterizer();

    // The size of utf8 in the named font at sizePoints, laid out like a text
    // box maxWidth points wide: lines break at "\n", words wrap at spaces, CJK
    // text wraps between any two characters, and a word wider than the box is
    // broken between characters. Only lines that fit within maxHeight count,
    // though the first line always does. *outWidth is the widest line (spaces
    // ending a line do not count), *outHeight the height of the counted lines.
    // A maxWidth or maxHeight that is not a positive finite number leaves that
    // direction unconstrained.
    //
    // Invalid UTF-8 measures each bad byte as U+FFFD. Empty text measures 0 by
    // 0 and succeeds. False, with 0 by 0, when the size is not a positive
    // finite number no larger than kMaxSizePoints, or when no font at all can
    // be loaded. Either out pointer may be null.
    bool measure(const std::string& utf8, const std::string& fontName, float sizePoints,
                 float maxWidth, float maxHeight, float* outWidth, float* outHeight);

    // What measure() with the same arguments reports as the width of each
    // prefix of utf8 that ends on a whole code point, all from one layout
    // (measuring the prefixes one by one costs a square of the text's
    // length): ends[k] is the byte length of the k-th prefix, widths[k] its
    // width. A byte that starts no valid sequence is a code point of its own.
    // False, with both empty, where measure() fails; both empty for empty text.
    bool measurePrefixes(const std::string& utf8, const std::string& fontName, float sizePoints,
                         float maxWidth, float maxHeight, std::vector<std::size_t>* ends,
                         std::vector<float>* widths);

    enum class Align { Left, Center, Right };

    // How draw() paints: colours are 0..1. The stroke is stroke size pixels
    // wide, centred on the glyph outlines, drawn over the fill. The shadow is
    // the text's silhouette in black at a third of full opacity, shifted by the
    // offset (y up) and blurred over about shadowBlur pixels, under the text.
    struct Style {
        float fillR = 1.0f, fillG = 1.0f, fillB = 1.0f;
        bool stroke = false;
        float strokeR = 0.0f, strokeG = 0.0f, strokeB = 0.0f;
        float strokeSize = 0.0f;
        bool shadow = false;
        float shadowOffsetX = 0.0f, shadowOffsetY = 0.0f;
        float shadowBlur = 0.0f;
    };

    // Draws utf8 laid out exactly as measure() with the same font, size,
    // maxWidth and maxHeight lays it out, into rgba: bufWidth x bufHeight
    // pixels, 4 bytes each, rows top to bottom, premultiplied alpha, painted
    // over what is there. The first line's top is at row originY; each line is
    // placed by align inside the columns [originX, originX + boxWidth). Sizes
    // are in pixels. Whatever falls outside the buffer is clipped. False, with
    // the buffer untouched, where measure() fails, or on a null or empty buffer.
    bool draw(const std::string& utf8, const std::string& fontName, float sizePoints,
              float maxWidth, float maxHeight, Align align, float originX, float originY,
              float boxWidth, const Style& style, unsigned char* rgba, int bufWidth,
              int bufHeight);

    // Whether fontName resolves to a font of its own, rather than to the
    // default chain (a family the system lacks, a missing or broken file).
    bool hasFont(const std::string& fontName);

    static constexpr float kMaxSizePoints = 10000.0f;

private:
    FontRasterizer();
    FontRasterizer(const FontRasterizer&) = delete;
    FontRasterizer& operator=(const FontRasterizer&) = delete;

    // FreeType and fontconfig state lives in the platform source alone.
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// FontRasterizer.h: text in system fonts and in fonts shipped with the game.
// Today it measures; drawing label bitmaps will join it here, on the same font
// resolution and per-code-point fallback, so a label and its measured size agree.
//
// A font name ending in ".ttf", ".ttc" or ".otf" is a file of the game's,
// resolved through CCFileUtils. Any other name is a family asked of the system;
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

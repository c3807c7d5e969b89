// FontRasterizer.cpp: font resolution through fontconfig, text measuring and
// drawing with FreeType. Widths come from the fonts' unhinted advances in font
// units, scaled to the size asked for, so any size (fractional ones included)
// measures alike and no per-size state is needed to measure. Drawing places
// each glyph at the pen position those same advances give, rendered unhinted,
// so the drawn text never runs past the measured box.
#include "platform/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/ccUtf8Check.h"

namespace {

const char* const kDefaultFamilies[] = {"DejaVu Sans", "WenQuanYi Micro Hei"};

// The names the engine's own labels, menu items and text fields start with,
// which games often never change: the phone's system fonts. When this machine
// lacks them the default fonts stand in without a word, since no game chose
// them on purpose.
const char* const kEngineFontNames[] = {"Helvetica", "Arial", "Marker Felt", "Thonburi"};

// Scripts may name any number of fonts and code points; past these the caches
// start over rather than grow without end.
const std::size_t kMaxChains = 128;
const std::size_t kMaxFaces = 32;
const std::size_t kMaxAdvances = 65536;
const std::size_t kMaxSystemFallbacks = 4096;

// Glyphs drawn for one bitmap may cover it this many times over (plus a
// little for tiny bitmaps). Marks stacked as languages and decorations stack
// them stay far below; past it, zero-width marks piled on one letter would
// cost time without bound for the same few pixels.
const double kMaxGlyphLayers = 16.0;
const double kGlyphAreaSlack = 1024.0 * 1024.0;

// Game fonts are read whole into memory; nothing real comes near this.
const unsigned long kMaxFontFileSize = 64UL * 1024 * 1024;
// Nor this, for all the game fonts held at once (one file named in several
// spellings is read once for each).
const unsigned long kMaxGameFontBytes = 128UL * 1024 * 1024;

const char32_t kReplacement = 0xFFFD;

// fontconfig treats "DejaVuSans" and "dejavu sans" as one family; so do we.
bool sameName(const char* a, const std::string& b) {
    std::size_t j = 0;
    for (const char* p = a;; ++p) {
        while (*p == ' ') ++p;
        while (j < b.size() && b[j] == ' ') ++j;
        if (*p == '\0' || j == b.size()) return *p == '\0' && j == b.size();
        if (std::tolower(static_cast<unsigned char>(*p)) !=
            std::tolower(static_cast<unsigned char>(b[j])))
            return false;
        ++j;
    }
}

bool isFontFileName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ttf" || ext == ".ttc" || ext == ".otf";
}

bool isEngineFontName(const std::string& name) {
    for (const char* engineName : kEngineFontNames) {
        if (sameName(engineName, name)) return true;
    }
    return false;
}

// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF are invalid,
// and every byte that does not start a valid sequence becomes one U+FFFD.
// ends, when given, gets the byte offset just past each code point.
std::vector<char32_t> decodeUtf8(const std::string& s, std::vector<std::size_t>* ends = nullptr) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        char32_t cp = 0;
        const std::size_t len = ccUtf8SequenceLength(p + i, n - i, &cp);
        out.push_back(len != 0 ? cp : kReplacement);
        i += len != 0 ? len : 1;
        if (ends != nullptr) ends->push_back(i);
    }
    return out;
}

// Characters a text box shows as nothing: controls, joiners, variation
// selectors. Fonts rarely map them, and a missing-glyph box would be wrong.
bool isZeroWidth(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Where words end. A no-break space (U+00A0) is not one.
bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Text that breaks between any two characters: CJK ideographs, kana, Hangul,
// full-width forms, and the pictographs often mixed into such text.
bool breaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xA960 && c <= 0xA97F) ||
           (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// "fonts/Marker Felt.ttf" -> "Marker Felt".
std::string fileStem(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

bool positiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

namespace {

// One laid-out text: the code points, each one's advance in pixels, and the
// lines as ranges of code points with their visible width.
struct Layout {
    struct Line {
        std::size_t begin = 0;
        std::size_t end = 0;
        double width = 0;
    };
    std::vector<char32_t> text;
    std::vector<double> advances;
    std::vector<Line> lines;
    double widest = 0;
    double lineHeight = 0;
};

}  // namespace

struct FontRasterizer::Impl {
    struct Face {
        FT_Face face = nullptr;
        std::unique_ptr<unsigned char[]> data;  // a game font read into memory
        unsigned long dataSize = 0;
        float lineHeightEm = 1.2f;
        float ascenderEm = 0.9f;
        float unitsPerEm = 1.0f;
        FT_F26Dot6 pixelSize = 0;  // the size last set on face, 26.6

        ~Face() {
            if (face != nullptr) FT_Done_Face(face);
        }
        bool has(char32_t c) const { return FT_Get_Char_Index(face, c) != 0; }
        // 0 when the font cannot say.
        float advanceEm(FT_UInt glyph) const {
            FT_Fixed units = 0;
            if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) != 0) return 0.0f;
            return static_cast<float>(units) / unitsPerEm;
        }
    };

    // The faces tried for every code point of a text in one font name, best
    // first; the first one also gives the line height and the missing glyph.
    struct Chain {
        std::vector<Face*> faces;
        bool own = false;  // the name found a font of its own
        std::unordered_map<char32_t, float> advances;  // em units
    };

    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    bool libraryFailed = false;
    std::map<std::string, std::unique_ptr<Face>> faces;  // by file and face index
    std::map<std::string, std::unique_ptr<Chain>> chains;  // by font name
    std::vector<Face*> defaults;
    bool defaultsResolved = false;
    std::unordered_map<char32_t, Face*> systemFallbacks;  // null: nothing covers it
    FcCharSet* coverage = nullptr;  // every code point some system font covers
    bool coverageResolved = false;

    ~Impl() {
        chains.clear();
        systemFallbacks.clear();
        defaults.clear();
        faces.clear();
        if (coverage != nullptr) FcCharSetDestroy(coverage);
        if (library != nullptr) FT_Done_FreeType(library);
        if (config != nullptr) {
            FcConfigDestroy(config);
            // Frees fontconfig's own process-wide caches (languages, the
            // default configuration some calls create behind our back).
            FcFini();
        }
    }

    bool open() {
        if (library != nullptr) return true;
        if (libraryFailed) return false;
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            libraryFailed = true;
            CCLog("FontRasterizer: the font library did not start; text cannot be measured");
            return false;
        }
        config = FcInitLoadConfigAndFonts();
        if (config == nullptr) CCLog("FontRasterizer: no system font configuration; game fonts only");
        return true;
    }

    Face* adopt(const std::string& key, FT_Face face, std::unique_ptr<unsigned char[]> data,
                unsigned long dataSize = 0) {
        auto entry = std::make_unique<Face>();
        entry->face = face;
        entry->data = std::move(data);
        entry->dataSize = dataSize;
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;  // entry frees it
        entry->unitsPerEm = static_cast<float>(face->units_per_EM);
        float height = static_cast<float>(face->height);
        if (height <= 0) height = static_cast<float>(face->ascender - face->descender);
        if (height > 0) entry->lineHeightEm = height / entry->unitsPerEm;
        if (face->ascender > 0) entry->ascenderEm = static_cast<float>(face->ascender) / entry->unitsPerEm;
        // Some fonts give a line height below their ascender; the baseline
        // must stay inside the line.
        entry->ascenderEm = std::min(entry->ascenderEm, entry->lineHeightEm);
        Face* raw = entry.get();
        faces[key] = std::move(entry);
        return raw;
    }

    Face* systemFace(const char* file, int index) {
        const std::string key = std::string(file) + "#" + std::to_string(index);
        auto it = faces.find(key);
        if (it != faces.end()) return it->second.get();
        FT_Face face = nullptr;
        if (!CCFileUtils::isRegularFile(file) || FT_New_Face(library, file, index, &face) != 0) return nullptr;
        return adopt(key, face, nullptr);
    }

    Face* gameFace(const std::string& name) {
        const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
        const std::string key = "game:" + path;
        auto it = faces.find(key);
        if (it != faces.end()) return it->second.get();
        // Its size is looked at before it is read: a file of gigabytes (a
        // sparse one takes no disk) would otherwise be held whole to be refused.
        const int fd = CCFileUtils::openRegularFile(path, false);
        if (fd >= 0) {
            struct stat st;
            const bool tooLarge = fstat(fd, &st) == 0 &&
                                  static_cast<unsigned long long>(st.st_size) > kMaxFontFileSize;
            close(fd);
            if (tooLarge) return nullptr;
        }
        unsigned long size = 0;
        std::unique_ptr<unsigned char[]> data(
            CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size));
        if (!data || size == 0 || size > kMaxFontFileSize) return nullptr;
        unsigned long held = 0;
        for (const auto& entry : faces) held += entry.second->dataSize;
        if (held + size > kMaxGameFontBytes) dropFonts();
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, data.get(), static_cast<FT_Long>(size), 0, &face) != 0)
            return nullptr;
        return adopt(key, face, std::move(data), size);
    }

    // The system font that best matches pattern, with the configuration's and
    // the default substitutions made; null when none does. The caller destroys
    // both patterns.
    FcPattern* bestMatch(FcPattern* pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        return FcFontMatch(config, pattern, &result);
    }

    // The face a match names by its file and index, or null.
    Face* matchedFace(FcPattern* match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        return systemFace(reinterpret_cast<const char*>(file), index);
    }

    // The system font whose family (or full or PostScript name) is name, or
    // null: fontconfig always answers with something, so the answer is checked.
    Face* familyFace(const std::string& name) {
        if (config == nullptr || name.empty()) return nullptr;
        for (const char* property : {FC_FAMILY, FC_POSTSCRIPT_NAME}) {
            FcPattern* pattern = FcPatternCreate();
            if (pattern == nullptr) return nullptr;
            FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            FcPattern* match = bestMatch(pattern);
            FcPatternDestroy(pattern);
            if (match == nullptr) continue;
            bool same = false;
            for (const char* field : {FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
                FcChar8* value = nullptr;
                for (int i = 0; !same && FcPatternGetString(match, field, i, &value) == FcResultMatch;
                     ++i)
                    same = sameName(reinterpret_cast<const char*>(value), name);
            }
            Face* face = same ? matchedFace(match) : nullptr;
            FcPatternDestroy(match);
            if (face != nullptr) return face;
        }
        return nullptr;
    }

    // Whether any system font covers c. A search (below) costs about a
    // millisecond; text of many distinct characters no font has would pay it
    // for each of them, so those are told apart first.
    bool anyFontCovers(char32_t c) {
        if (!coverageResolved) {
            coverageResolved = true;
            FcPattern* pattern = FcPatternCreate();
            FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
            FcFontSet* fonts = pattern != nullptr && objects != nullptr
                                   ? FcFontList(config, pattern, objects) : nullptr;
            if (fonts != nullptr) {
                coverage = FcCharSetCreate();
                for (int i = 0; coverage != nullptr && i < fonts->nfont; ++i) {
                    FcCharSet* set = nullptr;
                    if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &set) == FcResultMatch)
                        FcCharSetMerge(coverage, set, nullptr);
                }
                FcFontSetDestroy(fonts);
            }
            if (objects != nullptr) FcObjectSetDestroy(objects);
            if (pattern != nullptr) FcPatternDestroy(pattern);
        }
        // Without the union every character is searched for, as before.
        return coverage == nullptr || FcCharSetHasChar(coverage, c);
    }

    // Any system font covering c, or null.
    Face* coveringFace(char32_t c) {
        if (config == nullptr || !anyFontCovers(c)) return nullptr;
        auto it = systemFallbacks.find(c);
        if (it != systemFallbacks.end()) return it->second;
        if (systemFallbacks.size() >= kMaxSystemFallbacks) systemFallbacks.clear();
        Face* face = nullptr;
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* charset = FcCharSetCreate();
        if (pattern != nullptr && charset != nullptr && FcCharSetAddChar(charset, c)) {
            FcPatternAddCharSet(pattern, FC_CHARSET, charset);
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            FcPattern* match = bestMatch(pattern);
            FcCharSet* covered = nullptr;
            if (match != nullptr &&
                FcPatternGetCharSet(match, FC_CHARSET, 0, &covered) == FcResultMatch &&
                FcCharSetHasChar(covered, c)) {
                face = matchedFace(match);
                if (face != nullptr && !face->has(c)) face = nullptr;
            }
            if (match != nullptr) FcPatternDestroy(match);
        }
        if (charset != nullptr) FcCharSetDestroy(charset);
        if (pattern != nullptr) FcPatternDestroy(pattern);
        systemFallbacks[c] = face;
        return face;
    }

    void resolveDefaults() {
        if (defaultsResolved) return;
        defaultsResolved = true;
        for (const char* family : kDefaultFamilies) {
            if (Face* face = familyFace(family)) defaults.push_back(face);
        }
        if (!defaults.empty() || config == nullptr) return;
        // Neither default is installed: take whatever the system calls sans.
        CCLog("FontRasterizer: neither %s nor %s is installed; using the system's sans font",
              kDefaultFamilies[0], kDefaultFamilies[1]);
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:scalable=true"));
        if (pattern == nullptr) return;
        FcPattern* match = bestMatch(pattern);
        FcPatternDestroy(pattern);
        if (match == nullptr) return;
        if (Face* face = matchedFace(match)) defaults.push_back(face);
        FcPatternDestroy(match);
    }

    // Fonts are loaded once per name; a cache grown past its bound starts over
    // (the defaults stay, everything else is found again on demand).
    void trimCaches() {
        if (chains.size() < kMaxChains && faces.size() < kMaxFaces) return;
        dropFonts();
    }

    // Only while no chain is in use: every chain goes.
    void dropFonts() {
        chains.clear();
        systemFallbacks.clear();
        for (auto it = faces.begin(); it != faces.end();) {
            const bool isDefault =
                std::find(defaults.begin(), defaults.end(), it->second.get()) != defaults.end();
            it = isDefault ? std::next(it) : faces.erase(it);
        }
    }

    Chain* chain(const std::string& name) {
        auto it = chains.find(name);
        if (it != chains.end()) return it->second.get();
        if (!open()) return nullptr;
        trimCaches();
        resolveDefaults();
        auto entry = std::make_unique<Chain>();
        Face* own = nullptr;
        if (!name.empty()) {
            if (isFontFileName(name)) {
                own = gameFace(name);
                if (own == nullptr) own = familyFace(fileStem(name));
            } else {
                own = familyFace(name);
            }
            if (own == nullptr && !isEngineFontName(name))
                CCLogCall("FontRasterizer: no font \"%s\"; using the default fonts", ccTextForLog(name).c_str());
        }
        if (own != nullptr) entry->faces.push_back(own);
        entry->own = own != nullptr;
        for (Face* face : defaults) {
            if (face != own) entry->faces.push_back(face);
        }
        Chain* raw = entry.get();
        chains[name] = std::move(entry);
        return raw;
    }

    // The face and glyph that show c: the chain's first face that maps it,
    // then any system font covering it, then the first face's missing glyph.
    std::pair<Face*, FT_UInt> glyphFor(Chain& chain, char32_t c) {
        for (Face* face : chain.faces) {
            if (const FT_UInt glyph = FT_Get_Char_Index(face->face, c)) return {face, glyph};
        }
        if (Face* face = coveringFace(c)) return {face, FT_Get_Char_Index(face->face, c)};
        return {chain.faces.front(), 0};
    }

    // prefixWidths, when given, gets for each code point the widest line of
    // the text that ends with it, as laying out that prefix alone would give,
    // and ends the byte offset just past the code point.
    void layoutText(Chain& chain, const std::string& utf8, double size, float maxWidth,
                    float maxHeight, Layout& out, std::vector<double>* prefixWidths = nullptr,
                    std::vector<std::size_t>* ends = nullptr);

    // What measure(), measurePrefixes() and draw() lay out: false for a size
    // that is not a positive finite number up to kMaxSizePoints, or for a font
    // with no face at all. An empty text lays out as no lines, and no font is
    // looked up for it. laidIn, when given, gets the chain the text was laid
    // out in.
    bool layoutAt(const std::string& utf8, const std::string& fontName, float sizePoints,
                  float maxWidth, float maxHeight, Layout& out, Chain** laidIn = nullptr,
                  std::vector<double>* prefixWidths = nullptr,
                  std::vector<std::size_t>* ends = nullptr) {
        if (!positiveFinite(sizePoints) || sizePoints > kMaxSizePoints) return false;
        if (utf8.empty()) return true;
        Chain* found = chain(fontName);
        if (found == nullptr || found->faces.empty()) return false;
        layoutText(*found, utf8, sizePoints, maxWidth, maxHeight, out, prefixWidths, ends);
        if (laidIn != nullptr) *laidIn = found;
        return true;
    }

    float advanceEm(Chain& chain, char32_t c) {
        if (isZeroWidth(c)) return 0.0f;
        auto it = chain.advances.find(c);
        if (it != chain.advances.end()) return it->second;
        if (chain.advances.size() >= kMaxAdvances) chain.advances.clear();
        float advance = -1.0f;
        for (Face* face : chain.faces) {
            if (const FT_UInt glyph = FT_Get_Char_Index(face->face, c)) {
                advance = face->advanceEm(glyph);
                break;
            }
        }
        if (advance < 0) {
            if (Face* face = coveringFace(c)) advance = face->advanceEm(FT_Get_Char_Index(face->face, c));
        }
        // Nothing covers it: the first font's missing-glyph box, as a text box shows.
        if (advance < 0) advance = chain.faces.front()->advanceEm(0);
        chain.advances[c] = advance;
        return advance;
    }
};

namespace {
FontRasterizer* s_shared = nullptr;
}

FontRasterizer* FontRasterizer::shared() {
    if (s_shared == nullptr) {
        s_shared = new FontRasterizer();
        // fontconfig links parts of its configuration by offsets rather than
        // pointers, so a leak checker at exit cannot see they are still held
        // and reports them. Freeing everything first keeps the check honest.
        static bool purgeAtExit = false;
        if (!purgeAtExit) {
            purgeAtExit = true;
            std::atexit(&FontRasterizer::purge);
        }
    }
    return s_shared;
}

void FontRasterizer::purge() {
    delete s_shared;
    s_shared = nullptr;
}

FontRasterizer::FontRasterizer() : m_impl(std::make_unique<Impl>()) {}

FontRasterizer::~FontRasterizer() = default;

bool FontRasterizer::hasFont(const std::string& fontName) {
    Impl::Chain* chain = m_impl->chain(fontName);
    return chain != nullptr && chain->own;
}


// The one layout behind measure() and draw(). Spaces never wrap: in a box
// they hang past the end of the line and do not count in its width. Without
// a box nothing wraps, so nothing hangs: a line is as wide as all its
// characters, the spaces it ends with included.
//
// A line's breaks depend only on what comes before them, so a prefix lays out
// as the start of the whole text: its lines are the whole text's lines up to
// it, and its last, unfinished line is the one being laid out when it ends.
// That is how one pass gives every prefix's width.
void FontRasterizer::Impl::layoutText(Chain& chain, const std::string& utf8, double size,
                                      float maxWidth, float maxHeight, Layout& out,
                                      std::vector<double>* prefixWidths,
                                      std::vector<std::size_t>* ends) {
    const bool wraps = positiveFinite(maxWidth);
    const double boxWidth = maxWidth;
    out.lineHeight = static_cast<double>(chain.faces.front()->lineHeightEm) * size;
    // The first line always counts; later ones only while they fit the box.
    std::size_t maxLines = SIZE_MAX;
    if (positiveFinite(maxHeight) && out.lineHeight > 0)
        maxLines = std::max<std::size_t>(
            1, static_cast<std::size_t>(std::min(static_cast<double>(maxHeight) / out.lineHeight, 1e18)));

    out.text = decodeUtf8(utf8, ends);
    const std::vector<char32_t>& text = out.text;
    const double spaceAdvance = advanceEm(chain, ' ') * size;

    // The line being laid out: its width with and without the spaces it ends
    // with, where it starts, and the last place it may break with the width
    // of what lies before that place.
    double width = 0;
    double visible = 0;
    std::size_t start = 0;
    std::size_t breakAt = 0;
    double widthAtBreak = 0;
    out.advances.assign(text.size(), 0.0);
    std::vector<double>& advances = out.advances;

    // The width of the line under way were it to end here.
    auto endingWidth = [&] { return wraps ? visible : width; };
    auto endLine = [&](std::size_t end, double lineWidth) {
        out.widest = std::max(out.widest, lineWidth);
        out.lines.push_back({start, end, lineWidth});
    };
    // The width of the first `length` code points (and of any shorter prefix
    // not yet given one, such as the "\r" of a "\r\n" taken in one step): the
    // lines ended so far and, as the end of the text would, the line under way.
    auto recordPrefix = [&](std::size_t length) {
        if (prefixWidths == nullptr) return;
        double widest = out.widest;
        if (out.lines.size() < maxLines && start < length) widest = std::max(widest, endingWidth());
        prefixWidths->resize(length, widest);
    };
    for (std::size_t i = 0; i < text.size() && out.lines.size() < maxLines; ++i) {
        const char32_t c = text[i];
        if (c == '\n' || c == '\r') {
            endLine(i, endingWidth());
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            width = visible = widthAtBreak = 0;
            start = breakAt = i + 1;
            recordPrefix(i + 1);
            continue;
        }
        if (isSpace(c)) {
            advances[i] = c == '\t' ? 4 * spaceAdvance : advanceEm(chain, c) * size;
            width += advances[i];
            breakAt = i + 1;
            widthAtBreak = visible;
            recordPrefix(i + 1);
            continue;
        }
        const double advance = advanceEm(chain, c) * size;
        advances[i] = advance;
        if (breaksAnywhere(c) && i > start) {
            breakAt = i;
            widthAtBreak = visible;
        }
        while (wraps && i > start && width + advance > boxWidth && out.lines.size() < maxLines) {
            if (breakAt > start && breakAt <= i) {
                // Carry the unfinished word (never holding spaces) to a new line.
                endLine(breakAt, widthAtBreak);
                start = breakAt;
                width = 0;
                for (std::size_t k = start; k < i; ++k) width += advances[k];
            } else {
                // One word wider than the box: break it between characters.
                endLine(i, visible);
                start = i;
                width = 0;
            }
            visible = width;
            breakAt = start;
            widthAtBreak = 0;
        }
        width += advance;
        visible = width;
        if (breaksAnywhere(c)) {
            breakAt = i + 1;
            widthAtBreak = visible;
        }
        recordPrefix(i + 1);
    }
    // Once the box has no room for more lines, nothing later adds width.
    if (prefixWidths != nullptr) prefixWidths->resize(text.size(), out.widest);
    // A text ending in a line break adds no empty line after it.
    if (out.lines.size() < maxLines && start < text.size()) endLine(text.size(), endingWidth());
}

bool FontRasterizer::measure(const std::string& utf8, const std::string& fontName,
                             float sizePoints, float maxWidth, float maxHeight, float* outWidth,
                             float* outHeight) {
    if (outWidth != nullptr) *outWidth = 0.0f;
    if (outHeight != nullptr) *outHeight = 0.0f;
    Layout layout;
    if (!m_impl->layoutAt(utf8, fontName, sizePoints, maxWidth, maxHeight, layout)) return false;
    if (outWidth != nullptr) *outWidth = static_cast<float>(layout.widest);
    if (outHeight != nullptr)
        *outHeight = static_cast<float>(static_cast<double>(layout.lines.size()) * layout.lineHeight);
    return true;
}

bool FontRasterizer::measurePrefixes(const std::string& utf8, const std::string& fontName,
                                     float sizePoints, float maxWidth, float maxHeight,
                                     std::vector<std::size_t>* ends, std::vector<float>* widths) {
    ends->clear();
    widths->clear();
    Layout layout;
    std::vector<double> prefixWidths;
    if (!m_impl->layoutAt(utf8, fontName, sizePoints, maxWidth, maxHeight, layout, nullptr, &prefixWidths, ends))
        return false;
    widths->reserve(prefixWidths.size());
    for (double w : prefixWidths) widths->push_back(static_cast<float>(w));
    return true;
}

namespace {

// Coverage of one layer (fill, stroke) over the whole buffer.
using Mask = std::vector<unsigned char>;

// Adds a rendered glyph to mask with its top-left pixel at (left, top); the
// stronger coverage wins where glyphs overlap.
void blit(Mask& mask, int width, int height, const FT_Bitmap& bitmap, int left, int top) {
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    const int rows = static_cast<int>(bitmap.rows);
    const int cols = static_cast<int>(bitmap.width);
    for (int y = 0; y < rows; ++y) {
        const int row = top + y;
        if (row < 0 || row >= height) continue;
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        unsigned char* dst = mask.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        for (int x = 0; x < cols; ++x) {
            const int col = left + x;
            if (col < 0 || col >= width) continue;
            dst[col] = std::max(dst[col], src[x]);
        }
    }
}

// Renders glyph (already loaded into its face's slot) into mask with the pen
// at (penX, baseline); with a stroker, renders its stroke instead.
void renderGlyph(FT_GlyphSlot slot, FT_Stroker stroker, double penX, double baseline, Mask& mask,
                 int width, int height) {
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(slot, &glyph) != 0) return;
    if (stroker != nullptr && glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
        FT_Glyph_Stroke(&glyph, stroker, 1) != 0) {
        FT_Done_Glyph(glyph);
        return;
    }
    // Whole pixels go to the placement, the fraction to the rendering, so
    // glyphs sit where the unhinted advances put them.
    const double baseX = std::floor(penX);
    const double baseY = std::floor(baseline);
    FT_Vector origin;
    origin.x = static_cast<FT_Pos>(std::lround((penX - baseX) * 64.0));
    origin.y = static_cast<FT_Pos>(-std::lround((baseline - baseY) * 64.0));
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        blit(mask, width, height, bitmapGlyph->bitmap, static_cast<int>(baseX) + bitmapGlyph->left,
             static_cast<int>(baseY) - bitmapGlyph->top);
    }
    FT_Done_Glyph(glyph);
}

// Three box blurs of radius r approach a Gaussian; coverage stays 0..255.
void blur(std::vector<float>& layer, int width, int height, int radius) {
    if (radius <= 0) return;
    std::vector<float> tmp(layer.size());
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            const float* src = layer.data() + static_cast<std::size_t>(y) * width;
            float* dst = tmp.data() + static_cast<std::size_t>(y) * width;
            float sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += (x >= 0 && x < width) ? src[x] : 0.0f;
            for (int x = 0; x < width; ++x) {
                dst[x] = sum * scale;
                const int out = x - radius;
                const int in = x + radius + 1;
                if (out >= 0) sum -= src[out];
                if (in < width) sum += src[in];
            }
        }
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            auto at = [&](int y) { return tmp[static_cast<std::size_t>(y) * width + x]; };
            for (int y = -radius; y <= radius; ++y) sum += (y >= 0 && y < height) ? at(y) : 0.0f;
            for (int y = 0; y < height; ++y) {
                layer[static_cast<std::size_t>(y) * width + x] = sum * scale;
                const int out = y - radius;
                const int in = y + radius + 1;
                if (out >= 0) sum -= at(out);
                if (in < height) sum += at(in);
            }
        }
    }
}

// Paints colour (0..1) at coverage * opacity over the premultiplied pixel.
inline void over(unsigned char* px, float r, float g, float b, float alpha) {
    if (alpha <= 0.0f) return;
    const float keep = 1.0f - alpha;
    const float src[4] = {r * alpha, g * alpha, b * alpha, alpha};
    for (int k = 0; k < 4; ++k) {
        const float v = src[k] * 255.0f + static_cast<float>(px[k]) * keep;
        px[k] = static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
    }
}

float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

bool FontRasterizer::draw(const std::string& utf8, const std::string& fontName, float sizePoints,
                          float maxWidth, float maxHeight, Align align, float originX,
                          float originY, float boxWidth, const Style& style, unsigned char* rgba,
                          int bufWidth, int bufHeight) {
    if (rgba == nullptr || bufWidth <= 0 || bufHeight <= 0) return false;
    Layout layout;
    Impl::Chain* chain = nullptr;
    if (!m_impl->layoutAt(utf8, fontName, sizePoints, maxWidth, maxHeight, layout, &chain)) return false;
    if (utf8.empty()) return true;

    const std::size_t pixels = static_cast<std::size_t>(bufWidth) * static_cast<std::size_t>(bufHeight);
    Mask fill(pixels, 0);
    Mask stroke;
    FT_Stroker stroker = nullptr;
    const bool stroked = style.stroke && positiveFinite(style.strokeSize);
    if (stroked) {
        if (FT_Stroker_New(m_impl->library, &stroker) != 0) return false;
        // The stroke is centred on the outline: half its width each side.
        const double radius = std::min(static_cast<double>(style.strokeSize), 1e4) * 32.0;
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(radius)), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
        stroke.assign(pixels, 0);
    }

    const FT_F26Dot6 pixelSize = static_cast<FT_F26Dot6>(std::lround(static_cast<double>(sizePoints) * 64.0));
    const double ascent = static_cast<double>(chain->faces.front()->ascenderEm) * sizePoints;
    const double originXd = std::isfinite(originX) ? originX : 0.0;
    const double originYd = std::isfinite(originY) ? originY : 0.0;
    const double box = std::isfinite(boxWidth) ? boxWidth : 0.0;
    const double strokeRadius = stroked ? std::min(static_cast<double>(style.strokeSize), 1e4) / 2 : 0.0;
    const double areaBudget = kMaxGlyphLayers * static_cast<double>(pixels) + kGlyphAreaSlack;
    double area = 0;  // of the glyphs rendered so far, in pixels
    for (std::size_t l = 0; l < layout.lines.size(); ++l) {
        const Layout::Line& line = layout.lines[l];
        const double baseline = originYd + static_cast<double>(l) * layout.lineHeight + ascent;
        if (baseline - layout.lineHeight > bufHeight) break;
        double pen = originXd;
        if (align == Align::Center) pen += (box - line.width) / 2;
        else if (align == Align::Right) pen += box - line.width;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const char32_t c = layout.text[i];
            const double advance = layout.advances[i];
            if (isSpace(c) || isZeroWidth(c) || pen > bufWidth) {
                pen += advance;
                continue;
            }
            auto [face, glyph] = m_impl->glyphFor(*chain, c);
            if (face->pixelSize != pixelSize) {
                if (FT_Set_Char_Size(face->face, 0, pixelSize, 72, 72) != 0) {
                    pen += advance;
                    continue;
                }
                face->pixelSize = pixelSize;
            }
            if (FT_Load_Glyph(face->face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
                if (face->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                    FT_BBox cbox;
                    FT_Outline_Get_CBox(&face->face->glyph->outline, &cbox);
                    const double w = static_cast<double>(cbox.xMax - cbox.xMin) / 64.0 + 2;
                    const double h = static_cast<double>(cbox.yMax - cbox.yMin) / 64.0 + 2;
                    area += w * h;
                    if (stroked) area += (w + 2 * strokeRadius) * (h + 2 * strokeRadius);
                }
                if (area > areaBudget) {
                    CCLog("FontRasterizer: a text of %zu bytes at size %g piles its glyphs more than "
                          "%g deep over its %d x %d bitmap; it is not drawn",
                          utf8.size(), static_cast<double>(sizePoints), kMaxGlyphLayers, bufWidth,
                          bufHeight);
                    if (stroker != nullptr) FT_Stroker_Done(stroker);
                    return false;
                }
                renderGlyph(face->face->glyph, nullptr, pen, baseline, fill, bufWidth, bufHeight);
                if (stroked)
                    renderGlyph(face->face->glyph, stroker, pen, baseline, stroke, bufWidth, bufHeight);
            }
            pen += advance;
        }
    }
    if (stroker != nullptr) FT_Stroker_Done(stroker);

    if (style.shadow) {
        // The silhouette of everything drawn, shifted and blurred.
        std::vector<float> shadow(pixels, 0.0f);
        const long dx = std::isfinite(style.shadowOffsetX)
                            ? std::lround(std::clamp(style.shadowOffsetX, -1e6f, 1e6f)) : 0;
        const long dy = std::isfinite(style.shadowOffsetY)
                            ? -std::lround(std::clamp(style.shadowOffsetY, -1e6f, 1e6f)) : 0;
        for (int y = 0; y < bufHeight; ++y) {
            const long sy = y - dy;
            if (sy < 0 || sy >= bufHeight) continue;
            for (int x = 0; x < bufWidth; ++x) {
                const long sx = x - dx;
                if (sx < 0 || sx >= bufWidth) continue;
                const std::size_t from = static_cast<std::size_t>(sy) * bufWidth + static_cast<std::size_t>(sx);
                shadow[static_cast<std::size_t>(y) * bufWidth + x] =
                    std::max(fill[from], stroked ? stroke[from] : static_cast<unsigned char>(0));
            }
        }
        const float blurSize = std::isfinite(style.shadowBlur) ? std::clamp(style.shadowBlur, 0.0f, 64.0f) : 0.0f;
        blur(shadow, bufWidth, bufHeight, static_cast<int>(std::lround(blurSize / 2)));
        for (std::size_t p = 0; p < pixels; ++p)
            over(rgba + p * 4, 0.0f, 0.0f, 0.0f, shadow[p] / 255.0f / 3.0f);
    }
    const float fr = unit(style.fillR), fg = unit(style.fillG), fb = unit(style.fillB);
    const float sr = unit(style.strokeR), sg = unit(style.strokeG), sb = unit(style.strokeB);
    for (std::size_t p = 0; p < pixels; ++p) {
        over(rgba + p * 4, fr, fg, fb, fill[p] / 255.0f);
        if (stroked) over(rgba + p * 4, sr, sg, sb, stroke[p] / 255.0f);
    }
    return true;
}

// FontRasterizer.cpp: font resolution through fontconfig and text measuring with
// FreeType. Widths come from the fonts' unhinted advances in font units, scaled
// to the size asked for, so any size (fractional ones included) measures alike
// and no per-size state is needed to measure.
#include "platform/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"

namespace {

const char* const kDefaultFamilies[] = {"DejaVu Sans", "WenQuanYi Micro Hei"};

// Scripts may name any number of fonts and code points; past these the caches
// start over rather than grow without end.
const std::size_t kMaxChains = 128;
const std::size_t kMaxFaces = 32;
const std::size_t kMaxAdvances = 65536;
const std::size_t kMaxSystemFallbacks = 4096;

// Game fonts are read whole into memory; nothing real comes near this.
const unsigned long kMaxFontFileSize = 64UL * 1024 * 1024;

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

// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF are invalid,
// and every byte that does not start a valid sequence becomes one U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        bool ok = len != 0 && i + static_cast<std::size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            out.push_back(cp);
            i += static_cast<std::size_t>(len);
        } else {
            out.push_back(kReplacement);
            ++i;
        }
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

bool positiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

struct FontRasterizer::Impl {
    struct Face {
        FT_Face face = nullptr;
        std::unique_ptr<unsigned char[]> data;  // a game font read into memory
        float lineHeightEm = 1.2f;
        float unitsPerEm = 1.0f;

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

    ~Impl() {
        chains.clear();
        systemFallbacks.clear();
        defaults.clear();
        faces.clear();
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

    Face* adopt(const std::string& key, FT_Face face, std::unique_ptr<unsigned char[]> data) {
        auto entry = std::make_unique<Face>();
        entry->face = face;
        entry->data = std::move(data);
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;  // entry frees it
        entry->unitsPerEm = static_cast<float>(face->units_per_EM);
        float height = static_cast<float>(face->height);
        if (height <= 0) height = static_cast<float>(face->ascender - face->descender);
        if (height > 0) entry->lineHeightEm = height / entry->unitsPerEm;
        Face* raw = entry.get();
        faces[key] = std::move(entry);
        return raw;
    }

    Face* systemFace(const char* file, int index) {
        const std::string key = std::string(file) + "#" + std::to_string(index);
        auto it = faces.find(key);
        if (it != faces.end()) return it->second.get();
        FT_Face face = nullptr;
        if (FT_New_Face(library, file, index, &face) != 0) return nullptr;
        return adopt(key, face, nullptr);
    }

    Face* gameFace(const std::string& name) {
        const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
        const std::string key = "game:" + path;
        auto it = faces.find(key);
        if (it != faces.end()) return it->second.get();
        unsigned long size = 0;
        std::unique_ptr<unsigned char[]> data(
            CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size));
        if (!data || size == 0 || size > kMaxFontFileSize) return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, data.get(), static_cast<FT_Long>(size), 0, &face) != 0)
            return nullptr;
        return adopt(key, face, std::move(data));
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
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(config, pattern, &result);
            FcPatternDestroy(pattern);
            if (match == nullptr) continue;
            bool same = false;
            for (const char* field : {FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
                FcChar8* value = nullptr;
                for (int i = 0; !same && FcPatternGetString(match, field, i, &value) == FcResultMatch;
                     ++i)
                    same = sameName(reinterpret_cast<const char*>(value), name);
            }
            Face* face = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                face = systemFace(reinterpret_cast<const char*>(file), index);
            }
            FcPatternDestroy(match);
            if (face != nullptr) return face;
        }
        return nullptr;
    }

    // Any system font covering c, or null.
    Face* coveringFace(char32_t c) {
        if (config == nullptr) return nullptr;
        auto it = systemFallbacks.find(c);
        if (it != systemFallbacks.end()) return it->second;
        if (systemFallbacks.size() >= kMaxSystemFallbacks) systemFallbacks.clear();
        Face* face = nullptr;
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* charset = FcCharSetCreate();
        if (pattern != nullptr && charset != nullptr && FcCharSetAddChar(charset, c)) {
            FcPatternAddCharSet(pattern, FC_CHARSET, charset);
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(config, pattern, &result);
            FcCharSet* covered = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            if (match != nullptr &&
                FcPatternGetCharSet(match, FC_CHARSET, 0, &covered) == FcResultMatch &&
                FcCharSetHasChar(covered, c) &&
                FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                face = systemFace(reinterpret_cast<const char*>(file), index);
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
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        FcChar8* file = nullptr;
        int index = 0;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (Face* face = systemFace(reinterpret_cast<const char*>(file), index))
                defaults.push_back(face);
        }
        if (match != nullptr) FcPatternDestroy(match);
    }

    // Fonts are loaded once per name; a cache grown past its bound starts over
    // (the defaults stay, everything else is found again on demand).
    void trimCaches() {
        if (chains.size() < kMaxChains && faces.size() < kMaxFaces) return;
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
            own = isFontFileName(name) ? gameFace(name) : familyFace(name);
            if (own == nullptr)
                CCLog("FontRasterizer: no font \"%s\"; using the default fonts", name.c_str());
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

bool FontRasterizer::measure(const std::string& utf8, const std::string& fontName,
                             float sizePoints, float maxWidth, float maxHeight, float* outWidth,
                             float* outHeight) {
    if (outWidth != nullptr) *outWidth = 0.0f;
    if (outHeight != nullptr) *outHeight = 0.0f;
    if (!positiveFinite(sizePoints) || sizePoints > kMaxSizePoints) return false;
    if (utf8.empty()) return true;
    Impl::Chain* chain = m_impl->chain(fontName);
    if (chain == nullptr || chain->faces.empty()) return false;

    const double size = sizePoints;
    const bool wraps = positiveFinite(maxWidth);
    const double boxWidth = maxWidth;
    const double lineHeight = static_cast<double>(chain->faces.front()->lineHeightEm) * size;
    // The first line always counts; later ones only while they fit the box.
    std::size_t maxLines = SIZE_MAX;
    if (positiveFinite(maxHeight) && lineHeight > 0)
        maxLines = std::max<std::size_t>(1, static_cast<std::size_t>(std::min(
                                                static_cast<double>(maxHeight) / lineHeight, 1e18)));

    const std::vector<char32_t> text = decodeUtf8(utf8);
    const double spaceAdvance = m_impl->advanceEm(*chain, ' ') * size;

    double widest = 0;
    std::size_t lines = 0;
    // The line being laid out: its width with and without the spaces it ends
    // with, where it starts, and the last place it may break with the width
    // of what lies before that place.
    double width = 0;
    double visible = 0;
    std::size_t start = 0;
    std::size_t breakAt = 0;
    double widthAtBreak = 0;
    std::vector<double> advances(text.size());

    auto endLine = [&](double lineWidth) {
        widest = std::max(widest, lineWidth);
        ++lines;
    };
    for (std::size_t i = 0; i < text.size() && lines < maxLines; ++i) {
        const char32_t c = text[i];
        if (c == '\n' || c == '\r') {
            endLine(visible);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            width = visible = widthAtBreak = 0;
            start = breakAt = i + 1;
            continue;
        }
        if (isSpace(c)) {
            // Spaces never wrap: they hang past the end of the line.
            advances[i] = c == '\t' ? 4 * spaceAdvance : m_impl->advanceEm(*chain, c) * size;
            width += advances[i];
            breakAt = i + 1;
            widthAtBreak = visible;
            continue;
        }
        const double advance = m_impl->advanceEm(*chain, c) * size;
        advances[i] = advance;
        if (breaksAnywhere(c) && i > start) {
            breakAt = i;
            widthAtBreak = visible;
        }
        while (wraps && i > start && width + advance > boxWidth && lines < maxLines) {
            if (breakAt > start && breakAt <= i) {
                // Carry the unfinished word (never holding spaces) to a new line.
                endLine(widthAtBreak);
                start = breakAt;
                width = 0;
                for (std::size_t k = start; k < i; ++k) width += advances[k];
            } else {
                // One word wider than the box: break it between characters.
                endLine(visible);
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
    }
    // A text ending in a line break adds no empty line after it.
    if (lines < maxLines && start < text.size()) endLine(visible);

    if (outWidth != nullptr) *outWidth = static_cast<float>(widest);
    if (outHeight != nullptr) *outHeight = static_cast<float>(static_cast<double>(lines) * lineHeight);
    return true;
}

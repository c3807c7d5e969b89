// FontFileBadInputTest.cpp: font files a game ships (and hot updates) that are
// damaged or made to hurt: cut short, empty, noise behind a font's header,
// metrics no real font has, collections without the face, tables missing,
// files that change while held, and names that are no file at all. Each one
// either draws within bounds or falls back to the default fonts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "label_nodes/CCLabelTTF.h"
#include "platform/CCFileUtils.h"
#include "platform/FontRasterizer.h"
#include "support/CapturedLog.h"
#include "support/PeakAllocation.h"
#include "support/RenderTestSupport.h"
#include "support/SpecialFiles.h"

using namespace render_test;

namespace {

// What a made-up TrueType font holds. Glyph 1 is a rectangle, mapped from
// 'a' to 'z'; glyph 2 is empty, mapped from the space; glyph 0 is the
// missing-glyph box. The defaults are a plain, well-formed font.
struct FontShape {
    std::uint16_t unitsPerEm = 1000;
    std::int16_t ascender = 800, descender = -200, lineGap = 0;  // hhea
    std::int16_t typoAscender = 800, typoDescender = -200, typoLineGap = 0;  // OS/2
    std::uint16_t winAscent = 800, winDescent = 200;
    std::uint16_t advance = 500;  // of glyph 1; the others take 600
    std::int16_t xMin = 50, yMin = 0, xMax = 450, yMax = 700;  // glyph 1's rectangle
    bool unicodeCmap = true;  // else a Mac Roman cmap alone
    bool withCmap = true;
};

void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

void put32(Bytes& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (24 - 8 * k));
}

Bytes rectangleGlyph(int x0, int y0, int x1, int y1) {
    Bytes g;
    put16(g, 1);  // one contour
    for (int v : {x0, y0, x1, y1}) put16(g, static_cast<unsigned>(v) & 0xFFFF);
    put16(g, 3);  // its last point
    put16(g, 0);  // no instructions
    for (int k = 0; k < 4; ++k) g.push_back(0x01);  // on the curve, 16-bit deltas
    for (int dx : {x0, 0, x1 - x0, 0}) put16(g, static_cast<unsigned>(dx) & 0xFFFF);
    for (int dy : {y0, y1 - y0, 0, y0 - y1}) put16(g, static_cast<unsigned>(dy) & 0xFFFF);
    while (g.size() % 4 != 0) g.push_back(0);
    return g;
}

struct Table {
    const char* tag;
    Bytes data;
};

// The tables of one font; offsets in its directory count from `base`, where
// the font starts in its file (past a collection's header).
Bytes fontTables(const FontShape& s, std::uint32_t base = 0) {
    std::vector<Table> tables;
    const Bytes glyphs[] = {rectangleGlyph(50, 0, 550, 700), rectangleGlyph(s.xMin, s.yMin, s.xMax, s.yMax),
                            Bytes()};
    const unsigned numGlyphs = 3;
    {
        Bytes cmap;
        put16(cmap, 0);
        put16(cmap, s.withCmap ? 1 : 0);
        if (s.withCmap) {
            put16(cmap, s.unicodeCmap ? 3 : 1);
            put16(cmap, s.unicodeCmap ? 1 : 0);
            put32(cmap, 12);
            // Format 4, three segments: the space, 'a'..'z', the end.
            const unsigned starts[] = {0x20, 0x61, 0xFFFF}, ends[] = {0x20, 0x7A, 0xFFFF};
            // The letters go through the glyph index array, all to glyph 1.
            const unsigned deltas[] = {(2u - 0x20u) & 0xFFFF, 0, 1}, rangeOffsets[] = {0, 4, 0};
            put16(cmap, 4);
            put16(cmap, 16 + 3 * 8 + 26 * 2);
            put16(cmap, 0);
            put16(cmap, 6);  // segCountX2
            put16(cmap, 4);
            put16(cmap, 1);
            put16(cmap, 2);
            for (unsigned e : ends) put16(cmap, e);
            put16(cmap, 0);
            for (unsigned st : starts) put16(cmap, st);
            for (unsigned d : deltas) put16(cmap, d);
            for (unsigned r : rangeOffsets) put16(cmap, r);
            for (int k = 0; k < 26; ++k) put16(cmap, 1);
        }
        tables.push_back({"cmap", cmap});
    }
    Bytes glyf, loca;
    for (const Bytes& g : glyphs) {
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
        glyf.insert(glyf.end(), g.begin(), g.end());
    }
    put32(loca, static_cast<std::uint32_t>(glyf.size()));
    tables.push_back({"glyf", glyf});
    {
        Bytes head;
        put32(head, 0x00010000);
        put32(head, 0x00010000);
        put32(head, 0);  // checksum adjustment
        put32(head, 0x5F0F3CF5);
        put16(head, 0x000B);
        put16(head, s.unitsPerEm);
        for (int k = 0; k < 4; ++k) put32(head, 0);  // created, modified
        for (int v : {0, static_cast<int>(s.yMin), 600, static_cast<int>(s.yMax)})
            put16(head, static_cast<unsigned>(v) & 0xFFFF);
        put16(head, 0);
        put16(head, 8);
        put16(head, 2);
        put16(head, 1);  // long loca offsets
        put16(head, 0);
        tables.push_back({"head", head});
    }
    {
        Bytes hhea;
        put32(hhea, 0x00010000);
        for (int v : {s.ascender, s.descender, s.lineGap}) put16(hhea, static_cast<unsigned>(v) & 0xFFFF);
        put16(hhea, s.advance > 600 ? s.advance : 600);
        for (int k = 0; k < 3; ++k) put16(hhea, 0);
        put16(hhea, 1);  // caret slope rise
        for (int k = 0; k < 7; ++k) put16(hhea, 0);
        put16(hhea, numGlyphs);
        tables.push_back({"hhea", hhea});
    }
    {
        Bytes hmtx;
        for (unsigned adv : {600u, static_cast<unsigned>(s.advance), 600u}) {
            put16(hmtx, adv);
            put16(hmtx, 0);
        }
        tables.push_back({"hmtx", hmtx});
    }
    tables.push_back({"loca", loca});
    {
        Bytes maxp;
        put32(maxp, 0x00010000);
        put16(maxp, numGlyphs);
        for (unsigned v : {4u, 1u, 0u, 0u, 2u}) put16(maxp, v);
        for (int k = 0; k < 8; ++k) put16(maxp, 0);
        tables.push_back({"maxp", maxp});
    }
    {
        const std::u16string family = u"Made Up";
        Bytes name;
        put16(name, 0);
        put16(name, 1);
        put16(name, 6 + 12);
        for (unsigned v : {3u, 1u, 0x409u, 1u, static_cast<unsigned>(family.size() * 2), 0u}) put16(name, v);
        for (char16_t c : family) put16(name, c);
        tables.push_back({"name", name});
    }
    {
        Bytes os2;
        put16(os2, 0);
        put16(os2, 500);
        put16(os2, 400);
        put16(os2, 5);
        for (int k = 0; k < 12; ++k) put16(os2, 0);  // fsType .. sFamilyClass
        for (int k = 0; k < 10 + 16 + 4; ++k) os2.push_back(k >= 26 ? 'X' : 0);  // panose, ranges, vendor
        put16(os2, 0x40);
        put16(os2, 0x20);
        put16(os2, 0x7A);
        for (int v : {s.typoAscender, s.typoDescender, s.typoLineGap}) put16(os2, static_cast<unsigned>(v) & 0xFFFF);
        put16(os2, s.winAscent);
        put16(os2, s.winDescent);
        tables.push_back({"OS/2", os2});
    }
    {
        Bytes post;
        put32(post, 0x00030000);
        for (int k = 0; k < 7; ++k) put32(post, 0);
        tables.push_back({"post", post});
    }
    std::sort(tables.begin(), tables.end(),
              [](const Table& a, const Table& b) { return std::string(a.tag) < std::string(b.tag); });

    Bytes out;
    put32(out, 0x00010000);
    put16(out, static_cast<unsigned>(tables.size()));
    put16(out, 128);
    put16(out, 3);
    put16(out, static_cast<unsigned>(tables.size() * 16 - 128));
    std::uint32_t offset = base + 12 + static_cast<std::uint32_t>(tables.size()) * 16;
    for (const Table& t : tables) {
        out.insert(out.end(), t.tag, t.tag + 4);
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k < t.data.size(); k += 4) {
            std::uint32_t word = 0;
            for (std::size_t j = 0; j < 4; ++j)
                word = (word << 8) | (k + j < t.data.size() ? t.data[k + j] : 0);
            sum += word;
        }
        put32(out, sum);
        put32(out, offset);
        put32(out, static_cast<std::uint32_t>(t.data.size()));
        offset += static_cast<std::uint32_t>((t.data.size() + 3) & ~std::size_t(3));
    }
    for (const Table& t : tables) {
        out.insert(out.end(), t.data.begin(), t.data.end());
        while (out.size() % 4 != 0) out.push_back(0);
    }
    return out;
}

// A collection of `fonts` faces; `claimed` is the count its header gives.
Bytes collection(const std::vector<FontShape>& fonts, std::uint32_t claimed) {
    Bytes out;
    out.insert(out.end(), {'t', 't', 'c', 'f'});
    put32(out, 0x00010000);
    put32(out, claimed);
    const std::uint32_t header = 12 + 4 * static_cast<std::uint32_t>(fonts.size());
    std::vector<std::size_t> slots;
    for (std::size_t k = 0; k < fonts.size(); ++k) {
        slots.push_back(out.size());
        put32(out, 0);
    }
    (void)header;
    for (std::size_t k = 0; k < fonts.size(); ++k) {
        const std::uint32_t at = static_cast<std::uint32_t>(out.size());
        set32(out, slots[k], at);
        const Bytes f = fontTables(fonts[k], at);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

class FontFileBadInput : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        dir = makeTempDir("fontfiles");
    }
    void TearDown() override {
        FontRasterizer::purge();
        RenderTest::TearDown();
    }

    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir + "/" + name;
        writeFile(path, bytes);
        return path;
    }

    // Measures and draws text in every way a label does: free, in a narrow
    // box, in a box of one line, each alignment, stroked and shadowed. Every
    // size measured must be a number a bitmap can be made from.
    void exercise(const std::string& font) {
        FontRasterizer* fonts = FontRasterizer::shared();
        for (const char* text : {"abc xyz abc", "a", " ", "ab\n\ncd", "a\xE4\xBD\xA0z?"}) {
            for (float size : {1.0f, 20.0f, 10000.0f}) {
                SCOPED_TRACE(testing::Message() << "\"" << text << "\" at " << size);
                float w = -1, h = -1;
                ASSERT_TRUE(fonts->measure(text, font, size, 0, 0, &w, &h));
                EXPECT_TRUE(std::isfinite(w) && w >= 0 && std::isfinite(h) && h > 0) << w << " x " << h;
                ASSERT_TRUE(fonts->measure(text, font, size, 7, 30, &w, &h));
                EXPECT_TRUE(std::isfinite(w) && w >= 0 && std::isfinite(h) && h > 0) << w << " x " << h;
                std::vector<std::size_t> ends;
                std::vector<float> widths;
                ASSERT_TRUE(fonts->measurePrefixes(text, font, size, 5, 0, &ends, &widths));
                for (auto align : {FontRasterizer::Align::Left, FontRasterizer::Align::Center,
                                   FontRasterizer::Align::Right}) {
                    std::vector<unsigned char> rgba(32 * 16 * 4, 0);
                    FontRasterizer::Style style;
                    style.stroke = true;
                    style.strokeSize = 2;
                    style.shadow = true;
                    style.shadowOffsetX = 2;
                    style.shadowOffsetY = -2;
                    style.shadowBlur = 2;
                    fonts->draw(text, font, size, 0, 0, align, 0, 0, 32, style, rgba.data(), 32, 16);
                    fonts->draw(text, font, size, 30, 16, align, 1, 1, 30, style, rgba.data(), 32, 16);
                }
            }
        }
        for (auto align : {kCCTextAlignmentLeft, kCCTextAlignmentCenter, kCCTextAlignmentRight}) {
            CCLabelTTF::create("abc xyz", font.c_str(), 24, CCSize(40, 60), align);
            CCLabelTTF::create("abc xyz", font.c_str(), 24);
        }
    }

    std::string dir;
    CapturedLog log;
};

}  // namespace


// How the default fonts measure, for a name that falls back to them.
float defaultWidth(const char* text, float size) {
    float w = -1;
    FontRasterizer::shared()->measure(text, "", size, 0, 0, &w, nullptr);
    return w;
}

TEST_F(FontFileBadInput, MetricsNoFontHasDrawWithinBoundsOrFallBack) {
    struct Case {
        const char* name;
        bool loads;  // else refused, with the default fonts in its place
        void (*change)(FontShape&);
    };
    const Case cases[] = {
        {"plain", true, [](FontShape&) {}},
        {"units per em 0", false, [](FontShape& s) { s.unitsPerEm = 0; }},
        {"units per em 1", false, [](FontShape& s) { s.unitsPerEm = 1; }},
        {"units per em 16", true, [](FontShape& s) { s.unitsPerEm = 16; }},
        {"units per em 16384", true, [](FontShape& s) { s.unitsPerEm = 16384; }},
        {"units per em 65535", false, [](FontShape& s) { s.unitsPerEm = 65535; }},
        {"largest advance in the smallest em", true, [](FontShape& s) { s.unitsPerEm = 16; s.advance = 65535; }},
        {"no advance", true, [](FontShape& s) { s.advance = 0; }},
        {"no ascender, descender or gap anywhere", true,
         [](FontShape& s) {
             s.ascender = s.descender = s.lineGap = s.typoAscender = s.typoDescender = s.typoLineGap = 0;
             s.winAscent = s.winDescent = 0;
         }},
        {"ascender below descender", true,
         [](FontShape& s) {
             s.ascender = s.typoAscender = -800;
             s.descender = s.typoDescender = 200;
             s.winAscent = s.winDescent = 0;
         }},
        {"line gap that makes the line negative", true, [](FontShape& s) { s.lineGap = -32768; }},
        {"largest metrics in the smallest em", true,
         [](FontShape& s) { s.unitsPerEm = 16; s.ascender = 32767; s.descender = -32768; s.lineGap = 32767; }},
        {"line of one unit in the largest em", true,
         [](FontShape& s) { s.unitsPerEm = 16384; s.ascender = 1; s.descender = 0; s.lineGap = 0; }},
        {"glyph far larger than its em", true,
         [](FontShape& s) { s.unitsPerEm = 16; s.xMin = s.yMin = -16000; s.xMax = s.yMax = 16000; }},
        {"no character map", true, [](FontShape& s) { s.withCmap = false; }},
        {"a Mac Roman character map alone", true, [](FontShape& s) { s.unicodeCmap = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontShape shape;
        c.change(shape);
        const std::string path = write(std::string(c.name) + ".ttf", fontTables(shape));
        log.clear();
        EXPECT_EQ(FontRasterizer::shared()->hasFont(path), c.loads) << log;
        if (!c.loads) {
            EXPECT_TRUE(log.has("no font \"" + path + "\"; using the default fonts")) << log;
            float w = -1;
            ASSERT_TRUE(FontRasterizer::shared()->measure("abc", path, 20, 0, 0, &w, nullptr));
            EXPECT_FLOAT_EQ(w, defaultWidth("abc", 20));
        }
        exercise(path);
        // A box narrower than any glyph: at most one glyph a line, and an end.
        float w = -1, h = -1, line = -1;
        ASSERT_TRUE(FontRasterizer::shared()->measure("a", path, 20, 0, 0, nullptr, &line));
        ASSERT_TRUE(FontRasterizer::shared()->measure("aaaa aaaa", path, 20, 1e-3f, 0, &w, &h));
        EXPECT_GE(h, line);
        EXPECT_LE(h, 8 * line * 1.00001f);
    }
}

TEST_F(FontFileBadInput, DamagedFilesLoadOrFallBackNeverCrash) {
    const Bytes font = fontTables(FontShape());
    std::vector<std::pair<std::string, Bytes>> files = {{"empty.ttf", Bytes()}};
    // Cut short anywhere: in the directory, in the tables, in the glyphs.
    for (std::size_t n = 1; n < font.size(); n += 5)
        files.push_back({"cut" + std::to_string(n) + ".ttf", Bytes(font.begin(), font.begin() + n)});
    // Noise behind a valid directory.
    std::mt19937 random(7);
    for (int k = 0; k < 30; ++k) {
        Bytes noisy = font;
        for (std::size_t i = 12 + 16 * 10; i < noisy.size(); ++i)
            if (random() % 8 == 0) noisy[i] = static_cast<unsigned char>(random());
        files.push_back({"noise" + std::to_string(k) + ".ttf", noisy});
    }
    // Collections that claim no face, more faces than they hold, or 2^32 - 1.
    for (std::uint32_t claimed : {0u, 2u, 100000u, 0xFFFFFFFFu})
        files.push_back({"claims" + std::to_string(claimed) + ".ttc", collection({FontShape()}, claimed)});
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        const std::string path = write(file.first, file.second);
        log.clear();
        if (!FontRasterizer::shared()->hasFont(path)) {
            EXPECT_TRUE(log.has("no font \"" + path + "\"")) << log;
        }
        exercise(path);
    }
    // A whole collection loads its first face.
    EXPECT_TRUE(FontRasterizer::shared()->hasFont(write("two.ttc", collection({FontShape(), FontShape()}, 2))));
}

TEST_F(FontFileBadInput, AFontNameThatIsNoFileFallsBackWithoutWaiting) {
    std::vector<std::string> fifos;
    for (const SpecialFileKind& kind : specialFileKinds()) {
        SCOPED_TRACE(kind.name);
        const std::string path = dir + "/" + kind.name + ".ttf";
        ASSERT_TRUE(makeSpecialFile(kind, path));
        if (std::string(kind.name) == "FIFO") fifos.push_back(path);
    }
    FifoHangGuard guard(fifos);
    for (const SpecialFileKind& kind : specialFileKinds()) {
        SCOPED_TRACE(kind.name);
        const std::string path = dir + "/" + kind.name + ".ttf";
        log.clear();
        EXPECT_FALSE(FontRasterizer::shared()->hasFont(path));
        EXPECT_TRUE(log.has(specialFileRefusal(path, kind))) << log;
        EXPECT_TRUE(log.has("no font \"" + path + "\"")) << log;
        exercise(path);
    }
    EXPECT_FALSE(guard.released());
}

TEST_F(FontFileBadInput, AFontFileReplacedWhileHeldKeepsDrawing) {
    FontShape wide;
    wide.advance = 900;
    const std::string path = write("swapped.ttf", fontTables(FontShape()));
    float before = -1;
    ASSERT_TRUE(FontRasterizer::shared()->measure("ab", path, 10, 0, 0, &before, nullptr));
    EXPECT_FLOAT_EQ(before, 10);
    // Rewritten in place (an update), then cut to nothing mid-write.
    const Bytes replacement = fontTables(wide);
    for (const Bytes& now : {replacement, Bytes(replacement.begin(), replacement.begin() + 100)}) {
        writeFile(path, now);
        exercise(path);
        float w = -1;
        ASSERT_TRUE(FontRasterizer::shared()->measure("ab", path, 10, 0, 0, &w, nullptr));
        EXPECT_FLOAT_EQ(w, before);
    }
    // What a restart does: the file as it now is.
    writeFile(path, fontTables(wide));
    FontRasterizer::purge();
    float after = -1;
    ASSERT_TRUE(FontRasterizer::shared()->measure("ab", path, 10, 0, 0, &after, nullptr));
    EXPECT_FLOAT_EQ(after, 18);
}

TEST_F(FontFileBadInput, AFontFilePastTheLargestIsNotReadToBeRefused) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no sanitizer allocator to count with";
    // 256 MB of nothing (a sparse file: no disk is used): it was read whole
    // into memory before its size was looked at.
    const std::string path = write("huge.ttf", fontTables(FontShape()));
    ASSERT_EQ(truncate(path.c_str(), 256LL << 20), 0);
    log.clear();
    bool has = true;
    const long long peak = peak_allocation::measure([&] { has = FontRasterizer::shared()->hasFont(path); });
    EXPECT_FALSE(has);
    EXPECT_LT(peak, 32ll << 20);
    EXPECT_TRUE(log.has("no font \"" + path + "\"; using the default fonts")) << log;
    float w = -1;
    ASSERT_TRUE(FontRasterizer::shared()->measure("abc", path, 20, 0, 0, &w, nullptr));
    EXPECT_FLOAT_EQ(w, defaultWidth("abc", 20));
}

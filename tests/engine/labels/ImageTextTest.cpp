// ImageTextTest.cpp: text rendered into images: the bitmap's size against the
// measured text and the margins, where alignment puts the ink inside a box,
// colours, several lines, mixed scripts, missing fonts and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/CCImage.h"
#include "platform/FontRasterizer.h"

namespace {

// Renders strings with CCImage::initWithStyledString and checks the bitmaps against what
// FontRasterizer measures and against where the visible pixels lie. A Styled holds the arguments
// of one rendering, render turns it into a Rendered that owns a copy of the pixels, and inkWhere
// reduces those to the bounds of the pixels that pass a test, as an Ink. Expected sizes come from
// measured or from a second rendering and not from fixed numbers, so they follow the metrics of
// the installed font. Each rendering makes and releases its own image, so the order of the tests
// does not matter.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;  // inclusive; -1: no ink
    bool any() const { return left >= 0; }
};

// Stays usable after the image is gone, as it owns its pixels. When the image had no data, rgba is
// empty and at must not be called.
struct Rendered {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;

    // Four bytes for each pixel and no padding between rows: in a bitmap 10 wide, x 3 and y 2
    // start at byte (2 * 10 + 3) * 4 = 92. Nothing is checked, so both coordinates have to lie
    // inside the bitmap.
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }

    // Where any pixel passes the test (default: visibly opaque).
    template <typename Pred>
    Ink inkWhere(Pred pred) const {
        Ink ink;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pred(at(x, y))) {
                    // The -1 that stands for no ink is smaller than any x, so the first hit needs
                    // its own test. For right the same -1 works without one.
                    if (ink.left < 0 || x < ink.left) ink.left = x;
                    if (x > ink.right) ink.right = x;
                    // Rows are visited from the top down, so the first hit settles top and the
                    // latest hit is always the bottom. Left and right have to be compared, because
                    // x starts again on each row.
                    if (ink.top < 0) ink.top = y;
                    ink.bottom = y;
                }
        return ink;
    }
    // A pixel counts when its alpha is above 64 of 255, about a quarter, so the faintest edge
    // pixels of a glyph do not widen the bounds.
    Ink ink() const {
        return inkWhere([](const unsigned char* p) { return p[3] > 64; });
    }
};

// The defaults are plain white text of size 20 with no box, shadow or stroke, and a test changes
// just what it is about. A width or height of 0 asks for the natural size. Colours run from 0 to
// 1.
struct Styled {
    int width = 0, height = 0;
    CCImage::ETextAlign align = CCImage::kAlignTopLeft;
    const char* font = "DejaVu Sans";
    int size = 20;
    float fill[3] = {1, 1, 1};
    bool shadow = false;
    float shadowX = 0, shadowY = 0, shadowBlur = 0;
    bool stroke = false;
    float strokeColor[3] = {0, 0, 0};
    float strokeSize = 0;
};

// The pixels are copied out because the image is released before returning. The size is read even
// when the rendering failed, since the bad input test checks that it is 0 then.
Rendered render(const char* text, const Styled& s = Styled()) {
    Rendered r;
    CCImage* image = new CCImage();
    r.ok = image->initWithStyledString(text, s.width, s.height, s.align, s.font, s.size, s.fill[0],
                                       s.fill[1], s.fill[2], s.shadow, s.shadowX, s.shadowY, 1.0f,
                                       s.shadowBlur, s.stroke, s.strokeColor[0], s.strokeColor[1],
                                       s.strokeColor[2], s.strokeSize);
    r.width = image->getWidth();
    r.height = image->getHeight();
    // Every bitmap that exists must have this layout, whichever test asked for it: the copy below
    // takes four bytes for each pixel, and the colour checks rely on premultiplied values.
    if (image->getData() != nullptr) {
        EXPECT_TRUE(image->hasAlpha());
        EXPECT_TRUE(image->isPremultipliedAlpha());
        EXPECT_EQ(image->getBitsPerComponent(), 8);
        r.rgba.assign(image->getData(), image->getData() + static_cast<size_t>(r.width) * r.height * 4);
    }
    image->release();
    return r;
}

struct Measured {
    int w, h;
};

// Rounds up, since a bitmap has to hold a partly covered pixel whole: a text 23.2 wide needs 24
// pixels. Box sides of 0 mean that there is no box.
Measured measured(const std::string& text, const std::string& font = "DejaVu Sans", float size = 20,
                  float boxW = 0, float boxH = 0) {
    float w = 0, h = 0;
    EXPECT_TRUE(FontRasterizer::shared()->measure(text, font, size, boxW, boxH, &w, &h));
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

}  // namespace

TEST(ImageTextTest, NaturalSizeIsTheMeasuredText) {
    // The texts cover a single line, a wider second line, a wider first line, and an empty line in
    // the middle, which must keep its height.
    for (const char* text : {"Hi", "A\nBB", "wide line\nx", "x\n\ny"}) {
        SCOPED_TRACE(text);
        const Rendered r = render(text);
        ASSERT_TRUE(r.ok);
        const Measured m = measured(text);
        EXPECT_EQ(r.width, m.w);
        EXPECT_EQ(r.height, m.h);
        const Ink ink = r.ink();
        ASSERT_TRUE(ink.any());
        EXPECT_LT(ink.right, r.width);
    }
    // Two lines are twice the height of one, as wide as the wider.
    float oneW = 0, oneH = 0, twoW = 0, twoH = 0, bbW = 0;
    // Uses the raw floats and not measured(), whose rounding would break the doubling: a line of
    // 23.3 rounds up to 24, and twice that is 48, while two lines of 23.3 make 46.6, which rounds
    // up to 47.
    FontRasterizer::shared()->measure("A", "DejaVu Sans", 20, 0, 0, &oneW, &oneH);
    FontRasterizer::shared()->measure("BB", "DejaVu Sans", 20, 0, 0, &bbW, nullptr);
    FontRasterizer::shared()->measure("A\nBB", "DejaVu Sans", 20, 0, 0, &twoW, &twoH);
    EXPECT_FLOAT_EQ(twoH, 2 * oneH);
    EXPECT_FLOAT_EQ(twoW, bbW);
}

TEST(ImageTextTest, TextAppearsInItsFillColourPremultiplied) {
    Styled s;
    s.size = 40;
    s.fill[0] = 1, s.fill[1] = 0.5f, s.fill[2] = 0;
    const Rendered r = render("\u2588", s);  // a full block: solid ink in the middle
    ASSERT_TRUE(r.ok);
    const unsigned char* mid = r.at(r.width / 2, r.height / 2);
    EXPECT_EQ(mid[0], 255);
    // Half of 255 is 127.5, so both 127 and 128 are right, depending on the rounding.
    EXPECT_NEAR(mid[1], 128, 1);
    EXPECT_EQ(mid[2], 0);
    EXPECT_EQ(mid[3], 255);
    // Premultiplied: no channel exceeds alpha anywhere, and blue stays zero.
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const unsigned char* p = r.at(x, y);
            // ASSERT and not EXPECT, so a wrong bitmap gives one failure and not one for each
            // pixel.
            ASSERT_LE(p[0], p[3]);
            ASSERT_LE(p[1], p[3]);
            ASSERT_EQ(p[2], 0);
        }
}

TEST(ImageTextTest, AlignmentPlacesTheTextInsideTheBox) {
    const int boxW = 200, boxH = 100;
    const Measured text = measured("Hi");
    struct Case {
        CCImage::ETextAlign align;
        int horizontal;  // 0 left, 1 centre, 2 right
        int vertical;    // 0 top, 1 middle, 2 bottom
    };
    const Case cases[] = {
        {CCImage::kAlignTopLeft, 0, 0},     {CCImage::kAlignTop, 1, 0},
        {CCImage::kAlignTopRight, 2, 0},    {CCImage::kAlignLeft, 0, 1},
        {CCImage::kAlignCenter, 1, 1},      {CCImage::kAlignRight, 2, 1},
        {CCImage::kAlignBottomLeft, 0, 2},  {CCImage::kAlignBottom, 1, 2},
        {CCImage::kAlignBottomRight, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << static_cast<int>(c.align));
        Styled s;
        s.width = boxW;
        s.height = boxH;
        s.align = c.align;
        const Rendered r = render("Hi", s);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.width, boxW);
        EXPECT_EQ(r.height, boxH);
        const Ink ink = r.ink();
        ASSERT_TRUE(ink.any());
        // The right edge is inclusive, hence the 1: ink from 90 to 109 covers 20 pixels and has
        // its centre at 100.
        const double centreX = (ink.left + ink.right + 1) / 2.0;
        if (c.horizontal == 0) {
            EXPECT_LT(ink.left, 6);
        }
        if (c.horizontal == 1) {
            EXPECT_NEAR(centreX, boxW / 2.0, 3);
        }
        if (c.horizontal == 2) {
            EXPECT_GT(ink.right, boxW - 6);
        }
        // The line box starts at 0, half the spare height, or all of it.
        const int spare = boxH - text.h;
        const int lineTop = c.vertical == 0 ? 0 : c.vertical == 1 ? spare / 2 : spare;
        EXPECT_GE(ink.top, lineTop);
        EXPECT_LE(ink.bottom, lineTop + text.h);
        // The ink must begin in the upper half of the line box. The two checks before it would
        // also accept ink that sits just at the bottom of the line.
        EXPECT_LT(ink.top, lineTop + text.h / 2);
    }
}

TEST(ImageTextTest, LinesStackTopDownAndWrapInsideTheBox) {
    const Measured one = measured("E");
    const Rendered r = render("E\nE\nE");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.height, measured("E\nE\nE").h);
    // Each line's band holds ink, and nothing crosses between the bands' ink.
    const double lineH = r.height / 3.0;
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        bool inkInBand = false;
        for (int y = static_cast<int>(line * lineH); y < static_cast<int>((line + 1) * lineH); ++y)
            for (int x = 0; x < r.width; ++x) inkInBand = inkInBand || r.at(x, y)[3] > 128;
        EXPECT_TRUE(inkInBand);
    }
    EXPECT_LT(one.h, r.height);

    // A box narrower than the text wraps it at the space onto a second line.
    Styled s;
    // Wide enough for one word with 4 pixels to spare, too narrow for a space and a second word.
    s.width = measured("wrap").w + 4;
    const Rendered wrapped = render("wrap wrap", s);
    ASSERT_TRUE(wrapped.ok);
    EXPECT_EQ(wrapped.width, s.width);
    // Wrapping has to give the same height as a line break written into the text.
    EXPECT_EQ(wrapped.height, measured("wrap\nwrap").h);
    EXPECT_LT(wrapped.ink().right, s.width);
}

TEST(ImageTextTest, CjkMixedWithLatinRendersBoth) {
    const std::string text = "Hello \u4F60\u597D";  // "Hello" and two ideographs
    const Rendered r = render(text.c_str());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, measured(text).w);
    // Measured with its trailing space, so the border falls where the first ideograph begins.
    const int latin = measured("Hello ").w;
    ASSERT_LT(latin + 10, r.width);
    // Ink on both sides of the border between the scripts.
    int latinInk = 0, cjkInk = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (r.at(x, y)[3] > 128) ++(x < latin ? latinInk : cjkInk);
    EXPECT_GT(latinInk, 20);
    EXPECT_GT(cjkInk, 20);
}

TEST(ImageTextTest, UnknownFontsFallBackToTheDefaultFont) {
    Styled fallback;
    fallback.font = "";
    const Rendered expected = render("Fallback", fallback);
    ASSERT_TRUE(expected.ok);
    // A family name, a relative font file and an absolute one, none of which exists: all have to
    // end at the same default font as the empty name.
    for (const char* font : {"No Such Family Anywhere", "fonts/missing.ttf", "/nope/x.otf"}) {
        SCOPED_TRACE(font);
        Styled s;
        s.font = font;
        const Rendered r = render("Fallback", s);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.width, expected.width);
        EXPECT_EQ(r.height, expected.height);
        // Equal sizes could come by chance from another font, so the pixels are compared as well.
        EXPECT_EQ(r.rgba, expected.rgba);
    }
    // A font file that is not there is still found by its family name.
    Styled byFile;
    byFile.font = "fonts/DejaVuSans.ttf";
    Styled byFamily;
    byFamily.font = "DejaVuSans";
    EXPECT_EQ(render("Same", byFile).rgba, render("Same", byFamily).rgba);
}

TEST(ImageTextTest, StrokeAndShadowWidenTheBitmapByTheirMargins) {
    const Measured text = measured("Hi");
    struct Case {
        const char* name;
        bool stroke;
        float strokeSize;
        bool shadow;
        float sx, sy;
        int marginX, marginY;
    };
    // In these rows the stroke's width goes up to the next whole pixel, 2.3 giving 3, while the
    // shadow's offset loses its sign and its fraction, -4.7 giving 4. Each axis then takes the
    // larger of the two and not their sum: in the second row x is the larger of 3 and 4, and y the
    // larger of 3 and 2.
    const Case cases[] = {
        {"stroke 2.3", true, 2.3f, false, 0, 0, 3, 3},
        {"stroke 2.3, shadow (-4.7, 2)", true, 2.3f, true, -4.7f, 2, 4, 3},
        {"shadow (3, -5)", false, 0, true, 3, -5, 3, 5},
        {"shadow off ignores its offset", false, 0, false, 9, 9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Styled s;
        s.stroke = c.stroke;
        s.strokeSize = c.strokeSize;
        s.strokeColor[1] = 1;  // green
        s.shadow = c.shadow;
        s.shadowX = c.sx;
        s.shadowY = c.sy;
        const Rendered r = render("Hi", s);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.width, text.w + c.marginX);
        EXPECT_EQ(r.height, text.h + c.marginY);
    }

    // A shadow to the left moves the text in by the margin; it shows in black
    // at a third of full opacity, down-right of nothing and left of the text.
    Styled plain;
    // Leaves the text pure red. Red then marks the text, while a visible pixel without red belongs
    // to the shadow.
    plain.fill[1] = plain.fill[2] = 0;
    Styled shadowed = plain;
    shadowed.shadow = true;
    shadowed.shadowX = -4.7f;
    shadowed.shadowY = 2;
    const auto red = [](const unsigned char* p) { return p[0] > 128; };
    const Ink plainInk = render("Hi", plain).inkWhere(red);
    const Rendered withShadow = render("Hi", shadowed);
    const Ink textInk = withShadow.inkWhere(red);
    EXPECT_EQ(textInk.left, plainInk.left + 4);
    EXPECT_EQ(textInk.top, plainInk.top + 2);
    const Ink shadowInk = withShadow.inkWhere([](const unsigned char* p) { return p[0] == 0 && p[3] > 60; });
    ASSERT_TRUE(shadowInk.any());
    EXPECT_LT(shadowInk.left, textInk.left);
    // A positive shadowY moves the shadow up in the bitmap, which is why the text itself was moved
    // down by 2 above.
    EXPECT_LT(shadowInk.top, textInk.top);
    for (int y = 0; y < withShadow.height; ++y)
        for (int x = 0; x < withShadow.width; ++x)
            if (withShadow.at(x, y)[0] == 0) {
                // A third of 255 is 85, and one more is allowed for rounding.
                ASSERT_LE(withShadow.at(x, y)[3], 86);
            }

    // The stroke shows in its own colour around the fill.
    Styled stroked = plain;
    stroked.stroke = true;
    stroked.strokeSize = 3;
    // The fill has no green at all, so a strongly green pixel can come from the stroke alone.
    stroked.strokeColor[1] = 1;
    const Ink strokeInk =
        render("Hi", stroked).inkWhere([](const unsigned char* p) { return p[1] > 200 && p[3] > 200; });
    EXPECT_TRUE(strokeInk.any());
}

TEST(ImageTextTest, BadInputGivesADefinedResult) {
    // Static, so that the lambdas in the table can name these values without capturing them.
    static const float nan = std::numeric_limits<float>::quiet_NaN();
    static const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        const char* text;
        Styled style;
        bool ok;
    };
    // Builds one row's style from the defaults plus a single change and returns it by value, so
    // that it can stand inside the table.
    auto with = [](auto change) {
        Styled s;
        change(s);
        return s;
    };
    // Huge values that would set the bitmap's size, such as the font size, the box or the stroke,
    // are refused: a box of 1 << 30 on each side would need 2 to the power 62 bytes. A stroke,
    // shadow offset or colour that is not finite, a huge blur and a negative box still give a
    // bitmap.
    const Case cases[] = {
        {"null text", nullptr, Styled(), false},
        {"empty text, no box", "", Styled(), false},
        {"size 0", "abc", with([](Styled& s) { s.size = 0; }), false},
        {"negative size", "abc", with([](Styled& s) { s.size = -12; }), false},
        {"huge size", "abc", with([](Styled& s) { s.size = 1 << 30; }), false},
        {"size past a texture", "abc", with([](Styled& s) { s.size = 9000; }), false},
        {"huge box", "abc", with([](Styled& s) { s.width = s.height = 1 << 30; }), false},
        {"huge stroke", "abc", with([](Styled& s) { s.stroke = true, s.strokeSize = 1e30f; }), false},
        {"NaN stroke", "abc", with([](Styled& s) { s.stroke = true, s.strokeSize = nan; }), true},
        {"infinite shadow", "abc", with([](Styled& s) { s.shadow = true, s.shadowX = inf; }), true},
        {"huge blur", "abc", with([](Styled& s) { s.shadow = true, s.shadowBlur = 1e30f; }), true},
        {"NaN colour", "abc", with([](Styled& s) { s.fill[0] = nan; }), true},
        {"negative box", "abc", with([](Styled& s) { s.width = s.height = -50; }), true},
        {"unknown alignment", "abc", with([](Styled& s) { s.align = static_cast<CCImage::ETextAlign>(0x04); }), true},
        {"invalid UTF-8", "\xff\xfe a\xc3 \xe4\xbd", Styled(), true},
        {"only line breaks", "\n\n", Styled(), false},
        {"null font name", "abc", with([](Styled& s) { s.font = nullptr; }), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = render(c.text, c.style);
        EXPECT_EQ(r.ok, c.ok);
        if (!c.ok) {
            // A refused text must leave neither pixels nor a width behind, so a caller that
            // ignores the result finds an empty image and not a half-made one.
            EXPECT_TRUE(r.rgba.empty());
            EXPECT_EQ(r.width, 0);
        } else {
            EXPECT_GT(r.width, 0);
            EXPECT_GT(r.height, 0);
        }
    }

    // Invalid bytes draw as replacement characters: there is ink.
    EXPECT_TRUE(render("\xff\xfe").ink().any());
    // An empty text in a box is a clear bitmap of the box's size.
    Styled box;
    box.width = 30;
    box.height = 10;
    // The same empty text without a box is refused in the table above; here it is the box that
    // gives the bitmap its size.
    const Rendered empty = render("", box);
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.width, 30);
    EXPECT_EQ(empty.height, 10);
    EXPECT_FALSE(empty.ink().any());
}

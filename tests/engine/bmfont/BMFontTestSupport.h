// BMFontTestSupport.h: font files and page images written by the tests: a small
// bitmap font whose glyphs are solid colour blocks, and a character map whose
// cells are solid colours.
#ifndef TESTS_ENGINE_BMFONT_BMFONTTESTSUPPORT_H
#define TESTS_ENGINE_BMFONT_BMFONTTESTSUPPORT_H

#include <initializer_list>
#include <string>

#include "support/RenderTestSupport.h"

namespace bmfont_test {

using render_test::Bytes;

// A straight-alpha RGBA image, transparent, with solid rectangles.
struct Block {
    int x, y, w, h;
    ccColor4B color;
};
inline Bytes blockImage(int width, int height, std::initializer_list<Block> blocks) {
    Bytes pixels(static_cast<size_t>(width) * height * 4, 0);
    for (const Block& b : blocks) {
        for (int y = b.y; y < b.y + b.h; ++y) {
            for (int x = b.x; x < b.x + b.w; ++x) {
                unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = b.color.r;
                p[1] = b.color.g;
                p[2] = b.color.b;
                p[3] = b.color.a;
            }
        }
    }
    return render_test::encodePng(width, height, 4, pixels);
}

inline void writeText(const std::string& path, const std::string& text) {
    render_test::writeFile(path, Bytes(text.begin(), text.end()));
}

// The page: 'a' red 8x8 at (0, 0), 'b' green 8x8 at (8, 0), 'W' blue 40x8 at (0, 16).
inline Bytes fontPage() {
    return blockImage(64, 32, {{0, 0, 8, 8, {255, 0, 0, 255}},
                               {8, 0, 8, 8, {0, 255, 0, 255}},
                               {0, 16, 40, 8, {0, 0, 255, 255}}});
}

const char* const kFontHeader =
    "info face=\"Test\" size=10 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 "
    "aa=1 padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=10 base=8 scaleW=64 scaleH=32 pages=1 packed=0\n"
    "page id=0 file=\"page.png\"\n";

// Line height 10; advances of 10 (40 for 'W'); 'a' then 'b' kerns by -2.
const char* const kFontBody =
    "chars count=4\n"
    "char id=97   x=0  y=0  width=8  height=8  xoffset=0 yoffset=1 xadvance=10 page=0 chnl=15\n"
    "char id=98   x=8  y=0  width=8  height=8  xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n"
    "char id=32   x=16 y=0  width=0  height=0  xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
    "char id=87   x=0  y=16 width=40 height=8  xoffset=0 yoffset=0 xadvance=40 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=97 second=98 amount=-2\n";

// A fresh directory holding page.png and font.fnt (header + body); the font's path.
inline std::string writeFont(const std::string& body = kFontBody,
                             const std::string& header = kFontHeader) {
    const std::string dir = render_test::makeTempDir("bmfont");
    render_test::writeFile(dir + "/page.png", fontPage());
    writeText(dir + "/font.fnt", header + body);
    return dir + "/font.fnt";
}

inline std::string directoryOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

}  // namespace bmfont_test

#endif  // TESTS_ENGINE_BMFONT_BMFONTTESTSUPPORT_H

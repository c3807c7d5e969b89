// TilemapTestSupport.h: makers of the files the tile-map and PVR tests read:
// tileset images and TMX documents with layers in every form the map editor
// saves (CSV, tile elements, base64 plain or compressed with gzip, zlib, zstd).
#ifndef TESTS_ENGINE_TILEMAPS_TILEMAPTESTSUPPORT_H
#define TESTS_ENGINE_TILEMAPS_TILEMAPTESTSUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include <zstd.h>

#include "support/PackedFileBytes.h"
#include "support/RenderTestSupport.h"

namespace tilemap_test {

using render_test::Bytes;
using render_test::cczBytes;
using render_test::deflateBytes;
using render_test::base64;
using render_test::le32;

// Lines of a captured log that contain `text`.
inline size_t linesWith(const std::string& log, const std::string& text) {
    size_t count = 0;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        if (log.substr(start, end - start).find(text) != std::string::npos) ++count;
        start = end + 1;
    }
    return count;
}

inline Bytes zstdBytes(const Bytes& in) {
    Bytes out(ZSTD_compressBound(in.size()));
    out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3));
    return out;
}

// A <data> element of GIDs as the map editor saves it, by `form`: "" plain
// base64, "gzip", "zlib" or "zstd" (base64, compressed), "csv" (a line a row
// of `width` tiles, each row but the last ending with a comma) or "xml" (one
// <tile> element a tile, without gid when empty).
inline std::string dataElement(const std::vector<uint32_t>& gids, const std::string& form = "",
                               int width = 0) {
    if (form == "csv") {
        std::string text;
        for (size_t i = 0; i < gids.size(); ++i) {
            if (width > 0 && i % static_cast<size_t>(width) == 0) text += "\n";
            text += std::to_string(gids[i]);
            if (i + 1 < gids.size()) text += ",";
        }
        return "<data encoding=\"csv\">" + text + "\n</data>";
    }
    if (form == "xml") {
        std::string text = "<data>\n";
        for (uint32_t gid : gids) {
            text += gid == 0 ? "   <tile/>\n" : "   <tile gid=\"" + std::to_string(gid) + "\"/>\n";
        }
        return text + "  </data>";
    }
    Bytes bytes = le32(gids);
    if (form == "gzip") bytes = deflateBytes(bytes, 31);
    if (form == "zlib") bytes = deflateBytes(bytes, 15);
    if (form == "zstd") bytes = zstdBytes(bytes);
    std::string attrs = "encoding=\"base64\"";
    if (!form.empty()) attrs += " compression=\"" + form + "\"";
    return "<data " + attrs + ">\n   " + base64(bytes) + "\n  </data>";
}

// `compression`: a form of dataElement.
inline std::string layerElement(const std::string& name, int w, int h, const std::vector<uint32_t>& gids,
                                const std::string& extra = "", const std::string& compression = "",
                                const std::string& inner = "") {
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\"" + extra + ">" + inner + dataElement(gids, compression, w) + "</layer>\n";
}

inline std::string mapDocument(const std::string& orientation, int w, int h, int tw, int th,
                               const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
           "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" +
           std::to_string(tw) + "\" tileheight=\"" + std::to_string(th) + "\">\n" + body + "</map>\n";
}

inline std::string tilesetElement(const std::string& name, int firstgid, int tw, int th,
                                  const std::string& image, int iw, int ih, const std::string& extra = "") {
    return "<tileset name=\"" + name + "\" firstgid=\"" + std::to_string(firstgid) + "\" tilewidth=\"" +
           std::to_string(tw) + "\" tileheight=\"" + std::to_string(th) + "\"" + extra + "><image source=\"" +
           image + "\" width=\"" + std::to_string(iw) + "\" height=\"" + std::to_string(ih) + "\"/></tileset>\n";
}

// 8x8 tiles in a 32x16 sheet (channels R G B A, rows top first): GIDs 1-4 are
// solid red, green, blue and white; GID 5 has quadrants red (top left), green
// (top right), blue (bottom left) and white (bottom right); GIDs 6-8 are
// yellow, cyan and magenta.
const int kTile = 8;
inline Bytes tileSheetPixels() {
    const int w = 32, h = 16;
    Bytes px(static_cast<size_t>(w) * h * 4, 255);
    const ccColor4B solid[8] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                {255, 255, 255, 255}, {0, 0, 0, 255},     {255, 255, 0, 255},
                                {0, 255, 255, 255}, {255, 0, 255, 255}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int tile = (y / kTile) * 4 + x / kTile;
            ccColor4B c = solid[tile];
            if (tile == 4) {
                const bool right = (x % kTile) >= kTile / 2;
                const bool bottom = (y % kTile) >= kTile / 2;
                c = bottom ? (right ? solid[3] : solid[2]) : (right ? solid[1] : solid[0]);
            }
            unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return px;
}

inline Bytes tileSheetPng() { return render_test::encodePng(32, 16, 4, tileSheetPixels()); }

// A folder of the test's own holding the tile sheet as sheet.png, where the
// test writes its maps.
class TileSheetFolderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        dir = render_test::makeTempDir("tmx");
        render_test::writeFile(dir + "/sheet.png", tileSheetPng());
    }

    // The file's path.
    std::string write(const std::string& name, const std::string& text) {
        render_test::writeFile(dir + "/" + name, Bytes(text.begin(), text.end()));
        return dir + "/" + name;
    }

    std::string dir;
};

}  // namespace tilemap_test

#endif  // TESTS_ENGINE_TILEMAPS_TILEMAPTESTSUPPORT_H

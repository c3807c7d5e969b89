// TMXTileDataTest.cpp: a layer's tiles in every form the map editor saves
// them (CSV, tile elements, base64 plain, zlib, gzip, zstd) read into the same
// tiles and drawn into the same pixels; tile data that cannot be used refused
// with one line naming the file and the layer, while the rest of the map loads.
#include <gtest/gtest.h>

#include <zstd.h>

#include <string>
#include <vector>

#include "TilemapTestSupport.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"

using namespace render_test;
using namespace tilemap_test;

namespace {

// The first four are the colours looked for in the four quarters of tile 5. kNone has zero alpha
// as well, so it matches only where nothing was drawn, not where something black was.
const Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kNone{0, 0, 0, 0};

// The lines of a captured log about maps, from their "TMX: " on.
std::vector<std::string> tmxLines(const std::string& log) {
    // Whatever stands before "TMX" in a line is cut off, so the tests compare the message alone.
    // Lines without "TMX" are dropped, which keeps other output from failing a test that expects
    // an exact list.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        // A last line without a line break still counts: it ends at the end of the log, and start
        // then moves past the size and stops the loop.
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        const size_t tmx = line.find("TMX");
        if (tmx != std::string::npos) lines.push_back(line.substr(tmx));
        start = end + 1;
    }
    return lines;
}

// `chunks` pieces of 1 MiB of zeros in one zstd frame, made a piece at a time.
Bytes zstdZeros(int chunks) {
    // The same zeros are fed again for each piece, so a frame that unpacks to 1 GiB (chunks =
    // 1024) never needs that much memory here. Because the pieces are streamed, the compressor
    // does not know the total at the start and the frame header does not state it. A reader can
    // then learn that the data is too long only by limiting what it unpacks.
    const Bytes zeros(1u << 20, 0);
    Bytes out, buffer(1u << 16);
    ZSTD_CCtx* context = ZSTD_createCCtx();
    for (int i = 0; i < chunks; ++i) {
        // Only the last piece may use ZSTD_e_end. Ending on each piece would make a row of
        // separate frames instead of one.
        const bool last = i + 1 == chunks;
        ZSTD_inBuffer in = {zeros.data(), zeros.size(), 0};
        for (;;) {
            // The 64 KiB buffer is reused from its start on every pass, so just the o.pos bytes
            // written in this pass are appended to the result.
            ZSTD_outBuffer o = {buffer.data(), buffer.size(), 0};
            const size_t left = ZSTD_compressStream2(context, &o, &in, last ? ZSTD_e_end : ZSTD_e_continue);
            out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(o.pos));
            // The two modes finish differently. While continuing, a piece is done once its input
            // is consumed, though the context may still hold output back. When ending, the return
            // value is what is left to flush, and the frame is complete only when that is 0.
            if (last ? left == 0 : in.pos == in.size) break;
        }
    }
    ZSTD_freeCCtx(context);
    return out;
}

class TMXTileDataTest : public TileSheetFolderTest {
protected:
    // The whole target, bottom row first.
    Bytes screenshot() {
        // Four bytes a pixel make each row a multiple of 4 bytes, so OpenGL's default pack
        // alignment adds no padding and the buffer fits exactly.
        Bytes pixels(static_cast<size_t>(kTargetWidth) * kTargetHeight * 4);
        glReadPixels(0, 0, kTargetWidth, kTargetHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

}  // namespace

// One 8x8 map saved in each form: the same tile numbers, flip bits included,
// and the same picture. The first row shows the quartered tile 5 under every
// combination of the three flip bits.
TEST_F(TMXTileDataTest, EveryFormGivesTheSameTilesAndPicture) {
    const uint32_t H = kCCTMXTileHorizontalFlag, V = kCCTMXTileVerticalFlag, D = kCCTMXTileDiagonalFlag;
    // The order of the flips matters: the probes below find each combination by its column, and
    // column 7 is the one that carries all three bits.
    std::vector<uint32_t> gids = {5, 5 | H, 5 | V, 5 | H | V, 5 | D, 5 | D | H, 5 | D | V, 5 | D | H | V};
    // The remaining seven rows mix plain, flipped and empty cells. For example i = 12 gives 60 % 9
    // = 6 with H, i = 14 gives 70 % 9 = 7 with V and D, and i = 21 gives 6 with all three. GID 0
    // comes out where i is a multiple of 9, and it gets no flip bits, so an empty cell stays
    // exactly 0.
    for (uint32_t i = 8; i < 64; ++i) {
        uint32_t gid = (i * 5) % 9;  // 0 (empty) to 8
        if (gid != 0 && i % 3 == 0) gid |= H;
        if (gid != 0 && i % 7 == 0) gid |= V | D;
        gids.push_back(gid);
    }
    // The first form drawn supplies the reference picture, and each later form is compared with
    // it.
    const std::string forms[] = {"", "csv", "xml", "zlib", "gzip", "zstd"};
    Bytes reference;
    for (const std::string& form : forms) {
        SCOPED_TRACE(form.empty() ? "base64" : form);
        const std::string body = tilesetElement("sheet", 1, kTile, kTile, "sheet.png", 32, 16) +
                                 layerElement("ground", 8, 8, gids, "", form);
        const std::string path =
            write("map-" + (form.empty() ? std::string("base64") : form) + ".tmx",
                  mapDocument("orthogonal", 8, 8, kTile, kTile, body));
        // The capture covers the loading alone, and it is ended before any ASSERT: an ASSERT that
        // fails leaves the test at once, and a capture still open would swallow later output and
        // clash with the next CaptureStdout.
        testing::internal::CaptureStdout();
        CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(tmxLines(log).empty()) << log;
        ASSERT_NE(map, nullptr);
        CCTMXLayer* layer = map->layerNamed("ground");
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->getTiles(), nullptr);
        // The stored numbers are compared raw, with the flip bits still in them, so a reader that
        // strips or reorders the bits fails here even if the picture looks right.
        EXPECT_EQ(std::vector<uint32_t>(layer->getTiles(), layer->getTiles() + 64), gids);
        ccTMXTileFlags flags = static_cast<ccTMXTileFlags>(0);
        // Here the number and its flips come back apart: column 7 of row 0 is stored as 5 | D | H
        // | V, and is expected as plain 5 with the three bits in flags.
        EXPECT_EQ(layer->tileGIDAt(CCPoint(7, 0), &flags), 5u);
        EXPECT_EQ(static_cast<uint32_t>(flags), H | V | D);

        drawFrame(map);
        const Bytes picture = screenshot();
        // The colours are probed only for the first form. The later ones must equal its picture
        // byte for byte, so its probes hold for them too.
        if (reference.empty()) {
            reference = picture;
            // The picture is the map: tile 5's red corner goes where each flip takes it.
            struct Probe {
                int x, y;  // from the bottom left of the target
                Pixel expected;
            };
            // Tile 5 unflipped is red top left, green top right and blue bottom left, as the
            // probes at (2, 62), (6, 62) and (2, 58) show. The other three look at the top left
            // quarter of the next cells: green after H, blue after V, white after both.
            const Probe probes[] = {{2, 62, kRed}, {6, 62, kGreen}, {10, 62, kGreen}, {18, 62, kBlue},
                                    {26, 62, kWhite}, {2, 58, kBlue}};
            for (const Probe& p : probes) {
                SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
                EXPECT_TRUE(pixelNear(readPixel(p.x, p.y), p.expected));
            }
            int empty = 0;
            // Starting at 3 in steps of 4 visits the alpha byte of each pixel. Seven of the 64
            // cells are GID 0 (i = 9, 18 and so on to 63), so some pixels must be clear, but well
            // under a quarter of them. A layer that was mostly not drawn would break the upper
            // bound.
            for (size_t i = 3; i < picture.size(); i += 4) empty += picture[i] == 0 ? 1 : 0;
            EXPECT_GT(empty, 0) << "empty tiles stay empty";
            EXPECT_LT(empty, kTargetWidth * kTargetHeight / 4);
            // Cell (1, 1) is i = 9, and 45 % 9 = 0. Map rows count from the top and pixels from
            // the bottom, hence 7 - 1 for the row; the + 4 moves inside the cell.
            EXPECT_TRUE(pixelNear(readPixel(1 * kTile + 4, (7 - 1) * kTile + 4), kNone)) << "(1, 1) is GID 0";
            continue;
        }
        int differing = 0;
        // This comparison has no tolerance, unlike pixelNear: the same tiles drawn the same way
        // must give identical bytes.
        for (size_t i = 0; i < picture.size(); ++i) differing += picture[i] != reference[i] ? 1 : 0;
        EXPECT_EQ(differing, 0) << "bytes that differ from the base64 map's picture";
    }
}

// Each row a layer "l" that cannot be used, after a good layer: the map loads
// with the good layer only, and the log has exactly the row's line.
TEST_F(TMXTileDataTest, TileDataThatCannotBeUsedIsRefusedWithItsLine) {
    // The broken layers are 2x2 unless a row brings its own layer element, so four tiles (16
    // bytes) is the right amount, and three and five are one off on either side.
    const std::vector<uint32_t> three = {1, 2, 3}, four = {1, 2, 3, 4}, five = {1, 2, 3, 4, 5};
    auto base64Of = [](const Bytes& bytes, const std::string& compression) {
        return "<data encoding=\"base64\"" +
               (compression.empty() ? std::string() : " compression=\"" + compression + "\"") + ">" +
               base64(bytes) + "</data>";
    };
    // Both cut streams start out valid and lose only their end, so they are refused for being
    // incomplete and not for a wrong header.
    Bytes cutZstd = zstdBytes(le32(four));
    cutZstd.resize(cutZstd.size() - 3);
    // In zlib's window bits, 15 asks for a zlib wrapper and 31 (15 + 16) for a gzip one, which is
    // why the gzip row below passes 31.
    Bytes cutZlib = deflateBytes(le32(four), 15);
    cutZlib.resize(cutZlib.size() / 2);
    // Fourteen bytes are three and a half tiles, so the count is wrong and is no multiple of 4
    // either.
    const Bytes fourteen(14, 1);
    // Compressed data with too many tiles gets this message, while data that unpacks cleanly to
    // too few gets the byte count: five tiles in zlib "does not decompress to the 16 bytes", three
    // "holds 12 bytes".
    const std::string decompress = " data does not decompress to the 16 bytes of its 4 tiles "
                                   "(it is damaged, cut short or longer)";
    // A 32x16 sheet holds 8 tiles, so with a first GID of 1 the last valid number is 8, and 9 is
    // the nearest one past it.
    const std::string past = " is past the 8 tiles of tileset sheet (GIDs 1 to 8)";
    struct Case {
        const char* what;
        std::string data;  // the <data> element, or a whole layer (starting with "<layer")
        // The part of the log line between "layer l: " and "; the layer is not read"; the loop
        // adds the rest.
        std::string reason;
        // First GID of the sheet tileset. The good layer is filled with this same number, so it
        // stays valid when a row moves the tileset up to 10.
        unsigned int firstgid;
        // Tileset elements placed after the sheet, for the row whose tile number falls in the gap
        // between two tilesets.
        std::string moreTilesets;
    };
    // Some expected values need working out. A line break inside a number is logged as "?", so the
    // message stays on one line. The size -2x-2 multiplies to 4 and matches its four tiles, so the
    // sign itself must be checked. 4294967295 loses its three flip bits and is reported as
    // 536870911. Columns and rows count from 0, so the third tile is column 0, row 1. With {0, 1,
    // 2, 3} and a first GID of 10, the 0 is empty and passes, and only the first bad tile, 1, is
    // named.
    const Case cases[] = {
        // Numbers that do not parse.
        {"csv word", "<data encoding=\"csv\">1,2,x,4</data>", "tile 3 is \"x\", which is no tile number", 1, ""},
        {"csv negative", "<data encoding=\"csv\">1,-2,3,4</data>", "tile 2 is \"-2\", which is no tile number", 1, ""},
        {"csv past 32 bits", "<data encoding=\"csv\">1,2,3,4294967296</data>",
         "tile 4 is \"4294967296\", which is no tile number", 1, ""},
        {"csv empty field", "<data encoding=\"csv\">1,,3,4</data>", "tile 2 is \"\", which is no tile number", 1, ""},
        {"csv two numbers in a field", "<data encoding=\"csv\">1,2 3,4</data>",
         "tile 2 is \"2 3\", which is no tile number", 1, ""},
        {"csv line break in a number", "<data encoding=\"csv\">1,2\n3,4</data>",
         "tile 2 is \"2?3\", which is no tile number", 1, ""},
        {"xml word", "<data><tile gid=\"1\"/><tile gid=\"two\"/><tile/><tile/></data>",
         "tile 2 has gid \"two\", which is no tile number", 1, ""},
        {"xml negative", "<data><tile gid=\"-1\"/><tile/><tile/><tile/></data>",
         "tile 1 has gid \"-1\", which is no tile number", 1, ""},
        {"base64 text that is none", "<data encoding=\"base64\">AQAA!AAA</data>",
         "its base64 text holds \"!\" at character 5, which is no base64", 1, ""},
        // Too few or too many tiles.
        {"csv three", "<data encoding=\"csv\">1,2,3</data>", "it holds 3 tiles where the layer's size holds 4", 1, ""},
        {"csv five", "<data encoding=\"csv\">\n1,2,\n3,4,\n5\n</data>", "it holds 5 tiles where the layer's size holds 4",
         1, ""},
        {"csv empty", "<data encoding=\"csv\"></data>", "it holds 0 tiles where the layer's size holds 4", 1, ""},
        {"csv blank", "<data encoding=\"csv\">\n  \n</data>", "it holds 0 tiles where the layer's size holds 4", 1, ""},
        {"xml three", dataElement(three, "xml"), "it holds 3 tiles where the layer's size holds 4", 1, ""},
        {"xml five", dataElement(five, "xml"), "it holds 5 tiles where the layer's size holds 4", 1, ""},
        {"xml none", "<data>\n</data>", "it holds 0 tiles where the layer's size holds 4", 1, ""},
        {"base64 three", dataElement(three), "it holds 12 bytes of tiles where the layer's size needs 16 (4 a tile)", 1,
         ""},
        {"base64 five", dataElement(five), "it holds 20 bytes of tiles where the layer's size needs 16 (4 a tile)", 1,
         ""},
        {"base64 empty", "<data encoding=\"base64\"></data>",
         "it holds 0 bytes of tiles where the layer's size needs 16 (4 a tile)", 1, ""},
        {"base64 not whole tiles", base64Of(fourteen, ""),
         "it holds 14 bytes of tiles where the layer's size needs 16 (4 a tile)", 1, ""},
        {"zlib three", dataElement(three, "zlib"),
         "it holds 12 bytes of tiles where the layer's size needs 16 (4 a tile)", 1, ""},
        {"zstd three", dataElement(three, "zstd"),
         "it holds 12 bytes of tiles where the layer's size needs 16 (4 a tile)", 1, ""},
        // Compressed data that is damaged, cut short or too long.
        {"zlib five", dataElement(five, "zlib"), "its zlib" + decompress, 1, ""},
        {"gzip five", dataElement(five, "gzip"), "its gzip" + decompress, 1, ""},
        {"zstd five", dataElement(five, "zstd"), "its zstd" + decompress, 1, ""},
        {"zlib cut short", base64Of(cutZlib, "zlib"), "its zlib" + decompress, 1, ""},
        {"zstd frame cut short", base64Of(cutZstd, "zstd"), "its zstd" + decompress, 1, ""},
        {"zstd of no zstd", base64Of(le32(four), "zstd"), "its zstd" + decompress, 1, ""},
        {"gzip of zstd", base64Of(zstdBytes(le32(four)), "gzip"), "its gzip" + decompress, 1, ""},
        {"gzip of 64 MiB", base64Of(deflateBytes(Bytes(64u << 20, 0), 31), "gzip"), "its gzip" + decompress, 1, ""},
        {"zstd of a GiB", base64Of(zstdZeros(1024), "zstd"), "its zstd" + decompress, 1, ""},
        // Forms that are not read.
        {"encoding", "<data encoding=\"hex\">00</data>",
         "its encoding \"hex\" is not read (csv, base64 and tile elements are)", 1, ""},
        {"compression", "<data encoding=\"base64\" compression=\"lz4\">AAAA</data>",
         "its compression \"lz4\" is not read (zlib, gzip and zstd are)", 1, ""},
        {"chunks", "<data encoding=\"csv\"><chunk x=\"0\" y=\"0\" width=\"2\" height=\"2\">1,2,3,4</chunk></data>",
         "its tiles are in chunks (an infinite map), which are not read", 1, ""},
        // Sizes that hold no tiles.
        {"huge size", "<layer name=\"l\" width=\"100000\" height=\"100000\"><data encoding=\"csv\">1</data></layer>",
         "its size 100000x100000 holds no usable number of tiles", 1, ""},
        {"negative size", "<layer name=\"l\" width=\"-2\" height=\"-2\">" + dataElement(four, "xml") + "</layer>",
         "its size -2x-2 holds no usable number of tiles", 1, ""},
        // Tile numbers that no tileset holds, in every form.
        {"csv past the tileset", dataElement({1, 2, 3, 9}, "csv"), "tile 9 at column 1, row 1" + past, 1, ""},
        {"xml past the tileset", dataElement({1, 2, 3, 9}, "xml"), "tile 9 at column 1, row 1" + past, 1, ""},
        {"base64 past the tileset", dataElement({1, 9, 3, 4}), "tile 9 at column 1, row 0" + past, 1, ""},
        {"zlib past the tileset", dataElement({1, 2, 3, 9}, "zlib"), "tile 9 at column 1, row 1" + past, 1, ""},
        {"gzip past the tileset", dataElement({1, 2, 3, 9}, "gzip"), "tile 9 at column 1, row 1" + past, 1, ""},
        {"zstd past the tileset", dataElement({1, 2, 3, 9}, "zstd"), "tile 9 at column 1, row 1" + past, 1, ""},
        {"flipped past the tileset", dataElement({1, 2, 9 | kCCTMXTileHorizontalFlag, 4}, "csv"),
         "tile 9 at column 0, row 1" + past, 1, ""},
        {"all bits set", "<data encoding=\"csv\">4294967295,1,1,1</data>", "tile 536870911 at column 0, row 0" + past,
         1, ""},
        {"between two tilesets", dataElement({1, 2, 12, 20}, "csv"), "tile 12 at column 0, row 1" + past, 1,
         tilesetElement("second", 20, kTile, kTile, "sheet.png", 32, 16)},
        {"below the first tileset", dataElement({10, 1, 10, 10}, "csv"),
         "tile 1 at column 1, row 0 is in no tileset", 10, ""},
        {"below every tileset", dataElement({0, 1, 2, 3}, "csv"), "tile 1 at column 1, row 0 is in no tileset", 10,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows about the layer's size bring their own layer element and are used as they are; the
        // others are wrapped in a 2x2 layer. Both are named "l", which the expected line relies
        // on.
        const std::string broken =
            c.data.compare(0, 6, "<layer") == 0 ? c.data
                                                : "<layer name=\"l\" width=\"2\" height=\"2\">" + c.data + "</layer>";
        const std::string body = tilesetElement("sheet", static_cast<int>(c.firstgid), kTile, kTile, "sheet.png", 32,
                                                16) +
                                 c.moreTilesets + layerElement("good", 2, 2, std::vector<uint32_t>(4, c.firstgid)) +
                                 broken;
        // Each row overwrites the same file, so the path in the expected line is the same while
        // the content changes.
        const std::string path = write("broken.tmx", mapDocument("orthogonal", 2, 2, kTile, kTile, body));
        testing::internal::CaptureStdout();
        CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(map, nullptr) << "the map loads without the layer";
        EXPECT_NE(map->layerNamed("good"), nullptr);
        EXPECT_EQ(map->layerNamed("l"), nullptr);
        // Counting the children also catches a refused layer that was left in the map under no
        // name or a different one.
        EXPECT_EQ(map->getChildrenCount(), 1u);
        // Comparing the whole list demands exactly one line: a second complaint about the same
        // layer fails as much as a missing one.
        EXPECT_EQ(tmxLines(log), std::vector<std::string>{"TMX: " + path + ": layer l: " + c.reason +
                                                          "; the layer is not read"});
        // Drawing shows that the map is still usable after the refusal; the pixels are not
        // checked.
        drawFrame(map);
    }
    // A map read from text says so in place of the file.
    const std::string doc = mapDocument("orthogonal", 2, 2, kTile, kTile,
                                        tilesetElement("sheet", 1, kTile, kTile, "sheet.png", 32, 16) +
                                            "<layer name=\"l\" width=\"2\" height=\"2\"><data encoding=\"csv\">"
                                            "1,2,3</data></layer>");
    testing::internal::CaptureStdout();
    // There is no file path to name here, so the line is expected to start with "text". The folder
    // is passed along for the document's relative "sheet.png".
    CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(doc.c_str(), dir.c_str());
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(tmxLines(log), std::vector<std::string>{
                                 "TMX: text: layer l: it holds 3 tiles where the layer's size holds 4; "
                                 "the layer is not read"});
}

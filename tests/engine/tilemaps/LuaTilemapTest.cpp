// LuaTilemapTest.cpp: tile maps, the TGA-laid tile map and the parallax node
// driven from a script (tests/scripts/tilemap_test.lua), with bad arguments.
// The test writes the map files into a temporary folder on the search paths.
#include <unistd.h>

#include <string>
#include <vector>

#include "TilemapTestSupport.h"
#include "support/LuaSceneFixture.h"
#include "textures/CCTextureCache.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

using namespace tilemap_test;

// Runs named steps of a Lua script against map files made for the test. beforeSteps() writes the
// files and puts their folder on the search paths, so that the script can name them without a
// path; afterSteps() takes both away again. A test calls step() with a step's name, expects an
// empty string back and then calls frame(), so what the step left behind goes through a frame as
// well. One test also captures stdout to count log lines.
class LuaTilemapTest : public LuaStepScriptTest {
protected:
    LuaTilemapTest() : LuaStepScriptTest("tilemap_test.lua") {}

    void beforeSteps() override {
        m_dir = render_test::makeTempDir("lua-tilemap");
        render_test::writeFile(m_dir + "/sheet.png", tileSheetPng());
        std::vector<uint32_t> ground(64, 1);
        // Cell 0 is empty and cell 1 holds gid 2 flipped, so the script meets an empty cell, a
        // flagged one and plain ones in a single layer.
        ground[0] = 0;
        ground[1] = 2 | kCCTMXTileHorizontalFlag;
        const std::string body =
            "<properties><property name=\"level\" value=\"3\"/></properties>" +
            tilesetElement("sheet", 1, kTile, kTile, "sheet.png", 32, 16) +
            "<tile id=\"2\"><properties><property name=\"t\" value=\"1\"/></properties></tile></tileset>" +
            layerElement("ground", 8, 8, ground, "", "zlib", "<properties><property name=\"p\" value=\"q\"/></properties>") +
            layerElement("hidden", 8, 8, std::vector<uint32_t>(64, 1), " visible=\"0\"") +
            "<objectgroup name=\"things\"><properties><property name=\"g\" value=\"1\"/></properties>"
            "<object name=\"door\" x=\"16\" y=\"8\" width=\"8\" height=\"8\"/></objectgroup>";
        std::string doc = mapDocument("orthogonal", 8, 8, kTile, kTile, body);
        // The tile element belongs inside the tileset: drop the tileset's own end tag.
        const std::string::size_type end = doc.find("/></tileset>");
        // The ten characters erased are the tileset's end tag, and the + 2 keeps the two that
        // close the element before it. The tileset then ends at the tag written after the tile
        // element.
        doc.erase(end + 2, 10);
        render_test::writeFile(m_dir + "/map.tmx", render_test::Bytes(doc.begin(), doc.end()));
        render_test::Bytes items(64 * 16 * 4, 255);
        render_test::writeFile(m_dir + "/items.png", render_test::encodePng(64, 16, 4, items));
        render_test::writeFile(m_dir + "/map.tga", render_test::encodeTga(3, 1, 3, {1, 0, 0, 0, 0, 0, 2, 0, 0}));
        render_test::writeFile(m_dir + "/empty.tmx", render_test::Bytes());
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        // Taken before addSearchPath(), so that afterSteps() can put the list back without the
        // temporary folder.
        m_savedPaths = files->getSearchPaths();
        files->addSearchPath(m_dir.c_str());
    }

    void afterSteps() override {
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        // rmdir() needs an empty folder, so a file added in beforeSteps() needs its name here too.
        for (const char* name : {"sheet.png", "map.tmx", "items.png", "map.tga", "empty.tmx"}) unlink((m_dir + "/" + name).c_str());
        rmdir(m_dir.c_str());
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

TEST_F(LuaTilemapTest, TiledMapsLayersAndObjectGroups) {
    EXPECT_EQ(step("tiledMap"), "");
    frame();
}

TEST_F(LuaTilemapTest, TheReaderAndItsRecords) {
    EXPECT_EQ(step("mapInfo"), "");
    frame();
}

TEST_F(LuaTilemapTest, TileMapAtlasFromAScript) {
    EXPECT_EQ(step("tileMapAtlas"), "");
    frame();
}

TEST_F(LuaTilemapTest, ParallaxChildrenMoveAtTheirRatios) {
    EXPECT_EQ(step("parallax"), "");
    frame();
    // A second step, since it has to see the children as they are after the frame in between.
    EXPECT_EQ(step("parallaxAfterFrame"), "");
    frame();
}

TEST_F(LuaTilemapTest, MapsThatCannotBeLoadedAreReportedOncePerName) {
    testing::internal::CaptureStdout();
    const std::string result = step("unloadableMaps");
    const std::string log = testing::internal::GetCapturedStdout();
    // Checked once the capture has ended: a failure message printed during it would land in the
    // log.
    EXPECT_EQ(result, "");
    auto lines = [&log](const std::string& text) {
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    };
    EXPECT_EQ(lines("\"no-such-map.tmx\" not found"), 1u) << log;
    EXPECT_EQ(lines("\"empty.tmx\" is not a map"), 1u) << log;
    EXPECT_EQ(lines("TMX: text: the XML does not parse (line 1: "), 2u) << log;
    frame();
}

TEST_F(LuaTilemapTest, BatchedSpritesKeepTheirSlotsAndLayersTheirAtlas) {
    EXPECT_EQ(step("batchSlots"), "");
    frame();
}

TEST_F(LuaTilemapTest, BadArgumentsAreRefused) {
    EXPECT_EQ(step("badInput"), "");
    frame();
}

TEST_F(LuaTilemapTest, EveryFunctionWithHostileArguments) {
    EXPECT_EQ(step("sweep"), "");
    frame(2);
}

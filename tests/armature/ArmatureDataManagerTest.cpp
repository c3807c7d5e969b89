// ArmatureDataManagerTest.cpp: the registry's storage rules, its file entry
// points with their sprite-sheet modes, and the per-texture atlases.
#include <gtest/gtest.h>

#include "ArmatureFixture.h"
#include "armature/datas/CCDatas.h"
#include "armature/utils/CCArmatureSpriteFrameHelper.h"
#include "base/CCDictionary.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "support/HeapInUse.h"

namespace {

// A sprite sheet of one 8x8 frame named frameName, on an image written beside it.
std::string sheetPlist(const std::string& frameName) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>frames</key><dict><key>" + frameName + "</key><dict>"
           "<key>frame</key><string>{{0,0},{8,8}}</string>"
           "<key>offset</key><string>{0,0}</string>"
           "<key>rotated</key><false/>"
           "<key>sourceSize</key><string>{8,8}</string></dict></dict>"
           "<key>metadata</key><dict><key>format</key><integer>2</integer></dict>"
           "</dict></plist>\n";
}

std::string png() {
    const render_test::Bytes bytes =
        render_test::encodePng(8, 8, 4, render_test::solidPixels(8, 8, ccc4(10, 20, 30, 255)));
    return std::string(bytes.begin(), bytes.end());
}

const char* kOneArmatureXml =
    "<skeleton><armatures><armature name=\"hero\"><b name=\"body\"/></armature></armatures></skeleton>";

class ArmatureDataManagerTest : public ArmatureTest {};

TEST_F(ArmatureDataManagerTest, StoresReplacesAndRemovesByName) {
    EXPECT_EQ(manager()->getArmatureData("nobody"), nullptr);
    EXPECT_EQ(manager()->getAnimationData(nullptr), nullptr);

    CCArmatureData* first = new CCArmatureData();
    CCArmatureData* second = new CCArmatureData();
    manager()->addArmatureData("hero", first);
    EXPECT_EQ(first->retainCount(), 2u);
    manager()->addArmatureData("hero", second);
    EXPECT_EQ(first->retainCount(), 1u);  // released by the replacement
    EXPECT_EQ(manager()->getArmatureData("hero"), second);
    manager()->addArmatureData(nullptr, first);
    manager()->addArmatureData("none", nullptr);
    EXPECT_EQ(manager()->getArmatureDatas()->count(), 1u);
    first->release();

    CCAnimationData* animation = new CCAnimationData();
    CCTextureData* texture = new CCTextureData();
    manager()->addAnimationData("hero", animation);
    manager()->addTextureData("hero.png", texture);
    EXPECT_EQ(manager()->getAnimationData("hero"), animation);
    EXPECT_EQ(manager()->getTextureData("hero.png"), texture);
    manager()->removeTextureData("hero.png");
    manager()->removeTextureData("never there");
    EXPECT_EQ(manager()->getTextureData("hero.png"), nullptr);
    EXPECT_EQ(texture->retainCount(), 1u);
    texture->release();

    manager()->removeAll();
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager()->getAnimationData("hero"), nullptr);
    EXPECT_EQ(second->retainCount(), 1u);
    EXPECT_EQ(animation->retainCount(), 1u);
    second->release();
    animation->release();

    manager()->addArmatureData("x", CCArmatureData::create());
    CCArmatureDataManager::purge();
    EXPECT_EQ(manager()->getArmatureData("x"), nullptr);  // a new, empty manager
    EXPECT_EQ(manager()->getArmatureDatas()->count(), 0u);
}

TEST_F(ArmatureDataManagerTest, RemoveAllLetsAFileLoadAgain) {
    write("hero.xml", kOneArmatureXml);
    manager()->addArmatureFileInfo("hero.xml");
    ASSERT_NE(manager()->getArmatureData("hero"), nullptr);
    manager()->removeArmatureData("hero");
    manager()->addArmatureFileInfo("hero.xml");  // loaded once already
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    manager()->removeAll();
    manager()->addArmatureFileInfo("hero.xml");
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);
}

// A file asked for that gave nothing to read (missing, or a name of no
// export's ending) stayed in the list of files read: asked for again once it
// had arrived (a hot update), it was not read, and a game asking for made-up
// names, one a frame, grew the list and the search through it for good.
TEST_F(ArmatureDataManagerTest, AFileThatGaveNothingIsLookedForAgainAndNotKept) {
    // The lines about the missing files are not this test's concern.
    const auto add = [this](const std::string& name) {
        testing::internal::CaptureStdout();
        manager()->addArmatureFileInfo(name.c_str());
        testing::internal::GetCapturedStdout();
    };
    for (const std::string name : {"late.xml", "late.json", "late.txt"}) {
        SCOPED_TRACE(name);
        add(name);
        write(name, name == "late.json" ? R"({"armature_data":[{"name":"hero","bone_data":[]}]})" : kOneArmatureXml);
        add(name);
        EXPECT_EQ(manager()->getArmatureData("hero") != nullptr, name != "late.txt");
        manager()->removeArmatureData("hero");
        add(name);  // read once already
        EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    }

    // Names of 4 KB, none of them a file.
    const int kNames = 2000;
    const long long before = heapBytesInUse();
    for (int i = 0; i < kNames; ++i) {
        std::string name = "gen/" + std::to_string(i) + "/";
        name.resize(4096, 'x');
        add(name + ".json");
    }
    const long long grown = static_cast<long long>(heapBytesInUse()) - before;
    EXPECT_LT(grown, 1024 * 1024) << "bytes kept for " << kNames << " missing files of 4 KB names";
}

TEST_F(ArmatureDataManagerTest, FileInfoModesDecideWhoseSheetsLoad) {
    write("anim/hero.ExportJson",
          R"({"armature_data":[{"name":"hero","bone_data":[]}],
              "config_file_path":["own.png"]})");
    write("anim/own.plist", sheetPlist("own_frame.png"));
    write("anim/own.png", png());
    write("given.plist", sheetPlist("given_frame.png"));
    write("given.png", png());
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();

    manager()->addArmatureFileInfo("given.png", "given.plist", "anim/hero.ExportJson");
    EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);
    EXPECT_NE(frames->spriteFrameByName("given_frame.png"), nullptr);
    EXPECT_EQ(frames->spriteFrameByName("own_frame.png"), nullptr);

    manager()->removeAll();
    manager()->addArmatureFileInfo("anim/hero.ExportJson");
    EXPECT_TRUE(manager()->isAutoLoadSpriteFile());
    EXPECT_NE(frames->spriteFrameByName("own_frame.png"), nullptr);
}

TEST_F(ArmatureDataManagerTest, OneAtlasPerTextureUntilPurged) {
    CCArmatureSpriteFrameHelper::purge();  // nothing to purge: harmless
    CCArmatureSpriteFrameHelper* helper = CCArmatureSpriteFrameHelper::sharedArmatureSpriteFrameHelper();
    CCTexture2D* one = render_test::makeQuadrantTexture(2);
    CCTexture2D* two = render_test::makeQuadrantTexture(2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    CCTextureAtlas* atlas = helper->getTextureAtlasWithTexture(one);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCapacity(), 4u);
    EXPECT_EQ(atlas->getTexture(), one);
    EXPECT_EQ(helper->getTextureAtlasWithTexture(one), atlas);
    EXPECT_NE(helper->getTextureAtlasWithTexture(two), atlas);
    EXPECT_EQ(helper->getTextureAtlasWithTexture(nullptr), nullptr);

    atlas->retain();
    CCArmatureSpriteFrameHelper::purge();
    EXPECT_EQ(atlas->retainCount(), 2u);  // ours and the pool's: the helper let go
    CCTextureAtlas* fresh =
        CCArmatureSpriteFrameHelper::sharedArmatureSpriteFrameHelper()->getTextureAtlasWithTexture(one);
    EXPECT_NE(fresh, nullptr);
    EXPECT_NE(fresh, atlas);
    atlas->release();
}

}  // namespace

// ResourceBadInputTest.cpp: resource files that arrive by hot update, read by the
// engine's readers and played by the nodes made from them. Hostile values must
// end in a refusal or a value in range, never in a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "armature/CCArmature.h"
#include "armature/CCBone.h"
#include "armature/animation/CCArmatureAnimation.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "control/CCScale9Sprite.h"
#include "director/CCDirector.h"
#include "gui/Layout.h"
#include "gui/UILabelAtlas.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelBMFont.h"
#include "misc_nodes/CCMotionStreak.h"
#include "misc_nodes/CCRenderTexture.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CapturedLog.h"
#include "support/RenderTestSupport.h"
#include "support/ccLogOnce.h"
#include "textures/CCTextureCache.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"

namespace {

// Both tests register their armature under the name "hero" in a shared data manager, so the
// fixture empties that manager on either side of each test and no test finds an armature left by
// another.
class ResourceBadInputTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        CCArmatureDataManager::purge();
    }
    void TearDown() override {
        // The reverse order of SetUp: the armature data goes while the base fixture's environment
        // is still up.
        CCArmatureDataManager::purge();
        RenderTest::TearDown();
    }
};

}  // namespace

// From version 0.3 on a key frame's z order is added to its bone's; both are
// whatever int the export holds.
TEST_F(ResourceBadInputTest, ArmatureZOrdersAddUpWithoutOverflow) {
    struct Case {
        int boneZ, frameZ, shown;
    };
    // Signed overflow is undefined behaviour in C++, so a sum past either end has to stop at that
    // end: INT_MAX + 1 shows INT_MAX, and INT_MIN - 1 shows INT_MIN. The last row is the control:
    // INT_MIN + INT_MAX is -1, which fits and must come out exact, so clamping every extreme
    // operand would fail it.
    const Case kCases[] = {{5, 3, 8},
                           {INT_MAX, 1, INT_MAX},
                           {INT_MAX, INT_MAX, INT_MAX},
                           {INT_MIN, -1, INT_MIN},
                           {INT_MIN, INT_MAX, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.boneZ << " + " << c.frameZ);
        // Each pass defines "hero" again with other numbers; emptying the manager first means the
        // lookup below can only find this case's values.
        CCArmatureDataManager::purge();
        // Version 0.5 is above the 0.3 threshold, so the two z values are added. Only the key
        // frame at 0 carries a z; the one at 10 gives the movement its end.
        const std::string json =
            R"({"armature_data":[{"name":"hero","version":0.5,"bone_data":[{"name":"body","z":)" +
            std::to_string(c.boneZ) +
            R"(}]}],"animation_data":[{"name":"hero","mov_data":[{"name":"wave","dr":10,"mov_bone_data":[)"
            R"({"name":"body","frame_data":[{"fi":0,"z":)" +
            std::to_string(c.frameZ) + R"(},{"fi":10}]}]}]}]})";
        CCDataReaderHelper::addDataFromJson(json.data(), json.size());
        CCArmature* armature = CCArmature::create("hero");
        // The lines below dereference the armature, so a failed creation has to leave the test
        // here.
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("wave");
        // The test drives the armature by hand for one step of the animation's own interval, and
        // reads the z order only after that step.
        armature->update(armature->getAnimation()->getAnimationInternal());
        EXPECT_EQ(armature->getBone("body")->getZOrder(), c.shown);
        // Drains the autorelease pool, so that this case's armature is let go before the next pass
        // purges the data it was built from; the push opens a pool for that next pass.
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
}

// A name a loader cannot use (given by a script, or read from a resource file)
// shows in the line that says so with each control character as '?': a line
// break in it cannot make a line of its own that looks like the engine's.
TEST_F(ResourceBadInputTest, ANameWithALineBreakStaysOnTheLineAboutIt) {
    // The "movement" row needs an armature that loads, as it calls getAnimation on the result of
    // create unchecked; only the movement's name is then unknown.
    const std::string json =
        R"({"armature_data":[{"name":"hero","version":0.5,"bone_data":[{"name":"body"}]}],)"
        R"("animation_data":[{"name":"hero","mov_data":[{"name":"wave","dr":10,"mov_bone_data":[)"
        R"({"name":"body","frame_data":[{"fi":0},{"fi":10}]}]}]}]})";
    CCDataReaderHelper::addDataFromJson(json.data(), json.size());

    // The loader text labels the trace and also begins the bad name, which ties a logged line to
    // the row that caused it.
    struct Case {
        const char* loader;
        std::function<void(const char* name)> load;
    };
    const Case kCases[] = {
        {"texture", [](const char* name) { CCTextureCache::sharedTextureCache()->addImage(name); }},
        {"sprite frame", [](const char* name) { CCSprite::createWithSpriteFrameName(name); }},
        {"sprite sheet",
         [](const char* name) { CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(name); }},
        {"animation file",
         [](const char* name) { CCAnimationCache::sharedAnimationCache()->addAnimationsWithFile(name); }},
        {"animation name",
         [](const char* name) {
             CCDictionary* animations = CCDictionary::create();
             // The bad name is the key here, not a file: its value is a string where a dictionary
             // is expected, so the entry cannot be used and has to be reported by its key.
             animations->setObject(CCString::create("not a dictionary"), name);
             CCDictionary* file = CCDictionary::create();
             file->setObject(animations, "animations");
             CCAnimationCache::sharedAnimationCache()->addAnimationsWithDictionary(file);
         }},
        {"animation frame", [](const char* name) { CCAnimation::create()->addSpriteFrameWithFileName(name); }},
        {"bitmap font", [](const char* name) { CCLabelBMFont::create("a", name); }},
        {"atlas font", [](const char* name) { CCLabelAtlas::create("a", name); }},
        {"tile map", [](const char* name) { CCTMXTiledMap::create(name); }},
        {"tileset name",
         [](const char* name) {
             // An XML parser turns a raw line break inside an attribute into a space, so the break
             // is written as a character reference, which is read back as a real line break. The
             // tile width of 0 below is what makes the tileset unusable.
             std::string escaped;
             for (const char* c = name; *c != '\0'; ++c) {
                 escaped += *c == '\n' ? std::string("&#10;") : std::string(1, *c);
             }
             const std::string tmx =
                 R"(<map version="1.0" orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">)"
                 R"(<tileset firstgid="1" name=")" + escaped + R"(" tilewidth="0" tileheight="8"/></map>)";
             CCTMXTiledMap::createWithXML(tmx.c_str(), "");
         }},
        {"tga map", [](const char* name) { CCTileMapAtlas::create("tiles.png", name, 8, 8); }},
        {"particle file", [](const char* name) { CCParticleSystemQuad::create(name); }},
        {"streak texture", [](const char* name) { CCMotionStreak::create(1, 1, 4, ccWHITE, name); }},
        {"saved picture",
         [](const char* name) {
             // The leading "../" makes the path climb out of its starting folder. The checks below
             // look for a substring, so the prefix does not disturb them.
             CCRenderTexture::create(4, 4)->saveToFile(("../" + std::string(name)).c_str(), kCCImageFormatPNG);
         }},
        {"nine-slice image",
         [](const char* name) { CCScale9Sprite::create()->initWithFile(name, CCRectZero, CCRectZero); }},
        {"layout background", [](const char* name) { Layout::create()->setBackGroundImage(name); }},
        {"label atlas map", [](const char* name) { UILabelAtlas::create()->setProperty("1", name, 8, 8, "0"); }},
        {"armature", [](const char* name) { CCArmature::create(name); }},
        {"movement", [](const char* name) { CCArmature::create("hero")->getAnimation()->play(name); }},
        {"key", [](const char* name) { CCDirector::sharedDirector()->isKeyDown(name); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.loader);
        // For the first row this is "texture", a line break, then "Engine: forged"; the log must
        // show it as "texture?Engine: forged".
        const std::string name = std::string(c.loader) + "\nEngine: forged";
        // Clears the memory of lines logged once, so a message already given by an earlier row or
        // test is not held back from this row's capture.
        CCLogOnceForgetAll();
        CapturedLog log;
        c.load(name.c_str());
        // Both checks are needed: a loader that logged nothing would pass the second alone, and
        // one that logged the name twice, once raw, would pass the first.
        EXPECT_TRUE(log.has(std::string(c.loader) + "?Engine: forged")) << log;
        EXPECT_FALSE(log.has("\nEngine: forged")) << log;
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
}

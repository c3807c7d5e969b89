// LogSaysWhatAndWhereTest.cpp: what the engine tells the player reaches its log, and a
// line about a file it could not use names that file, so that a player's log file says
// what happened and which file to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FilesTestSupport.h"
#include "GameScriptRegistry.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/CapturedLog.h"
#include "support/CommaLocale.h"
#include "support/LuaSceneFixture.h"
#include "support/SmallPng.h"
#include "support/LuaTestFixture.h"
#include "support/ccFileSystem.h"
#include "support/ccLogOnce.h"
#include "support/user_default/CCUserDefault.h"

namespace {

// Both settings tests work on process-wide singletons and on files at fixed paths, so the fixture
// has to undo what each test leaves behind. After every test it drops the shared settings and the
// shared file utilities, and the next call for either builds a new instance that has to read its
// files again.
class LogNamesTheFile : public ::testing::Test {
protected:
    // gtest also runs this after a failed ASSERT has left the test body early, so the damaged
    // legacy file is removed on that route too. An empty path means that the test never got as far
    // as choosing a file, and nothing is removed.
    void TearDown() override {
        if (!legacy.empty()) files_test::removeTree(legacy);
        CCUserDefault::purgeSharedUserDefault();
        CCFileUtils::purgeFileUtils();
    }

    // Path of the legacy settings file that a test is about to write. It stays empty in a test
    // that has no such file, and TearDown goes by that.
    std::string legacy;
};

// The settings file of older versions is read on every getter until its keys
// have moved; a damaged one is left alone and said on each read.
TEST_F(LogNamesTheFile, DamagedLegacySettingsFile) {
    // One instance serves all three damaged texts. That is enough because a getter goes back to
    // the legacy file on each call, so no purge is needed between the rounds.
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    legacy = CCUserDefault::getXMLFilePath();
    ASSERT_FALSE(legacy.empty());
    // The part before the last slash is the folder: "/a/b/c.xml" gives "/a/b". It is created first
    // so that the write in the loop has a place to put the file.
    ASSERT_TRUE(ccCreateDirectories(legacy.substr(0, legacy.rfind('/'))));
    // No content, content without any markup, and a root element that is never closed. The third
    // holds a value for the very key that is asked for, so a reader that took what it could from
    // broken XML would return 1 instead of the expected 0.
    const std::string damaged[] = {"", "not xml at all", "<userDefaultRoot><a>1</a>"};
    for (const std::string& text : damaged) {
        SCOPED_TRACE("legacy file: '" + text + "'");
        ASSERT_TRUE(ccWriteFileAtomically(legacy, text.data(), text.size()));
        // A new capture for each text: a message left over from the previous round cannot satisfy
        // the checks of this one.
        CapturedLog log;
        EXPECT_EQ(defaults->getIntegerForKey("a"), 0);
        EXPECT_TRUE(log.has("read root node error")) << log;
        EXPECT_TRUE(log.has(legacy)) << log;
    }
}

// A settings file the store cannot read (cut short, or not a settings file)
// would be replaced by the next save: one line names it, says it could not be
// read and where its content was kept.
TEST_F(LogNamesTheFile, DamagedSettingsFile) {
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    const std::string path = CCUserDefault::getStoreFilePath();
    defaults->setIntegerForKey("level", 2);
    defaults->flush();
    // The live instance knows the level as 2. Without this purge the getter below could answer
    // from memory and the cut file would not be read. The flush before it makes sure that there is
    // a complete file to cut.
    CCUserDefault::purgeSharedUserDefault();
    const std::string whole = files_test::readFile(path);
    // Dropping the last ten bytes leaves the true beginning of a store file, as a write that
    // stopped early would, rather than text of another kind.
    const std::string cut = whole.substr(0, whole.size() - 10);
    ASSERT_TRUE(ccWriteFileAtomically(path, cut.data(), cut.size()));

    // The capture starts before the new instance is made, so the line is caught whether the file
    // is read on creation or at the first getter.
    CapturedLog log;
    defaults = CCUserDefault::sharedUserDefault();
    // The expected 0 shows that nothing of the cut file is used, although its remaining part comes
    // from a store that held level 2.
    EXPECT_EQ(defaults->getIntegerForKey("level"), 0);
    EXPECT_TRUE(log.has("could not read the settings file " + path)) << log;
    EXPECT_TRUE(log.has(path + ".damaged")) << log;
    // The kept copy lies next to the settings file, outside any temporary folder, so it has to be
    // removed by hand.
    files_test::removeTree(path + ".damaged");

    // A whole file, or none at all, says nothing.
    defaults->setIntegerForKey("level", 3);
    // There is no flush() between setting 3 and this purge, yet 3 is expected back from the new
    // instance. The value must therefore have reached the file by the time the purge is over.
    CCUserDefault::purgeSharedUserDefault();
    // Forgets the lines about the damaged file. The last check of the test then covers just the
    // two reads that follow, one of a whole file and one with no file.
    log.clear();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("level"), 3);
    // The file disappears while an instance that read level 3 is still alive. The purge after it
    // must not write that value back, because the next instance is expected to find no file and
    // answer 0.
    files_test::removeTree(path);
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("level"), 0);
    EXPECT_FALSE(log.has("settings file")) << log;
}

// An alert goes to the log whether or not a dialog can show it: the run's log file and
// an input file's expect lines see only what passes through the log.
TEST(AlertLog, AnAlertsTitleAndMessageAreLogged) {
    // One alert and the text that its log line must contain. Either the message or the title may
    // be null.
    struct Case {
        const char* message;
        const char* title;
        const char* logged;
    };
    // The title comes first, then ": " and the message; when one of them is null, the other stands
    // alone without the separator. The last row puts printf conversions into both texts. They must
    // come out as typed: used as a format, "%s" would read an argument that was not passed and
    // "%n" would write through one.
    const Case cases[] = {
        {"the server is down", "Network", "Network: the server is down"},
        {"no title", nullptr, "no title"},
        {nullptr, "Restart needed", "Restart needed"},
        {"100% done", "%s %n", "%s %n: 100% done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        CapturedLog log;
        // The message is the first argument and the title the second, the reverse of their order
        // in the log line.
        CCMessageBox(c.message, c.title);
        EXPECT_TRUE(log.has(c.logged)) << log;
    }
}

// The texts come from scripts: a line break starts another line of the alert, with
// the title again, and other control characters show as '?', so that no line of an
// alert reads as a line of its own (an error, a restart).
TEST(AlertLog, AnAlertCannotForgeALineOfTheLog) {
    struct Case {
        const char* message;
        const char* title;
        const char* logged;  // the whole log
    };
    // Only a break in the message starts a new line. "one\r\ntwo\n" gives three: "\r\n" counts as
    // one break, and the final "\n" opens a last line with nothing after the title. A "\r" on its
    // own and the escape character "\x1b" each become '?', and so does a break in the title, so
    // "A\nEngine: forged" stays on one line as "A?Engine: forged".
    const Case cases[] = {
        {"Retry?\n[LUA ERROR] fake", "Network",
         "Engine: Network: Retry?\nEngine: Network: [LUA ERROR] fake\n"},
        {"one\r\ntwo\n", "T", "Engine: T: one\nEngine: T: two\nEngine: T: \n"},
        {"over\rwritten\x1b[2K", "A\nEngine: forged", "Engine: A?Engine: forged: over?written?[2K\n"},
        {"x\ny", nullptr, "Engine: x\nEngine: y\n"},
        {nullptr, "Restart\nneeded", "Engine: Restart?needed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        CapturedLog log;
        CCMessageBox(c.message, c.title);
        // The whole log is compared, not searched. A search would find the expected lines and miss
        // an additional one.
        EXPECT_EQ(log.text(), c.logged);
    }
}

// A call of a script that the engine refuses or ignores (a number out of range, a null
// object, a node that cannot go there) is logged with the script's place, so that the
// line says which call to look at.
using RefusedCallLog = LuaHostTest;

TEST_F(RefusedCallLog, TheLineEndsWithTheScriptsPlace) {
    struct Case {
        const char* call;
        const char* logged;
    };
    // Lua divides in floating point, so 1/0 is inf and -1/0 is -inf without a script error, and
    // the value gets as far as the engine call. The rows with nil reach the engine in the same
    // way. Each expected text gives the start of the message; the script's place after it is
    // checked separately.
    const Case cases[] = {
        {"CCDirector:sharedDirector():getScheduler():setTimeScale(-1)", "setTimeScale: refused scale -1"},
        {"CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function() end, 1/0, false)",
         "scheduleScriptFunc: refused interval inf"},
        {"CCTimer:timerWithScriptHandler(function() end, 1):setInterval(1/0)",
         "CCTimer::setInterval: refused interval inf"},
        {"local p = CCPointArray:create(2) p:addControlPoint(ccp(0, 0)) p:addControlPoint(ccp(1, 1))\n"
         "CCCardinalSplineTo:create(1, p, 1/0)",
         "CCCardinalSplineTo: refused tension inf"},
        {"CCDirector:sharedDirector():setContentScaleFactor(-2)", "setContentScaleFactor: refused -2"},
        {"CCSpeed:create(CCMoveBy:create(1, ccp(1, 1)), 1/0)", "CCSpeed: refused speed inf"},
        {"CCSpeed:create(CCMoveBy:create(1, ccp(1, 1)), 1):setSpeed(-1/0)", "CCSpeed::setSpeed: refused speed -inf"},
        {"CCEaseIn:create(CCMoveBy:create(1, ccp(1, 1)), -1)", "CCEaseRateAction: refused rate -1"},
        {"CCEaseElasticIn:create(CCMoveBy:create(1, ccp(1, 1)), 1/0)", "CCEaseElastic: refused period inf"},
        {"CCEaseElasticIn:create(CCMoveBy:create(1, ccp(1, 1)), 0.3):setPeriod(1/0)",
         "CCEaseElastic: refused period inf"},
        {"CCOrbitCamera:create(1, 1/0, 0, 0, 0, 0, 0)", "CCOrbitCamera: refused radius inf"},
        {"local m = CCLayerMultiplex:create() m:addLayer(m)",
         "CCLayerMultiplex::addLayer: a multiplex cannot be one of its own layers"},
        {"CCNode:create():runAction(nil)", "CCNode::runAction: no action or no action manager"},
        {"local p, c = CCNode:create(), CCNode:create() p:addChild(c) CCNode:create():addChild(c)",
         "CCNode::addChild: the child already has a parent"},
        {"local p, c = CCNode:create(), CCNode:create() p:addChild(c) c:addChild(p)",
         "CCNode::addChild: a node cannot be its own descendant"},
        {"CCAnimate:create(nil)", "CCAnimate: no animation"},
        {"local n, m = CCNode:create(), CCMoveBy:create(1, ccp(1, 1)) n:runAction(m) n:runAction(m)",
         "CCActionManager::addAction: the action is already running"},
        {"CCDirector:sharedDirector():getActionManager():addAction(nil, CCNode:create(), false)",
         "CCActionManager::addAction: an action and a target are required"},
        {"CCSpriteFrameCache:sharedSpriteFrameCache():addSpriteFrame(nil, 'x')",
         "CCSpriteFrameCache: addSpriteFrame needs a frame and a name"},
        {"CCAnimationCache:sharedAnimationCache():addAnimation(nil, 'x')",
         "CCAnimationCache: addAnimation needs an animation and a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        CapturedLog log;
        // The fixed first line gives every row the same chunk name. Lua names a chunk loaded from
        // a string after its first line and adds "..." when more follows, here [string "local
        // refused = 1..."]. The empty result is part of the rule being tested: a refused call is
        // logged but raises no error, so the script runs on.
        ASSERT_EQ(runLuaChunk(L, std::string("local refused = 1\n") + c.call), "");
        EXPECT_TRUE(log.has(std::string(c.logged))) << log;
        EXPECT_TRUE(log.has(" (called at [string \"local refused = 1...\"]:")) << log;
    }
}

// The same for calls on nodes that draw (batch nodes and their sprites, grids, render
// textures, streaks, the view's sizes) and on the game's own script tables, where the
// engine runs over a headless view.
using RefusedDrawingCallLog = LuaSceneTest;

TEST_F(RefusedDrawingCallLog, TheLineEndsWithTheScriptsPlace) {
    // This comes before any chunk is run, since some rows call the game's own script tables, such
    // as CommonApi and VersionUpdate.
    tolua_Game_open(L);
    // A tile layer "ground" of two 1x1 tiles, and a particle system on the texture.
    files_test::TempDir dir;
    // The length is passed explicitly because a PNG contains zero bytes, at which a string built
    // from the pointer alone would end. sizeof works here because kTwoPixelPng is an array and not
    // a pointer.
    dir.write("sheet.png", std::string(reinterpret_cast<const char*>(kTwoPixelPng), sizeof(kTwoPixelPng)));
    // A single byte, which is less than the 6 that the header needs. The row that loads short.anim
    // relies on it.
    dir.write("short.anim", "\x0c");
    lua_pushstring(L, dir.path().c_str());
    // The temporary folder becomes a Lua global. tiles() passes it along with the map text so that
    // sheet.png can be found, and the short.anim row builds its path from it.
    lua_setglobal(L, "dir");
    // Both helpers are global functions, so they remain in the Lua state for the chunks that are
    // run later. Each call builds a new layer or system, which matters because some rows release
    // the layer's map or put the system into a batch. The map's data "1,2" with firstgid 1 fills
    // its two cells with the two tiles of the sheet, so tile 9 does not exist.
    ASSERT_EQ(runLuaChunk(L,
                          "function tiles()\n"
                          "  local map = CCTMXTiledMap:createWithXML('<map orientation=\"orthogonal\" width=\"2\" "
                          "height=\"1\" tilewidth=\"1\" tileheight=\"1\"><tileset firstgid=\"1\" name=\"t\" "
                          "tilewidth=\"1\" tileheight=\"1\"><image source=\"sheet.png\" width=\"2\" height=\"1\"/>"
                          "</tileset><layer name=\"ground\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2"
                          "</data></layer></map>', dir)\n"
                          "  return map:layerNamed('ground')\n"
                          "end\n"
                          "function particles()\n"
                          "  local p = CCParticleFire:create()\n"
                          "  p:setTexture(CCRenderTexture:create(4, 4):getSprite():getTexture())\n"
                          "  return p\n"
                          "end"),
              "");
    struct Case {
        const char* call;
        const char* logged;
    };
    // Some numbers change on their way into the engine. A capacity of -1 is shown as 4294967295,
    // its value as an unsigned 32-bit number; 1e-45 becomes 1.4013e-45, the smallest positive
    // float; 2 ^ 31 is 2147483648, one more than a signed 32-bit integer holds. Where 0/0 is
    // passed, the expected text ends before the number, since the printed form of a NaN differs
    // between platforms.
    const Case cases[] = {
        {"local b = CCSpriteBatchNode:createWithTexture(tex) local s = CCSprite:createWithTexture(tex)\n"
         "CCNode:create():addChild(s) b:addChild(s)",
         "CCSpriteBatchNode: the sprite already has a parent"},
        {"local b = CCSpriteBatchNode:createWithTexture(tex) local s = CCSprite:createWithTexture(tex)\n"
         "s:addChild(CCNode:create()) b:addChild(s)",
         "CCSpriteBatchNode: a sprite with nodes other than sprites below it cannot be batched"},
        {"local b = CCSpriteBatchNode:createWithTexture(tex) local s = CCSprite:createWithTexture(tex)\n"
         "s:addChild(CCNode:create()) b:appendChild(s)",
         "CCSpriteBatchNode: a sprite with nodes other than sprites below it cannot be batched"},
        {"local b = CCSpriteBatchNode:createWithTexture(tex) local s = CCSprite:createWithTexture(tex)\n"
         "s:addChild(CCNode:create()) b:insertChild(s, 0)",
         "CCSpriteBatchNode: a sprite with nodes other than sprites below it cannot be batched"},
        {"local b = CCSpriteBatchNode:createWithTexture(tex) local s = CCSprite:createWithTexture(tex)\n"
         "b:addChild(s) local o = CCSprite:createWithTexture(tex) CCNode:create():addChild(o) s:addChild(o)",
         "CCSprite: a batched sprite takes no sprite that has a parent or a batch node already"},
        {"CCSpriteBatchNode:createWithTexture(tex):addChild(CCSprite:create())",
         "CCSpriteBatchNode: only sprites of the batch node's texture can be added"},
        {"CCShakyTiles3D:create(1, CCSize(300, 300), 2, true)", "grid action: grid size 300x300 refused"},
        {"CCWaves3D:create(1, CCSize(1/0, 2), 2, 40)", "grid action: grid size infx2 refused"},
        {"CCEGLView:sharedOpenGLView():setDesignResolutionSize(-1, 10, kResolutionShowAll)",
         "setDesignResolutionSize: refused -1 x 10"},
        {"CCEGLView:sharedOpenGLView():setFrameSize(0/0, 10)", "setFrameSize: refused"},
        {"CCRenderTexture:create(4, 4):endToLua()",
         "CCRenderTexture::end: this render texture has no begin to end; ignored"},
        {"CCMotionStreak:create(1, 2, 8, ccc3(1, 2, 3), 'nope.png')",
         "CCMotionStreak: the texture nope.png cannot be loaded"},
        {"CCMotionStreak:create(1, 2, 8, ccc3(1, 2, 3), nil)", "CCMotionStreak: no texture ("},
        {"CCMotionStreak:create(-1, 2, 8, ccc3(1, 2, 3), tex)", "CCMotionStreak: fade -1 is not in (0, "},
        {"CCMotionStreak:create(1, 1/0, 8, ccc3(1, 2, 3), tex)",
         "CCMotionStreak: the minimum segment and the stroke must be finite"},
        {"CommonApi.setAnimationInterval(0/0)", "CommonApi.setAnimationInterval: refused interval"},
        {"VersionUpdate:create():uncompress('nope.zip', '')",
         "VersionUpdate: uncompress refused: no first search path was set"},
        {"Animation:create('anims/no-such-sparks.anim', CCNode:create())",
         "AnimationData: anims/no-such-sparks.anim could not be read"},
        {"Animation:create(dir .. '/short.anim', CCNode:create())",
         "short.anim refused: the header is shorter than 6 bytes"},
        {"CCSprite:createWithSpriteFrameName('nope.png')", "CCSprite: no sprite frame named nope.png"},
        {"CCSprite:create():setDisplayFrameWithAnimationName('nope', 0)", "CCSprite: no animation named nope"},
        {"local cache = CCAnimationCache:sharedAnimationCache() cache:addAnimation(CCAnimation:create(), 'empty')\n"
         "CCSprite:create():setDisplayFrameWithAnimationName('empty', 3) cache:removeAnimationByName('empty')",
         "CCSprite: animation empty has no frame 3"},
        {"CCSpriteBatchNode:createWithTexture(tex, -1)", "CCSpriteBatchNode: capacity 4294967295 is more than"},
        {"local b = CCSpriteBatchNode:createWithTexture(tex) local s = CCSprite:createWithTexture(tex)\n"
         "b:addChild(s) s:addChild(CCSprite:create())",
         "CCSprite: a batched sprite only takes sprites of its batch node's texture"},
        {"local b = CCSpriteBatchNode:createWithTexture(tex) local s = CCSprite:createWithTexture(tex)\n"
         "b:addChild(s) local o = CCSprite:createWithTexture(tex) o:addChild(CCNode:create()) s:addChild(o)",
         "CCSprite: a batched sprite takes no sprite with nodes other than sprites below it"},
        {"CCMotionStreak:create(1e-45, 2, 8, ccc3(1, 2, 3), tex)", "CCMotionStreak: fade 1.4013e-45 seconds is too short"},
        {"local l = tiles() l:tileAt(ccp(0, 0)):addChild(CCSprite:createWithTexture(l:getTexture()))",
         "CCSprite: a tile of a tile layer takes no children"},
        {"local l = tiles() l:reorderChild(l:tileAt(ccp(0, 0)), 5)",
         "CCTMXLayer::reorderChild: the tiles of layer ground keep their order"},
        {"local l = tiles() l:insertChild(CCSprite:createWithTexture(l:getTexture()), 0)",
         "CCTMXLayer::insertChild: layer ground takes tiles only through setTileGID"},
        {"local l = tiles() l:appendChild(CCSprite:createWithTexture(l:getTexture()))",
         "CCTMXLayer::appendChild: layer ground takes tiles only through setTileGID"},
        {"local l = tiles() l:removeSpriteFromAtlas(l:tileAt(ccp(0, 0)))",
         "CCTMXLayer::removeSpriteFromAtlas: the quad of tile 0 of layer ground goes only with its tile"},
        {"local l = tiles() l:rebuildIndexInOrder(l:tileAt(ccp(0, 0)), 0)",
         "CCTMXLayer::rebuildIndexInOrder: the tile sprites of layer ground keep their tiles' quads"},
        {"tiles():setLayerSize(CCSize(3, 3))", "CCTMXLayer::setLayerSize: 3x3 does not match the 2 tiles of layer ground"},
        {"tiles():tileAt(ccp(-1, 0))", "CCTMXLayer::tileAt: tile (-1, 0) is outside layer ground of 2x1"},
        {"local l = tiles() l:releaseMap() l:tileAt(ccp(0, 0))",
         "CCTMXLayer::tileAt: layer ground has no tiles (released or never read)"},
        {"tiles():setTileGID(9, ccp(0, 0))", "CCTMXLayer::setTileGID: tile 9 is not one of the 2 tiles of tileset t"},
        {"tiles():setTiles(5)", "CCTMXLayer:setTiles: a number is no tile array; the layer keeps its tiles (ground)"},
        {"CCTimer:timerWithScriptHandler(function() end, 0/0)", "CCTimer: refused interval "},
        {"CCRenderTexture:create(4, 4):saveToFile('../x.png', kCCImageFormatPNG)",
         "CCRenderTexture::saveToFile: refused the name ../x.png"},
        {"CCAnimation:create():addSpriteFrameWithTexture(nil, CCRect(0, 0, 1, 1))",
         "CCAnimation: addSpriteFrameWithTexture needs a texture"},
        {"CCParticleBatchNode:createWithTexture(tex):addChild(CCNode:create())",
         "CCParticleBatchNode::addChild: only particle systems can be added"},
        {"local p = particles() CCNode:create():addChild(p) CCParticleBatchNode:createWithTexture(tex):addChild(p)",
         "CCParticleBatchNode::addChild: the system already has a parent or a batch"},
        {"local b, p = CCParticleBatchNode:createWithTexture(tex), particles() b:addChild(p) b:insertChild(p, 0)",
         "CCParticleBatchNode::insertChild: only a child of this batch that is being added"},
        {"local b, p = CCParticleBatchNode:createWithTexture(tex), particles() p:addChild(b) b:addChild(p)",
         "CCParticleBatchNode::addChild: a node cannot be its own descendant"},
        {"CCParticleBatchNode:createWithTexture(tex):removeChildAtIndex(3, true)",
         "CCParticleBatchNode::removeChildAtIndex: no child at index 3"},
        {"particles():setTotalParticles(2 ^ 31)", "CCParticleSystemQuad::setTotalParticles: 2147483648 particles asked for"},
        {"local b, p = CCParticleBatchNode:createWithTexture(tex), particles() b:addChild(p) p:setTotalParticles(3)",
         "CCParticleSystemQuad::setTotalParticles: a batched system cannot change its particle count"},
        {"particles():initWithTotalParticles(2 ^ 31)", "CCParticleSystem: 2147483648 particles asked for"},
        {"local b, p = CCParticleBatchNode:createWithTexture(tex), particles() b:addChild(p) p:initWithTotalParticles(3)",
         "CCParticleSystem: a batched system cannot change its particle count"},
        {"particles():setDisplayFrame(nil)", "CCParticleSystemQuad::setDisplayFrame: no frame or a frame without a texture"},
        {"particles():initParticle(tolua.cast(CCNode:create(), 'tCCParticle'))",
         "CCParticleSystem:initParticle: not a particle of this system"},
        {"particles():updateQuadWithParticle(tolua.cast(CCNode:create(), 'tCCParticle'), ccp(1, 1))",
         "CCParticleSystem:updateQuadWithParticle: not a particle of this system"},
        {"particles():setBatchNode(CCParticleBatchNode:createWithTexture(tex))",
         "CCParticleSystem:setBatchNode: systems join and leave batches through the batch"},
    };
    // The rows share one Lua state and the engine's shared caches. That is why the row that adds
    // the animation 'empty' to the cache also takes it out again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        CapturedLog log;
        ASSERT_EQ(runLuaChunk(L, std::string("local tex = CCRenderTexture:create(4, 4):getSprite():getTexture()\n") +
                                     c.call),
                  "");
        EXPECT_TRUE(log.has(std::string(c.logged))) << log;
        // The first line is too long for the space that Lua has for a chunk name, so Lua cuts it
        // and adds "...". The cut falls inside the common first line, which makes the name the
        // same for every row.
        EXPECT_TRUE(log.has(" (called at [string \"local tex = CCRenderTexture:create(4, 4):getS...\"]:")) << log;
    }
}

// A script may set a locale whose numbers take a decimal comma (os.setlocale):
// the engine's lines keep writing them with a point, as the files and scripts
// that the lines are about have them, whichever way a line is logged.
TEST(LogNumbers, NumbersKeepTheirPointUnderACommaLocale) {
    struct Case {
        const char* name;
        std::function<void()> log;  // logs a line with 0.5 and 2.25 in it
    };
    // 0.5 and 2.25 are exact in binary, so "%g" and "%.2f" print them without rounding. Each row
    // has its own letter in the text, so the variants that log a line once do not meet a text that
    // an earlier row has already logged.
    const std::vector<Case> cases = {
        {"CCLog", [] { CCLog("comma test A: %g and %.2f", 0.5, 2.25); }},
        {"CCLogCall", [] { CCLogCall("comma test B: %g and %.2f", 0.5, 2.25); }},
        {"CCLogCallOncePerPlace", [] { CCLogCallOncePerPlace("comma test C: %g and %.2f", 0.5, 2.25); }},
        {"CCLogOnce", [] { CCLogOnce("comma test D: %g and %.2f", 0.5, 2.25); }},
        {"CCLogCallOnce", [] { CCLogCallOnce("comma test E: %g and %.2f", 0.5, 2.25); }},
        {"a data file's log", [] { CCDataFileLog("comma test F").say("%g and %.2f", 0.5, 2.25); }},
    };
    // The process id in the folder name keeps test processes that run at the same time apart. The
    // object lives until the end of the test, because the comma has to be in force for every row.
    // Where the locale cannot be set, the test is skipped with the reason.
    const CommaLocale comma(std::filesystem::temp_directory_path() / ("comma-log-" + std::to_string(getpid())));
    if (!comma.set) GTEST_SKIP() << comma.why;
    char written[16];
    std::snprintf(written, sizeof(written), "%g", 0.5);
    // Makes sure that the comma is really in force. With a locale that writes a point, every row
    // below would pass without showing anything.
    ASSERT_STREQ(written, "0,5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        c.log();
        EXPECT_TRUE(log.has("0.5 and 2.25")) << log;
    }
    // The same formatting as before the rows: logging may switch to a point for its own line only,
    // so plain snprintf must give the comma again.
    std::snprintf(written, sizeof(written), "%g", 0.5);
    EXPECT_STREQ(written, "0,5") << "the script's locale is the thread's again after the line";
}

// A loader or network thread logs while the main thread runs a script that set
// a locale with a decimal comma: the thread's lines take a point, and neither
// thread's own formatting changes meanwhile (the point is the logging
// thread's alone, for the line).
TEST(LogNumbers, AnotherThreadsLinesKeepThePointWhileTheMainThreadKeepsItsComma) {
    const CommaLocale comma(std::filesystem::temp_directory_path() / ("comma-log-thread-" + std::to_string(getpid())));
    if (!comma.set) GTEST_SKIP() << comma.why;
    // Enough lines to keep the worker logging for a while, so that the main thread's loop has a
    // chance to format numbers during the switch to a point and back.
    constexpr int kLines = 300;
    CapturedLog log;
    // Read by the main thread while the worker may be writing it, hence atomic. workerAfter needs
    // no such care: the main thread reads it only after join().
    std::atomic<bool> done{false};
    std::string workerAfter;
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i) CCLog("thread line %d: %g", i, 0.5);
        // The worker formats a number itself once its lines are logged, which shows whether its
        // own locale has come back.
        char text[16];
        std::snprintf(text, sizeof(text), "%g", 0.5);
        workerAfter = text;
        done = true;
    });
    // The results are counted and judged after the loop, which runs an unknown number of times; a
    // check inside it could report the same failure over and over. mainWithComma is not checked,
    // because the worker may finish before the loop runs even once.
    int mainWithComma = 0;
    int mainOther = 0;
    while (!done) {
        char text[16];
        std::snprintf(text, sizeof(text), "%g", 0.5);
        // The conditional picks one of the two counters and the increment applies to that one.
        ++(std::strcmp(text, "0,5") == 0 ? mainWithComma : mainOther);
    }
    worker.join();
    EXPECT_EQ(mainOther, 0) << "the main thread wrote 0.5 otherwise than with its comma " << mainOther << " times";
    EXPECT_EQ(workerAfter, "0,5") << "the logging thread's locale did not come back after its lines";
    for (int i = 0; i < kLines; ++i) {
        ASSERT_TRUE(log.has("thread line " + std::to_string(i) + ": 0.5\n")) << "line " << i << ":\n" << log;
    }
}

}  // namespace

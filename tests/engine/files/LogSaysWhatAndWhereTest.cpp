// LogSaysWhatAndWhereTest.cpp: what the engine tells the player reaches its log, and a
// line about a file it could not use names that file, so that a player's log file says
// what happened and which file to look at.
#include <gtest/gtest.h>

#include <string>

#include "FilesTestSupport.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/CapturedLog.h"
#include "support/LuaTestFixture.h"
#include "support/ccFileSystem.h"
#include "support/user_default/CCUserDefault.h"

namespace {

class LogNamesTheFile : public ::testing::Test {
protected:
    void TearDown() override {
        if (!legacy.empty()) files_test::removeTree(legacy);
        CCUserDefault::purgeSharedUserDefault();
        CCFileUtils::purgeFileUtils();
    }

    std::string legacy;
};

// The settings file of older versions is read on every getter until its keys
// have moved; a damaged one is left alone and said on each read.
TEST_F(LogNamesTheFile, DamagedLegacySettingsFile) {
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    legacy = CCUserDefault::getXMLFilePath();
    ASSERT_FALSE(legacy.empty());
    ASSERT_TRUE(ccCreateDirectories(legacy.substr(0, legacy.rfind('/'))));
    const std::string damaged[] = {"", "not xml at all", "<userDefaultRoot><a>1</a>"};
    for (const std::string& text : damaged) {
        SCOPED_TRACE("legacy file: '" + text + "'");
        ASSERT_TRUE(ccWriteFileAtomically(legacy, text.data(), text.size()));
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
    CCUserDefault::purgeSharedUserDefault();
    const std::string whole = files_test::readFile(path);
    const std::string cut = whole.substr(0, whole.size() - 10);
    ASSERT_TRUE(ccWriteFileAtomically(path, cut.data(), cut.size()));

    CapturedLog log;
    defaults = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getIntegerForKey("level"), 0);
    EXPECT_TRUE(log.has("could not read the settings file " + path)) << log;
    EXPECT_TRUE(log.has(path + ".damaged")) << log;
    files_test::removeTree(path + ".damaged");

    // A whole file, or none at all, says nothing.
    defaults->setIntegerForKey("level", 3);
    CCUserDefault::purgeSharedUserDefault();
    log.clear();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("level"), 3);
    files_test::removeTree(path);
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("level"), 0);
    EXPECT_FALSE(log.has("settings file")) << log;
}

// An alert goes to the log whether or not a dialog can show it: the run's log file and
// an input file's expect lines see only what passes through the log.
TEST(AlertLog, AnAlertsTitleAndMessageAreLogged) {
    struct Case {
        const char* message;
        const char* title;
        const char* logged;
    };
    const Case cases[] = {
        {"the server is down", "Network", "Network: the server is down"},
        {"no title", nullptr, "no title"},
        {nullptr, "Restart needed", "Restart needed"},
        {"100% done", "%s %n", "%s %n: 100% done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        CapturedLog log;
        CCMessageBox(c.message, c.title);
        EXPECT_TRUE(log.has(c.logged)) << log;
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
        ASSERT_EQ(runLuaChunk(L, std::string("local refused = 1\n") + c.call), "");
        EXPECT_TRUE(log.has(std::string(c.logged))) << log;
        EXPECT_TRUE(log.has(" (called at [string \"local refused = 1...\"]:")) << log;
    }
}

}  // namespace

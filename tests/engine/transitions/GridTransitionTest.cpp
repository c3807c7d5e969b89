// GridTransitionTest.cpp: the transitions that run grid effects (tiles turning
// off, splitting, fading, and the page turn): their grids, their pictures at the
// middle and the end, and the scene events around them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/CCActionGrid.h"
#include "actions/CCActionManager.h"
#include "director/CCDirector.h"
#include "effects/CCGrid.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCTransition.h"
#include "layers_scenes/CCTransitionPageTurn.h"
#include "platform/CCGL.h"
#include "scheduler/CCScheduler.h"
#include "ColourTransitionFixture.h"
#include "LoggingScene.h"

namespace {

using transition_test::Calls;
using transition_test::kHeight;
using transition_test::kWidth;
using transition_test::LoggingScene;
using transition_test::Rgb;

// Checks the transitions that bend a scene through a grid: which scene carries the grid, what
// shows half way, and that no active grid is left once the in scene runs. Single points are read
// with the fixture's pixel, while pixelsNot looks at the whole window, so that one tile left out
// is enough to fail. The first two transition tests step the scheduler and draw by hand or through
// start; the last one uses frame, and pushes its transition so that the out scene can be shown
// again afterwards.
class GridTransitionTest : public transition_test::ColourTransitionTest {
protected:
    // The running scene drawn into the whole window: how many pixels fail the test.
    int pixelsNot(bool (*wanted)(const Rgb&)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Black passes neither isRed nor isBlue, so a pixel that no scene covers counts as wrong
        // whichever colour is wanted.
        glClearColor(0, 0, 0, 1);
        CCDirector::clearFrame();
        director->getRunningScene()->visit();
        const int w = static_cast<int>(kWidth), h = static_cast<int>(kHeight);
        // 64 x 48 pixels of 4 bytes make 12288 bytes. A row is 256 bytes, a multiple of every pack
        // alignment GL allows, so the rows follow each other without padding.
        std::vector<unsigned char> px(static_cast<size_t>(w * h * 4));
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        int wrong = 0;
        for (size_t i = 0; i < px.size(); i += 4) {
            if (!wanted({px[i], px[i + 1], px[i + 2]})) ++wrong;
        }
        return wrong;
    }
};

}  // namespace

TEST_F(GridTransitionTest, EachGridTransitionShowsBothScenesMidwayAndHandsOver) {
    struct Case {
        const char* name;
        std::function<CCTransitionScene*(CCScene*)> make;
        bool inOnTop;
        // Where the out scene still shows and where the in scene shows, half way.
        int outX, outY, inX, inY;
    };
    // A -1 means that no point is checked for that scene. The others show the direction of the
    // sweep, with y counted from the bottom: "fade TR" has the in scene at (2, 2) and the out
    // scene still at (60, 44), so it runs from bottom left to top right.
    const Case cases[] = {
        {"turn off tiles", [](CCScene* s) { return CCTransitionTurnOffTiles::create(1, s); }, false, -1, -1, -1, -1},
        {"fade TR", [](CCScene* s) { return CCTransitionFadeTR::create(1, s); }, false, 60, 44, 2, 2},
        {"fade BL", [](CCScene* s) { return CCTransitionFadeBL::create(1, s); }, false, 2, 2, 60, 44},
        {"fade up", [](CCScene* s) { return CCTransitionFadeUp::create(1, s); }, false, 30, 44, 30, 2},
        {"fade down", [](CCScene* s) { return CCTransitionFadeDown::create(1, s); }, false, 30, 2, 30, 44},
        {"split cols", [](CCScene* s) { return CCTransitionSplitCols::create(1, s); }, true, -1, -1, -1, -1},
        {"split rows", [](CCScene* s) { return CCTransitionSplitRows::create(1, s); }, true, -1, -1, -1, -1},
        {"page turn", [](CCScene* s) { return CCTransitionPageTurn::create(1, s, false); }, false, 2, 44, -1, -1},
        {"page turn back", [](CCScene* s) { return CCTransitionPageTurn::create(1, s, true); }, true, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggingScene* out = nullptr;
        LoggingScene* in = nullptr;
        CCTransitionScene* t = start(c.make, out, in);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->isInSceneOnTop(), c.inOnTop);
        EXPECT_EQ(log, (Calls{"out.exitStart", "in.enter"}));

        director->getScheduler()->update(0.5f);
        if (c.outX >= 0) {
            EXPECT_TRUE(isRed(pixel(c.outX, c.outY)));
        }
        if (c.inX >= 0) {
            EXPECT_TRUE(isBlue(pixel(c.inX, c.inY)));
        }

        // An ASSERT inside the helper returns only from the helper; this wrapper ends the test as
        // well, before the grids are looked at.
        ASSERT_NO_FATAL_FAILURE(expectHandedOver(in));
        // The grid may have been on either scene or on the transition, so all three are checked.
        // No grid and an inactive one are equally good: neither bends what is drawn.
        for (CCNode* n : {static_cast<CCNode*>(out), static_cast<CCNode*>(in), static_cast<CCNode*>(t)}) {
            EXPECT_TRUE(n->getGrid() == nullptr || !n->getGrid()->isActive());
        }
    }
}

// On this 64 x 48 window each of the four cases comes to 16 x 12, which makes tiles of 4 x 4
// pixels. The scenes are empty, since only the grid is examined.
TEST_F(GridTransitionTest, TileTransitionsUseTwelveRowsAndThePageTurnSixteenColumns) {
    struct Case {
        const char* name;
        std::function<CCTransitionScene*(CCScene*)> make;
        CCSize grid;
        bool onIn;
    };
    const Case cases[] = {
        {"fade TR", [](CCScene* s) { return CCTransitionFadeTR::create(1, s); }, CCSize(16, 12), false},
        {"turn off", [](CCScene* s) { return CCTransitionTurnOffTiles::create(1, s); }, CCSize(16, 12), false},
        {"page turn", [](CCScene* s) { return CCTransitionPageTurn::create(1, s, false); }, CCSize(16, 12), false},
        {"page back", [](CCScene* s) { return CCTransitionPageTurn::create(1, s, true); }, CCSize(16, 12), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScene* out = CCScene::create();
        CCScene* in = CCScene::create();
        director->replaceScene(out);
        director->getScheduler()->update(0);
        director->drawScene();
        director->replaceScene(c.make(in));
        director->getScheduler()->update(0);
        director->drawScene();
        // A short step keeps the effect under way, so the grid is there and active when asked for;
        // the full second further down ends it.
        director->getScheduler()->update(0.1f);
        // The page turned back is the in scene coming down over the out scene, so there the grid
        // sits on the in scene.
        CCScene* bent = c.onIn ? in : out;
        ASSERT_NE(bent->getGrid(), nullptr);
        EXPECT_TRUE(bent->getGrid()->getGridSize().equals(c.grid));
        EXPECT_TRUE(bent->getGrid()->isActive());
        director->getScheduler()->update(1);
        director->getScheduler()->update(0);
        director->drawScene();
        EXPECT_EQ(director->getRunningScene(), in);
    }
}

TEST_F(GridTransitionTest, PageTurnWithoutASceneIsNull) {
    EXPECT_EQ(CCTransitionPageTurn::create(1, nullptr, true), nullptr);
    EXPECT_EQ(CCTransitionTurnOffTiles::create(1, nullptr), nullptr);
    EXPECT_EQ(CCTransitionSplitCols::create(1, nullptr), nullptr);
}

// However the tile action stopped, the scene it bent comes back whole: the
// script stops that scene's actions half way, the transition still hands over
// on time, and the scene is drawn again without the tiles that were off then.
TEST_F(GridTransitionTest, ASceneWhoseActionsTheScriptStoppedComesBackWhole) {
    struct Kind {
        const char* name;
        std::function<CCTransitionScene*(CCScene*)> make;
        bool bendsIn;
    };
    const Kind kinds[] = {
        {"turn off tiles", [](CCScene* s) { return CCTransitionTurnOffTiles::create(1, s); }, false},
        {"fade TR", [](CCScene* s) { return CCTransitionFadeTR::create(1, s); }, false},
        {"fade BL", [](CCScene* s) { return CCTransitionFadeBL::create(1, s); }, false},
        {"fade up", [](CCScene* s) { return CCTransitionFadeUp::create(1, s); }, false},
        {"fade down", [](CCScene* s) { return CCTransitionFadeDown::create(1, s); }, false},
        {"page turn", [](CCScene* s) { return CCTransitionPageTurn::create(1, s, false); }, false},
        {"page turn back", [](CCScene* s) { return CCTransitionPageTurn::create(1, s, true); }, true},
    };
    struct Stop {
        const char* name;
        std::function<void(CCNode*)> stop;
    };
    // Three ways for a scene's actions to end early. removeAllActions takes no node: it empties
    // the whole manager, so no action of the transition can be what brings about the hand-over
    // either.
    const Stop stops[] = {
        {"stopAllActions", [](CCNode* n) { n->stopAllActions(); }},
        {"removeAllActions", [this](CCNode*) { director->getActionManager()->removeAllActions(); }},
        {"cleanup", [](CCNode* n) { n->cleanup(); }},
    };
    for (const Kind& k : kinds) {
        for (const Stop& st : stops) {
            SCOPED_TRACE(std::string(k.name) + ", " + st.name);
            LoggingScene* shown = LoggingScene::create("shown", ccc4(255, 0, 0, 255), log);
            LoggingScene* in = LoggingScene::create("in", ccc4(0, 0, 255, 255), log);
            director->replaceScene(shown);
            frame();
            CCTransitionScene* t = k.make(in);
            ASSERT_NE(t, nullptr);
            // Pushed, not put in place of the shown scene, which therefore stays below on the
            // stack. The hand-over replaces only the transition on top, and popScene can then
            // bring the shown scene back.
            director->pushScene(t);
            frame();
            frame();  // the first pass starts the clocks
            frame(0.5f);
            CCScene* bent = k.bendsIn ? static_cast<CCScene*>(in) : shown;
            ASSERT_NE(bent->getGrid(), nullptr);
            // Without an active grid at this moment the stop would have nothing to interrupt, and
            // the checks after it would pass for no reason.
            ASSERT_TRUE(bent->getGrid()->isActive());

            st.stop(bent);
            // 0.5 + 0.51 = 1.01 s, just past the length of 1 second.
            frame(0.51f);  // the transition's own clock ends it
            frame();       // the hand-over
            ASSERT_EQ(director->getRunningScene(), in);
            if (k.bendsIn) {
                EXPECT_EQ(pixelsNot(isBlue), 0);
            } else {
                director->popScene();
                frame();
                ASSERT_EQ(director->getRunningScene(), shown);
                // One 4 x 4 tile still turned off would make this 16.
                EXPECT_EQ(pixelsNot(isRed), 0);
            }
            EXPECT_TRUE(bent->getGrid() == nullptr || !bent->getGrid()->isActive());
        }
    }
}

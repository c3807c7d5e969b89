// ColourTransitionFixture.h: a 64 x 48 window in which a red scene gives way to
// a blue one through a transition, with the pixel reads and the steps the
// transition tests share.
#ifndef TESTS_ENGINE_TRANSITIONS_COLOURTRANSITIONFIXTURE_H
#define TESTS_ENGINE_TRANSITIONS_COLOURTRANSITIONFIXTURE_H

#include <gtest/gtest.h>

#include <functional>

#include "director/CCDirector.h"
#include "layers_scenes/CCTransition.h"
#include "platform/CCGL.h"
#include "scheduler/CCScheduler.h"
#include "LoggingScene.h"
#include "support/PausedDirectorFixture.h"

namespace transition_test {

const float kWidth = 64;
const float kHeight = 48;

struct Rgb {
    int r, g, b;
};

using Make = std::function<CCTransitionScene*(CCScene*)>;

class ColourTransitionTest : public PausedDirectorTest {
protected:
    ColourTransitionTest() : PausedDirectorTest(kWidth, kHeight) {}

    // The running scene drawn into the window: the pixel at (x, y).
    Rgb pixel(int x, int y) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        CCDirector::clearFrame();
        director->getRunningScene()->visit();
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2]};
    }
    static bool isRed(const Rgb& p) { return p.r > 250 && p.g < 5 && p.b < 5; }
    static bool isBlue(const Rgb& p) { return p.r < 5 && p.g < 5 && p.b > 250; }

    // Runs a red out scene, then starts the transition to a blue in scene.
    CCTransitionScene* start(const Make& make, LoggingScene*& out, LoggingScene*& in) {
        log.clear();
        out = LoggingScene::create("out", ccc4(255, 0, 0, 255), log);
        in = LoggingScene::create("in", ccc4(0, 0, 255, 255), log);
        director->replaceScene(out);
        director->getScheduler()->update(0);
        director->drawScene();
        log.clear();
        CCTransitionScene* t = make(in);
        if (t == nullptr) return nullptr;
        director->replaceScene(t);
        director->getScheduler()->update(0);
        director->drawScene();
        director->getScheduler()->update(0);
        return t;
    }

    // Moves the clock 0.51 s on, past the end of a transition of 1 second that
    // has run half of it or more: the in scene runs, the events came in their
    // order, and it shows.
    void expectHandedOver(LoggingScene* in) {
        director->getScheduler()->update(0.51f);  // the end: finish
        director->getScheduler()->update(0);      // the hand-over is scheduled
        director->drawScene();
        ASSERT_EQ(director->getRunningScene(), in);
        EXPECT_EQ(log, (Calls{"out.exitStart", "in.enter", "out.exit", "in.enterDone"}));
        EXPECT_TRUE(isBlue(pixel(32, 24)));
    }

    Calls log;
};

}  // namespace transition_test

#endif  // TESTS_ENGINE_TRANSITIONS_COLOURTRANSITIONFIXTURE_H

// FrameLoopFixture.h: the fixture of the frame loop conformance suites: a paused
// director on a 64x48 view and a scheduler of the test's own that `frames`
// steps; `Calls` is the log of names the suites' receivers and targets write.
#ifndef TESTS_ENGINE_CORE_SUPPORT_FRAMELOOPFIXTURE_H
#define TESTS_ENGINE_CORE_SUPPORT_FRAMELOOPFIXTURE_H

#include <string>
#include <vector>

#include "scheduler/CCScheduler.h"
#include "support/PausedDirectorFixture.h"

using Calls = std::vector<std::string>;

class FrameLoopTest : public PausedDirectorTest {
protected:
    FrameLoopTest() : PausedDirectorTest(64, 48) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        scheduler = new CCScheduler();
    }
    void TearDown() override {
        scheduler->release();
        PausedDirectorTest::TearDown();
    }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) scheduler->update(dt);
    }

    static CCScheduler* directorScheduler() { return CCDirector::sharedDirector()->getScheduler(); }

    CCScheduler* scheduler = nullptr;
};

#endif  // TESTS_ENGINE_CORE_SUPPORT_FRAMELOOPFIXTURE_H

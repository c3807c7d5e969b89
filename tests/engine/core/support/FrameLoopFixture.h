// FrameLoopFixture.h: the fixture of the frame loop suites: a paused director on a
// headless view (64x48 unless a suite asks for another size) and a scheduler of
// the test's own that `frames` steps; `Calls` is the log of names the suites'
// receivers and targets write.
#ifndef TESTS_ENGINE_CORE_SUPPORT_FRAMELOOPFIXTURE_H
#define TESTS_ENGINE_CORE_SUPPORT_FRAMELOOPFIXTURE_H

#include <string>
#include <vector>

#include "scheduler/CCScheduler.h"
#include "support/PausedDirectorFixture.h"

using Calls = std::vector<std::string>;

class FrameLoopTest : public PausedDirectorTest {
protected:
    explicit FrameLoopTest(int width = 64, int height = 48) : PausedDirectorTest(width, height) {}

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

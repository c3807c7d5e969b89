// CoreTestFixture.h: the fixture of the core tests: the director exists, objects
// autoreleased by a test are released at its end, and no script engine outlives it.
#ifndef TESTS_ENGINE_CORE_SUPPORT_CORETESTFIXTURE_H
#define TESTS_ENGINE_CORE_SUPPORT_CORETESTFIXTURE_H

#include <gtest/gtest.h>

#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "math/MatrixStack.h"
#include "scheduler/CCScheduler.h"
#include "script_support/CCScriptSupport.h"
#include "engine/core/support/RecordingScriptEngine.h"

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        CCDirector::sharedDirector();
        kmGLFreeAll();
    }

    void TearDown() override {
        // Releases what the test autoreleased, while its engine still records.
        CCPoolManager::sharedPoolManager()->pop();
        CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    }

    // Owned by the engine manager until the test ends.
    RecordingScriptEngine* installEngine(ccScriptType type = kScriptTypeLua) {
        RecordingScriptEngine* engine = new RecordingScriptEngine(type);
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        return engine;
    }

    static CCScheduler* directorScheduler() { return CCDirector::sharedDirector()->getScheduler(); }

    // One frame of the director's scheduler (actions first, then updates and timers).
    static void tick(float dt) { directorScheduler()->update(dt); }
};

#endif

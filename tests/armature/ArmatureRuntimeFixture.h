// ArmatureRuntimeFixture.h: armatures built from JSON exports the tests write:
// loads an export, steps an armature frame by frame at its own frame interval,
// records movement and frame events, and offers a red sprite frame for skins.
#ifndef TESTS_ARMATURE_ARMATURERUNTIMEFIXTURE_H
#define TESTS_ARMATURE_ARMATURERUNTIMEFIXTURE_H

#include <string>
#include <vector>

#include "ArmatureFixture.h"
#include "armature/CCArmature.h"
#include "armature/CCBone.h"
#include "armature/animation/CCArmatureAnimation.h"
#include "armature/utils/CCArmatureSpriteFrameHelper.h"
#include "base/CCAutoreleasePool.h"

// Collects movement and frame events as text, in arrival order.
class EventRecorder : public CCObject {
public:
    void onMovement(CCArmature* armature, MovementEventType type, const char* movementID) {
        (void)armature;
        static const char* const kNames[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
        events.push_back(std::string(kNames[type]) + ":" + movementID);
    }
    void onFrame(CCBone* bone, const char* name, int origin, int current) {
        events.push_back("frame:" + bone->getName() + ":" + name + ":" + std::to_string(origin) + ":" +
                         std::to_string(current));
    }
    std::vector<std::string> events;
};

class ArmatureRuntimeTest : public ArmatureTest {
protected:
    void TearDown() override {
        CCArmatureSpriteFrameHelper::purge();
        ArmatureTest::TearDown();
    }

    void load(const std::string& text) { CCDataReaderHelper::addDataFromJson(text.data(), text.size()); }

    // One frame of the armature at its animation's frame interval.
    static void step(CCArmature* armature, int frames = 1) {
        const float dt = armature->getAnimation()->getAnimationInternal();
        for (int i = 0; i < frames; ++i) armature->update(dt);
    }

    // The end of a frame: what was autoreleased goes.
    static void drainPool() {
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }

    // "red.png": the red quarter (4 x 4 pixels) of an 8 x 8 texture.
    static void addRedFrame();

    static void listen(CCArmature* armature, EventRecorder* recorder) {
        armature->getAnimation()->setMovementEventCallFunc(recorder,
                                                           movementEvent_selector(EventRecorder::onMovement));
        armature->getAnimation()->setFrameEventCallFunc(recorder, frameEvent_selector(EventRecorder::onFrame));
    }
};

#endif

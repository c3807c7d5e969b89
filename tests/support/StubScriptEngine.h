// StubScriptEngine.h: a script engine that does nothing: every call the script
// protocol leaves to the engine returns 0 (handleAssert: not handled), and what
// the protocol gives a default keeps it. Test engines override what they watch.
#ifndef TESTS_SUPPORT_STUBSCRIPTENGINE_H
#define TESTS_SUPPORT_STUBSCRIPTENGINE_H

#include "script_support/CCScriptSupport.h"

class StubScriptEngine : public CCScriptEngineProtocol {
public:
    void removeScriptObjectByCCObject(CCObject*) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int executeNodeEvent(CCNode*, int) override { return 0; }
    int executeMenuItemEvent(CCMenuItem*) override { return 0; }
    int executeNotificationEvent(CCNotificationCenter*, const char*) override { return 0; }
    int executeCallFuncActionEvent(CCCallFunc*, CCObject*) override { return 0; }
    int executeSchedule(int, float, CCNode*) override { return 0; }
    int executeLayerTouchesEvent(CCLayer*, int, CCSet*) override { return 0; }
    int executeLayerTouchEvent(CCLayer*, int, CCTouch*) override { return 0; }
    int executeLayerKeypadEvent(CCLayer*, int) override { return 0; }
    int executeAccelerometerEvent(CCLayer*, CCAcceleration*) override { return 0; }
    int executeEvent(int, const char*, CCObject*, const char*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
};

#endif

// CCScriptSupport.h: the interface through which the engine reports events to the
// installed script engine, the manager that owns that engine, and the small
// reference-counted records that hold script handler references.
#ifndef ENGINE_SCRIPT_SUPPORT_CCSCRIPTSUPPORT_H
#define ENGINE_SCRIPT_SUPPORT_CCSCRIPTSUPPORT_H

#include <string>

#include "base/CCObject.h"

class CCTimer;
class CCLayer;
class CCMenuItem;
class CCNotificationCenter;
class CCCallFunc;
class CCNode;
class CCSet;
class CCTouch;
class CCArray;
class CCAcceleration;
struct CCKeyboardEvent;
struct CCMouseEvent;
struct CCGamepadEvent;

enum ccScriptType {
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
    // Also wants the transition node events, the back key without a keypad
    // handler, and every destroyed object.
    kScriptTypeOther = 2
};

enum ccNodeScriptEvent {
    kCCNodeOnEnter = 0,
    kCCNodeOnExit = 1,
    kCCNodeOnEnterTransitionFinish = 2,
    kCCNodeOnExitTransitionStart = 3,
    kCCNodeOnCleanup = 4
};

enum ccTouchEventType {
    kCCTouchBegan = 0,
    kCCTouchMoved = 1,
    kCCTouchEnded = 2,
    kCCTouchCancelled = 3
};

enum ccKeypadMSGType {
    kTypeBackClicked = 1,
    kTypeMenuClicked = 2
};

// A handler reference names a script function held by the script engine; 0 means
// none. The engine core only stores, passes and releases it.
class CCScriptHandlerEntry : public CCObject {
public:
    // Autoreleased; its entry id is already taken.
    static CCScriptHandlerEntry* create(int nHandler);
    ~CCScriptHandlerEntry() override;

    int getHandler() const { return m_nHandler; }
    int getEntryId() const { return m_nEntryId; }

    // Puts the entry counter where it stands after handing out the id last, as
    // a long session leaves it (for tests); returns where it stood.
    static int setLastEntryId(int last);

protected:
    explicit CCScriptHandlerEntry(int nHandler);

    int m_nHandler;
    int m_nEntryId;
};

class CCSchedulerScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    // Autoreleased; interval in seconds.
    static CCSchedulerScriptHandlerEntry* create(int nHandler, float fInterval, bool bPaused);
    ~CCSchedulerScriptHandlerEntry() override;

    CCTimer* getTimer() const { return m_pTimer; }
    bool isPaused() const { return m_bPaused; }
    void markForDeletion() { m_bMarkedForDeletion = true; }
    bool isMarkedForDeletion() const { return m_bMarkedForDeletion; }

private:
    explicit CCSchedulerScriptHandlerEntry(int nHandler);
    bool init(float fInterval, bool bPaused);

    CCTimer* m_pTimer;
    bool m_bPaused;
    bool m_bMarkedForDeletion;
};

class CCTouchScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    // Autoreleased.
    static CCTouchScriptHandlerEntry* create(int nHandler, bool bIsMultiTouches, int nPriority,
                                             bool bSwallowsTouches);
    ~CCTouchScriptHandlerEntry() override;

    bool isMultiTouches() const { return m_bIsMultiTouches; }
    int getPriority() const { return m_nPriority; }
    bool getSwallowsTouches() const { return m_bSwallowsTouches; }

private:
    explicit CCTouchScriptHandlerEntry(int nHandler);
    bool init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches);

    bool m_bIsMultiTouches;
    int m_nPriority;
    bool m_bSwallowsTouches;
};

// What the engine needs of a script engine. The engine core never calls the
// execute-string/file/global-function, executeEvent, executeEventWithArgs or
// handleAssert operations: they serve start-up and the GUI.
class CCScriptEngineProtocol {
public:
    virtual ~CCScriptEngineProtocol() {}

    virtual ccScriptType getScriptType() { return kScriptTypeNone; }

    // The object is being destroyed: drop the engine's own reference to it.
    virtual void removeScriptObjectByCCObject(CCObject* pObj) = 0;

    // A singleton that is no CCObject (type: its bound class name) is being
    // destroyed: the script values that point at it must let go of it.
    virtual void removeScriptSingleton(void* pObj, const char* type) {
        (void)pObj;
        (void)type;
    }

    // The engine may free the function behind the handler.
    virtual void removeScriptHandler(int nHandler) { (void)nHandler; }

    // Registers the same function under a new reference; -1 when there is none.
    virtual int reallocateScriptHandler(int nHandler) { (void)nHandler; return -1; }

    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;

    // nAction is a ccNodeScriptEvent.
    virtual int executeNodeEvent(CCNode* pNode, int nAction) = 0;
    virtual int executeMenuItemEvent(CCMenuItem* pMenuItem) = 0;
    virtual int executeNotificationEvent(CCNotificationCenter* pNotificationCenter,
                                         const char* pszName) = 0;
    // pTarget is null for a plain call-function action.
    virtual int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget = nullptr) = 0;
    // dt in seconds; pNode is null for scheduler timers.
    virtual int executeSchedule(int nHandler, float dt, CCNode* pNode = nullptr) = 0;
    virtual int executeLayerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches) = 0;
    // For the began phase a result other than 0 claims the touch.
    virtual int executeLayerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch) = 0;
    // keyCode is a ccKeypadMSGType.
    virtual int executeLayerKeypadEvent(CCLayer* pLayer, int eventType) = 0;
    virtual int executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue) = 0;
    // The layer's keyboard, mouse and gamepad handlers; an engine without them
    // ignores the events.
    virtual int executeLayerKeyboardEvent(CCLayer* pLayer, const CCKeyboardEvent& event) {
        (void)pLayer;
        (void)event;
        return 0;
    }
    virtual int executeLayerMouseEvent(CCLayer* pLayer, const CCMouseEvent& event) {
        (void)pLayer;
        (void)event;
        return 0;
    }
    virtual int executeLayerGamepadEvent(CCLayer* pLayer, const CCGamepadEvent& event) {
        (void)pLayer;
        (void)event;
        return 0;
    }
    // pObj and pszTypeName may be null.
    virtual int executeEvent(int nHandler, const char* pEventName, CCObject* pEventSource = nullptr,
                             const char* pEventSourceClassName = nullptr) = 0;
    virtual int executeEventWithArgs(int nHandler, CCArray* pArgs) {
        (void)nHandler;
        (void)pArgs;
        return 0;
    }
    virtual bool handleAssert(const char* msg) = 0;
    // Where the script running now is ("file:line" of its innermost function),
    // for the engine's log lines about a call a script made; "" when no script
    // is running.
    virtual std::string currentScriptPlace() { return std::string(); }
};

// Owns the installed script engine; lives until the process ends.
class CCScriptEngineManager {
public:
    static CCScriptEngineManager* sharedManager();

    CCScriptEngineProtocol* getScriptEngine() { return m_pScriptEngine; }

    // Takes ownership. Deletes the previously installed engine; installing the
    // engine that is installed already keeps it.
    void setScriptEngine(CCScriptEngineProtocol* pScriptEngine);

    // Deletes the installed engine and leaves none.
    void removeScriptEngine();

    // The installed engine's kind, or kScriptTypeNone when none is installed.
    ccScriptType getScriptType();

    CCScriptEngineManager(const CCScriptEngineManager&) = delete;
    CCScriptEngineManager& operator=(const CCScriptEngineManager&) = delete;

private:
    CCScriptEngineManager() : m_pScriptEngine(nullptr) {}

    CCScriptEngineProtocol* m_pScriptEngine;
};

// The installed script engine, or null.
inline CCScriptEngineProtocol* currentScriptEngine() {
    return CCScriptEngineManager::sharedManager()->getScriptEngine();
}

// Gives a handler the holder keeps back to the installed script engine and
// clears the holder's field, so that it goes back once. Nothing for 0.
inline void dropScriptHandler(int& handler) {
    if (handler == 0) return;
    if (CCScriptEngineProtocol* engine = currentScriptEngine()) engine->removeScriptHandler(handler);
    handler = 0;
}

// Called by the destructor of a singleton that is no CCObject (type: its bound
// class name): the installed script engine lets go of it.
inline void scriptSingletonDestroyed(void* singleton, const char* type) {
    if (CCScriptEngineProtocol* engine = currentScriptEngine()) engine->removeScriptSingleton(singleton, type);
}

#endif

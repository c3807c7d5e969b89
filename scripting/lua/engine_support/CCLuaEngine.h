// CCLuaEngine.h: the engine's script engine: turns engine events into calls of
// Lua functions named by handler ids.
#ifndef SCRIPTING_LUA_CCLUAENGINE_H
#define SCRIPTING_LUA_CCLUAENGINE_H

#include "CCLuaStack.h"
#include "script_support/CCScriptSupport.h"

class CCAcceleration;
class CCArray;
class CCTableView;

class CCLuaEngine : public CCScriptEngineProtocol {
public:
    // The one engine, created (with its Lua state) on the first call.
    static CCLuaEngine* defaultEngine();
    ~CCLuaEngine() override;

    CCLuaStack* getLuaStack() { return m_stack; }

    ccScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByCCObject(CCObject* pObj) override;
    void removeScriptSingleton(void* pObj, const char* type) override;
    void removeScriptHandler(int nHandler) override;
    int reallocateScriptHandler(int nHandler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    int executeNodeEvent(CCNode* pNode, int nAction) override;
    int executeMenuItemEvent(CCMenuItem* pMenuItem) override;
    int executeNotificationEvent(CCNotificationCenter* pNotificationCenter, const char* pszName) override;
    int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget = nullptr) override;
    int executeSchedule(int nHandler, float dt, CCNode* pNode = nullptr) override;
    int executeLayerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches) override;
    int executeLayerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch) override;
    int executeLayerKeypadEvent(CCLayer* pLayer, int eventType) override;
    int executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue) override;
    // fn("down"|"up", name, isRepeat, modifiers)
    int executeLayerKeyboardEvent(CCLayer* pLayer, const CCKeyboardEvent& event) override;
    // fn("wheel", dx, dy, x, y), fn("down"|"up", button, x, y), fn("move", x, y)
    int executeLayerMouseEvent(CCLayer* pLayer, const CCMouseEvent& event) override;
    // fn("connected"|"disconnected", id), fn("down"|"up", id, button), fn("axis", id, axis, value)
    int executeLayerGamepadEvent(CCLayer* pLayer, const CCGamepadEvent& event) override;
    int executeEvent(int nHandler, const char* pEventName, CCObject* pEventSource = nullptr,
                     const char* pEventSourceClassName = nullptr) override;
    int executeEventWithArgs(int nHandler, CCArray* pArgs) override;
    bool handleAssert(const char* msg) override;
    std::string currentScriptPlace() override { return m_stack->currentPlace(); }

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(lua_CFunction func);

    // The argument shapes of the layer events, for a given handler id (the layer
    // events look their handler up on the layer). Kind 1 "backClicked", 2 "menuClicked"; others call nothing.
    int executeKeypadHandler(int nHandler, int eventType);
    int executeAccelerometerHandler(int nHandler, const CCAcceleration* pAccelerationValue);

    // A table view's script handler of the given kind (0 to 8), called with the
    // table and, by kind, the cell or the index that param points to; the
    // data-source kinds (6 to 8) put their results into resultArray.
    int executeTableViewEvent(int nEventType, CCTableView* pTableView, void* pValue, CCArray* pResultArray);

private:
    // executeSchedule while the run is profiled: the call is a span named by
    // where its function is defined.
    int executeProfiledSchedule(int nHandler, float dt);

    CCLuaEngine();
    bool init();

    CCLuaStack* m_stack;
};

#endif

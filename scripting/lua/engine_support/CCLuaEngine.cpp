// CCLuaEngine.cpp: engine events delivered to Lua handlers.
#include "CCLuaEngine.h"

#include <exception>

#include "LuaBindingSupport.h"
#include "control/CCTableView.h"

#include "actions/CCActionInstant.h"
#include "base/CCArray.h"
#include "base/CCBool.h"
#include "base/CCDouble.h"
#include "base/CCFloat.h"
#include "base/CCInteger.h"
#include "base/CCSet.h"
#include "base/CCString.h"
#include "director/CCDirector.h"
#include "input/CCAccelerometerDelegate.h"
#include "input/CCTouch.h"
#include "layers_scenes/CCLayer.h"
#include "menu_nodes/CCMenuItem.h"
#include "nodes/CCNode.h"
#include "support/CCNotificationCenter.h"
#include "support/TraceProfile.h"

namespace {

// Turns engine events into calls of Lua handlers. An event method finds the handler id, on the
// node, layer or other source or as an argument, pushes the event's values in the order the script
// receives them, and has the shared CCLuaStack call the function with exactly that many arguments.
// The pushes and the call run inside guarded, which restores the Lua stack when a Lua error
// escapes. The default engine is made on first use, and init must have given it its stack before
// any event is delivered.
CCLuaEngine* s_defaultEngine = nullptr;

// Null for a type that is no touch phase; both touch methods then drop the event before they push
// anything.
const char* touchPhaseName(int eventType) {
    switch (eventType) {
        case kCCTouchBegan:
            return "began";
        case kCCTouchMoved:
            return "moved";
        case kCCTouchEnded:
            return "ended";
        case kCCTouchCancelled:
            return "cancelled";
        default:
            return nullptr;
    }
}

// The default engine's Lua heap in bytes, for the run's profile.
std::size_t scriptHeapBytes() {
    // Reads the pointer itself rather than calling defaultEngine, so that taking a measurement
    // never creates an engine; without one the heap counts as 0 bytes.
    if (s_defaultEngine == nullptr || s_defaultEngine->getLuaStack() == nullptr) return 0;
    lua_State* L = s_defaultEngine->getLuaStack()->getLuaState();
    // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the bytes left over: 2 and 100 make 2 *
    // 1024 + 100 = 2148.
    return static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
}

// A scheduled function's name in a profile: where it is defined, "file:line".
std::string functionPlace(lua_State* L) {
    lua_Debug info;
    // With ">" lua_getinfo pops the function it describes, so it is given a copy; the caller's
    // function stays on the stack for the caller to pop.
    lua_pushvalue(L, -1);
    if (lua_getinfo(L, ">S", &info) == 0) return "script function";
    // Lua marks a chunk loaded from a file with a leading '@', which is cut off: "@main.lua" with
    // a function defined at 12 gives "main.lua:12". A chunk made from a string has its text as
    // source, so the shortened form is used for it.
    const char* source = info.source != nullptr && info.source[0] == '@' ? info.source + 1 : info.short_src;
    return std::string(source) + ":" + std::to_string(info.linedefined);
}

// Runs an event's pushes and call. Any allocation on the Lua state may run a
// collection step, and with it the finalizers (__gc) of scripts' garbage; an
// error a finalizer raises comes out of that allocation, which for an event's
// own pushes lies outside any protected call: it would end the game. It is
// caught here (the runtime's errors are no std::exception), logged, and the
// event answers 0 with the Lua stack as it was.
template <typename Body>
int guarded(CCLuaStack* stack, Body body) {
    lua_State* L = stack->getLuaState();
    // The height to return to after an error. Only the error path uses it: on success the body's
    // own calls have to leave the stack balanced.
    const int top = lua_gettop(L);
    try {
        return body();
    } catch (const std::exception&) {
        // A C++ exception is not a script's error: it passes on to the caller, and the Lua stack
        // is not reset for it.
        throw;
    } catch (...) {
        // The error value is taken from the top only if something lies above the entry height,
        // otherwise a value of whoever called would be logged. The text belongs to Lua, so it is
        // logged before lua_settop drops the value that keeps it alive.
        const char* message = lua_gettop(L) > top && lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
        CCLog("[LUA ERROR] %s", message != nullptr ? message : "(error object is not a string)");
        // Also drops arguments that were pushed before the error, which would otherwise stay
        // beneath the next event's.
        lua_settop(L, top);
        return 0;
    }
}

}  // namespace

// Answers the same engine until that one is destroyed; the destructor clears the pointer, so a
// later call builds a new engine with a new stack.
CCLuaEngine* CCLuaEngine::defaultEngine() {
    if (s_defaultEngine == nullptr) {
        // Stored before init, so a re-entrant call during set-up finds it.
        s_defaultEngine = new CCLuaEngine();
        s_defaultEngine->init();
    }
    return s_defaultEngine;
}

CCLuaEngine::CCLuaEngine() : m_stack(nullptr) {}

CCLuaEngine::~CCLuaEngine() {
    // The member and the default pointer are cleared before the release. Should something call
    // back while the stack goes away, removeScriptObjectByCCObject, removeScriptSingleton and
    // removeScriptHandler find null and do nothing, and reallocateScriptHandler answers -1.
    CCLuaStack* stack = m_stack;
    m_stack = nullptr;
    if (s_defaultEngine == this) s_defaultEngine = nullptr;
    if (stack != nullptr) stack->release();
}

bool CCLuaEngine::init() {
    m_stack = CCLuaStack::create();
    // create hands out an autoreleased object, so this reference is what keeps the stack beyond
    // the current pool; the destructor gives it back.
    m_stack->retain();
    // The probe is a free function that looks the default engine up at each call, so it holds no
    // pointer to this object and can stay registered after the engine is gone.
    TraceProfile::setScriptHeapProbe(scriptHeapBytes);
    return true;
}

void CCLuaEngine::removeScriptObjectByCCObject(CCObject* pObj) {
    if (m_stack != nullptr) m_stack->removeScriptObjectByCCObject(pObj);
}

// The object comes as a bare address without a type of its own, so its class name has to come
// along.
void CCLuaEngine::removeScriptSingleton(void* pObj, const char* type) {
    if (m_stack != nullptr) toluafix_forget_plain(m_stack->getLuaState(), pObj, type);
}

void CCLuaEngine::removeScriptHandler(int nHandler) {
    if (m_stack != nullptr) m_stack->removeScriptHandler(nHandler);
}

int CCLuaEngine::reallocateScriptHandler(int nHandler) {
    if (m_stack == nullptr) return -1;
    // (A script's copy of an action asks for this: the stack below is its own.)
    lua_State* L = m_stack->getLuaState();
    const int top = lua_gettop(L);
    const int ret = m_stack->reallocateScriptHandler(nHandler);
    lua_settop(L, top);
    return ret;
}

int CCLuaEngine::executeString(const char* codes) {
    // The result is saved before clean runs on the stack. The same order holds for the script
    // file, the global function and handleAssert; the event methods do not call clean.
    const int ret = m_stack->executeString(codes);
    m_stack->clean();
    return ret;
}

int CCLuaEngine::executeScriptFile(const char* filename) {
    const int ret = m_stack->executeScriptFile(filename);
    m_stack->clean();
    return ret;
}

int CCLuaEngine::executeGlobalFunction(const char* functionName) {
    const int ret = m_stack->executeGlobalFunction(functionName);
    m_stack->clean();
    return ret;
}

int CCLuaEngine::executeNodeEvent(CCNode* pNode, int nAction) {
    return guarded(m_stack, [&]() -> int {
        // Here and in the other event methods, each early return comes before the first push, so
        // an event that is not delivered leaves the Lua stack untouched. A new check belongs above
        // the pushes too.
        if (pNode == nullptr) return 0;
        const int handler = pNode->getScriptHandler();
        if (handler == 0) return 0;
        const char* event = nullptr;
        switch (nAction) {
            case kCCNodeOnEnter:
                event = "enter";
                break;
            case kCCNodeOnExit:
                event = "exit";
                break;
            case kCCNodeOnEnterTransitionFinish:
                event = "enterTransitionFinish";
                break;
            case kCCNodeOnExitTransitionStart:
                event = "exitTransitionStart";
                break;
            case kCCNodeOnCleanup:
                event = "cleanup";
                break;
            default:
                return 0;
        }
        m_stack->pushString(event);
        const int ret = m_stack->executeFunctionByHandler(handler, 1);
        return ret;
    });
}

int CCLuaEngine::executeNotificationEvent(CCNotificationCenter* pNotificationCenter, const char* pszName) {
    return guarded(m_stack, [&]() -> int {
        if (pNotificationCenter == nullptr || pszName == nullptr) return 0;
        // The centre answers -1 (or 0) for a name without a script observer.
        const int handler = pNotificationCenter->getObserverHandlerByName(pszName);
        if (handler <= 0) return 0;
        // The handler is given the name, so one function can observe several notifications and
        // tell them apart.
        m_stack->pushString(pszName);
        const int ret = m_stack->executeFunctionByHandler(handler, 1);
        return ret;
    });
}

int CCLuaEngine::executeMenuItemEvent(CCMenuItem* pMenuItem) {
    return guarded(m_stack, [&]() -> int {
        if (pMenuItem == nullptr) return 0;
        const int handler = pMenuItem->getScriptTapHandler();
        if (handler == 0) return 0;
        // The tag is the first argument and the item the second.
        m_stack->pushInt(pMenuItem->getTag());
        // The runtime pushes nothing for a type without a class table, which would
        // shift the arguments; until the items have their own, the item goes as
        // the nearest class scripts know.
        lua_State* L = m_stack->getLuaState();
        const char* type = "CCMenuItem";
        // Runs from the most specific class to the root, and the first one registered wins: with
        // only CCNode and CCObject known, the item goes as a CCNode. If none is known, the type
        // stays CCMenuItem.
        for (const char* candidate : {"CCMenuItem", "CCNodeRGBA", "CCNode", "CCObject"}) {
            luaL_getmetatable(L, candidate);
            const bool known = lua_istable(L, -1);
            // luaL_getmetatable pushes nil for an unknown name, so there is one value to pop in
            // either case.
            lua_pop(L, 1);
            if (known) {
                type = candidate;
                break;
            }
        }
        m_stack->pushCCObject(pMenuItem, type);
        const int ret = m_stack->executeFunctionByHandler(handler, 2);
        return ret;
    });
}

int CCLuaEngine::executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget) {
    return guarded(m_stack, [&]() -> int {
        if (pAction == nullptr) return 0;
        const int handler = pAction->getScriptHandler();
        if (handler == 0) return 0;
        // Rises only with a real push: the call takes this many values off the stack, and one too
        // many would reach below the event's own.
        int nargs = 0;
        if (pTarget != nullptr) {
            // Handlers receive the node the action runs on; anything else would be
            // typed as a node it is not, so the handler gets no argument then.
            if (CCNode* node = dynamic_cast<CCNode*>(pTarget)) {
                m_stack->pushCCObject(node, "CCNode");
                nargs = 1;
            }
        }
        const int ret = m_stack->executeFunctionByHandler(handler, nargs);
        return ret;
    });
}

int CCLuaEngine::executeLayerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches) {
    return guarded(m_stack, [&]() -> int {
        if (pLayer == nullptr || pTouches == nullptr) return 0;
        CCTouchScriptHandlerEntry* entry = pLayer->getScriptTouchHandlerEntry();
        // A layer without a touch entry is treated like one whose handler is 0: the event is
        // dropped.
        const int handler = entry != nullptr ? entry->getHandler() : 0;
        const char* phase = touchPhaseName(eventType);
        if (handler == 0 || phase == nullptr) return 0;

        CCDirector* director = CCDirector::sharedDirector();
        lua_State* L = m_stack->getLuaState();
        m_stack->pushString(phase);
        // The touches go as one flat array of x, y and id, three entries for each: with two
        // touches, the second fills places 4 to 6.
        lua_newtable(L);
        int index = 1;
        for (CCSetIterator it = pTouches->begin(); it != pTouches->end(); ++it) {
            CCTouch* touch = dynamic_cast<CCTouch*>(*it);
            // index moves only with a stored value, so a skipped entry leaves no hole in the
            // array. If all are skipped, the handler still runs, with an empty table.
            if (touch == nullptr) continue;
            // From view coordinates, whose y grows downwards, to the engine's, whose y grows
            // upwards.
            const CCPoint point = director->convertToGL(touch->getLocationInView());
            lua_pushnumber(L, point.x);
            // lua_rawseti pops the number, so the table is on top again after each store and lies
            // at -2 whenever the next value is above it.
            lua_rawseti(L, -2, index++);
            lua_pushnumber(L, point.y);
            lua_rawseti(L, -2, index++);
            lua_pushinteger(L, touch->getID());
            lua_rawseti(L, -2, index++);
        }
        const int ret = m_stack->executeFunctionByHandler(handler, 2);
        return ret;
    });
}

int CCLuaEngine::executeLayerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch) {
    return guarded(m_stack, [&]() -> int {
        if (pLayer == nullptr || pTouch == nullptr) return 0;
        CCTouchScriptHandlerEntry* entry = pLayer->getScriptTouchHandlerEntry();
        const int handler = entry != nullptr ? entry->getHandler() : 0;
        const char* phase = touchPhaseName(eventType);
        if (handler == 0 || phase == nullptr) return 0;

        const CCPoint point = CCDirector::sharedDirector()->convertToGL(pTouch->getLocationInView());
        // Unlike the form for several touches, this one passes x and y as plain arguments after
        // the phase, and no touch id.
        m_stack->pushString(phase);
        m_stack->pushFloat(point.x);
        m_stack->pushFloat(point.y);
        const int ret = m_stack->executeFunctionByHandler(handler, 3);
        return ret;
    });
}

int CCLuaEngine::executeLayerKeypadEvent(CCLayer* pLayer, int eventType) {
    if (pLayer == nullptr) return 0;
    CCScriptHandlerEntry* entry = pLayer->getScriptKeypadHandlerEntry();
    // Only finds the handler; executeKeypadHandler does the guarding, drops id 0 and turns the
    // type into its name.
    return entry != nullptr ? executeKeypadHandler(entry->getHandler(), eventType) : 0;
}

int CCLuaEngine::executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue) {
    if (pLayer == nullptr) return 0;
    CCScriptHandlerEntry* entry = pLayer->getScriptAccelerateHandlerEntry();
    // A null acceleration needs no test here, as executeAccelerometerHandler drops it.
    return entry != nullptr ? executeAccelerometerHandler(entry->getHandler(), pAccelerationValue) : 0;
}

int CCLuaEngine::executeLayerKeyboardEvent(CCLayer* pLayer, const CCKeyboardEvent& event) {
    return guarded(m_stack, [&]() -> int {
        CCScriptHandlerEntry* entry = pLayer != nullptr ? pLayer->getScriptKeyboardHandlerEntry() : nullptr;
        if (entry == nullptr || entry->getHandler() == 0) return 0;
        // The script receives the state, the key name, the repeat flag and the modifiers, in this
        // order.
        m_stack->pushString(event.down ? "down" : "up");
        m_stack->pushString(event.name);
        m_stack->pushBoolean(event.repeat);
        m_stack->pushString(event.modifiers);
        const int ret = m_stack->executeFunctionByHandler(entry->getHandler(), 4);
        return ret;
    });
}

int CCLuaEngine::executeLayerMouseEvent(CCLayer* pLayer, const CCMouseEvent& event) {
    return guarded(m_stack, [&]() -> int {
        CCScriptHandlerEntry* entry = pLayer != nullptr ? pLayer->getScriptMouseHandlerEntry() : nullptr;
        if (entry == nullptr || entry->getHandler() == 0) return 0;
        // Counts only what the kind itself pushes. The position follows for every kind, hence the
        // + 2 at the call: "wheel", dx, dy, x, y make five arguments, "down", button, x, y four,
        // and "move", x, y three.
        int nargs = 0;
        switch (event.kind) {
        case CCMouseEvent::Wheel:
            m_stack->pushString("wheel");
            m_stack->pushFloat(event.dx);
            m_stack->pushFloat(event.dy);
            nargs = 3;
            break;
        case CCMouseEvent::Down:
        case CCMouseEvent::Up:
            m_stack->pushString(event.kind == CCMouseEvent::Down ? "down" : "up");
            m_stack->pushInt(event.button);
            nargs = 2;
            break;
        case CCMouseEvent::Move:
            m_stack->pushString("move");
            nargs = 1;
            break;
        }
        m_stack->pushFloat(event.point.x);
        m_stack->pushFloat(event.point.y);
        const int ret = m_stack->executeFunctionByHandler(entry->getHandler(), nargs + 2);
        return ret;
    });
}

int CCLuaEngine::executeLayerGamepadEvent(CCLayer* pLayer, const CCGamepadEvent& event) {
    return guarded(m_stack, [&]() -> int {
        CCScriptHandlerEntry* entry = pLayer != nullptr ? pLayer->getScriptGamepadHandlerEntry() : nullptr;
        if (entry == nullptr || entry->getHandler() == 0) return 0;
        // Indexed by event.kind, so the names must stand in the order of that enum, and a kind
        // added there needs its name here.
        static const char* const kKinds[] = {"connected", "disconnected", "down", "up", "axis"};
        m_stack->pushString(kKinds[event.kind]);
        m_stack->pushInt(event.id);
        // Kind and id go with every event; all but the two connection kinds add the name, and an
        // axis adds its value. So "connected" has two arguments, "down" three and "axis" four.
        int nargs = 2;
        if (event.kind != CCGamepadEvent::Connected && event.kind != CCGamepadEvent::Disconnected) {
            m_stack->pushString(event.name);
            ++nargs;
        }
        if (event.kind == CCGamepadEvent::Axis) {
            m_stack->pushFloat(event.value);
            ++nargs;
        }
        const int ret = m_stack->executeFunctionByHandler(entry->getHandler(), nargs);
        return ret;
    });
}

int CCLuaEngine::executeSchedule(int nHandler, float dt, CCNode* pNode) {
    return guarded(m_stack, [&]() -> int {
        (void)pNode;
        if (nHandler == 0) return 0;
        // The profiled form makes the same call with the same single argument and runs inside this
        // guard, so it needs none of its own.
        if (TraceProfile::isOn()) return executeProfiledSchedule(nHandler, dt);
        m_stack->pushFloat(dt);
        const int ret = m_stack->executeFunctionByHandler(nHandler, 1);
        return ret;
    });
}

int CCLuaEngine::executeProfiledSchedule(int nHandler, float dt) {
    // Taken before the name is looked up, so the span covers that lookup as well as the call.
    const double start = TraceProfile::nowMicros();
    std::string name = "script function";
    // The name is read before the call, because a function that unschedules itself may no longer
    // be found by its id afterwards. If the lookup fails, the general name stays.
    if (m_stack->pushFunctionByHandler(nHandler)) {
        name = functionPlace(m_stack->getLuaState());
        // Removes the function pushed for the lookup. Left there, it would remain on the stack
        // beneath dt after the call.
        lua_pop(m_stack->getLuaState(), 1);
    }
    m_stack->pushFloat(dt);
    const int ret = m_stack->executeFunctionByHandler(nHandler, 1);
    // Reached only when the call returns; an error that goes out to the guard records no span.
    TraceProfile::span(name, start);
    return ret;
}

int CCLuaEngine::executeKeypadHandler(int nHandler, int eventType) {
    return guarded(m_stack, [&]() -> int {
        if (nHandler == 0) return 0;
        // Only the back and menu keys have a name for scripts; any other type ends here with
        // nothing pushed.
        if (eventType == kTypeBackClicked)
            m_stack->pushString("backClicked");
        else if (eventType == kTypeMenuClicked)
            m_stack->pushString("menuClicked");
        else
            return 0;
        const int ret = m_stack->executeFunctionByHandler(nHandler, 1);
        return ret;
    });
}

int CCLuaEngine::executeAccelerometerHandler(int nHandler, const CCAcceleration* pAccelerationValue) {
    return guarded(m_stack, [&]() -> int {
        if (nHandler == 0 || pAccelerationValue == nullptr) return 0;
        // The script gets x, y, z and the timestamp in this order, each narrowed to float.
        m_stack->pushFloat(static_cast<float>(pAccelerationValue->x));
        m_stack->pushFloat(static_cast<float>(pAccelerationValue->y));
        m_stack->pushFloat(static_cast<float>(pAccelerationValue->z));
        m_stack->pushFloat(static_cast<float>(pAccelerationValue->timestamp));
        const int ret = m_stack->executeFunctionByHandler(nHandler, 4);
        return ret;
    });
}

int CCLuaEngine::executeEvent(int nHandler, const char* pEventName, CCObject* pEventSource,
                              const char* pEventSourceClassName) {
    return guarded(m_stack, [&]() -> int {
        m_stack->pushString(pEventName);
        if (pEventSource != nullptr) {
            // Without a class name the source goes as a plain CCObject. Without a source nothing
            // is pushed, and the argument count at the call follows the same test.
            m_stack->pushCCObject(pEventSource, pEventSourceClassName != nullptr ? pEventSourceClassName : "CCObject");
        }
        const int ret = m_stack->executeFunctionByHandler(nHandler, pEventSource != nullptr ? 2 : 1);
        return ret;
    });
}

int CCLuaEngine::executeEventWithArgs(int nHandler, CCArray* pArgs) {
    return guarded(m_stack, [&]() -> int {
        if (pArgs == nullptr) return 0;
        // Counts pushed values, not array places. Null entries are skipped and later ones move up:
        // an array of 7, null and "a" calls the handler with the two arguments 7 and "a".
        int count = 0;
        const unsigned int size = pArgs->count();
        for (unsigned int i = 0; i < size; ++i) {
            CCObject* arg = pArgs->objectAtIndex(i);
            if (arg == nullptr) continue;
            // Boxed values are unwrapped to plain Lua ones; whatever matches none of the five box
            // classes is passed as an object. Each branch must push exactly one value, since count
            // rises by one for it.
            if (CCInteger* integer = dynamic_cast<CCInteger*>(arg)) {
                m_stack->pushInt(integer->getValue());
            } else if (CCString* string = dynamic_cast<CCString*>(arg)) {
                m_stack->pushString(string->getCString());
            } else if (CCDouble* number = dynamic_cast<CCDouble*>(arg)) {
                // A double is narrowed to float on its way, so about seven significant digits
                // reach the script.
                m_stack->pushFloat(static_cast<float>(number->getValue()));
            } else if (CCFloat* single = dynamic_cast<CCFloat*>(arg)) {
                m_stack->pushFloat(single->getValue());
            } else if (CCBool* boolean = dynamic_cast<CCBool*>(arg)) {
                m_stack->pushBoolean(boolean->getValue());
            } else {
                m_stack->pushCCObject(arg, "CCObject");
            }
            ++count;
        }
        // An empty array still calls the handler, with no arguments; only a null array prevents
        // the call.
        return m_stack->executeFunctionByHandler(nHandler, count);
    });
}

bool CCLuaEngine::handleAssert(const char* msg) {
    const bool ret = m_stack->handleAssert(msg);
    m_stack->clean();
    return ret;
}

void CCLuaEngine::addSearchPath(const char* path) { m_stack->addSearchPath(path); }

void CCLuaEngine::addLuaLoader(lua_CFunction func) { m_stack->addLuaLoader(func); }

int CCLuaEngine::executeTableViewEvent(int nEventType, CCTableView* pTableView, void* pValue,
                                       CCArray* pResultArray) {
    return guarded(m_stack, [&]() -> int {
        if (pTableView == nullptr) return 0;
        // The table view keeps its handlers by event type, so a script may answer some of the
        // events and leave out others.
        const int handler = pTableView->getScriptHandler(nEventType);
        if (handler == 0) return 0;
        switch (nEventType) {
            case kScrollViewScriptScroll:
            case kScrollViewScriptZoom:
                m_stack->pushCCObject(pTableView, "CCTableView");
                return m_stack->executeFunctionByHandler(handler, 1);
            case kTableCellTouched:
            case kTableCellHighLight:
            case kTableCellUnhighLight:
            case kTableCellWillRecycle:
                m_stack->pushCCObject(pTableView, "CCTableView");
                // pValue has lost its type, and the cast checks nothing: for these four events the
                // caller must pass a CCTableViewCell pointer.
                m_stack->pushCCObject(static_cast<CCTableViewCell*>(pValue), "CCTableViewCell");
                return m_stack->executeFunctionByHandler(handler, 2);
            case kTableCellSizeForIndex:
            case kTableCellSizeAtIndex:
                // For the two size events pValue points to an unsigned int index, which is read
                // during this call. Null is refused before the first push.
                if (pValue == nullptr) return 0;
                m_stack->pushCCObject(pTableView, "CCTableView");
                m_stack->pushInt(static_cast<int>(*static_cast<unsigned int*>(pValue)));
                // The last number is how many results are asked of the script: two for
                // kTableCellSizeForIndex, one for kTableCellSizeAtIndex. pResultArray is passed on
                // for them.
                return m_stack->executeFunctionReturnArray(handler, 2, nEventType == kTableCellSizeForIndex ? 2 : 1,
                                                           pResultArray);
            case kNumberOfCellsInTableView:
                m_stack->pushCCObject(pTableView, "CCTableView");
                return m_stack->executeFunctionReturnArray(handler, 1, 1, pResultArray);
            default:
                return 0;
        }
    });
}

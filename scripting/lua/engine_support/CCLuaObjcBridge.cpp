// CCLuaObjcBridge.cpp: the registry of callable class methods and the script
// function that reaches them.
#include "CCLuaObjcBridge.h"

#include <exception>
#include <map>
#include <utility>

#include "CCLuaBridge.h"
#include "platform/CCCommon.h"

namespace {

lua_State* s_luaState = nullptr;

using MethodTable = std::map<std::string, CCLuaObjcBridge::StaticMethod>;

// The outer key is the class name and the inner key the method name as registered, with its
// trailing colon when the method takes the argument table. The map is a function-local static,
// built on first use, so a registration that runs during static initialization already finds it
// constructed.
std::map<std::string, MethodTable>& registry() {
    static std::map<std::string, MethodTable> classes;
    return classes;
}

// Reads the table at index into a dictionary. Keys must be strings: a numeric
// key read as a string would be changed in place and break the traversal, so
// such tables are refused (false).
bool tableToDictionary(lua_State* L, int index, CCLuaObjcValue& out) {
    // Set before the loop so that an empty table still comes out as a dictionary rather than nil.
    out = CCLuaObjcValue::dictionary();
    lua_pushnil(L);
    // The traversal keeps its key on the stack, so index must be an absolute position such as the
    // caller's 3; a negative one would point at a different slot after each push.
    while (lua_next(L, index) != 0) {
        if (lua_type(L, -2) != LUA_TSTRING) {
            // Leaving early means dropping both the value and the key, which restores the stack to
            // its height on entry.
            lua_pop(L, 2);
            return false;
        }
        const std::string key = lua_tostring(L, -2);
        switch (lua_type(L, -1)) {
            case LUA_TNUMBER:
                // Every Lua number becomes a Float, whole ones included: 3 arrives as 3.0f, and
                // 16777217 is rounded to 16777216 by the narrowing.
                out.set(key, CCLuaObjcValue::number(static_cast<float>(lua_tonumber(L, -1))));
                break;
            case LUA_TBOOLEAN:
                out.set(key, CCLuaObjcValue::boolean(lua_toboolean(L, -1) != 0));
                break;
            case LUA_TSTRING:
                out.set(key, CCLuaObjcValue::string(lua_tostring(L, -1)));
                break;
            case LUA_TFUNCTION:
                // A function is handed over as the id its retention returns. Since plain numbers
                // become Float, an Integer among these arguments stands for a function.
                out.set(key, CCLuaObjcValue::integer(CCLuaBridge::retainLuaFunction(L, -1, nullptr)));
                break;
            default:
                break;  // tables, userdata and threads are left out
        }
        // Only the value goes; lua_next needs the key to find the next entry.
        lua_pop(L, 1);
    }
    return true;
}

// Failures give the script false and an error code, in the same two-value shape as success, which
// gives true and the method's result.
int pushResult(lua_State* L, bool ok, int code) {
    lua_pushboolean(L, ok ? 1 : 0);
    lua_pushinteger(L, code);
    return 2;
}

}  // namespace

CCLuaObjcValue CCLuaObjcValue::boolean(bool v) {
    CCLuaObjcValue value;
    value.m_type = Type::Boolean;
    value.m_bool = v;
    return value;
}

CCLuaObjcValue CCLuaObjcValue::integer(int v) {
    CCLuaObjcValue value;
    value.m_type = Type::Integer;
    value.m_int = v;
    return value;
}

CCLuaObjcValue CCLuaObjcValue::number(float v) {
    CCLuaObjcValue value;
    value.m_type = Type::Float;
    value.m_float = v;
    return value;
}

CCLuaObjcValue CCLuaObjcValue::string(const std::string& v) {
    CCLuaObjcValue value;
    value.m_type = Type::String;
    value.m_string = v;
    return value;
}

CCLuaObjcValue CCLuaObjcValue::dictionary() {
    CCLuaObjcValue value;
    value.m_type = Type::Dictionary;
    return value;
}

// Turns the value into a dictionary whatever it was before. Keys and values are parallel lists, so
// both must grow together; setting "a", "b", then "a" again keeps the order a, b and replaces only
// the first value.
void CCLuaObjcValue::set(const std::string& key, const CCLuaObjcValue& value) {
    m_type = Type::Dictionary;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            m_values[i] = value;
            return;
        }
    }
    m_keys.push_back(key);
    m_values.push_back(value);
}

// The result points into this dictionary's own storage, so it must not outlive it, and a later set
// can change what it refers to. Null means the key is absent.
const CCLuaObjcValue* CCLuaObjcValue::find(const std::string& key) const {
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) return &m_values[i];
    }
    return nullptr;
}

void CCLuaObjcBridge::registerStaticMethod(const std::string& className, const std::string& methodName,
                                           StaticMethod method) {
    // An empty method counts as a removal, so a call never finds an entry that cannot be invoked.
    if (!method) {
        unregisterStaticMethod(className, methodName);
        return;
    }
    registry()[className][methodName] = std::move(method);
}

void CCLuaObjcBridge::unregisterStaticMethod(const std::string& className, const std::string& methodName) {
    auto cls = registry().find(className);
    if (cls == registry().end()) return;
    cls->second.erase(methodName);
    // A class without methods is dropped, so later calls report the class as not found instead of
    // a method mismatch.
    if (cls->second.empty()) registry().erase(cls);
}

void CCLuaObjcBridge::unregisterAll() { registry().clear(); }

void CCLuaObjcBridge::luaopen(lua_State* L) {
    s_luaState = L;
    lua_newtable(L);
    lua_pushstring(L, "callStaticMethod");
    lua_pushcfunction(L, CCLuaObjcBridge::callObjcStaticMethod);
    lua_rawset(L, -3);
    lua_setglobal(L, "CCLuaObjcBridge");
}

// Leaves exactly one value on the stack for each type, calling itself for dictionary entries; the
// rawset below relies on that.
void CCLuaObjcBridge::pushValue(lua_State* L, const CCLuaObjcValue& value) {
    switch (value.type()) {
        case CCLuaObjcValue::Type::Nil:
            lua_pushnil(L);
            break;
        case CCLuaObjcValue::Type::Boolean:
            lua_pushboolean(L, value.boolValue() ? 1 : 0);
            break;
        case CCLuaObjcValue::Type::Integer:
            lua_pushinteger(L, value.intValue());
            break;
        case CCLuaObjcValue::Type::Float:
            lua_pushnumber(L, value.floatValue());
            break;
        case CCLuaObjcValue::Type::String:
            lua_pushlstring(L, value.stringValue().data(), value.stringValue().size());
            break;
        case CCLuaObjcValue::Type::Dictionary:
            // Room for the table, a key and a value; each nested dictionary asks again for its
            // own.
            lua_checkstack(L, 3);
            lua_newtable(L);
            for (size_t i = 0; i < value.keys().size(); ++i) {
                lua_pushlstring(L, value.keys()[i].data(), value.keys()[i].size());
                pushValue(L, value.values()[i]);
                lua_rawset(L, -3);
            }
            break;
    }
}

int CCLuaObjcBridge::callObjcStaticMethod(lua_State* L) {
    // The third argument must be present even when there is nothing to pass, for example as nil;
    // anything but a table there counts as no arguments.
    if (lua_gettop(L) != 3 || !lua_isstring(L, 1) || !lua_isstring(L, 2)) {
        return pushResult(L, false, kLuaBridgeErrorInvalidParameters);
    }
    const char* className = lua_tostring(L, 1);
    const char* methodName = lua_tostring(L, 2);
    if (className == nullptr || methodName == nullptr) {
        return pushResult(L, false, kLuaBridgeErrorInvalidParameters);
    }

    auto cls = registry().find(className);
    if (cls == registry().end()) return pushResult(L, false, kLuaBridgeErrorClassNotFound);

    const bool hasArgs = lua_istable(L, 3);
    // With a table, "login" is looked up as "login:"; without one, as "login". The two can
    // therefore be registered side by side as different methods.
    const std::string selector = hasArgs ? std::string(methodName) + ":" : std::string(methodName);
    auto method = cls->second.find(selector);
    if (method == cls->second.end()) return pushResult(L, false, kLuaBridgeErrorMethodSignature);

    CCLuaObjcValue args;
    if (hasArgs && !tableToDictionary(L, 3, args)) {
        return pushResult(L, false, kLuaBridgeErrorInvalidParameters);
    }
    // A method that takes the table, named with its colon by a call without
    // one, gets an empty dictionary: it is never handed null.
    const bool takesTable = !selector.empty() && selector.back() == ':';
    if (takesTable && !hasArgs) args = CCLuaObjcValue::dictionary();

    // A copy: the method may register or unregister methods while it runs.
    const StaticMethod fn = method->second;
    CCLuaObjcValue result;
    try {
        // The arguments live in this call's frame, so a method that needs them later must copy
        // them.
        result = fn(takesTable ? &args : nullptr);
    } catch (const std::exception& e) {
        CCLog("EXCEPTION THROW: %s", e.what());
        return pushResult(L, false, kLuaBridgeErrorExceptionOccurred);
    } catch (...) {
        // Anything else thrown would otherwise reach the script as a Lua error.
        CCLog("EXCEPTION THROW: an exception that is no std::exception");
        return pushResult(L, false, kLuaBridgeErrorExceptionOccurred);
    }

    lua_pushboolean(L, 1);
    pushValue(L, result);
    return 2;
}

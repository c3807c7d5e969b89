// CCLuaObjcBridge.h: scripts call class methods that native code registered by
// name. There is no class runtime here, and names from scripts (which can be
// downloaded) are never resolved through symbol lookup: only what native code
// registered with registerStaticMethod can be reached.
#ifndef SCRIPTING_LUA_CCLUAOBJCBRIDGE_H
#define SCRIPTING_LUA_CCLUAOBJCBRIDGE_H

#include <lua.hpp>

#include <functional>
#include <string>
#include <vector>

// A value passed to or returned by a registered method: nil, a boolean, an
// integer, a float, a string, or a dictionary of named values (kept in
// insertion order).
class CCLuaObjcValue {
public:
    enum class Type { Nil, Boolean, Integer, Float, String, Dictionary };

    CCLuaObjcValue() = default;
    static CCLuaObjcValue boolean(bool v);
    static CCLuaObjcValue integer(int v);
    static CCLuaObjcValue number(float v);
    static CCLuaObjcValue string(const std::string& v);
    static CCLuaObjcValue dictionary();

    Type type() const { return m_type; }
    bool boolValue() const { return m_bool; }
    int intValue() const { return m_int; }
    float floatValue() const { return m_float; }
    const std::string& stringValue() const { return m_string; }

    // Dictionary access; setting an existing key replaces its value.
    void set(const std::string& key, const CCLuaObjcValue& value);
    const CCLuaObjcValue* find(const std::string& key) const;
    const std::vector<std::string>& keys() const { return m_keys; }
    const std::vector<CCLuaObjcValue>& values() const { return m_values; }

private:
    Type m_type = Type::Nil;
    bool m_bool = false;
    int m_int = 0;
    float m_float = 0.0f;
    std::string m_string;
    std::vector<std::string> m_keys;
    std::vector<CCLuaObjcValue> m_values;
};

class CCLuaObjcBridge {
public:
    enum {
        kLuaBridgeErrorOk = 0,
        kLuaBridgeErrorInvalidParameters = -1,
        kLuaBridgeErrorClassNotFound = -2,
        kLuaBridgeErrorMethodNotFound = -3,
        kLuaBridgeErrorExceptionOccurred = -4,
        kLuaBridgeErrorMethodSignature = -5,
    };

    // A method named "name" takes no argument (args is null); one named
    // "name:" takes the dictionary built from the script's table (never null:
    // an empty one when a script names it with its colon and passes no table).
    using StaticMethod = std::function<CCLuaObjcValue(const CCLuaObjcValue* args)>;

    static void registerStaticMethod(const std::string& className, const std::string& methodName,
                                     StaticMethod method);
    static void unregisterStaticMethod(const std::string& className, const std::string& methodName);
    // Forgets every registration.
    static void unregisterAll();

    // Installs the global table "CCLuaObjcBridge" with callStaticMethod.
    static void luaopen(lua_State* L);
    static void pushValue(lua_State* L, const CCLuaObjcValue& value);

private:
    static int callObjcStaticMethod(lua_State* L);
};

#endif

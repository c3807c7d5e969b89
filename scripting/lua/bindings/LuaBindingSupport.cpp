// LuaBindingSupport.cpp: the out-of-line checks of the generated wrappers.
#include "LuaBindingSupport.h"

#include <cxxabi.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LuaArgumentErrors.h"
#include "LuaBindingInternals.h"
#include "support/ccNumberText.h"

using namespace toluafix_internal;

namespace {

// Light userdata keys: the addresses are unique and cheaper than strings.
char s_ccobjectClassKey;
char s_classTestKey;  // in a marked class metatable: its ToluafixClassTest
char s_madeAsKey;     // registry: userdata -> the class metatable it was made with (weak keys)
char s_singletonKey;  // registry: a singleton's userdata -> true (weak keys)
// registry: every engine object class's metatable -> true, where no script
// can add one (the key in the metatables can be read from one and put in any)
char s_objectClassesKey;
thread_local const void* s_lastMarkedMetatable = nullptr;  // see toluafix_ccobject_at
lua_CFunction s_setMetatable = nullptr;  // the library's debug.setmetatable

// Answers of toluafix_isusertype, by metatable and type name. A new epoch
// forgets them all: classes registered (a class's bases are set then) or a
// state closed (a later state's tables may take the same addresses).
struct TypeAnswer {
    const void* metatable;
    const void* type;
    std::uint64_t epoch;
    bool ok;
};
constexpr std::size_t kTypeAnswers = 512;
thread_local TypeAnswer s_typeAnswers[kTypeAnswers];
std::atomic<std::uint64_t> s_typeEpoch{1};

}  // namespace

void toluafix_internal::forgetTypeAnswers() { s_typeEpoch.fetch_add(1, std::memory_order_relaxed); }

namespace {

// The slot of the answer for a metatable and a type name (a name with static
// storage, or the address of a key of ours); it holds the answer when its
// metatable, name and epoch are these.
TypeAnswer& answerSlot(const void* mt, const void* type) {
    const auto key = reinterpret_cast<std::uintptr_t>(mt) ^ (reinterpret_cast<std::uintptr_t>(type) >> 3);
    return s_typeAnswers[(key >> 4) % kTypeAnswers];
}

bool runtimeIsUsertype(lua_State* L, int idx, const char* type) {
    tolua_Error err;
    return tolua_isusertype(L, idx, type, 0, &err) != 0;
}

}  // namespace

// The value at idx, or its ".c_instance" when it is a table, left on the stack.
void toluafix_internal::pushInstance(lua_State* L, int idx) {
    if (lua_istable(L, idx)) {
        lua_pushstring(L, ".c_instance");
        lua_gettable(L, idx);
    } else {
        lua_pushvalue(L, idx);
    }
}

void toluafix_internal::newWeakTable(lua_State* L, const char* mode) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "__mode");
    lua_pushstring(L, mode);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
}

void toluafix_internal::pushRegistryTable(lua_State* L, void* key, const char* mode) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    newWeakTable(L, mode);
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

namespace {

int collectAnyCCObject(lua_State* L) {
    toluafix_collect<CCObject>(L, tolua_tousertype(L, 1, nullptr));
    return 0;
}

void markMetatable(lua_State* L, const char* name, const ToluafixClassTest* test) {
    s_lastMarkedMetatable = nullptr;
    forgetTypeAnswers();
    luaL_getmetatable(L, name);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, &s_ccobjectClassKey);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        pushObjectClasses(L);
        lua_pushvalue(L, -2);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        if (test != nullptr) {
            lua_pushlightuserdata(L, &s_classTestKey);
            lua_pushlightuserdata(L, const_cast<ToluafixClassTest*>(test));
            lua_rawset(L, -3);
        }
        // A class without a collector of its own would get the runtime's, which
        // frees the object's memory outright when a script hands one of its
        // values to the collector (tolua.takeownership).
        lua_pushstring(L, ".collector");
        lua_rawget(L, -2);
        const bool missing = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (missing) {
            lua_pushstring(L, ".collector");
            lua_pushcfunction(L, collectAnyCCObject);
            lua_rawset(L, -3);
        }
        toluafix_note_object_class(L, lua_gettop(L));
    }
    lua_pop(L, 1);
}

// A type name without its "const " (the bindings register both forms).
const char* bareName(const char* name) { return std::strncmp(name, "const ", 6) == 0 ? name + 6 : name; }

// True when the userdata at idx is held by the "const" form of its class.
bool heldAsConst(lua_State* L, int idx) {
    if (!lua_getmetatable(L, idx)) return false;
    const char* name = boundClassOf(L, -1);
    lua_pop(L, 1);
    return name != nullptr && std::strncmp(name, "const ", 6) == 0;
}

// Member-function pointers of the native listener forms: never made by a script.
bool isSelectorName(const char* name) { return std::strncmp(name, "SEL_", 4) == 0; }

// debug.setmetatable, wrapped. A userdata's bound class metatable is what the
// bindings read its memory as, so a userdata takes one only when it was made
// with it; a selector's is no harm, as nothing reads a value through it. The
// original is kept out of the closure, where debug.getupvalue would hand it out.
int setMetatableChecked(lua_State* L) {
    const int type = lua_type(L, 1);
    if (type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA) {
        const char* wanted = boundClassOf(L, 2);
        const char* bare = wanted != nullptr ? bareName(wanted) : nullptr;
        pushRegistryTable(L, &s_madeAsKey, "k");
        const int madeAs = lua_gettop(L);
        lua_pushvalue(L, 1);
        lua_rawget(L, madeAs);
        if (lua_isnil(L, -1) && type == LUA_TUSERDATA) {
            lua_pop(L, 1);
            if (!lua_getmetatable(L, 1) || boundClassOf(L, -1) == nullptr) {
                lua_settop(L, madeAs);
                lua_pushnil(L);
            } else {
                // First change: remember what the value was made as.
                lua_pushvalue(L, 1);
                lua_pushvalue(L, -2);
                lua_rawset(L, madeAs);
            }
        }
        const bool own = lua_rawequal(L, -1, 2) != 0;
        lua_settop(L, madeAs - 1);
        if (bare != nullptr && !isSelectorName(bare) && !own) {
            return luaL_error(L, "debug.setmetatable: a value is shown as the bound class %s only when it was "
                                 "made as one", bare);
        }
    }
    if (type == LUA_TTABLE) classTableRebased(L, 1, 2, "debug.setmetatable");
    // The wrappers read an object's box by its tag only while it shows the
    // class its push gave it.
    if (type == LUA_TUSERDATA) toluafix_untag_object(L, 1);
    return s_setMetatable(L);
}

}  // namespace

const char* toluafix_internal::boundClassOf(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return nullptr;
    lua_pushvalue(L, idx);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 1);  // the registry still holds the string
    return name;
}

bool toluafix_internal::isBoundValue(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return false;
    const bool bound = boundClassOf(L, -1) != nullptr;
    lua_pop(L, 1);
    return bound;
}

namespace {

// The library's debug.getfenv and debug.setfenv, kept out of the closures for
// the reason given at setMetatableChecked.
lua_CFunction s_getFenv = nullptr;
lua_CFunction s_setFenv = nullptr;

// debug.getfenv, wrapped: a view whose environment a script holds checks its
// owner through that environment from then on.
int getFenvChecked(lua_State* L) {
    viewPeerShown(L, 1, true);
    return s_getFenv(L);
}

// debug.setfenv, wrapped: the same, and the member lookup notes the new peer.
int setFenvChecked(lua_State* L) {
    viewPeerShown(L, 1, true);
    const int results = s_setFenv(L);
    peerChanged(L, 1);
    return results;
}

void replaceLibraryFunction(lua_State* L, const char* name, lua_CFunction checked, lua_CFunction* original) {
    lua_getfield(L, -1, name);
    lua_CFunction found = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (found == nullptr || found == checked) return;
    *original = found;
    lua_pushcfunction(L, checked);
    lua_setfield(L, -2, name);
}

}  // namespace

void toluafix_internal::guardEnvironments(lua_State* L) {
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        replaceLibraryFunction(L, "getfenv", getFenvChecked, &s_getFenv);
        replaceLibraryFunction(L, "setfenv", setFenvChecked, &s_setFenv);
    }
    lua_pop(L, 1);
}

void toluafix_internal::guardSetMetatable(lua_State* L) {
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "setmetatable");
        lua_CFunction original = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (original != nullptr && original != setMetatableChecked) {
            s_setMetatable = original;
            lua_pushcfunction(L, setMetatableChecked);
            lua_setfield(L, -2, "setmetatable");
        }
    }
    lua_pop(L, 1);
}

void toluafix_closing_state(lua_State*) {
    s_lastMarkedMetatable = nullptr;
    forgetTypeAnswers();
}

void toluafix_internal::pushObjectClasses(lua_State* L) { pushRegistryTable(L, &s_objectClassesKey, "k"); }

bool toluafix_internal::isObjectClass(lua_State* L, int mt) {
    // Class metatables live as long as the state (the registry holds them by
    // name), so the last one found marked is remembered by address, and the
    // others' answers with the type answers: most calls need no lookup in the
    // metatable. Registering classes and closing a state forget them: a table
    // of a later state may take the same address.
    const void* table = lua_topointer(L, mt);
    if (table == nullptr || !lua_istable(L, mt)) return false;
    if (table == s_lastMarkedMetatable) return true;
    TypeAnswer& answer = answerSlot(table, &s_ccobjectClassKey);
    const std::uint64_t epoch = s_typeEpoch.load(std::memory_order_relaxed);
    bool marked;
    if (answer.metatable == table && answer.type == &s_ccobjectClassKey && answer.epoch == epoch) {
        marked = answer.ok;
    } else {
        lua_pushlightuserdata(L, &s_ccobjectClassKey);
        lua_rawget(L, mt < 0 ? mt - 1 : mt);
        marked = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        answer = TypeAnswer{table, &s_ccobjectClassKey, epoch, marked};
    }
    if (marked) s_lastMarkedMetatable = table;
    return marked;
}

CCObject* toluafix_ccobject_untagged(lua_State* L, int narg) {
    const int idx = narg == 0 ? 1 : narg;
    // Only an object's box holds an object: the key that marks a class's
    // metatable can be read from one and put in any other (the metatable all
    // file handles share, whose memory holds a FILE*).
    if (toluafix_object_box(L, idx) == nullptr || !lua_getmetatable(L, idx)) return nullptr;
    const bool marked = isObjectClass(L, -1);
    lua_pop(L, 1);
    if (!marked) return nullptr;
    void* raw = *static_cast<void**>(lua_touserdata(L, idx));
    if (raw == nullptr) toluafix_raise(L, narg, nullptr);
    return static_cast<CCObject*>(raw);
}

namespace {

char s_functionNamesKey;  // registry: function -> the name it was registered under (weak keys)

// Remembers the name of the function on the top of the stack (popped).
void rememberName(lua_State* L, const char* name) {
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    pushRegistryTable(L, &s_functionNamesKey, "k");
    lua_insert(L, -2);
    lua_pushstring(L, name);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Remembers the function that the table on the top of the stack holds under
// key in its subtable sub (or itself, for no sub) as name.
void rememberField(lua_State* L, const char* sub, const char* key, const char* name) {
    const int top = lua_gettop(L);
    if (sub != nullptr) {
        lua_pushstring(L, sub);
        lua_rawget(L, top);
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return;
        }
    }
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    rememberName(L, name);
    lua_settop(L, top);
}

}  // namespace

// The name the running C function was registered under, else the name its
// caller knows it by (none in a tail call).
const char* toluafix_function_name(lua_State* L) {
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar)) return "?";
    if (lua_getinfo(L, "f", &ar)) {
        pushRegistryTable(L, &s_functionNamesKey, "k");
        lua_insert(L, -2);
        lua_rawget(L, -2);
        // The string stays on the stack until the error is raised.
        if (lua_type(L, -1) == LUA_TSTRING) return lua_tostring(L, -1);
    }
    if (lua_getinfo(L, "n", &ar) && ar.name != nullptr) return ar.name;
    return "?";
}

namespace {

[[noreturn]] void raiseProblem(lua_State* L, int narg, const char* problem) {
    const char* fname = toluafix_function_name(L);
    if (narg == 0)
        luaL_error(L, "invalid 'self' in '%s' (%s)", fname, problem);
    else
        luaL_error(L, "bad argument #%d to '%s' (%s)", narg, fname, problem);
    __builtin_unreachable();
}

}  // namespace

void toluafix_function(lua_State* L, const char* name, lua_CFunction fn) {
    tolua_function(L, name, fn);
    // A class registered again after scripts ran: its objects find the
    // member from now on, wherever they found the name before.
    classTableChanged(L, -1);
    // The runtime calls a class table's ".call" when the script calls the class.
    const char* shown = name;
    if (std::strcmp(name, ".call") == 0) {
        lua_pushvalue(L, -1);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_type(L, -1) == LUA_TSTRING) shown = bareName(lua_tostring(L, -1));
        // The registry keeps the string while the class lives.
        lua_pop(L, 1);
    }
    rememberField(L, nullptr, name, shown);
}

void toluafix_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set) {
    tolua_variable(L, name, get, set);
    classTableChanged(L, -1);
    rememberField(L, ".get", name, name);
    if (set != nullptr) rememberField(L, ".set", name, name);
}

void toluafix_raise_problem(lua_State* L, int narg, const char* problem) { raiseProblem(L, narg, problem); }

void toluafix_raise(lua_State* L, int narg, const char* expected) {
    char problem[200];
    if (narg > 0 && toluafix_overload_problem(L, &narg, expected, problem, sizeof problem))
        raiseProblem(L, narg, problem);
    if (expected != nullptr)
        std::snprintf(problem, sizeof problem, "expected %s", expected);
    else
        std::snprintf(problem, sizeof problem, "nil or a destroyed object");
    raiseProblem(L, narg, problem);
}

void toluafix_raise_enum(lua_State* L, int narg, const char* type, long long lo, long long hi, lua_Number got) {
    char problem[200];
    {
        // The number as the script wrote it, with a point, whatever locale it set.
        const ccCNumbersScope cNumbers;
        std::snprintf(problem, sizeof problem, "%s expected %lld..%lld, got %.14g", type, lo, hi, got);
    }
    raiseProblem(L, narg, problem);
}

void toluafix_refuse_selector(lua_State* L, int narg, const char* type) {
    char problem[200];
    std::snprintf(problem, sizeof problem, "%s values cannot come from scripts: register a script handler instead",
                  type);
    raiseProblem(L, narg, problem);
}

namespace {

// The class name of a run-time type as the bindings spell it.
std::string className(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

// For a class marked without a test of its own: whether the object's run-time
// class, or one up its chain of single bases, has this name.
bool runtimeClassIs(CCObject* obj, const char* name) {
    const std::type_info* type = &typeid(*obj);
    for (int depth = 0; type != nullptr && depth < 64; ++depth) {
        if (className(*type) == name) return true;
        const auto* single = dynamic_cast<const abi::__si_class_type_info*>(type);
        type = single != nullptr ? single->__base_type : nullptr;
    }
    return false;
}

}  // namespace

int toluafix_cast(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    const char* type = lua_tostring(L, 2);
    const char* bareType = bareName(type);
    if (isSelectorName(bareType)) luaL_error(L, "tolua.cast: %s values cannot be made by scripts", bareType);
    lua_settop(L, 2);
    pushInstance(L, 1);
    const int value = 3;
    // Only a value the bindings made holds a pointer: another userdata's
    // memory may be smaller, or hold anything.
    void* raw = isBoundValue(L, value) ? *static_cast<void**>(lua_touserdata(L, value)) : nullptr;
    // A constant stays constant: a value held by a "const" type (a reference
    // an object hands out) is seen only as the "const" form of another type.
    // (An engine object has no fields to write.)
    std::string keptConst;
    if (raw != nullptr && type == bareType && heldAsConst(L, value) && !toluafix_is_ccobject_value(L, value)) {
        keptConst = std::string("const ") + type;
        type = keptConst.c_str();
    }
    luaL_getmetatable(L, type);
    const int target = 4;
    if (raw == nullptr || !lua_istable(L, target)) {
        lua_pushnil(L);
        return 1;
    }
    const std::string constName = std::string("const ") + bareType;
    // What the value already claims to be, or a class above that, is safe to
    // see it as; an engine object is asked what it really is.
    // The name is built here, so its address says nothing about which name it
    // is: ask the runtime rather than the answers remembered by name address.
    bool allowed = runtimeIsUsertype(L, value, constName.c_str());
    if (toluafix_is_ccobject_value(L, value)) {
        lua_pushlightuserdata(L, &s_ccobjectClassKey);
        lua_rawget(L, target);
        const bool engineClass = lua_toboolean(L, -1) != 0;
        lua_pushlightuserdata(L, &s_classTestKey);
        lua_rawget(L, target);
        const auto* test = static_cast<const ToluafixClassTest*>(lua_touserdata(L, -1));
        lua_pop(L, 2);
        CCObject* obj = static_cast<CCObject*>(raw);
        if (test != nullptr)
            allowed = test->isA(obj);
        else if (engineClass && !allowed)
            allowed = runtimeClassIs(obj, bareType);
    }
    if (!allowed) {
        lua_pushnil(L);
        return 1;
    }
    if (const ViewBox* box = viewBoxAt(L, value)) {
        // A view stays a view: its address may be its owner's. A dead one
        // stays dead. The new view has the same owner (see toluafix_pushview).
        if (!toluafix_is_alive(L, value)) {
            lua_pushnil(L);
            return 1;
        }
        // A view that became a copy of its own is Lua's memory, as a value the
        // script made: the cast is the value itself, as the runtime gives
        // those back (a "const" view of it would copy it again at a write).
        lua_getmetatable(L, value);
        const bool same = lua_rawequal(L, -1, target) != 0 || box->owner == nullptr;
        lua_pop(L, 1);
        if (same) {
            lua_pushvalue(L, value);
            return 1;
        }
        toluafix_pushview(L, raw, type, value);
        return 1;
    }
    if (toluafix_is_ccobject_value(L, value)) {
        // With its object id, as every push of an object: the value goes dead
        // with the object, whichever class table's values it is kept with.
        CCObject* obj = static_cast<CCObject*>(raw);
        lua_pushlightuserdata(L, &s_classTestKey);
        lua_rawget(L, target);
        const auto* test = static_cast<const ToluafixClassTest*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        toluafix_pushusertype_ccobject(L, static_cast<int>(obj->m_uID), &obj->m_nLuaID, raw, type,
                                       test != nullptr ? test->type : nullptr);
        return 1;
    }
    tolua_pushusertype(L, raw, type);
    return 1;
}

void toluafix_mark_ccobject_class(lua_State* L, const char* luaName, const ToluafixClassTest* test) {
    markMetatable(L, luaName, test);
    char constName[160];
    std::snprintf(constName, sizeof constName, "const %s", luaName);
    markMetatable(L, constName, test);
}

bool toluafix_is_ccobject_value(lua_State* L, int idx) {
    pushInstance(L, idx);
    bool marked = false;
    // (An object's box, as toluafix_ccobject_untagged asks.)
    if (toluafix_object_box(L, -1) != nullptr && lua_getmetatable(L, -1)) {
        lua_pushlightuserdata(L, &s_ccobjectClassKey);
        lua_rawget(L, -2);
        marked = lua_toboolean(L, -1) != 0;
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return marked;
}

namespace {

// toluafix_isusertype of a userdata.
bool userdataIsType(lua_State* L, int idx, const char* type) {
    if (!lua_getmetatable(L, idx)) return false;
    const void* mt = lua_topointer(L, -1);
    lua_pop(L, 1);
    TypeAnswer& answer = answerSlot(mt, type);
    const std::uint64_t epoch = s_typeEpoch.load(std::memory_order_relaxed);
    if (answer.metatable == mt && answer.type == type && answer.epoch == epoch) return answer.ok;
    const bool ok = runtimeIsUsertype(L, idx, type);
    answer = TypeAnswer{mt, type, epoch, ok};
    return ok;
}

}  // namespace

bool toluafix_isusertype(lua_State* L, int idx, const char* type) {
    switch (lua_type(L, idx)) {
        case LUA_TNIL:
            return true;
        case LUA_TUSERDATA:
            return userdataIsType(L, idx, type);
        case LUA_TTABLE:
        case LUA_TLIGHTUSERDATA:
            return runtimeIsUsertype(L, idx, type);
        default:
            return false;
    }
}

void toluafix_checkkind_object(lua_State* L, int narg, const char* expected, std::initializer_list<const char*> takes) {
    // A table is an object only when it holds one.
    if (lua_istable(L, narg) && !toluafix_holds_object(L, narg)) return;
    for (const char* type : takes)
        if (toluafix_isusertype(L, narg, type)) return;
    toluafix_raise(L, narg, expected);
}

bool toluafix_holds_object(lua_State* L, int idx) {
    lua_pushstring(L, ".c_instance");
    lua_gettable(L, idx);
    const bool object = lua_type(L, -1) == LUA_TUSERDATA;
    lua_pop(L, 1);
    return object;
}

bool toluafix_is_type(lua_State* L, int idx, const char* type) {
    return lua_type(L, idx) != LUA_TNIL && toluafix_isusertype(L, idx, type);
}

void* toluafix_tovalue(lua_State* L, int narg, void* def, const char* constName) {
    // An absent value without a declared default would be a null reference.
    if (def != nullptr && lua_gettop(L) < narg) return def;
    // The common case, a userdata, is read here: its type first (a bound
    // value's box holds at least its pointer), then whether it still lives: a
    // value that is gone, or a field or reference of one, as self would be.
    if (lua_type(L, narg) == LUA_TUSERDATA) {
        void* box = lua_touserdata(L, narg);
        if (!userdataIsType(L, narg, constName)) toluafix_raise(L, narg, constName + 6);
        void* raw = *static_cast<void* const*>(box);
        bool alive = raw != nullptr;
        const ViewBox* view = alive ? viewBoxOfUserdata(L, narg, box) : nullptr;
        if (view != nullptr) {
            // A view: one word tells, unless a script may have changed its environment.
            alive = view->root != nullptr ? *view->root != nullptr : toluafix_is_alive(L, narg);
        }
        if (!alive) toluafix_raise(L, narg, nullptr);
        return raw;
    }
    // Only an object holds a box to read from (a light userdata is a bare
    // address).
    void* raw = toluafix_kind(L, narg) == ToluafixKind::Object ? tolua_tousertype(L, narg, nullptr) : nullptr;
    if (!toluafix_is_type(L, narg, constName)) toluafix_raise(L, narg, constName + 6);
    if (raw == nullptr || !toluafix_is_alive(L, narg)) toluafix_raise(L, narg, nullptr);
    return raw;
}

bool toluafix_self_can_own(lua_State* L) {
    if (lua_gettop(L) < 1) return false;
    pushInstance(L, 1);
    const bool userdata = lua_type(L, -1) == LUA_TUSERDATA;
    lua_pop(L, 1);
    return userdata;
}

bool toluafix_self_is_const(lua_State* L) {
    if (lua_gettop(L) < 1) return false;
    pushInstance(L, 1);
    const bool held = lua_type(L, -1) == LUA_TUSERDATA && heldAsConst(L, -1);
    lua_pop(L, 1);
    return held;
}

void toluafix_register_gc(lua_State* L) {
    tolua_register_gc(L, lua_gettop(L));
}

void toluafix_forget_plain(lua_State* L, void* ptr, const char* type) {
    if (ptr == nullptr) return;
    const int top = lua_gettop(L);
    toluafix_forget_collector(L, ptr);
    toluafix_push_ubox(L, type);
    if (lua_istable(L, -1)) {
        const int ubox = lua_gettop(L);
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, ubox);
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            void** box = static_cast<void**>(lua_touserdata(L, -1));
            if (box != nullptr) *box = nullptr;
        }
        lua_pop(L, 1);
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, ubox);
    }
    lua_settop(L, top);
}

void toluafix_mark_singleton(lua_State* L) {
    if (lua_type(L, -1) != LUA_TUSERDATA) return;
    pushRegistryTable(L, &s_singletonKey, "k");
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool toluafix_internal::isSingleton(lua_State* L, int idx) {
    pushRegistryTable(L, &s_singletonKey, "k");
    lua_pushvalue(L, idx < 0 ? idx - 1 : idx);
    lua_rawget(L, -2);
    const bool singleton = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return singleton;
}

void toluafix_script_retain(lua_State* L, CCObject* obj) {
    toluafix_add_script_ref(L, obj->m_nLuaID);
    obj->retain();
}

namespace {

// Takes one of the script's references to obj, or raises.
void takeScriptRef(lua_State* L, CCObject* obj, const char* what) {
    if (toluafix_take_script_ref(L, obj->m_nLuaID) == 0)
        luaL_error(L, "%s of an object this script does not own (retain it first, or use an object it made with new)",
                   what);
}

}  // namespace

void toluafix_script_release(lua_State* L, CCObject* obj, const char* what) {
    takeScriptRef(L, obj, what);
    obj->release();
}

CCObject* toluafix_script_autorelease(lua_State* L, CCObject* obj) {
    takeScriptRef(L, obj, "autorelease");
    return obj->autorelease();
}

void toluafix_collect_ccobject(lua_State* L, CCObject* obj) {
    if (toluafix_take_script_ref(L, obj->m_nLuaID) != 0) obj->release();
}

// LuaBindingSupport.cpp: the out-of-line checks of the generated wrappers.
#include "LuaBindingSupport.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LuaArgumentErrors.h"
#include "LuaBindingInternals.h"

using namespace toluafix_internal;

namespace {

// Light userdata keys: the addresses are unique and cheaper than strings.
char s_ccobjectClassKey;
char s_classTestKey;  // in a marked class metatable: its ToluafixClassTest
char s_viewOwnerKey;  // in a view's environment: its owner
char s_viewCacheKey;  // registry: owner -> { "address type" -> view } (weak keys, weak views)
char s_madeAsKey;     // registry: userdata -> the class metatable it was made with (weak keys)
char s_singletonKey;  // registry: a singleton's userdata -> true (weak keys)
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

// The value at idx, or its ".c_instance" when it is a table, left on the stack.
void pushInstance(lua_State* L, int idx) {
    if (lua_istable(L, idx)) {
        lua_pushstring(L, ".c_instance");
        lua_gettable(L, idx);
    } else {
        lua_pushvalue(L, idx);
    }
}

void newWeakTable(lua_State* L, const char* mode) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "__mode");
    lua_pushstring(L, mode);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
}

}  // namespace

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

// The memory of a view's userdata: the pointer, as every bound value holds it
// first, then the address of the owner the view was made with, then the word
// that says whether that owner lives. Its size tells a view from every other
// value the bindings make (those hold the pointer alone), and no script can
// change any of them.
//
// root is the first word of the owner's own box (the pointer that the owner's
// death clears), or the view's own pointer once the view is a copy of its own
// (see toluafix_private_copy). It is read only while the view's environment
// is as the bindings made it: that environment holds the owner, so the box
// stays allocated. Once a script could reach the environment (tolua.getpeer,
// tolua.setpeer, debug.getfenv, debug.setfenv, or a field of its own stored
// there, which the peer table of the member lookup then shows), root is null
// and each check walks the environment (viewPeerShown).
struct ViewBox {
    void* pointer;
    const void* owner;  // null: a copy of its own, no view
    void* const* root;
};

ViewBox* viewBoxAt(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) != sizeof(ViewBox)) return nullptr;
    return static_cast<ViewBox*>(lua_touserdata(L, idx));
}

// The address of the owner the view at idx was made with (see
// toluafix_pushview), or null when the value is no view.
const void* viewOwnerAddress(lua_State* L, int idx) {
    const ViewBox* box = viewBoxAt(L, idx);
    return box != nullptr ? box->owner : nullptr;
}

// Pushes the owner of the view at idx: the value kept in its environment when
// it is the one the view was made with, else nil. A script can replace,
// empty or rewrite the environment (tolua.setpeer, debug.setfenv, or through
// the peer table), and the owner it names there may be any value: the view's
// own record, out of the script's reach, says which owner its pointer is into.
// made: that record (viewOwnerAddress).
void pushViewOwner(lua_State* L, int idx, const void* made) {
    // (A userdata's environment is always a table: the runtime's "no peer" is
    // the registry, which holds nothing under the key.)
    lua_getfenv(L, idx);
    lua_pushlightuserdata(L, &s_viewOwnerKey);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (made == nullptr || lua_topointer(L, -1) != made) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

}  // namespace

bool toluafix_internal::isView(lua_State* L, int idx) { return viewOwnerAddress(L, idx) != nullptr; }

bool toluafix_internal::viewPeerShown(lua_State* L, int idx, bool replaced) {
    const int at = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    ViewBox* box = viewBoxAt(L, at);
    if (box == nullptr || box->root == nullptr) return true;
    if (!replaced) {
        // After an assignment: did the runtime store a field of the script's
        // in the environment, or did a variable setter take it?
        const int top = lua_gettop(L);
        lua_getfenv(L, at);
        bool others = !lua_istable(L, -1);
        if (!others) {
            lua_pushnil(L);
            while (lua_next(L, top + 1) != 0) {
                lua_pop(L, 1);
                if (lua_type(L, -1) != LUA_TLIGHTUSERDATA || lua_touserdata(L, -1) != &s_viewOwnerKey) {
                    others = true;
                    break;
                }
            }
        }
        lua_settop(L, top);
        if (!others) return false;
    }
    box->root = nullptr;
    return true;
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
    if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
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
    std::snprintf(problem, sizeof problem, "%s expected %lld..%lld, got %.14g", type, lo, hi, got);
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
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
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
        const void* box = lua_touserdata(L, narg);
        if (!userdataIsType(L, narg, constName)) toluafix_raise(L, narg, constName + 6);
        void* raw = *static_cast<void* const*>(box);
        bool alive = raw != nullptr;
        if (alive && lua_objlen(L, narg) == sizeof(ViewBox)) {
            // A view: one word tells, unless a script may have changed its environment.
            const auto* view = static_cast<const ViewBox*>(box);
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

namespace {

// The address of the word whose null says that the owner at idx (a value no
// view) is gone, or null when the view must walk its environment at each use:
// a table standing for its object can be given another one at any time.
void* const* ownerRoot(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    if (const ViewBox* box = viewBoxAt(L, idx)) return box->owner == nullptr ? &box->pointer : nullptr;
    if (lua_objlen(L, idx) < sizeof(void*)) return nullptr;
    return static_cast<void* const*>(lua_touserdata(L, idx));
}

// The owner's table of views, pushed (made when missing).
void pushViewsOf(lua_State* L, int owner) {
    pushRegistryTable(L, &s_viewCacheKey, "k");
    lua_pushvalue(L, owner);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        newWeakTable(L, "v");
        lua_pushvalue(L, owner);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

}  // namespace

void toluafix_pushview(lua_State* L, void* p, const char* type, int owner) {
    if (p == nullptr) {
        lua_pushnil(L);
        return;
    }
    const int top = lua_gettop(L);
    if (owner < 0) owner = top + owner + 1;
    // A view of a view (a field of a reference, a cast of a field) is a view
    // of the same owner: its pointer is into that owner's memory. (A view
    // that no longer vouches for its owner stays the owner, and the new view
    // is as dead as it is.)
    if (const ViewBox* box = viewBoxAt(L, owner); box != nullptr && box->owner != nullptr) {
        pushViewOwner(L, owner, box->owner);
        if (lua_isnil(L, -1))
            lua_pop(L, 1);
        else
            owner = lua_gettop(L);
    }

    pushViewsOf(L, owner);
    const int views = lua_gettop(L);
    lua_pushfstring(L, "%p %s", p, type);
    const int key = lua_gettop(L);
    lua_pushvalue(L, key);
    lua_rawget(L, views);
    // (One whose peer a script changed is dead: a new one takes its place.)
    if (lua_type(L, -1) == LUA_TUSERDATA && toluafix_is_alive(L, -1)) {
        lua_replace(L, top + 1);
        lua_settop(L, top + 1);
        return;
    }
    lua_pop(L, 1);

    luaL_getmetatable(L, type);
    if (!lua_istable(L, -1)) luaL_error(L, "cannot push a value of the unregistered type '%s'", type);
    const int mt = lua_gettop(L);
    const void* ownerAddress = lua_topointer(L, owner);
    void* const* root = ownerRoot(L, owner);
    *static_cast<ViewBox*>(lua_newuserdata(L, sizeof(ViewBox))) = ViewBox{p, ownerAddress, root};
    const int view = lua_gettop(L);
    lua_pushvalue(L, mt);
    lua_setmetatable(L, view);
    // The owner lives in the view's environment (the runtime's peer table)
    // rather than in a weak-keyed table: a weak key does not stop its value from
    // being marked, so a chain of fields would take a collection per link to
    // free, while an environment dies with its view.
    lua_createtable(L, 0, 1);
    lua_pushlightuserdata(L, &s_viewOwnerKey);
    lua_pushvalue(L, owner);
    lua_rawset(L, -3);
    lua_setfenv(L, view);

    lua_pushvalue(L, key);
    lua_pushvalue(L, view);
    lua_rawset(L, views);

    lua_pushvalue(L, view);
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
}

bool toluafix_self_is_const(lua_State* L) {
    if (lua_gettop(L) < 1) return false;
    pushInstance(L, 1);
    const bool held = lua_type(L, -1) == LUA_TUSERDATA && heldAsConst(L, -1);
    lua_pop(L, 1);
    return held;
}

void toluafix_pushfield(lua_State* L, void* field, const char* type) {
    // A field of a constant value is constant too.
    if (std::strncmp(type, "const ", 6) != 0 && toluafix_self_is_const(L)) {
        char constType[200];
        std::snprintf(constType, sizeof constType, "const %s", type);
        toluafix_pushview(L, field, constType, 1);
        return;
    }
    toluafix_pushview(L, field, type, 1);
}

void* toluafix_private_copy(lua_State* L, void* raw, void* (*copy)(const void*), const char* constName) {
    const int top = lua_gettop(L);
    pushInstance(L, 1);
    const int value = top + 1;
    luaL_getmetatable(L, constName + 6);
    const int plain = top + 2;
    ViewBox* box = viewBoxAt(L, value);
    if (box == nullptr || box->owner == nullptr) {
        // A value whose memory is Lua's own (a copy made before, a value made
        // by new_local that a cast showed as "const") is written in place;
        // any other would be the engine's.
        bool own = box != nullptr;
        if (!own) {
            lua_pushstring(L, "tolua_gc");
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (lua_istable(L, -1)) {
                lua_pushlightuserdata(L, raw);
                lua_rawget(L, -2);
                own = !lua_isnil(L, -1);
            }
            lua_settop(L, plain);
        }
        if (!own) toluafix_raise_problem(L, 0, "a constant value of the engine's: change a copy of it");
        if (lua_istable(L, plain)) {
            lua_pushvalue(L, plain);
            lua_setmetatable(L, value);
        }
        lua_settop(L, top);
        return raw;
    }
    // A view: it becomes a copy of its own, which the class's collector frees.
    bool collects = false;
    if (lua_istable(L, plain)) {
        lua_pushstring(L, ".collector");
        lua_rawget(L, plain);
        collects = lua_isfunction(L, -1);
        lua_pop(L, 1);
    }
    void* made = collects ? copy(raw) : nullptr;
    if (made == nullptr) toluafix_raise_problem(L, 0, "a constant value that cannot be copied");
    // The owner hands out a new view from now on.
    pushViewOwner(L, value, box->owner);
    if (!lua_isnil(L, -1)) {
        lua_getmetatable(L, value);
        const char* name = boundClassOf(L, -1);
        lua_pop(L, 1);
        if (name != nullptr) {
            pushViewsOf(L, top + 3);
            lua_pushfstring(L, "%p %s", raw, name);
            lua_pushvalue(L, -1);
            lua_rawget(L, -3);
            if (lua_rawequal(L, -1, value)) {
                lua_pop(L, 1);
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
    }
    lua_settop(L, plain);
    // An environment that no script reached holds nothing but the owner: let
    // the owner go. (One that a script reached may be another value's.)
    if (box->root != nullptr) {
        lua_getfenv(L, value);
        lua_pushlightuserdata(L, &s_viewOwnerKey);
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    box->pointer = made;
    box->owner = nullptr;
    box->root = &box->pointer;
    lua_pushvalue(L, plain);
    lua_setmetatable(L, value);
    tolua_register_gc(L, value);
    lua_settop(L, top);
    return made;
}

void toluafix_register_gc(lua_State* L) {
    tolua_register_gc(L, lua_gettop(L));
}

bool toluafix_is_alive(lua_State* L, int idx) {
    // A view: one word tells, unless a script may have changed its environment.
    if (const ViewBox* box = viewBoxAt(L, idx); box != nullptr && box->root != nullptr)
        return box->pointer != nullptr && *box->root != nullptr;
    const int top = lua_gettop(L);
    pushInstance(L, idx < 0 ? top + idx + 1 : idx);
    bool alive = true;
    // Along the owners: an object or a value of its own lives while its
    // pointer is set; a view while it has the owner it was made with and that
    // owner lives. The chain is short (a view of a table standing for an
    // object); the bound only guards against a cycle.
    for (int depth = 0; lua_type(L, -1) == LUA_TUSERDATA; ++depth) {
        const auto* box = static_cast<const ViewBox*>(lua_touserdata(L, -1));
        if (box->pointer == nullptr || depth == 32) {
            alive = false;
            break;
        }
        if (lua_objlen(L, -1) != sizeof(ViewBox) || box->owner == nullptr) break;
        pushViewOwner(L, -1, box->owner);
        if (lua_isnil(L, -1)) {
            // A view whose environment a script replaced no longer knows
            // whether its owner lives (nor keeps it alive).
            alive = false;
            break;
        }
        // The owner's instance takes the view's place.
        pushInstance(L, lua_gettop(L));
        lua_replace(L, -3);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return alive;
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

// LuaBindingSupport.h: the conversions and checks that every generated wrapper
// goes through (the generator hook rewrites the wrappers to call these).
//
// Scripts arrive by hot update, so what they pass is outside input: numbers are
// converted with defined results, a wrong or dead self or object argument raises
// a Lua error, and engine objects are always pushed with their object ids so that
// the script side is cut loose when the engine destroys them.
//
// Objects travel through Lua as void*: every bound class keeps its CCObject
// chain at offset 0 (single primary inheritance, no virtual bases).
#ifndef SCRIPTING_LUA_BINDINGS_LUABINDINGSUPPORT_H
#define SCRIPTING_LUA_BINDINGS_LUABINDINGSUPPORT_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <typeinfo>

#include "LuaClassLookup.h"
#include "base/CCObject.h"
#include "tolua_fix.h"

// Raises a Lua error naming the called function and the argument (0: self).
// expected is the Lua type name wanted, or null for a nil or destroyed value.
[[noreturn]] void toluafix_raise(lua_State* L, int narg, const char* expected);

// Answers whether an engine object really is of one bound class (its class or
// one below it), whatever class name its script value carries.
struct ToluafixClassTest {
    bool (*isA)(CCObject* obj);
};

// Marks the class table's metatables (plain and const) as holding CCObjects.
// test, when given, tells the class's objects apart for tolua.cast; a class
// marked without one is recognised by its run-time type name.
void toluafix_mark_ccobject_class(lua_State* L, const char* luaName, const ToluafixClassTest* test = nullptr);
// True when the value at idx (or its ".c_instance") is a userdata of a marked class.
bool toluafix_is_ccobject_value(lua_State* L, int idx);
// True when the value at idx is a userdata of the named type or a type below it.
// As for toluafix_isusertype below, type has static storage; so have the type
// names given to the checks below (toluafix_toself, toluafix_toobject,
// toluafix_tovalue), which end here.
bool toluafix_is_type(lua_State* L, int idx, const char* type);

// The runtime's type test (tolua_isusertype, no default) of the value at idx.
// The answer for a userdata is fixed by its metatable (the class's name and
// bases do not change once the classes are registered), so it is remembered by
// metatable and type name: type must be a string with static storage (the
// generated wrappers pass literals). Tables, which may hold the instance under
// ".c_instance", and light userdata always take the runtime's test.
bool toluafix_isusertype(lua_State* L, int idx, const char* type);

// The runtime's other tests of a variant's arguments (no default), inline.
inline bool toluafix_isnoobj(lua_State* L, int idx) { return lua_gettop(L) < idx; }
inline bool toluafix_isnumber(lua_State* L, int idx) { return lua_isnumber(L, idx) != 0; }
inline bool toluafix_isvaluenil(lua_State* L, int idx) { return lua_gettop(L) >= idx && lua_isnil(L, idx); }

// An argument of the first variant of an overloaded name, which runs when every
// later variant refused the call: an object or value there (a userdata, or a
// table holding one under ".c_instance") that no variant takes at that
// position (takes: the type names the variants test for there) raises
// "bad argument #narg to '<function>' (expected <expected>)". Anything else
// passes, to be converted as before.
void toluafix_checkkind_object(lua_State* L, int narg, const char* expected, std::initializer_list<const char*> takes);
inline void toluafix_checkkind(lua_State* L, int narg, const char* expected, std::initializer_list<const char*> takes) {
    const int type = lua_type(L, narg);
    if (type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA || type == LUA_TTABLE)
        toluafix_checkkind_object(L, narg, expected, takes);
}

// A number argument of such a first variant, read as toluafix_tonumber does
// with a default of 0, and checked as toluafix_checkkind does when it reads as 0.
inline lua_Number toluafix_tonumber_checked(lua_State* L, int narg, const char* expected,
                                            std::initializer_list<const char*> takes) {
    const lua_Number v = lua_tonumber(L, narg);
    if (v == 0) toluafix_checkkind(L, narg, expected, takes);
    return v;
}

// A view (see toluafix_pushview) is alive while its owner chain ends in a live
// value: an engine object not yet destroyed, or a value that Lua owns. Any other
// value is alive unless its pointer was cleared.
bool toluafix_is_alive(lua_State* L, int idx);
// Hands the value on the top of the stack to the collector: a Lua-owned copy.
void toluafix_register_gc(lua_State* L);
// The engine destroyed a plain (non-object) value: its script values see nil.
void toluafix_forget_plain(lua_State* L, void* ptr, const char* type);

// A Lua number into a native number. Integers truncate toward zero and keep the
// low bits of the 64-bit integer (300 -> byte 44, -1 -> byte 255, -1 -> unsigned
// 4294967295); NaN and numbers beyond 64 bits give 0, where a C++ cast would be
// undefined.
template <typename T>
inline T toluafix_num(lua_Number v) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_floating_point_v<U>) {
        return static_cast<U>(v);
    } else if constexpr (std::is_same_v<U, bool>) {
        return v != 0;
    } else if constexpr (std::is_enum_v<U>) {
        return static_cast<U>(toluafix_num<std::underlying_type_t<U>>(v));
    } else {
        static_assert(std::is_integral_v<U>, "toluafix_num: not a number type");
        if (!(v == v)) return 0;
        const double t = std::trunc(v);
        if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return 0;
        return static_cast<U>(static_cast<std::uint64_t>(static_cast<std::int64_t>(t)));
    }
}

// Argument narg as a number, def when absent: the runtime's own conversion,
// inline, as every wrapper with a number argument calls it. An absent argument
// reads as nil, which converts to 0, so a default of 0 needs no look at the
// stack's height (a wrapper's arguments are well inside the room Lua gives
// every C function).
inline lua_Number toluafix_tonumber(lua_State* L, int narg, lua_Number def) {
    if (def == 0 && narg > 0) return lua_tonumber(L, narg);
    return lua_gettop(L) < (narg < 0 ? -narg : narg) ? def : lua_tonumber(L, narg);
}

template <typename T>
inline bool toluafix_is_a(CCObject* obj) {
    return dynamic_cast<std::remove_cv_t<T>*>(obj) != nullptr;
}

template <typename T>
inline void toluafix_markclass(lua_State* L, const char* luaName) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        static const ToluafixClassTest test{&toluafix_is_a<T>};
        toluafix_mark_ccobject_class(L, luaName, &test);
    }
}

// tolua.cast (value, type name) for scripts: the same value seen as another
// class it really is. An engine object may be seen as any bound class it is an
// instance of (a down-cast to its real class, or an up-cast); any other value
// only as its own type or a class above it. Anything else (another record, a
// selector, a light userdata, an unknown name) gives nil, so that no script can
// make the engine read or call through memory of the wrong shape.
int toluafix_cast(lua_State* L);

// A number argument of an enumeration type. An enumeration with a fixed
// underlying type holds any number of it (converted as every integer is); one
// without holds only the range of its declared values (see LuaEnumRanges.h),
// and anything else raises a Lua error naming the type and the range.
template <typename E, typename = void>
struct toluafix_fixed_enum : std::false_type {};
template <typename E>
struct toluafix_fixed_enum<E, std::void_t<decltype(E{std::underlying_type_t<E>{}})>> : std::true_type {};

template <typename E>
struct toluafix_enum_range;  // lo, hi: the lowest and highest declared values

[[noreturn]] void toluafix_raise_enum(lua_State* L, int narg, const char* type, long long lo, long long hi,
                                      lua_Number got);

template <typename E>
inline E toluafix_enumarg(lua_State* L, int narg, lua_Number v, const char* type) {
    static_assert(std::is_enum_v<E>, "toluafix_enumarg: not an enumeration");
    if constexpr (!toluafix_fixed_enum<E>::value) {
        constexpr long long lo = toluafix_enum_range<E>::lo;
        constexpr long long hi = toluafix_enum_range<E>::hi;
        static_assert(lo <= hi, "toluafix_enum_range: lo above hi");
        if (!(v >= static_cast<lua_Number>(lo) && v <= static_cast<lua_Number>(hi)))
            toluafix_raise_enum(L, narg, type, lo, hi, v);
    }
    return static_cast<E>(toluafix_num<int>(v));
}

// Called before a state that has bindings is closed: forgets what the checks
// remember of its tables.
void toluafix_closing_state(lua_State* L);

// The engine object held by argument narg (0: self, at index 1) when it is a
// userdata of a marked class; such a userdata whose object was destroyed raises.
// Anything else (a table with a ".c_instance", a plain value, a foreign
// userdata) gives null and is left to the general checks.
CCObject* toluafix_ccobject_at(lua_State* L, int narg);

// dynamic_cast<T*> of a live object, remembering the answer for the last
// dynamic type seen: a wrapper is mostly called on objects of one class, and
// the answer (null or the pointer adjustment) is fixed by the dynamic type.
template <typename T>
inline T* toluafix_downcast(CCObject* obj) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, CCObject>) {
        return obj;
    } else {
        struct Answer {
            const std::type_info* type;
            std::ptrdiff_t delta;
            bool ok;
        };
        static thread_local Answer last{nullptr, 0, false};
        const std::type_info* type = &typeid(*obj);
        if (last.type != type) {
            U* cast = dynamic_cast<U*>(obj);
            last.type = type;
            last.ok = cast != nullptr;
            last.delta = cast != nullptr ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(obj) : 0;
        }
        return last.ok ? reinterpret_cast<U*>(reinterpret_cast<char*>(obj) + last.delta) : nullptr;
    }
}

// Self of a member function or variable. constName is the "const" form of the
// type's Lua name, which accepts both forms of the value.
template <typename T>
inline T* toluafix_toself(lua_State* L, const char* constName) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        if (CCObject* obj = toluafix_ccobject_at(L, 0)) {
            T* self = toluafix_downcast<T>(obj);
            if (self == nullptr) toluafix_raise(L, 0, constName + 6);
            return self;
        }
    }
    void* raw = tolua_tousertype(L, 1, nullptr);
    if (raw == nullptr) toluafix_raise(L, 0, nullptr);
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        T* self = toluafix_is_ccobject_value(L, 1) ? toluafix_downcast<T>(static_cast<CCObject*>(raw))
                  : toluafix_is_type(L, 1, constName) ? static_cast<T*>(raw)
                                                      : nullptr;
        if (self == nullptr) toluafix_raise(L, 0, constName + 6);
        return self;
    } else {
        if (!toluafix_is_type(L, 1, constName)) toluafix_raise(L, 0, constName + 6);
        if (!toluafix_is_alive(L, 1)) toluafix_raise(L, 0, nullptr);
        return static_cast<T*>(raw);
    }
}

// A pointer argument: nil (and any non-userdata) stays null, as the wrappers
// have always done; a userdata must hold a live object of the parameter's class.
template <typename T>
inline T* toluafix_toobject(lua_State* L, int narg, void* def, const char* constName) {
    if (lua_gettop(L) < narg) return static_cast<T*>(def);
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        if (CCObject* live = toluafix_ccobject_at(L, narg)) {
            T* obj = toluafix_downcast<T>(live);
            if (obj == nullptr) toluafix_raise(L, narg, constName + 6);
            return obj;
        }
    }
    void* raw = tolua_tousertype(L, narg, nullptr);
    if (raw == nullptr) {
        if (lua_isuserdata(L, narg)) toluafix_raise(L, narg, nullptr);
        return nullptr;
    }
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        // A type without a class table of its own is not marked; its values were
        // pushed under their own class name, so the name test is enough.
        T* obj = toluafix_is_ccobject_value(L, narg) ? toluafix_downcast<T>(static_cast<CCObject*>(raw))
                 : toluafix_is_type(L, narg, constName) ? static_cast<T*>(raw)
                                                        : nullptr;
        if (obj == nullptr) toluafix_raise(L, narg, constName + 6);
        return obj;
    } else {
        if (!toluafix_is_type(L, narg, constName)) toluafix_raise(L, narg, constName + 6);
        if (!toluafix_is_alive(L, narg)) toluafix_raise(L, narg, nullptr);
        return static_cast<T*>(raw);
    }
}

// A value-type argument taken by value or reference: it must be present
// (absent gives the declared default, an error without one) and of its type;
// nil is an error.
void* toluafix_tovalue(lua_State* L, int narg, void* def, const char* constName);

// A selector argument (a member-function pointer of the engine's native
// listener forms): a script never holds one, so every value raises. Scripts
// pass handlers to the script forms of these listeners instead.
[[noreturn]] void toluafix_refuse_selector(lua_State* L, int narg, const char* type);

// toluafix_tovalue for an argument of type T: values of a function-pointer or
// member-function-pointer type are never taken from a script, whatever its
// userdata claims to be, since the engine would call through them.
template <typename T>
inline void* toluafix_valuearg(lua_State* L, int narg, void* def, const char* constName) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_member_pointer_v<U> || std::is_function_v<std::remove_pointer_t<U>>) {
        toluafix_refuse_selector(L, narg, constName + 6);
    } else {
        return toluafix_tovalue(L, narg, def, constName);
    }
}

// A view: a userdata of the given type that points into the value at stack
// index owner (a field of it, a reference into its storage, the owner seen
// through an interface) and keeps that owner alive. Views stay out of the
// runtime's one-userdata-per-address table: a field at offset 0 has its owner's
// address, and a reference into a destroyed object has the address of whatever
// is allocated there next, so a lookup by address would hand back (and re-type)
// a different value. The same owner, address and type give the same view while
// Lua holds it. A null p pushes nil.
void toluafix_pushview(lua_State* L, void* p, const char* type, int owner);
// True when argument 1 is a userdata (or a table holding one under ".c_instance")
// that can own a view.
bool toluafix_self_can_own(lua_State* L);

// A pointer result: engine objects with their ids; a pointer or reference that a
// member returns into plain storage is a view of self; anything else plain.
template <typename T>
inline void toluafix_pushresult(lua_State* L, T* p, const char* type) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_base_of_v<CCObject, U>) {
        U* obj = const_cast<U*>(p);
        if (obj == nullptr) {
            toluafix_pushusertype_ccobject(L, -1, nullptr, nullptr, type);
        } else {
            CCObject* base = obj;
            toluafix_pushusertype_ccobject(L, static_cast<int>(base->m_uID), &base->m_nLuaID,
                                           static_cast<void*>(obj), type);
        }
    } else {
        void* raw = const_cast<void*>(static_cast<const void*>(p));
        // Polymorphic plain classes are the engine's singletons (view, file
        // utilities, application): one userdata per instance, as the runtime keeps it.
        if constexpr (!std::is_polymorphic_v<U>) {
            if (p != nullptr && toluafix_self_can_own(L)) {
                toluafix_pushview(L, raw, type, 1);
                return;
            }
        }
        tolua_pushusertype(L, raw, type);
    }
}

// self seen through one of its interfaces (a cast variable): a view that lives
// as long as self does.
template <typename I, typename T>
inline void toluafix_pushinterface(lua_State* L, T* self, const char* type) {
    I* view = self;
    toluafix_pushview(L, static_cast<void*>(view), type, 1);
}

// A nested field of the value at argument 1: a view of it.
void toluafix_pushfield(lua_State* L, void* field, const char* type);

// retain(), release() and autorelease() called by a script. A script gives back
// only the references it owns (see toluafix_add_script_ref); a release beyond
// them raises a Lua error and changes nothing, so a script cannot free an
// object that the engine still holds.
void toluafix_script_retain(lua_State* L, CCObject* obj);
void toluafix_script_release(lua_State* L, CCObject* obj, const char* what = "release");
CCObject* toluafix_script_autorelease(lua_State* L, CCObject* obj);

// Pushes an object result that the script owns: a new object, a copy, a
// service's fresh object. Anything but an engine object is pushed as a result.
template <typename T>
inline void toluafix_pushowned(lua_State* L, T* p, const char* type) {
    toluafix_pushresult(L, p, type);
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        if (p != nullptr) toluafix_add_script_ref(L, const_cast<std::remove_cv_t<T>*>(p)->m_nLuaID);
    }
}

// Collector of a Lua-owned value: an engine object gives back one reference the
// script owns (the one new_local made, unless the script released it since),
// and none when it owns none; plain values are deleted. Null (a dead value) is
// ignored.
void toluafix_collect_ccobject(lua_State* L, CCObject* obj);

template <typename T>
inline void toluafix_collect(lua_State* L, void* raw) {
    if (raw == nullptr) return;
    if constexpr (std::is_base_of_v<CCObject, T>) {
        toluafix_collect_ccobject(L, static_cast<CCObject*>(raw));
    } else {
        delete static_cast<T*>(raw);
    }
}

// `delete` called by a script: an engine object is released as by release().
template <typename T>
inline void toluafix_delete(lua_State* L, T* self) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        toluafix_script_release(L, const_cast<std::remove_cv_t<T>*>(self), "delete");
    } else {
        delete self;
    }
}

#endif

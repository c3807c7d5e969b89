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
// The function is named by the name it was registered under (see
// toluafix_function), however the script reached it: a tail call, a local,
// pcall.
[[noreturn]] void toluafix_raise(lua_State* L, int narg, const char* expected);
// The same with the text in the parentheses given whole.
[[noreturn]] void toluafix_raise_problem(lua_State* L, int narg, const char* problem);

// The name the running wrapper was registered under (or, for another C
// function, the name its caller knows it by, "?" when none), for a shim's own
// errors. It leaves values on the stack that keep the string: call it only
// to raise.
const char* toluafix_function_name(lua_State* L);

// tolua_function and tolua_variable, which also remember the name of each
// function they register, for the errors it raises. A class's ".call" is named
// after the class, as the script calls it.
void toluafix_function(lua_State* L, const char* name, lua_CFunction fn);
void toluafix_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set);

// Answers whether an engine object really is of one bound class (its class or
// one below it), whatever class name its script value carries.
struct ToluafixClassTest {
    bool (*isA)(CCObject* obj);
    const std::type_info* type;  // the class's C++ class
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

// True when the table at idx holds a userdata under ".c_instance" (an object
// the runtime reads through the table).
bool toluafix_holds_object(lua_State* L, int idx);

// What the value at idx is to a parameter that takes an object: nil (or
// absent), an object (a userdata, or a table holding one under ".c_instance"),
// or a value of another kind (a number, string, flag, function, plain table or
// light userdata, none of which an object can be read from).
enum class ToluafixKind { Nil, Object, Other };
inline ToluafixKind toluafix_kind(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TUSERDATA: return ToluafixKind::Object;
        case LUA_TNIL:
        case LUA_TNONE: return ToluafixKind::Nil;
        case LUA_TTABLE: return toluafix_holds_object(L, idx) ? ToluafixKind::Object : ToluafixKind::Other;
        default: return ToluafixKind::Other;
    }
}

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
// value is alive unless its pointer was cleared. For a view whose environment
// no script has reached, one word of its owner tells.
bool toluafix_is_alive(lua_State* L, int idx);
// Hands the value on the top of the stack to the collector: a Lua-owned copy.
void toluafix_register_gc(lua_State* L);
// The engine destroyed a plain (non-object) value: its script values see nil.
void toluafix_forget_plain(lua_State* L, void* ptr, const char* type);
// Marks the value on the top of the stack as one of the engine's singletons,
// which no script may own (tolua.takeownership answers false).
void toluafix_mark_singleton(lua_State* L);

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

// An index argument (of an array, a point array, a toggle's items, an
// atlas's quads, a fixed array field such as kmMat4's mat), as the bounds check
// after it takes it: the number truncated toward zero, or the index type's -1
// (for unsigned, its largest value) for a number that the type does not hold
// (beyond 32 bits, the infinities, NaN), which every check refuses as out of
// range. The conversion of toluafix_num keeps the low bits instead, so 2^32 + 5
// would reach element 5 and NaN element 0.
template <typename T>
inline T toluafix_index(lua_Number v) {
    static_assert(std::is_integral_v<T> && sizeof(T) == 4, "toluafix_index: a 32-bit index type");
    constexpr double lo = std::is_signed_v<T> ? -2147483648.0 : 0.0;
    constexpr double hi = std::is_signed_v<T> ? 2147483647.0 : 4294967295.0;
    const double t = std::trunc(v);
    if (!(t >= lo && t <= hi)) return static_cast<T>(-1);
    return static_cast<T>(t);
}
inline int toluafix_array_index(lua_Number v) { return toluafix_index<int>(v); }

// Argument narg as a number, def when absent: the runtime's own conversion,
// inline, as every wrapper with a number argument calls it. An absent argument
// reads as nil, which converts to 0, so a default of 0 needs no look at the
// stack's height (a wrapper's arguments are well inside the room Lua gives
// every C function).
inline lua_Number toluafix_tonumber(lua_State* L, int narg, lua_Number def) {
    if (def == 0 && narg > 0) return lua_tonumber(L, narg);
    return lua_gettop(L) < (narg < 0 ? -narg : narg) ? def : lua_tonumber(L, narg);
}

// A number argument where nothing but a number is taken (every function with
// one form, and the later forms of the others, whose tests let only numbers
// through): an object there raises "bad argument #narg to '<function>'
// (expected number)" instead of reading as 0. Anything else converts as
// toluafix_tonumber does: a string that is no number, a flag or a plain table
// read as 0, nil and absent as documented.
inline lua_Number toluafix_number_arg(lua_State* L, int narg, lua_Number def) {
    const lua_Number v = toluafix_tonumber(L, narg, def);
    if (v == 0) toluafix_checkkind(L, narg, "number", {});
    return v;
}

// A C string or string-object argument where nothing but a string is taken:
// an object there raises "(expected string)" instead of reading as no string.
// A number gives its text, anything else none (the string object: empty).
inline const char* toluafix_string_arg(lua_State* L, int narg, const char* def) {
    const char* s = tolua_tostring(L, narg, def);
    if (s == nullptr) toluafix_checkkind(L, narg, "string", {});
    return s;
}
inline const char* toluafix_cppstring_arg(lua_State* L, int narg, const char* def) {
    const char* s = toluafix_string_arg(L, narg, def);
    return s != nullptr ? s : "";
}

template <typename T>
inline bool toluafix_is_a(CCObject* obj) {
    return dynamic_cast<std::remove_cv_t<T>*>(obj) != nullptr;
}

template <typename T>
inline void toluafix_markclass(lua_State* L, const char* luaName) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        static const ToluafixClassTest test{&toluafix_is_a<T>, &typeid(std::remove_cv_t<T>)};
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

// A number argument of an enumeration type, converted as every integer
// argument is (truncated toward zero to a 32-bit integer, so 2.7 is 2). An
// enumeration with a fixed underlying type holds any such integer; one without
// holds only the range of its declared values (see LuaEnumRanges.h), and an
// integer outside it raises a Lua error naming the type, the range and the
// number given.
template <typename E, typename = void>
struct toluafix_fixed_enum : std::false_type {};
template <typename E>
struct toluafix_fixed_enum<E, std::void_t<decltype(E{std::underlying_type_t<E>{}})>> : std::true_type {};

template <typename E>
struct toluafix_enum_range;  // lo, hi: the lowest and highest declared values;
                             // other(n): see toluafix_enumarg_any

[[noreturn]] void toluafix_raise_enum(lua_State* L, int narg, const char* type, long long lo, long long hi,
                                      lua_Number got);

template <typename E>
inline E toluafix_enumarg(lua_State* L, int narg, lua_Number v, const char* type) {
    static_assert(std::is_enum_v<E>, "toluafix_enumarg: not an enumeration");
    const int n = toluafix_num<int>(v);
    if constexpr (!toluafix_fixed_enum<E>::value) {
        constexpr long long lo = toluafix_enum_range<E>::lo;
        constexpr long long hi = toluafix_enum_range<E>::hi;
        static_assert(lo <= hi, "toluafix_enum_range: lo above hi");
        if (n < lo || n > hi) toluafix_raise_enum(L, narg, type, lo, hi, v);
    }
    return static_cast<E>(n);
}

// The same for a function that answers for every value and keeps none (an
// image decoder that finds an unknown format itself, a bits-per-pixel table
// with an answer for unknown formats): an integer outside the declared range
// is passed as the enumeration's stand-in for it, other(n), a value of the
// type that the engine treats as it would treat n.
template <typename E>
inline E toluafix_enumarg_any(lua_Number v) {
    static_assert(std::is_enum_v<E>, "toluafix_enumarg_any: not an enumeration");
    const int n = toluafix_num<int>(v);
    if constexpr (!toluafix_fixed_enum<E>::value) {
        if (n < toluafix_enum_range<E>::lo || n > toluafix_enum_range<E>::hi) return toluafix_enum_range<E>::other(n);
    }
    return static_cast<E>(n);
}

// Called before a state that has bindings is closed: forgets what the checks
// remember of its tables.
void toluafix_closing_state(lua_State* L);

// The engine object held by argument narg (0: self, at index 1) when it is a
// userdata of a marked class; such a userdata whose object was destroyed raises.
// Anything else (a table with a ".c_instance", a plain value, a foreign
// userdata) gives null and is left to the general checks. The box of an
// engine object's push answers by its kind word (see ToluafixBoxHead); any
// other userdata by its metatable (toluafix_ccobject_untagged).
CCObject* toluafix_ccobject_untagged(lua_State* L, int narg);
inline CCObject* toluafix_ccobject_at(lua_State* L, int narg) {
    if (ToluafixObjectBox* box = toluafix_tagged_box(L, narg == 0 ? 1 : narg)) {
        if (box->object == nullptr) toluafix_raise(L, narg, nullptr);
        return static_cast<CCObject*>(box->object);
    }
    return toluafix_ccobject_untagged(L, narg);
}

// dynamic_cast<T*> of a live object, remembering the answer for the last
// dynamic type seen: a wrapper is mostly called on objects of one class, and
// the answer (null or the pointer adjustment) is fixed by the dynamic type.
// The answer toluafix_downcast remembers: for objects of the dynamic type,
// whether they are a T, and the pointer adjustment.
struct ToluafixCastAnswer {
    const std::type_info* type;
    std::ptrdiff_t delta;
    bool ok;
};

template <typename U>
[[gnu::noinline]] U* toluafix_downcast_anew(CCObject* obj, ToluafixCastAnswer& last) {
    U* cast = dynamic_cast<U*>(obj);
    last.type = &typeid(*obj);
    last.ok = cast != nullptr;
    last.delta = cast != nullptr ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(obj) : 0;
    return cast;
}

template <typename T>
[[gnu::always_inline]] inline T* toluafix_downcast(CCObject* obj) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, CCObject>) {
        return obj;
    } else {
        static thread_local ToluafixCastAnswer last{nullptr, 0, false};
        if (last.type != &typeid(*obj)) return toluafix_downcast_anew<U>(obj, last);
        return last.ok ? reinterpret_cast<U*>(reinterpret_cast<char*>(obj) + last.delta) : nullptr;
    }
}

// The object of class T held by argument idx when it is a live engine
// object's box whose kind says so (ToluafixBoxKind::TaggedObject): read in
// the wrappers themselves, as most calls are. An object whose box says it was
// pushed as T itself needs no cast.
// Null for anything else, left to toluafix_object_of. (toluafix_object_in_box:
// the object of a tagged box, for a reader that checked the box itself.)
template <typename T>
[[gnu::always_inline]] inline T* toluafix_object_in_box(ToluafixObjectBox* box) {
    if (CCObject* obj = static_cast<CCObject*>(box->object)) {
        if (box->cls == &typeid(std::remove_cv_t<T>)) return static_cast<std::remove_cv_t<T>*>(obj);
        return toluafix_downcast<T>(obj);
    }
    return nullptr;
}

template <typename T>
[[gnu::always_inline]] inline T* toluafix_live_object(lua_State* L, int idx) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        if (ToluafixObjectBox* box = toluafix_tagged_box(L, idx)) return toluafix_object_in_box<T>(box);
    }
    return nullptr;
}

// The object of class T held by argument narg (0: self) when it is a userdata
// of a marked class, as toluafix_ccobject_at finds it; an object of another
// class raises "expected <class>" (constName without its "const "). Null for
// anything else, left to the general checks.
template <typename T>
T* toluafix_object_of(lua_State* L, int narg, const char* constName) {
    const int idx = narg == 0 ? 1 : narg;
    if (T* live = toluafix_live_object<T>(L, idx)) return live;
    CCObject* obj = toluafix_ccobject_at(L, narg);
    if (obj == nullptr) return nullptr;
    T* cast = toluafix_downcast<T>(obj);
    if (cast == nullptr) toluafix_raise(L, narg, constName + 6);
    return cast;
}

// A value that is not an engine object, held by a "const" type (a reference
// an engine object hands out, a field of one, a cast that kept the "const"),
// about to be written: it becomes a copy of its own, of the plain type, and
// the copy is what is written (see toluafix_toself). copy makes the copy of
// raw with new; null when the type has none, which raises instead.
void* toluafix_private_copy(lua_State* L, void* raw, void* (*copy)(const void*), const char* constName);
// True when the value at argument 1 (or its ".c_instance") is held by a
// "const" type.
bool toluafix_self_is_const(lua_State* L);

template <typename T>
inline void* toluafix_copy_of(const void* p) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_copy_constructible_v<U> && !std::is_abstract_v<U> && !std::is_polymorphic_v<U>) {
        return new U(*static_cast<const U*>(p));
    } else {
        return nullptr;
    }
}

// Self of a member function or variable. constName is the "const" form of the
// type's Lua name, which accepts both forms of the value. write: the wrapper
// may change self (a variable setter, a member that is not const): a value of
// the "const" form that is not an engine object is first made a copy of its
// own, so that no write reaches an engine constant or the state behind an
// object's setters.
template <typename T, bool write = false>
[[gnu::noinline]] T* toluafix_toself_checked(lua_State* L, const char* constName) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        if (T* self = toluafix_object_of<T>(L, 0, constName)) return self;
    }
    // Only a userdata holds a box to read a pointer from: a light userdata is
    // a bare address.
    const ToluafixKind kind = toluafix_kind(L, 1);
    if (kind == ToluafixKind::Other) toluafix_raise(L, 0, constName + 6);
    void* raw = kind == ToluafixKind::Object ? tolua_tousertype(L, 1, nullptr) : nullptr;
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
        if constexpr (write && !std::is_const_v<T>) {
            if (toluafix_self_is_const(L))
                return static_cast<T*>(toluafix_private_copy(L, raw, &toluafix_copy_of<T>, constName));
        }
        return static_cast<T*>(raw);
    }
}

// A pointer argument: absent gives the default and nil a null pointer; an
// object must be a live one of the parameter's class. A value of another kind
// (a string, number, flag, plain table, light userdata) raises "expected
// <class>" when strict, else it is read as a null pointer, as the runtime
// reads it (see toluafix_objectarg and toluafix_toobject below).
template <typename T, bool strict>
[[gnu::noinline]] T* toluafix_readobject_checked(lua_State* L, int narg, void* def, const char* constName) {
    if (lua_gettop(L) < narg) return static_cast<T*>(def);
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        if (T* obj = toluafix_object_of<T>(L, narg, constName)) return obj;
    }
    switch (toluafix_kind(L, narg)) {
        case ToluafixKind::Nil: return nullptr;
        case ToluafixKind::Other:
            if constexpr (strict) toluafix_raise(L, narg, constName + 6);
            return nullptr;
        case ToluafixKind::Object: break;
    }
    void* raw = tolua_tousertype(L, narg, nullptr);
    if (raw == nullptr) toluafix_raise(L, narg, nullptr);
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

// The common case of both in the wrapper itself (toluafix_live_object);
// everything else, errors included, takes the checks above.
template <typename T, bool write = false>
[[gnu::always_inline]] inline T* toluafix_toself(lua_State* L, const char* constName) {
    if (T* self = toluafix_live_object<T>(L, 1)) return self;
    return toluafix_toself_checked<T, write>(L, constName);
}

template <typename T, bool strict>
[[gnu::always_inline]] inline T* toluafix_readobject(lua_State* L, int narg, void* def, const char* constName) {
    if (T* obj = toluafix_live_object<T>(L, narg)) return obj;
    return toluafix_readobject_checked<T, strict>(L, narg, def, constName);
}

// The pointer argument of a wrapper (strict): a value of another kind where
// an object belongs is an error, as an object of another class is.
template <typename T>
inline T* toluafix_objectarg(lua_State* L, int narg, void* def, const char* constName) {
    return toluafix_readobject<T, true>(L, narg, def, constName);
}
// The lenient read: for the first form of an overloaded name at a position
// where another form takes a value of another kind, and for hand-written
// wrappers that read such values as none.
template <typename T>
inline T* toluafix_toobject(lua_State* L, int narg, void* def, const char* constName) {
    return toluafix_readobject<T, false>(L, narg, def, constName);
}
// An array argument of a function that also takes a Lua array there (its shim
// reads the table): a plain table is read as no array, anything else as
// toluafix_objectarg reads it.
template <typename T>
inline T* toluafix_objectarg_or_list(lua_State* L, int narg, void* def, const char* constName) {
    if (lua_type(L, narg) == LUA_TTABLE && !toluafix_holds_object(L, narg)) return nullptr;
    return toluafix_objectarg<T>(L, narg, def, constName);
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
// a different value. A view of a view (a field of a reference) is a view of the
// same owner. The same owner, address and type give the same view while Lua
// holds it. A null p pushes nil.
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
                                           static_cast<void*>(obj), type, &typeid(U));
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

// A nested field of the value at argument 1: a view of it, "const" when the
// value is.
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
// (A singleton's destructor tells the script engine, which cuts its values
// loose: see scriptSingletonDestroyed.)
template <typename T>
inline void toluafix_delete(lua_State* L, T* self) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        toluafix_script_release(L, const_cast<std::remove_cv_t<T>*>(self), "delete");
    } else {
        delete self;
    }
}

#endif

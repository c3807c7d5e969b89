// LuaArgumentErrors.h: what a script author is told about an argument the
// wrappers refuse or ignore: handler arguments that are no function, and calls
// of an overloaded name that no form takes.
#ifndef SCRIPTING_LUA_BINDINGS_LUAARGUMENTERRORS_H
#define SCRIPTING_LUA_BINDINGS_LUAARGUMENTERRORS_H

#include <cstddef>
#include <string>
#include <type_traits>

#include "tolua_fix.h"

class CCObject;

// What the script gave at idx, for an error: "no value" (absent), "nil", the
// class of an object (a userdata, or a table holding one under
// ".c_instance"), else the Lua type name.
std::string toluafix_given(lua_State* L, int idx);

// A handler argument (LUA_FUNCTION): a Lua function becomes a new handler id
// (toluafix_ref_function); anything else gives 0 and stores nothing. A value
// that is neither a function nor nil (or absent) logs one line with the
// script's place, "<function>: argument #narg is a number, not a function: no
// handler kept". The wrappers read it last, just before the engine call, so
// that a call that raises keeps no handler.
int toluafix_handler_arg(lua_State* L, int narg);

// Holds self, an engine object, from before its wrapper reads the handler
// argument to the end of the wrapper: storing the handler (or logging) may run
// a collection step, whose finalizers may let go of the last reference to
// self, which the engine call is about to use. Object arguments are held the
// same way from their read on (toluafix_holdable): a later argument's read may
// run a script too. An object already being destroyed (count 0) is not held.
class ToluafixSelfHold {
public:
    explicit ToluafixSelfHold(CCObject* self);
    ~ToluafixSelfHold();
    ToluafixSelfHold(const ToluafixSelfHold&) = delete;
    ToluafixSelfHold& operator=(const ToluafixSelfHold&) = delete;

private:
    CCObject* m_self = nullptr;
};

// The engine object an argument holds, for a ToluafixSelfHold of it; null for
// a value of any other class (nothing to hold).
template <typename T>
inline CCObject* toluafix_holdable(T* p) {
    if constexpr (std::is_base_of_v<CCObject, std::remove_cv_t<T>>) {
        return const_cast<std::remove_cv_t<T>*>(p);
    } else {
        (void)p;
        return nullptr;
    }
}

// One parameter of a form of an overloaded name, as the form's test reads it.
// test: 'n' number (or numeric string), 's' string (number or nil too),
// 'b' flag (nil too), 'u' object or value of type (nil too), 'v' value of type
// (not nil), 'c' the class table of type, 'f' function, '*' anything; 0 ends
// the list. An optional parameter may also be absent.
struct ToluafixParam {
    char test;
    bool optional;
    const char* type;  // static storage
};

// Remembers the forms of the overloaded function just registered under name
// in the table on the top of the stack: a null-ended list, in declaration
// order, of null-test-ended parameter lists (position 1 first: self or the
// class table). The generator hook emits the lists.
void toluafix_forms(lua_State* L, const char* name, const ToluafixParam* const* forms);

// Called by the wrappers' raise for argument *narg, expecting expected: when
// the running function is an overloaded name and no form takes the call as
// given, the error is reported against the form nearest the call (the forms
// that take every given argument and lack only later ones, the one of fewest
// parameters; else the form nearest in argument count), at its first argument
// that does not fit, saying what was given: *narg and problem are set and the
// answer is true. Where the position is the one first found, expected (what
// the forms take there) is kept. False (nothing set) when a form takes the
// whole call, or the function has one form: the first error stands.
bool toluafix_overload_problem(lua_State* L, int* narg, const char* expected, char* problem, std::size_t size);

#endif

// LuaArgumentErrors.cpp: handler arguments and the errors of overloaded names.
#include "LuaArgumentErrors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LuaBindingSupport.h"
#include "platform/CCCommon.h"

namespace {

// Registry (light userdata key): registered function -> its forms (light
// userdata), weak keys.
char s_formsKey;

// Leaves exactly one value, the forms table, on the stack whether it was found or just made;
// runningForms and toluafix_forms place their keys relative to it.
void pushFormsTable(lua_State* L) {
    lua_pushlightuserdata(L, &s_formsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &s_formsKey);
    // The store consumes this copy, so the table itself stays on top for the caller.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The forms of the running C function, or null.
const ToluafixParam* const* runningForms(lua_State* L) {
    lua_Debug ar;
    // Level 0 is the C function now running, and "f" pushes that function, which then serves as
    // the lookup key.
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar)) return nullptr;
    pushFormsTable(L);
    lua_insert(L, -2);
    lua_rawget(L, -2);
    // A function with no entry reads as nil, which lua_touserdata turns into null.
    const auto* forms = static_cast<const ToluafixParam* const*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return forms;
}

int paramCount(const ToluafixParam* form) {
    int count = 0;
    while (form[count].test != 0) ++count;
    return count;
}

bool fits(lua_State* L, int idx, const ToluafixParam& p) {
    // An explicit nil counts as given: an optional 'n' parameter may be left out, but passing nil
    // for it fails the test.
    const bool absent = lua_gettop(L) < idx;
    if (absent) return p.optional;
    tolua_Error err;
    switch (p.test) {
        case 'n': return lua_isnumber(L, idx) != 0;
        case 's': return tolua_isstring(L, idx, 0, &err) != 0;
        case 'b': return tolua_isboolean(L, idx, 0, &err) != 0;
        case 'u': return toluafix_isusertype(L, idx, p.type);
        // toluafix_isusertype accepts nil for any type, so the nil test comes first here.
        case 'v': return !lua_isnil(L, idx) && toluafix_isusertype(L, idx, p.type);
        case 'c': return tolua_isusertable(L, idx, p.type, 0, &err) != 0;
        case 'f': return lua_isfunction(L, idx);
        default: return true;
    }
}

// The first position (1-based) of the call that the form does not take, 0
// when it takes the whole call.
int firstMisfit(lua_State* L, const ToluafixParam* form, int given) {
    const int count = paramCount(form);
    // Runs over the form's length rather than the call's, so a missing required parameter gives a
    // position past the last argument.
    for (int pos = 1; pos <= count; ++pos)
        if (!fits(L, pos, form[pos - 1])) return pos;
    // For a two-parameter form called with three fitting arguments, the misfit is 3, which
    // expectation words as "no value".
    return given > count ? count + 1 : 0;
}

std::string expectation(const ToluafixParam* form, int pos) {
    if (pos > paramCount(form)) return "no value";
    const ToluafixParam& p = form[pos - 1];
    switch (p.test) {
        case 'n': return "number";
        case 's': return "string";
        case 'b': return "boolean";
        case 'f': return "function";
        case 'c': return std::string("class ") + p.type;
        default: {
            const char* type = p.type != nullptr ? p.type : "value";
            if (std::strncmp(type, "const ", 6) == 0) type += 6;
            return type;
        }
    }
}

}  // namespace

std::string toluafix_given(lua_State* L, int idx) {
    if (lua_gettop(L) < idx) return "no value";
    if (toluafix_kind(L, idx) != ToluafixKind::Object) return luaL_typename(L, idx);
    const int top = lua_gettop(L);
    int at = idx;
    if (lua_istable(L, idx)) {
        lua_pushstring(L, ".c_instance");
        lua_gettable(L, idx);
        at = lua_gettop(L);
    }
    // Copied into a string before the stack is cut back, since the name may belong to a value up
    // there.
    std::string name = tolua_typename(L, at);
    lua_settop(L, top);
    if (name.compare(0, 6, "const ") == 0) name.erase(0, 6);
    return name;
}

int toluafix_handler_arg(lua_State* L, int narg) {
    const int type = lua_type(L, narg);
    if (type == LUA_TFUNCTION) return toluafix_ref_function(L, narg, 0);
    if (type != LUA_TNIL && type != LUA_TNONE) {
        // Read without metamethods: the call's self is already checked, and a
        // script's __index could destroy it.
        const int top = lua_gettop(L);
        const std::string given = type == LUA_TUSERDATA ? toluafix_given(L, narg) : luaL_typename(L, narg);
        const char first = given.empty() ? 'x' : given[0];
        // The letter u is left out so that the line reads "a userdata".
        const bool vowel = std::strchr("AEIOaeio", first) != nullptr;
        CCLogCall("%s: argument #%d is %s %s, not a function: no handler kept", toluafix_function_name(L), narg,
                  vowel ? "an" : "a", given.c_str());
        // toluafix_function_name leaves its name string on the stack, so the cut waits until the
        // line is logged.
        lua_settop(L, top);
    }
    return 0;
}

ToluafixSelfHold::ToluafixSelfHold(CCObject* self) {
    // An object whose count is already 0 is being destroyed by its caller:
    // no hold can count it.
    if (self != nullptr && self->retainCount() > 0) {
        m_self = self;
        m_self->retain();
    }
}

ToluafixSelfHold::~ToluafixSelfHold() {
    if (m_self != nullptr) m_self->release();
}

void toluafix_forms(lua_State* L, const char* name, const ToluafixParam* const* forms) {
    const int top = lua_gettop(L);
    lua_pushstring(L, name);
    // A raw read sees just the table's own entry, not a function inherited through its metatable.
    lua_rawget(L, top);
    if (lua_isfunction(L, -1)) {
        pushFormsTable(L);
        lua_insert(L, -2);
        // Only the address is stored, so the lists must outlive the registered function.
        lua_pushlightuserdata(L, const_cast<ToluafixParam**>(forms));
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}

bool toluafix_overload_problem(lua_State* L, int* narg, const char* expected, char* problem, std::size_t size) {
    // The stack top is taken as the argument count, here and in fits, so a caller must have popped
    // its own temporaries first.
    const int given = lua_gettop(L);
    const ToluafixParam* const* forms = runningForms(L);
    if (forms == nullptr) return false;
    const ToluafixParam* best = nullptr;
    int bestMisfit = 0;
    bool bestTakesGiven = false;
    int bestDistance = 0;
    for (int i = 0; forms[i] != nullptr; ++i) {
        const int misfit = firstMisfit(L, forms[i], given);
        if (misfit == 0) return false;
        const int count = paramCount(forms[i]);
        // True when the form fails only by lacking later parameters: with two arguments given, a
        // misfit at 3 qualifies and one at 2 does not.
        const bool takesGiven = misfit > given;
        const int distance = std::abs(count - given);
        // Ranking goes by takesGiven, then the smaller distance, then the later misfit; a full tie
        // keeps the form declared first. With two arguments, a three-parameter form lacking its
        // third beats a two-parameter form that fails at its second, although the latter's
        // distance is 0.
        bool better = best == nullptr;
        if (!better && takesGiven != bestTakesGiven) better = takesGiven;
        if (!better && takesGiven == bestTakesGiven) {
            better = distance < bestDistance || (distance == bestDistance && misfit > bestMisfit);
        }
        if (better) {
            best = forms[i];
            bestMisfit = misfit;
            bestTakesGiven = takesGiven;
            bestDistance = distance;
        }
    }
    // Must be compared while *narg still holds the caller's position, as it is overwritten below.
    const std::string wanted =
        bestMisfit == *narg && expected != nullptr ? std::string(expected) : expectation(best, bestMisfit);
    const std::string got = toluafix_given(L, bestMisfit);
    std::snprintf(problem, size, "expected %s, got %s", wanted.c_str(), got.c_str());
    *narg = bestMisfit;
    return true;
}

// LuaFastForms.cpp: the fast forms of wrappers, made and put in their place
// (see LuaFastForms.h).
#include "LuaFastForms.h"

#include <cstring>
#include <string>

#include "LuaBindingInternals.h"

using namespace toluafix_internal;

std::atomic<std::ptrdiff_t> toluafix_userdata_length_offset{0};

namespace {

// registry: the wrappers that have a fast form, in the order registered: each
// { class table, member name, wrapper, its ToluafixFastForm (a light
// userdata), the form once made }.
char s_fastEntriesKey;
enum Entry { kTable = 1, kName, kWrapper, kForm, kMade };

// The offset back from a userdata's memory to the length the runtime keeps in
// its header: the one place that holds the length of userdata of several
// lengths. The header is the runtime's own and ends where the memory begins;
// no runtime of ours keeps a header longer than 48 bytes. 0 when no place
// (or more than one) holds it: then no form is made.
std::ptrdiff_t findLengthOffset(lua_State* L) {
    constexpr std::size_t kLengths[] = {16, 24, 40, 3};
    constexpr int kCount = sizeof kLengths / sizeof kLengths[0];
    constexpr std::ptrdiff_t kHeader = 48;
    const int top = lua_gettop(L);
    void* memory[kCount];
    for (int i = 0; i < kCount; ++i) memory[i] = lua_newuserdata(L, kLengths[i]);
    std::ptrdiff_t found = 0;
    int places = 0;
    for (std::ptrdiff_t offset = 4; offset <= kHeader; offset += 4) {
        bool all = true;
        for (int i = 0; i < kCount && all; ++i) {
            std::uint32_t length;
            std::memcpy(&length, static_cast<const char*>(memory[i]) - offset, sizeof length);
            all = length == kLengths[i];
        }
        if (all) {
            found = offset;
            ++places;
        }
    }
    lua_settop(L, top);
    return places == 1 ? found : 0;
}

void pushEntries(lua_State* L) {
    lua_pushlightuserdata(L, &s_fastEntriesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &s_fastEntriesKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the fast form of the entry at entry, made when first wanted; nil
// when forms cannot be made here (no FFI or no debug library's getmetatable,
// a runtime whose userdata header does not show their length).
void pushForm(lua_State* L, int entry) {
    lua_rawgeti(L, entry, kMade);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_rawgeti(L, entry, kForm);
    const auto* form = static_cast<const ToluafixFastForm*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    pushLookupLibrary(L);
    const int library = lua_gettop(L);
    lua_getfield(L, library, "cast");
    lua_getfield(L, library, "new");
    lua_getfield(L, library, "metatable");
    const bool ffi = lua_isfunction(L, -3) && lua_isfunction(L, -2) && lua_isfunction(L, -1);
    lua_settop(L, library);
    if (ffi && toluafix_userdata_length_offset.load(std::memory_order_relaxed) == 0)
        toluafix_userdata_length_offset.store(findLengthOffset(L), std::memory_order_relaxed);
    if (form == nullptr || !ffi || toluafix_userdata_length_offset.load(std::memory_order_relaxed) == 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    const std::string chunk = std::string("=fast ") + form->name;
    if (luaL_loadbuffer(L, form->source, std::strlen(form->source), chunk.c_str()) != 0) lua_error(L);
    const int maker = lua_gettop(L);
    lua_getfield(L, library, "cast");
    lua_rawgeti(L, entry, kWrapper);
    lua_getfield(L, library, "new");
    lua_pushstring(L, "double[1]");
    lua_call(L, 1, 1);
    for (const char* name : {"type", "select", "metatable", "rawget"}) lua_getfield(L, library, name);
    pushObjectClasses(L);
    for (const void* fn : form->functions) {
        if (fn == nullptr) break;
        lua_pushlightuserdata(L, const_cast<void*>(fn));
    }
    lua_call(L, lua_gettop(L) - maker, 1);
    lua_remove(L, library);
    lua_pushvalue(L, -1);
    lua_rawseti(L, entry, kMade);
}

// Puts the form (on) or the wrapper (off) of the entry at entry in its class
// table, where the other one stands.
void place(lua_State* L, int entry, bool on) {
    const int top = lua_gettop(L);
    lua_rawgeti(L, entry, kTable);
    lua_rawgeti(L, entry, kName);
    const int table = top + 1;
    const int name = top + 2;
    lua_pushvalue(L, name);
    lua_rawget(L, table);
    const int standing = top + 3;
    if (on) {
        lua_rawgeti(L, entry, kWrapper);
        if (lua_rawequal(L, standing, -1)) {
            pushForm(L, entry);
            if (!lua_isnil(L, -1)) {
                lua_pushvalue(L, name);
                lua_insert(L, -2);
                lua_rawset(L, table);
            }
        }
    } else {
        lua_rawgeti(L, entry, kMade);
        if (!lua_isnil(L, -1) && lua_rawequal(L, standing, -1)) {
            lua_pushvalue(L, name);
            lua_rawgeti(L, entry, kWrapper);
            lua_rawset(L, table);
        }
    }
    lua_settop(L, top);
}

}  // namespace

void toluafix_fastform_note(lua_State* L, const char* name, const ToluafixFastForm* form) {
    const int table = lua_gettop(L);
    lua_pushstring(L, name);
    lua_rawget(L, table);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, table);
        return;
    }
    pushEntries(L);
    lua_createtable(L, 5, 0);
    const int entry = lua_gettop(L);
    lua_pushvalue(L, table);
    lua_rawseti(L, entry, kTable);
    lua_pushstring(L, name);
    lua_rawseti(L, entry, kName);
    lua_pushvalue(L, table + 1);
    lua_rawseti(L, entry, kWrapper);
    lua_pushlightuserdata(L, const_cast<ToluafixFastForm*>(form));
    lua_rawseti(L, entry, kForm);
    lua_pushvalue(L, entry);
    lua_rawseti(L, table + 2, static_cast<int>(lua_objlen(L, table + 2)) + 1);
    if (compiledLookupInUse(L)) place(L, entry, true);
    lua_settop(L, table);
}

void toluafix_internal::placeFastForms(lua_State* L, bool on) {
    const int top = lua_gettop(L);
    pushEntries(L);
    const int entries = top + 1;
    const int count = static_cast<int>(lua_objlen(L, entries));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, entries, i);
        place(L, lua_gettop(L), on);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

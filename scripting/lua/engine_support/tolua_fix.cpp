// tolua_fix.cpp: registry bookkeeping of engine objects and handler functions.
#include "tolua_fix.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <random>

#include "LuaBindingInternals.h"
#include "base/CCObject.h"

namespace {

const char kPtrMapping[] = "toluafix_refid_ptr_mapping";
const char kTypeMapping[] = "toluafix_refid_type_mapping";
const char kFunctionMapping[] = "toluafix_refid_function_mapping";
const char kOwnedMapping[] = "toluafix_refid_owned_mapping";
const char kObjectBoxes[] = "toluafix_object_uboxes";  // ubox -> true, for every engine object class
const char kLiveObjects[] = "toluafix_live_objects";   // address -> id, while the object lives

int s_function_ref_id = 0;

std::uintptr_t makeObjectSecret() {
    // The clock and an address (which the loader places at random) stand in
    // when the system has no random device.
    std::uintptr_t secret = static_cast<std::uintptr_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            reinterpret_cast<std::uintptr_t>(&s_function_ref_id) * 0xD6E8FEB86659FD93u;
    try {
        std::random_device device;
        secret ^= (static_cast<std::uintptr_t>(device()) << 32) ^ device();
    } catch (...) {
    }
    return secret;
}

void newRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void pushRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

}  // namespace

const std::uintptr_t toluafix_object_secret = makeObjectSecret();

void toluafix_push_ubox(lua_State* L, const char* type) {
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (!lua_isnil(L, -1)) return;
    }
    lua_pop(L, 1);
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void toluafix_forget_collector(lua_State* L, void* ptr) {
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void toluafix_note_object_class(lua_State* L, int mt) {
    if (mt < 0) mt = lua_gettop(L) + mt + 1;
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, mt);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    pushRegistryTable(L, kObjectBoxes);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        newRegistryTable(L, kObjectBoxes);
        pushRegistryTable(L, kObjectBoxes);
    }
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

namespace {

// Clears the object's values kept by address in the tables of the other
// trees of classes than the one at own (a cast to a base its class table
// does not name, or a function that returns it as such a base).
void clearOtherBoxes(lua_State* L, void* ptr, int own) {
    pushRegistryTable(L, kObjectBoxes);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int boxes = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, boxes) != 0) {
        lua_pop(L, 1);
        if (lua_istable(L, -1) && !lua_rawequal(L, -1, own)) {
            lua_pushlightuserdata(L, ptr);
            lua_rawget(L, -2);
            if (lua_type(L, -1) == LUA_TUSERDATA) {
                void** box = static_cast<void**>(lua_touserdata(L, -1));
                if (box != nullptr) *box = nullptr;
                lua_pushlightuserdata(L, ptr);
                lua_pushnil(L);
                lua_rawset(L, -4);
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

// A count kept per object id in a registry table (absent: 0).
int idCount(lua_State* L, const char* table, int refid) {
    if (refid == 0) return 0;
    pushRegistryTable(L, table);
    int count = 0;
    if (lua_istable(L, -1)) {
        lua_pushinteger(L, refid);
        lua_rawget(L, -2);
        count = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return count;
}

void setIdCount(lua_State* L, const char* table, int refid, int count) {
    pushRegistryTable(L, table);
    if (!lua_istable(L, -1)) {
        if (count <= 0) {
            lua_pop(L, 1);
            return;
        }
        lua_pop(L, 1);
        newRegistryTable(L, table);
        pushRegistryTable(L, table);
    }
    lua_pushinteger(L, refid);
    if (count > 0)
        lua_pushinteger(L, count);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Takes one from the count: 1 when there was one, else 0 and nothing changes.
int takeIdCount(lua_State* L, const char* table, int refid) {
    const int count = idCount(L, table, refid);
    if (count <= 0) return 0;
    setIdCount(L, table, refid, count - 1);
    return 1;
}

}  // namespace

void toluafix_open(lua_State* L) {
    newRegistryTable(L, kPtrMapping);
    newRegistryTable(L, kTypeMapping);
    newRegistryTable(L, kFunctionMapping);
    newRegistryTable(L, kOwnedMapping);
    newRegistryTable(L, kLiveObjects);
}

namespace {

// Holds an engine object for the length of its push. Creating the userdata (or
// a registry entry) may run a collection step, and the step may run a script's
// finalizer that lets go of the object: without this hold it would die between
// being recorded and being boxed, and the script would get a value pointing at
// freed memory. Released here, it dies with its userdata in place, which its
// destructor then clears. An object whose count is already 0 is being
// destroyed by the caller, and one whose id field is not its own is no object
// this hold can count.
class PushHold {
public:
    PushHold(void* ptr, int* p_refid) {
        CCObject* obj = static_cast<CCObject*>(ptr);
        if (&obj->m_nLuaID == p_refid && obj->retainCount() > 0) {
            m_obj = obj;
            m_obj->retain();
        }
    }
    ~PushHold() {
        if (m_obj != nullptr) m_obj->release();
    }
    PushHold(const PushHold&) = delete;
    PushHold& operator=(const PushHold&) = delete;

private:
    CCObject* m_obj = nullptr;
};

}  // namespace

namespace {

// Gives the userdata at ud the class metatable at mt, as the object's box
// shows it: tagged when mt is an engine object class's.
void showAs(lua_State* L, int ud, int mt, const std::type_info* cls) {
    lua_pushvalue(L, mt);
    lua_setmetatable(L, ud);
    ToluafixObjectBox* box = toluafix_object_box(L, ud);
    if (box == nullptr) return;
    // Only pushes write the box, each with a class the object is: the class
    // it had stays true when this push knows none.
    if (cls != nullptr) box->cls = cls;
    const bool tagged = toluafix_internal::isObjectClass(L, mt);
    box->kind = toluafix_box_kind(box, tagged ? ToluafixBoxKind::TaggedObject : ToluafixBoxKind::Object);
}

// True when the userdata at ud already shows a class that counts as the type
// (the type itself or a class below it): the runtime's table of bases says so.
bool showsAtLeast(lua_State* L, int ud, const char* type) {
    if (!lua_getmetatable(L, ud)) return false;
    lua_pushstring(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool counts = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, type);
            lua_rawget(L, -2);
            counts = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return counts;
}

// The runtime's push of a value by address (one userdata per address in the
// table of its tree of classes), made here for engine objects so that their
// userdata are boxes that carry their kind.
void pushObject(lua_State* L, void* ptr, const char* type, const std::type_info* cls) {
    const int top = lua_gettop(L);
    luaL_getmetatable(L, type);
    if (!lua_istable(L, -1)) {
        // No class of that name: nothing to show the object as.
        lua_settop(L, top);
        lua_pushnil(L);
        return;
    }
    const int mt = top + 1;
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, mt);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    const int ubox = top + 2;
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, ubox);
    const int ud = top + 3;
    // Scripts reach the table (every class table holds it as tolua_ubox): a
    // value there that is not this object's own box is neither handed out nor
    // written, and a new box takes its place.
    const bool own = lua_type(L, ud) == LUA_TUSERDATA && lua_objlen(L, ud) >= sizeof(void*) &&
                     *static_cast<void**>(lua_touserdata(L, ud)) == ptr;
    if (own) {
        const void* shown = nullptr;
        if (lua_getmetatable(L, ud)) {
            shown = lua_topointer(L, -1);
            lua_pop(L, 1);
        }
        if (shown != lua_topointer(L, mt) && !showsAtLeast(L, ud, type)) showAs(L, ud, mt, cls);
    } else {
        lua_pop(L, 1);
        auto* box = static_cast<ToluafixObjectBox*>(lua_newuserdata(L, sizeof(ToluafixObjectBox)));
        *box = ToluafixObjectBox{ptr, toluafix_box_kind(box, ToluafixBoxKind::Object), cls};
        lua_pushlightuserdata(L, ptr);
        lua_pushvalue(L, ud);
        lua_rawset(L, ubox);
        showAs(L, ud, mt, cls);
        // No peer yet: the runtime's mark for that is the registry.
        lua_pushvalue(L, TOLUA_NOPEER);
        lua_setfenv(L, ud);
    }
    lua_replace(L, mt);
    lua_settop(L, mt);
}

// The object's id, or the next one no other object shown to scripts holds.
// The object counter wraps after 2^32 objects (days of a game that makes a few
// hundred a frame) and hands out 0 and the ids of objects made at start-up that
// still live: two objects under one id would share their records, and the
// first to go would take the other's along, leaving its script value pointing
// at freed memory when it went in turn.
int freeRefid(lua_State* L, int uid, void* ptr) {
    pushRegistryTable(L, kPtrMapping);
    const bool known = lua_istable(L, -1);
    unsigned int id = static_cast<unsigned int>(uid);
    for (;;) {
        if (id != 0) {
            if (!known) break;
            lua_pushinteger(L, static_cast<int>(id));
            lua_rawget(L, -2);
            const void* holder = lua_touserdata(L, -1);
            lua_pop(L, 1);
            if (holder == nullptr || holder == ptr) break;
        }
        ++id;
    }
    lua_pop(L, 1);
    return static_cast<int>(id);
}

}  // namespace

void toluafix_untag_object(lua_State* L, int idx) {
    if (ToluafixObjectBox* box = toluafix_tagged_box(L, idx)) box->kind = toluafix_box_kind(box, ToluafixBoxKind::Object);
}

int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type,
                                   const std::type_info* cls) {
    if (ptr == nullptr || p_refid == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    const PushHold hold(ptr, p_refid);
    if (*p_refid == 0) {
        *p_refid = freeRefid(L, uid, ptr);
        uid = *p_refid;

        pushRegistryTable(L, kPtrMapping);
        lua_pushinteger(L, uid);
        lua_pushlightuserdata(L, ptr);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, kTypeMapping);
        lua_pushinteger(L, uid);
        lua_pushstring(L, type);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, kLiveObjects);
        if (lua_istable(L, -1)) {
            lua_pushlightuserdata(L, ptr);
            lua_pushinteger(L, uid);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    pushObject(L, ptr, type, cls);
    return 0;
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid) {
    if (refid == 0) return -1;
    const int top = lua_gettop(L);

    setIdCount(L, kOwnedMapping, refid, 0);

    pushRegistryTable(L, kPtrMapping);  // ptr_mapping
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);  // ptr_mapping ptr
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (ptr == nullptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, kLiveObjects);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, -2);
        const bool mine = lua_tointeger(L, -1) == refid;
        lua_pop(L, 1);
        if (mine) {
            lua_pushlightuserdata(L, ptr);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);

    pushRegistryTable(L, kTypeMapping);  // type_mapping
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);  // type_mapping type
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        std::printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        return -1;
    }
    // Copy the name before the only reference to the Lua string goes.
    char typeName[256];
    std::snprintf(typeName, sizeof typeName, "%s", lua_tostring(L, -1));
    lua_pop(L, 1);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    toluafix_forget_collector(L, ptr);

    toluafix_push_ubox(L, typeName);  // ubox
    clearOtherBoxes(L, ptr, lua_gettop(L));
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);  // ubox ud
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    if (!lua_isuserdata(L, -1)) {
        lua_settop(L, top);
        std::printf("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n",
                    refid, ptr, typeName);
        return -1;
    }
    void** box = static_cast<void**>(lua_touserdata(L, -1));
    if (box != nullptr) *box = nullptr;
    lua_pop(L, 1);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, top);
    return 0;
}

bool toluafix_is_live_object(lua_State* L, const void* ptr) {
    if (ptr == nullptr) return false;
    pushRegistryTable(L, kLiveObjects);
    int refid = 0;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<void*>(ptr));
        lua_rawget(L, -2);
        refid = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (refid == 0) return false;
    // The id's own record must still name this address.
    pushRegistryTable(L, kPtrMapping);
    bool live = false;
    if (lua_istable(L, -1)) {
        lua_pushinteger(L, refid);
        lua_rawget(L, -2);
        live = lua_touserdata(L, -1) == ptr;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return live;
}

int toluafix_script_refs(lua_State* L, int refid) { return idCount(L, kOwnedMapping, refid); }

void toluafix_add_script_ref(lua_State* L, int refid) {
    if (refid == 0) return;
    setIdCount(L, kOwnedMapping, refid, idCount(L, kOwnedMapping, refid) + 1);
}

int toluafix_take_script_ref(lua_State* L, int refid) { return takeIdCount(L, kOwnedMapping, refid); }

int toluafix_ref_function(lua_State* L, int lo, int def) {
    (void)def;
    if (!lua_isfunction(L, lo)) return 0;
    const int function = lo < 0 ? lua_gettop(L) + lo + 1 : lo;
    pushRegistryTable(L, kFunctionMapping);
    // Ids stay positive (0 and below mean no handler) and apart: after 2^31 - 1
    // registrations (weeks of a game that registers a few handlers a frame) the
    // counter starts again from 1 and passes over the ids still registered,
    // whose holders would otherwise call the new function, and lose it when
    // they let theirs go.
    do {
        s_function_ref_id = s_function_ref_id >= INT_MAX || s_function_ref_id < 0 ? 1 : s_function_ref_id + 1;
        lua_rawgeti(L, -1, s_function_ref_id);
        const bool taken = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!taken) break;
    } while (true);
    lua_pushinteger(L, s_function_ref_id);
    lua_pushvalue(L, function);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_function_ref_id;
}

int toluafix_set_last_function_refid(int last) {
    const int before = s_function_ref_id;
    s_function_ref_id = last;
    return before;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, kFunctionMapping);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, kFunctionMapping);
    if (lua_istable(L, -1)) {
        lua_pushinteger(L, refid);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    (void)type;
    (void)def;
    const int abs = lo < 0 ? -lo : lo;
    if (lua_gettop(L) >= abs && lua_isfunction(L, lo)) return 1;
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}

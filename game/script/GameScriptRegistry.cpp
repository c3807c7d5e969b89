// GameScriptRegistry.cpp: registration of the game's services on the Lua state.
#include "GameScriptRegistry.h"

#include <cstring>
#include <vector>

#include <tolua++.h>

#include "LuaBindingSupport.h"

namespace {

// Each entry becomes one global Lua number, so a name must be unique across all the tables below:
// a repeat would overwrite the earlier value.
struct Constant {
    const char* name;
    int value;
};

// One step of tolua_Game_open. The slots, not the class list, fix the registration order and the
// names tolua_Game_addClass accepts. A count of 0 skips the constants loop, so the null table is
// never read.
struct ClassSlot {
    const char* name;
    const Constant* constants;
    std::size_t constantCount;
};

// These values repeat the enum in SocketConnection.h by hand. Change both together, or scripts
// will compare getSocketState with stale numbers.
const Constant kSocketConstants[] = {
    {"kSocketNone", 0},    {"kSocketWait", 1},      {"kSocketSuccess", 2}, {"kSocketFail", 3},
    {"kConnectWait", 4},   {"kConnectSuccess", 5},  {"kConnectFail", 6},
};
const Constant kAnimationConstants[] = {{"kRemove", 0}, {"kNotRemove", 1}, {"kAsChild", 2}};
const Constant kNumberToConstants[] = {
    {"kNtoNone", 0}, {"kNtoCCLabelTTF", 1}, {"kNtoCCLabelBMFont", 2}, {"kNtoCCLabelAtlas", 3},
    {"kNtoUILabel", 4},
};
const Constant kProgressToConstants[] = {
    {"kPtoNone", 0}, {"kPtoCCProgressTimer", 1}, {"kPtoUILoadingBar", 2}};
const Constant kVersionUpdateConstants[] = {
    {"kUpdateNone", 0}, {"kUpdateProgress", 1}, {"kUpdateFail", 2}, {"kUpdateSuccess", 3}};

// Expands to two initializers, the pointer and the entry count, so kAnimationConstants yields a
// count of 3. It needs a real array; a pointer would give a wrong count.
#define GAME_CONSTANTS(table) table, sizeof(table) / sizeof((table)[0])

// Registration order of the class tables.
const ClassSlot kSlots[] = {
    {"CommonApi", nullptr, 0},
    {"Request", nullptr, 0},
    {"Response", nullptr, 0},
    {"SocketConnection", GAME_CONSTANTS(kSocketConstants)},
    {"Animation", GAME_CONSTANTS(kAnimationConstants)},
    {"NumberTo", GAME_CONSTANTS(kNumberToConstants)},
    {"ProgressTo", GAME_CONSTANTS(kProgressToConstants)},
    {"VersionUpdate", GAME_CONSTANTS(kVersionUpdateConstants)},
};

// Every name in kSlots must appear here too, because tolua_cclass builds on the metatable that
// tolua_usertype makes for the name. The order here does not matter.
const char* const kTypeNames[] = {"CommonApi", "Request",       "Response",
                                  "SocketConnection", "GraySprite", "Animation",
                                  "VersionUpdate",    "NumberTo",   "ProgressTo"};

// CommonApi has no instances, and the scripts never hold the one
// SocketConnection: their collectors have nothing to free.
int collectNothing(lua_State*) { return 0; }

// A function-local static is built on first use, so tolua_Game_addClass works even from another
// file's static initializer. The reference lets replacements persist until tolua_Game_open reads
// them.
std::vector<GameScriptClass>& registeredClasses() {
    static std::vector<GameScriptClass> classes = {
        {"CommonApi", "", collectNothing, tolua_Game_CommonApi_functions},
        {"Request", "CCObject", tolua_Game_collect_Request, tolua_Game_Request_functions},
        {"Response", "CCObject", tolua_Game_collect_Response, tolua_Game_Response_functions},
        {"SocketConnection", "", collectNothing, tolua_Game_SocketConnection_functions},
        {"VersionUpdate", "CCObject", tolua_Game_collect_VersionUpdate,
         tolua_Game_VersionUpdate_functions},
        {"Animation", "CCActionInterval", tolua_Game_collect_Animation, tolua_Game_Animation_functions},
        {"NumberTo", "CCActionInterval", tolua_Game_collect_NumberTo, tolua_Game_NumberTo_functions},
        {"ProgressTo", "CCActionInterval", tolua_Game_collect_ProgressTo, tolua_Game_ProgressTo_functions},
    };
    return classes;
}

// The result points into the shared vector, so it holds only until that vector grows.
const GameScriptClass* findClass(const char* name) {
    for (const GameScriptClass& cls : registeredClasses()) {
        if (std::strcmp(cls.name, name) == 0) return &cls;
    }
    return nullptr;
}

}  // namespace

void tolua_Game_reg_types(lua_State* L) {
    for (const char* name : kTypeNames) tolua_usertype(L, name);
}

// The struct is copied but its strings are not: name and base must outlive the registry, as
// literals do.
bool tolua_Game_addClass(const GameScriptClass& cls) {
    if (cls.name == nullptr) return false;
    bool known = false;
    // A name without a slot would never be visited by tolua_Game_open, so it is refused here.
    // "GraySprite" is a declared type name, yet it returns false.
    for (const ClassSlot& slot : kSlots) known = known || std::strcmp(slot.name, cls.name) == 0;
    if (!known) return false;
    for (GameScriptClass& existing : registeredClasses()) {
        if (std::strcmp(existing.name, cls.name) == 0) {
            // The whole entry is replaced, with nothing merged. A replacement for "NumberTo" with
            // a null collector therefore loses the built-in one and gets collectNothing.
            existing = cls;
            return true;
        }
    }
    registeredClasses().push_back(cls);
    return true;
}

int tolua_Game_open(lua_State* L) {
    tolua_open(L);
    tolua_Game_reg_types(L);
    // A null module name stands for the global table, so the classes and constants registered
    // below become globals.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    for (const ClassSlot& slot : kSlots) {
        const GameScriptClass* cls = findClass(slot.name);
        // The pointer is tested before it is read, since an added table may have a null base. ""
        // gives false, as for CommonApi; "CCObject" gives true.
        const bool engineObject = cls != nullptr && cls->base != nullptr && *cls->base != '\0';
        if (cls != nullptr) {
            tolua_cclass(L, slot.name, slot.name, cls->base != nullptr ? cls->base : "",
                         cls->collector != nullptr ? cls->collector : collectNothing);
            // The engine's bindings take such objects as engine objects only when marked.
            if (engineObject) toluafix_mark_ccobject_class(L, slot.name);
            // The engine classes' member lookup, which also refuses a metatable
            // that would make the class chain circular and bounds every walk.
            toluafix_fastclass(L, slot.name);
        }
        // Constants live in the global table, not in the class's.
        for (std::size_t i = 0; i < slot.constantCount; ++i) {
            tolua_constant(L, slot.constants[i].name, slot.constants[i].value);
        }
        // The class must already exist here: tolua_beginmodule puts its table on the stack for
        // registerFunctions to fill, and tolua_endmodule removes it so the next slot registers
        // into the globals again.
        if (cls != nullptr && cls->registerFunctions != nullptr) {
            tolua_beginmodule(L, slot.name);
            cls->registerFunctions(L);
            tolua_endmodule(L);
        }
    }
    tolua_endmodule(L);
    return 1;
}

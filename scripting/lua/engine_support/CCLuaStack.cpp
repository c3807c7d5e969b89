// CCLuaStack.cpp: the Lua state and the calls into it.
#include "CCLuaStack.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "CCLuaLoader.h"
#include "CCLuaObjcBridge.h"
#include "LuaScrollView.h"
#include "LuaBindingSupport.h"
#include "LuaEngineBindings.h"
#include "base/CCArray.h"
#include "base/CCBool.h"
#include "base/CCDouble.h"
#include "base/CCString.h"
#include "platform/CCCommon.h"
#include "director/ScriptErrorOverlay.h"
#include "platform/CCFileUtils.h"
#include "platform/CrashReporter.h"
#include "support/ccDevMode.h"
#include "support/ccFileSystem.h"
#include "tolua_fix.h"

namespace {

// "file:line" of the Lua function at the level (the file's whole name), or "".
std::string placeAt(lua_State* L, int level) {
    lua_Debug frame;
    if (lua_getstack(L, level, &frame) == 0 || lua_getinfo(L, "Sl", &frame) == 0 || frame.currentline <= 0) {
        return std::string();
    }
    const char* source = frame.source != nullptr && frame.source[0] == '@' ? frame.source + 1 : frame.short_src;
    return std::string(source) + ":" + std::to_string(frame.currentline);
}

// The replacement of the global `print`: a game prints nothing, but for its
// developer (--dev) each call is one line on standard output (and in the log),
// after the place of the call, its values separated by tabs as the runtime's
// own print separates them.
int lua_print(lua_State* L) {
    if (!ccDevMode()) return 0;
    const int count = lua_gettop(L);
    std::string line = placeAt(L, 1);
    line += line.empty() ? "[script] " : ": ";
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (text == nullptr) return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1) line += '\t';
        line.append(text, length);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Every byte of the values, as the runtime's own print writes them.
    CCLuaLog(line.data(), line.size());
    return 0;
}

const luaL_Reg kGlobalFunctions[] = {{"print", lua_print}, {nullptr, nullptr}};

// True when the file begins as a precompiled chunk does. (Read without
// waiting: the file may have been replaced by a FIFO since it was looked at.)
bool beginsPrecompiled(const char* name) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char first = 0;
    const bool precompiled = read(fd, &first, 1) == 1 && first == '\033';
    close(fd);
    return precompiled;
}

// The refusal of the file functions: raised (dofile) or answered nil and the
// message (loadfile), as the second upvalue says; the message (on the top of
// the stack) follows the calling script's place.
int refuseFile(lua_State* L) {
    lua_pushnil(L);
    lua_insert(L, -2);
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
    if (lua_toboolean(L, lua_upvalueindex(2))) return lua_error(L);
    return 2;
}

// dofile and loadfile open their file with fopen, which waits for good on a
// FIFO: what is there instead of a file is refused (and logged) before the
// library function, the first upvalue, sees it. A precompiled chunk in the
// writable directory is refused as require refuses it, and only source text
// is loaded from there (mode "t"), so a file replaced after the look is refused
// all the same. The second upvalue says whether a refusal is raised (dofile)
// or answered nil and a message.
int checkedFileFunction(lua_State* L) {
    // (A number names the file its text names, as the runtime reads it.)
    const int kind = lua_type(L, 1);
    const char* name = kind == LUA_TSTRING || kind == LUA_TNUMBER ? lua_tostring(L, 1) : nullptr;
    if (name != nullptr && access(name, F_OK) == 0 && !CCFileUtils::isRegularFile(name)) {
        lua_pushfstring(L, "cannot read %s (not a regular file)", name);
        return refuseFile(L);
    }
    if (name != nullptr && engine_lua_in_writable_directory(name)) {
        if (beginsPrecompiled(name)) {
            engine_lua_push_precompiled_refusal(L, name);
            return refuseFile(L);
        }
        if (lua_toboolean(L, lua_upvalueindex(2))) {
            // dofile: the runtime's own takes no mode.
            lua_settop(L, 1);
            if (luaL_loadfilex(L, name, "t") != 0) return lua_error(L);
            lua_call(L, 0, LUA_MULTRET);
            return lua_gettop(L) - 1;
        }
        // loadfile(name, mode, env)
        if (lua_gettop(L) < 2) lua_settop(L, 2);
        lua_pushliteral(L, "t");
        lua_replace(L, 2);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void checkFileArgumentOf(lua_State* L, const char* function, bool raises) {
    lua_getglobal(L, function);
    lua_pushboolean(L, raises ? 1 : 0);
    lua_pushcclosure(L, checkedFileFunction, 2);
    lua_setglobal(L, function);
}

// The runtime shortens a source name past its fixed limit to "..." and its
// tail, in messages and tracebacks alike. The string on top of the stack gets
// the whole names back, from the frames on the stack whose source is a file.
void restoreLongSourceNames(lua_State* L) {
    std::string text = lua_tostring(L, -1);
    bool changed = false;
    lua_Debug frame;
    for (int level = 0; level < 64 && lua_getstack(L, level, &frame) != 0; ++level) {
        if (lua_getinfo(L, "S", &frame) == 0 || frame.source == nullptr || frame.source[0] != '@') continue;
        const std::string shortName = frame.short_src;
        if (shortName.compare(0, 3, "...") != 0) continue;
        const std::string fullName = frame.source + 1;
        for (size_t at = text.find(shortName); at != std::string::npos;
             at = text.find(shortName, at + fullName.size())) {
            text.replace(at, shortName.size(), fullName);
            changed = true;
        }
    }
    if (!changed) return;
    lua_pop(L, 1);
    lua_pushlstring(L, text.data(), text.size());
}

// Pushes the message at index 1, then where it was raised, for a message
// handler. A leading native frame (error, assert) is left out, so the first
// line names the script that failed.
void pushTraceback(lua_State* L) {
    size_t size = 0;
    const char* text = lua_tolstring(L, 1, &size);
    // A zero byte in the message is written \0: the rest of the message, which the
    // log and the panel lost after it, is kept.
    std::string message = text != nullptr ? std::string(text, size) : "(error object is not a string)";
    for (size_t at = message.find('\0'); at != std::string::npos; at = message.find('\0', at + 2)) {
        message.replace(at, 1, "\\0");
    }
    lua_Debug frame;
    int level = 1;
    if (lua_getstack(L, 1, &frame) != 0 && lua_getinfo(L, "S", &frame) != 0 && frame.what != nullptr &&
        std::strcmp(frame.what, "C") == 0 && lua_getstack(L, 2, &frame) != 0) {
        level = 2;
    }
    luaL_traceback(L, L, message.c_str(), level);
    restoreLongSourceNames(L);
}

// Logs "[LUA ERROR] " and the error's text, its traceback whole: a log line holds
// kMaxLogLen bytes, and the end of a longer one (a message that writes out a whole
// table) was cut, traceback and all. The message is cut instead, between two
// characters, with how much of it was left out.
void logScriptError(const char* text) {
    static const char kPrefix[] = "[LUA ERROR] ";
    std::string line = text;
    const size_t room = static_cast<size_t>(kMaxLogLen) - 1 - (sizeof(kPrefix) - 1);
    if (line.size() > room) {
        size_t traceback = line.find("\nstack traceback:");
        if (traceback == std::string::npos) traceback = line.size();
        const std::string tail = line.substr(traceback);
        const std::string note = " ... (" + std::to_string(traceback) + " bytes of message in all)";
        // A traceback is some twenty frames: the message keeps at least its start.
        const size_t keep = room > tail.size() + note.size() + 256 ? room - tail.size() - note.size() : 256;
        size_t cut = std::min(keep, traceback);
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line = line.substr(0, cut) + note + tail;
    }
    CCLog("%s%s", kPrefix, line.c_str());
}

// The message handler of a script file: the message, then where it was raised.
int scriptFileTraceback(lua_State* L) {
    pushTraceback(L);
    return 1;
}

// The message handler of calls into scripts for the game's developer (--dev):
// the error and its traceback are shown on screen; the scripts' own
// __G__TRACKBACK__ then reports it as without --dev, and when there is none,
// the log does.
int developerTraceback(lua_State* L) {
    pushTraceback(L);
    const char* text = lua_tostring(L, -1);
    // A handler that fails every frame is logged once while its error is shown.
    const bool repeated = ScriptErrorOverlay::isShown() && ScriptErrorOverlay::text() == text;
    ScriptErrorOverlay::show(text);
    lua_getglobal(L, "__G__TRACKBACK__");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        if (!repeated) logScriptError(text);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// The state a crash report takes its script traceback from.
lua_State* s_crashState = nullptr;

void putText(int fd, const char* text) { ccWriteAll(fd, text, std::strlen(text)); }

// The running script's frames, for a crash report: from a signal handler, so
// with write(2) alone; the frames are read, never changed.
void writeCrashTraceback(int fd) {
    lua_State* L = s_crashState;
    lua_Debug frame;
    int written = 0;
    for (int level = 0; L != nullptr && level < 64 && lua_getstack(L, level, &frame) != 0; ++level) {
        if (lua_getinfo(L, "Sln", &frame) == 0) continue;
        const char* source = frame.source != nullptr && frame.source[0] == '@' ? frame.source + 1 : frame.short_src;
        char line[24];
        int at = sizeof(line) - 1;
        line[at] = '\0';
        unsigned int rest = frame.currentline > 0 ? static_cast<unsigned int>(frame.currentline) : 0;
        do {
            line[--at] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0 && at > 0);
        putText(fd, "\t");
        putText(fd, frame.what != nullptr && std::strcmp(frame.what, "C") == 0 ? "[C]" : source);
        if (frame.currentline > 0) {
            putText(fd, ":");
            putText(fd, line + at);
        }
        if (frame.name != nullptr) {
            putText(fd, ": in function '");
            putText(fd, frame.name);
            putText(fd, "'");
        } else if (frame.what != nullptr && std::strcmp(frame.what, "main") == 0) {
            putText(fd, ": in main chunk");
        }
        putText(fd, "\n");
        ++written;
    }
    if (written == 0) putText(fd, "\t(no script was running)\n");
}

// Registry (light userdata key): the coroutine library's own resume function.
char s_resumeKey;

// The coroutine that thread L is running on its behalf: when L's innermost
// frame is coroutine.resume, the coroutine it was given; when it is a wrapped
// coroutine's function, the coroutine that function holds. Null when L runs
// no coroutine, or the one found is not active (started, not yet returned,
// yielded or failed).
lua_State* resumedCoroutine(lua_State* L) {
    lua_Debug frame;
    if (lua_getstack(L, 0, &frame) == 0 || lua_getinfo(L, "f", &frame) == 0) return nullptr;
    lua_pushlightuserdata(L, &s_resumeKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool resume = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 1);
    const bool found = resume ? lua_getlocal(L, &frame, 1) != nullptr
                              : lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1) != nullptr;
    lua_State* co = found && lua_type(L, -1) == LUA_TTHREAD ? lua_tothread(L, -1) : nullptr;
    lua_pop(L, found ? 2 : 1);
    if (co == nullptr || co == L || lua_status(co) != 0 || lua_getstack(co, 0, &frame) == 0) return nullptr;
    return co;
}

// Called protected by pushGlobal: the global named by its argument.
int readGlobal(lua_State* L) {
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

// Pushes the global of that name as a script reads it (a metatable of the
// globals may give it), or nil when reading it raises: scripts may guard their
// globals with an __index that raises for a name never set, and the engine
// reads globals outside any protected call, where an error ends the process.
void pushGlobal(lua_State* L, const char* name) {
    if (lua_getmetatable(L, LUA_GLOBALSINDEX) == 0) {
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        return;
    }
    lua_pop(L, 1);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_pushcfunction(L, readGlobal);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// Calls from the engine into scripts nested deeper than this are refused. A
// handler that raises its own event again from inside itself, without end,
// otherwise nests the engine's frames and the runtime's until the process runs
// out of native stack: the runtime, unlike standard Lua 5.1 (which stops at
// 200), sets no bound on calls from C. No game nests more than a few.
const int kMaxNestedCalls = 200;

// Stands in for the function of a call refused for its depth: the refusal is
// an error of that call, reported as any other.
int refuseNestedCall(lua_State* L) {
    return luaL_error(L, "script calls from the engine nested more than %d deep: the call is refused",
                      kMaxNestedCalls);
}

// A Lua number as an int, truncated toward zero; out-of-range values wrap like
// the 64-bit integer they truncate to, NaN gives 0 (a plain cast is undefined).
int numberToInt(lua_Number v) { return toluafix_num<int>(v); }

}  // namespace

CCLuaStack* CCLuaStack::create() {
    CCLuaStack* stack = new CCLuaStack();
    stack->init();
    stack->autorelease();
    return stack;
}

CCLuaStack::CCLuaStack() : m_state(nullptr), m_callFromLua(0) {}

CCLuaStack::~CCLuaStack() {
    // Only a replaced script engine gets here; its state is of no further use.
    if (m_state != nullptr && s_crashState == m_state) {
        s_crashState = nullptr;
        CrashReporter::setScriptTraceback(nullptr);
    }
    if (m_state != nullptr) {
        toluafix_closing_state(m_state);
        lua_close(m_state);
        m_state = nullptr;
    }
}

bool CCLuaStack::init() {
    m_ownerThread = std::this_thread::get_id();
    m_state = luaL_newstate();
    luaL_openlibs(m_state);
    tolua_Engine_open(m_state);
    tolua_Armature_open(m_state);
    toluafix_open(m_state);

    luaL_register(m_state, "_G", kGlobalFunctions);
    lua_pop(m_state, 1);
    checkFileArgumentOf(m_state, "dofile", true);
    checkFileArgumentOf(m_state, "loadfile", false);

    // Modules come from the game's folders through the engine's loader, never
    // from the machine's Lua folders (or native libraries in the working
    // directory); empty paths also keep those out of require's messages.
    lua_getglobal(m_state, "package");
    lua_pushliteral(m_state, "");
    lua_setfield(m_state, -2, "path");
    lua_pushliteral(m_state, "");
    lua_setfield(m_state, -2, "cpath");
    lua_pop(m_state, 1);

    CCLuaObjcBridge::luaopen(m_state);
    tolua_ScrollView_open(m_state);

    lua_pushlightuserdata(m_state, &s_resumeKey);
    lua_getglobal(m_state, "coroutine");
    lua_getfield(m_state, -1, "resume");
    lua_remove(m_state, -2);
    lua_rawset(m_state, LUA_REGISTRYINDEX);

    addLuaLoader(engine_lua_loader);
    s_crashState = m_state;
    CrashReporter::setScriptTraceback(writeCrashTraceback);
    return true;
}

void CCLuaStack::addSearchPath(const char* path) {
    lua_getglobal(m_state, "package");
    lua_getfield(m_state, -1, "path");
    const char* current = lua_tostring(m_state, -1);
    lua_pushfstring(m_state, "%s;%s/?.lua", current != nullptr ? current : "", path != nullptr ? path : "");
    lua_setfield(m_state, -3, "path");
    lua_pop(m_state, 2);
}

void CCLuaStack::addLuaLoader(lua_CFunction func) {
    if (func == nullptr) return;
    lua_getglobal(m_state, "package");
    lua_getfield(m_state, -1, "loaders");
    if (lua_istable(m_state, -1)) {
        const int count = static_cast<int>(lua_objlen(m_state, -1));
        for (int i = count; i >= 2; --i) {
            lua_rawgeti(m_state, -1, i);
            lua_rawseti(m_state, -2, i + 1);
        }
        lua_pushcfunction(m_state, func);
        lua_rawseti(m_state, -2, 2);
    }
    lua_pop(m_state, 2);
}

void CCLuaStack::removeScriptObjectByCCObject(CCObject* pObj) {
    if (pObj != nullptr) toluafix_remove_ccobject_by_refid(m_state, pObj->m_nLuaID);
}

void CCLuaStack::removeScriptHandler(int nHandler) { toluafix_remove_function_by_refid(m_state, nHandler); }

int CCLuaStack::reallocateScriptHandler(int nHandler) {
    if (!pushFunctionByHandler(nHandler)) return -1;
    return toluafix_ref_function(m_state, lua_gettop(m_state), 0);
}

int CCLuaStack::executeString(const char* codes) {
    luaL_loadstring(m_state, codes != nullptr ? codes : "");
    return executeFunction(0);
}

int CCLuaStack::executeScriptFile(const char* filename) {
    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    const std::string name = filename != nullptr ? filename : "";
    const std::string fullPath = fileUtils->fullPathForFilename(name.c_str());
    // Named as the module loader names modules: by the name asked for, so that
    // messages give a script's path in the game's folders.
    const std::string chunkName = "@" + name;

    ++m_callFromLua;
    lua_pushcfunction(m_state, scriptFileTraceback);
    const int handler = lua_gettop(m_state);
    unsigned long size = 0;
    unsigned char* data = fileUtils->getFileData(fullPath.c_str(), "rb", &size);
    int error;
    if (data == nullptr) {
        lua_pushfstring(m_state, "cannot open %s", fullPath.c_str());
        error = LUA_ERRFILE;
    } else {
        error = engine_lua_loadbuffer(m_state, reinterpret_cast<const char*>(data), size, chunkName.c_str(),
                                      fullPath.c_str());
        delete[] data;
        if (error == 0) error = lua_pcall(m_state, 0, LUA_MULTRET, handler);
    }
    --m_callFromLua;
    assert(m_callFromLua >= 0 && "m_callFromLua >= 0");

    if (error != 0) {
        const char* message = lua_tostring(m_state, -1);
        if (message == nullptr) message = "(error object is not a string)";
        logScriptError(message);
        if (ccDevMode()) ScriptErrorOverlay::show(message);
        lua_settop(m_state, handler - 1);
        return 1;
    }
    // The chunk's results stay for the caller, without the handler below them.
    lua_remove(m_state, handler);
    return 0;
}

int CCLuaStack::executeGlobalFunction(const char* functionName) {
    pushGlobal(m_state, functionName != nullptr ? functionName : "");
    if (!lua_isfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        return 0;
    }
    return executeFunction(0);
}

void CCLuaStack::clean() { lua_settop(m_state, 0); }

void CCLuaStack::pushInt(int intValue) { lua_pushinteger(m_state, intValue); }

void CCLuaStack::pushFloat(float floatValue) { lua_pushnumber(m_state, floatValue); }

void CCLuaStack::pushBoolean(bool boolValue) { lua_pushboolean(m_state, boolValue ? 1 : 0); }

void CCLuaStack::pushString(const char* stringValue) {
    if (stringValue == nullptr)
        lua_pushnil(m_state);
    else
        lua_pushstring(m_state, stringValue);
}

void CCLuaStack::pushString(const char* stringValue, int length) {
    if (stringValue == nullptr || length < 0)
        lua_pushnil(m_state);
    else
        lua_pushlstring(m_state, stringValue, static_cast<size_t>(length));
}

void CCLuaStack::pushNil() { lua_pushnil(m_state); }

void CCLuaStack::pushCCObject(CCObject* objectValue, const char* typeName) {
    if (objectValue == nullptr) {
        lua_pushnil(m_state);
        return;
    }
    toluafix_pushusertype_ccobject(m_state, static_cast<int>(objectValue->m_uID), &objectValue->m_nLuaID,
                                   objectValue, typeName != nullptr ? typeName : "CCObject");
}

void CCLuaStack::pushCCLuaValue(const CCLuaValue& value) {
    switch (value.getType()) {
        case CCLuaValueTypeInt:
            pushInt(value.intValue());
            break;
        case CCLuaValueTypeFloat:
            pushFloat(value.floatValue());
            break;
        case CCLuaValueTypeBoolean:
            pushBoolean(value.booleanValue());
            break;
        case CCLuaValueTypeString:
            pushString(value.stringValue().c_str());
            break;
        case CCLuaValueTypeDict:
            pushCCLuaValueDict(value.dictValue());
            break;
        case CCLuaValueTypeArray:
            pushCCLuaValueArray(value.arrayValue());
            break;
        case CCLuaValueTypeCCObject:
            pushCCObject(value.ccobjectValue(), value.getCCObjectTypename().c_str());
            break;
    }
}

void CCLuaStack::pushCCLuaValueDict(const CCLuaValueDict& dict) {
    lua_newtable(m_state);
    for (const auto& entry : dict) {
        lua_pushstring(m_state, entry.first.c_str());
        pushCCLuaValue(entry.second);
        lua_rawset(m_state, -3);
    }
}

void CCLuaStack::pushCCLuaValueArray(const CCLuaValueArray& array) {
    lua_newtable(m_state);
    int index = 1;
    for (const CCLuaValue& value : array) {
        pushCCLuaValue(value);
        lua_rawseti(m_state, -2, index++);
    }
}

bool CCLuaStack::pushFunctionByHandler(int nHandler) {
    toluafix_get_function_by_refid(m_state, nHandler);
    if (!lua_isfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        return false;
    }
    return true;
}

int CCLuaStack::installTraceback(int functionIndex) {
    if (ccDevMode()) {
        lua_pushcfunction(m_state, developerTraceback);
        lua_insert(m_state, functionIndex - 1);
        return functionIndex - 1;
    }
    pushGlobal(m_state, "__G__TRACKBACK__");
    if (!lua_isfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        return 0;
    }
    lua_insert(m_state, functionIndex - 1);
    return functionIndex - 1;
}

void CCLuaStack::refuseWhenNestedTooDeep(int numArgs) {
    if (m_callFromLua < kMaxNestedCalls) return;
    lua_pushcfunction(m_state, refuseNestedCall);
    lua_replace(m_state, -(numArgs + 2));
}

int CCLuaStack::executeFunction(int numArgs) {
    const int functionIndex = -(numArgs + 1);
    if (!lua_isfunction(m_state, functionIndex)) {
        lua_pop(m_state, numArgs + 1);
        return 0;
    }
    const int traceback = installTraceback(functionIndex);
    refuseWhenNestedTooDeep(numArgs);

    ++m_callFromLua;
    const int error = lua_pcall(m_state, numArgs, 1, traceback);
    --m_callFromLua;
    if (error != 0) {
        lua_pop(m_state, traceback == 0 ? 1 : 2);
        return 0;
    }

    int ret = 0;
    if (lua_isnumber(m_state, -1))
        ret = numberToInt(lua_tonumber(m_state, -1));
    else if (lua_isboolean(m_state, -1))
        ret = lua_toboolean(m_state, -1);
    lua_pop(m_state, 1);
    if (traceback != 0) lua_pop(m_state, 1);
    return ret;
}

int CCLuaStack::executeFunctionByHandler(int nHandler, int numArgs) {
    const int below = std::max(0, lua_gettop(m_state) - std::max(0, numArgs));
    int ret = 0;
    if (pushFunctionByHandler(nHandler)) {
        if (numArgs > 0) lua_insert(m_state, -(numArgs + 1));
        ret = executeFunction(numArgs);
    }
    lua_settop(m_state, below);
    return ret;
}

int CCLuaStack::executeFunctionReturnArray(int nHandler, int nNumArgs, int nNummResults, CCArray* pResultArray) {
    // As executeFunctionByHandler: the values below the arguments are those of
    // a script that may wait in an engine call.
    const int below = std::max(0, lua_gettop(m_state) - std::max(0, nNumArgs));
    if (pResultArray == nullptr) {
        lua_settop(m_state, below);
        return 0;
    }
    if (pushFunctionByHandler(nHandler) && nNumArgs > 0) {
        lua_insert(m_state, -(nNumArgs + 1));
        const int functionIndex = -(nNumArgs + 1);
        const int traceback = installTraceback(functionIndex);
        refuseWhenNestedTooDeep(nNumArgs);
        ++m_callFromLua;
        const int error = lua_pcall(m_state, nNumArgs, nNummResults, traceback);
        --m_callFromLua;
        if (error != 0 || nNummResults <= 0) {
            lua_settop(m_state, below);
            return 0;
        }
        for (int i = 0; i < nNummResults; ++i) {
            switch (lua_type(m_state, -1)) {
                case LUA_TBOOLEAN:
                    pResultArray->addObject(CCBool::create(lua_toboolean(m_state, -1) != 0));
                    break;
                case LUA_TNUMBER:
                    pResultArray->addObject(CCDouble::create(lua_tonumber(m_state, -1)));
                    break;
                case LUA_TSTRING:
                    pResultArray->addObject(CCString::create(std::string(lua_tostring(m_state, -1))));
                    break;
                default:
                    // Only a live engine object is kept; nil, tables, functions and
                    // plain values have no object to append.
                    if (toluafix_is_ccobject_value(m_state, -1)) {
                        void* object = tolua_tousertype(m_state, -1, nullptr);
                        if (object != nullptr) pResultArray->addObject(static_cast<CCObject*>(object));
                    }
                    break;
            }
            lua_pop(m_state, 1);
        }
    }
    lua_settop(m_state, below);
    return 1;
}

std::string CCLuaStack::currentPlace() {
    if (std::this_thread::get_id() != m_ownerThread || m_state == nullptr) return std::string();
    // The running thread: the state, or the coroutine it resumed, and so on
    // (bounded: a chain of resumes is bounded by the runtime's C stack).
    lua_State* running = m_state;
    for (int depth = 0; depth < 256; ++depth) {
        lua_State* co = resumedCoroutine(running);
        if (co == nullptr) break;
        running = co;
    }
    lua_Debug frame;
    for (int level = 0; level < 64 && lua_getstack(running, level, &frame) != 0; ++level) {
        if (lua_getinfo(running, "Sl", &frame) == 0 || frame.currentline <= 0) continue;
        const char* source = frame.source != nullptr && frame.source[0] == '@' ? frame.source + 1 : frame.short_src;
        return std::string(source) + ":" + std::to_string(frame.currentline);
    }
    return std::string();
}

bool CCLuaStack::handleAssert(const char* msg) {
    if (m_callFromLua == 0) return false;
    luaL_error(m_state, "ASSERT FAILED ON LUA EXECUTE: %s", msg != nullptr ? msg : "unknown");
    return true;
}

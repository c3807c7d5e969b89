// CCLuaStack.h: the one Lua state of the process: its set-up, running scripts,
// pushing engine values and calling Lua functions by handler id.
#ifndef SCRIPTING_LUA_CCLUASTACK_H
#define SCRIPTING_LUA_CCLUASTACK_H

#include <lua.hpp>
#include <string>
#include <thread>

#include "CCLuaValue.h"
#include "base/CCObject.h"

class CCArray;

class CCLuaStack : public CCObject {
public:
    // Autoreleased; the state is open and populated.
    static CCLuaStack* create();

    CCLuaStack();
    ~CCLuaStack() override;

    // Builds the state: libraries, engine bindings, handler tables, a print
    // that is silent unless the game runs for its developer (--dev), the module
    // loader. Always true.
    bool init();
    lua_State* getLuaState() { return m_state; }

    // Appended to package.path as "<path>/?.lua".
    virtual void addSearchPath(const char* path);
    // Inserted at package.loaders[2], after the preload searcher.
    virtual void addLuaLoader(lua_CFunction func);

    virtual void removeScriptObjectByCCObject(CCObject* pObj);
    virtual void removeScriptHandler(int nHandler);
    // The handler's function under a new id, left on the stack; -1 when none.
    virtual int reallocateScriptHandler(int nHandler);

    // 0 also when the code does not compile or raises.
    virtual int executeString(const char* codes);
    // 0 on success; 1 when the file fails, logged as "[LUA ERROR]", the message
    // and the stack traceback from where it was raised.
    virtual int executeScriptFile(const char* filename);
    virtual int executeGlobalFunction(const char* functionName);

    virtual void clean();
    virtual void pushInt(int intValue);
    virtual void pushFloat(float floatValue);
    virtual void pushBoolean(bool boolValue);
    // Null pushes nil.
    virtual void pushString(const char* stringValue);
    virtual void pushString(const char* stringValue, int length);
    virtual void pushNil();
    // objectValue must not be null.
    virtual void pushCCObject(CCObject* objectValue, const char* typeName);
    virtual void pushCCLuaValue(const CCLuaValue& value);
    virtual void pushCCLuaValueDict(const CCLuaValueDict& dict);
    virtual void pushCCLuaValueArray(const CCLuaValueArray& array);
    virtual bool pushFunctionByHandler(int nHandler);
    // Calls the function below the numArgs arguments at the top. The result is
    // the function's number (truncated) or boolean (1/0) result, else 0; errors
    // give 0 and are reported by the scripts' __G__TRACKBACK__ alone.
    virtual int executeFunction(int numArgs);
    // Arguments already pushed; ends with the stack as it was below them. An
    // event may come while a script waits in an engine call, on the main
    // thread or in a coroutine that the main thread waits on in resume: the
    // values below are that script's, and a collection clears the slots of a
    // waiting thread above its top.
    virtual int executeFunctionByHandler(int nHandler, int numArgs);
    // Results appended to resultArray last first (CCBool, CCDouble, CCString or
    // the userdata's object; other values are skipped). 1 unless resultArray is
    // null or the call fails. Ends with the stack as it was below the
    // arguments, as executeFunctionByHandler does.
    virtual int executeFunctionReturnArray(int nHandler, int nNumArgs, int nNummResults,
                                           CCArray* pResultArray);
    // Raises a Lua error in the running script; false when no script runs.
    virtual bool handleAssert(const char* msg);
    // "file:line" of the innermost Lua function running now (the file's whole
    // name; in the coroutine running now when a script resumed one), "" when
    // none runs or when asked from a thread other than the scripts' own.
    std::string currentPlace();

private:
    // The traceback function below the function at index f, or 0 when none.
    int installTraceback(int functionIndex);
    // Puts a function that raises the refusal in place of the one below the
    // numArgs arguments at the top when calls already nest too deep.
    void refuseWhenNestedTooDeep(int numArgs);

    lua_State* m_state;
    int m_callFromLua;
    std::thread::id m_ownerThread;  // the thread that made the state and runs the scripts
};

#endif

// LuaScrollView.cpp: the script adapters of the scroll and table views and
// their hand-written script functions.
#include "LuaScrollView.h"

#include <string>

#include "CCLuaEngine.h"
#include "LuaBindingSupport.h"
#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCDouble.h"
#include "tolua_fix.h"

namespace {

// Connects scroll and table views to Lua functions. Registering a handler stores the function
// under an id, records that id on the view by event kind, and installs a C++ adapter as delegate
// if the view has none. When the view later calls an adapter, the adapter looks up the handler for
// that kind and passes the event to the script engine; the data source also turns the returned
// values into a size, a cell or a count. The adapters keep no state of their own, so what a script
// registered lives on the view. These strings are the keys under which a view holds its adapters.
const char kDataSourceKey[] = "TableViewDataSource";
const char kDelegateKey[] = "TableViewDelegate";
const char kScrollDelegateKey[] = "ScrollViewDelegate";

// What param points to depends on the kind: the index for size and cell queries, the cell for cell
// events, null for scroll, zoom and the cell count. Events that expect no answer pass null
// results.
int tableViewEvent(int kind, CCTableView* table, void* param, CCArray* results) {
    return CCLuaEngine::defaultEngine()->executeTableViewEvent(kind, table, param, results);
}

void scrollEvent(CCScrollView* view, int kind) {
    if (view == nullptr) return;
    const int handler = view->getScriptHandler(kind);
    // 0 means that no function is registered for this kind, since toluafix_ref_function hands out
    // positive ids.
    if (handler == 0) return;
    CCScriptEngineProtocol* engine = currentScriptEngine();
    if (engine != nullptr) engine->executeEvent(handler, "");
}

// Takes the base view type so that scroll callbacks and cell callbacks can share it. The cast
// yields null for a null view or one that is no table, and the event is then dropped.
void tableEvent(CCScrollView* view, int kind, CCTableViewCell* cell) {
    CCTableView* table = dynamic_cast<CCTableView*>(view);
    if (table == nullptr || table->getScriptHandler(kind) == 0) return;
    tableViewEvent(kind, table, cell, nullptr);
}

// The dictionary that keeps the adapters of a table alive: its user object,
// made when there is none. Null (after a log line) when a script put something
// else there, which must not be used as a dictionary.
CCDictionary* adapterDictionary(CCTableView* table) {
    CCObject* user = table->getUserObject();
    if (user == nullptr) {
        CCDictionary* dict = CCDictionary::create();
        table->setUserObject(dict);
        return dict;
    }
    // Null here makes the callers raise a Lua error instead of replacing the script's object.
    return dynamic_cast<CCDictionary*>(user);
}

// A null self can pass the earlier type check: tolua accepts nil as a user type, and the value of
// a destroyed engine object stays in the script with its address cleared.
bool checkSelf(lua_State* L, void* self, const char* function) {
    if (self != nullptr) return true;
    tolua_error(L, (std::string("invalid 'self' in function '") + function + "'").c_str(), nullptr);
    return false;
}

// Scripts may call setDelegate, but it reads no argument and changes nothing; the adapter is
// installed by registerScriptHandler.
int lua_ScrollView_setDelegate(lua_State*) { return 0; }

// Script arguments are the view, the function and the event kind.
int lua_CCScrollView_registerScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCScrollView", 0, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    CCScrollView* self = static_cast<CCScrollView*>(tolua_tousertype(L, 1, nullptr));
    if (!checkSelf(L, self, "registerScriptHandler")) return 0;
    const int kind = toluafix_num<int>(tolua_tonumber(L, 3, 0));
    // One adapter serves all kinds: registering a scroll and then a zoom handler creates it once
    // and stores two ids. A delegate that is already set stays in place.
    if (self->getDelegate() == nullptr) {
        LuaScrollViewDelegate* delegate = new LuaScrollViewDelegate();
        self->setUserObject(delegate);
        self->holdAdapter(kScrollDelegateKey, delegate);
        self->setDelegate(delegate);
        // Drops the reference from new; from here the view's own holds keep the adapter alive.
        delegate->release();
    }
    // The registry entry keeps the Lua function from being collected, and the view needs to
    // remember just the number.
    const int handler = toluafix_ref_function(L, 2, 0);
    self->registerScriptHandler(handler, kind);
    return 0;
}

// Works like the scroll view version, but keeps the adapter in the user object's dictionary,
// because a table may need a delegate and a data source at the same time.
int lua_CCTableView_registerScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCTableView", 0, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    CCTableView* self = static_cast<CCTableView*>(tolua_tousertype(L, 1, nullptr));
    if (!checkSelf(L, self, "registerScriptHandler")) return 0;
    const int kind = toluafix_num<int>(tolua_tonumber(L, 3, 0));
    if (self->getDelegate() == nullptr) {
        CCDictionary* dict = adapterDictionary(self);
        // Tested before the adapter is made and the function registered, so a failure leaves
        // neither behind.
        if (dict == nullptr) {
            tolua_error(L, "the table view's user object is not a dictionary in function 'registerScriptHandler'",
                        nullptr);
            return 0;
        }
        LUA_TableViewDelegate* delegate = new LUA_TableViewDelegate();
        dict->setObject(delegate, kDelegateKey);
        self->holdAdapter(kDelegateKey, delegate);
        self->setDelegate(delegate);
        delegate->release();
    }
    const int handler = toluafix_ref_function(L, 2, 0);
    self->registerScriptHandler(handler, kind);
    return 0;
}

// Takes no argument beyond the table: the source is created here and gets its answers from the
// handlers registered on the table. A repeated call puts a new adapter under the same key.
int lua_CCTableView_setDataSource(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCTableView", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'setDataSource'.", &err);
        return 0;
    }
    CCTableView* self = static_cast<CCTableView*>(tolua_tousertype(L, 1, nullptr));
    if (!checkSelf(L, self, "setDataSource")) return 0;
    CCDictionary* dict = adapterDictionary(self);
    if (dict == nullptr) {
        tolua_error(L, "the table view's user object is not a dictionary in function 'setDataSource'", nullptr);
        return 0;
    }
    LUA_TableViewDataSource* source = new LUA_TableViewDataSource();
    dict->setObject(source, kDataSourceKey);
    self->holdAdapter(kDataSourceKey, source);
    self->setDataSource(source);
    source->release();
    return 0;
}

int createTable(lua_State* L, const CCSize& size, CCNode* container) {
    LUA_TableViewDataSource* source = new LUA_TableViewDataSource();
    CCTableView* table = CCTableView::create(source, size, container);
    if (table == nullptr) {
        // No table took the source, so the reference from new is the one to give back.
        source->release();
        return 0;
    }
    // The script has not received the table yet and so has registered no handlers; the source
    // reports 0 cells and the table starts empty.
    table->reloadData();
    CCDictionary* dict = new CCDictionary();
    dict->setObject(source, kDataSourceKey);
    table->setUserObject(dict);
    table->holdAdapter(kDataSourceKey, source);
    // The table now holds the dictionary and the dictionary holds the source, so both creation
    // references can go.
    dict->release();
    source->release();
    int id = static_cast<int>(table->m_uID);
    // Passed by address because the first push writes the chosen id into the object; a nonzero
    // value tells later pushes that it is already recorded.
    int* luaId = &table->m_nLuaID;
    toluafix_pushusertype_ccobject(L, id, luaId, table, "CCTableView");
    return 1;
}

int lua_CCTableView_create(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "CCTableView", 0, &err) ||
        (tolua_isvaluenil(L, 2, &err) || !tolua_isusertype(L, 2, "CCSize", 0, &err)) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'create'.", &err);
        return 0;
    }
    // Copied out of the userdata, so the size no longer depends on a Lua value that could be
    // collected.
    const CCSize size = *static_cast<CCSize*>(toluafix_tovalue(L, 2, nullptr, "const CCSize"));
    return createTable(L, size, nullptr);
}

// Handles create(size) as well as create(size, container): the third argument is optional, and a
// missing or nil one gives a null container.
int lua_CCTableView_create_container(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "CCTableView", 0, &err) ||
        (tolua_isvaluenil(L, 2, &err) || !tolua_isusertype(L, 2, "CCSize", 0, &err)) ||
        !tolua_isusertype(L, 3, "CCNode", 1, &err) || !tolua_isnoobj(L, 4, &err)) {
        // Reached when the arguments do not fit. For create(size, 5) the number is no CCNode, and
        // the function called here then raises the error over the extra argument.
        return lua_CCTableView_create(L);
    }
    const CCSize size = *static_cast<CCSize*>(toluafix_tovalue(L, 2, nullptr, "const CCSize"));
    CCNode* container = static_cast<CCNode*>(tolua_tousertype(L, 3, nullptr));
    return createTable(L, size, container);
}

int lua_CCTableViewCell_new(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "CCTableViewCell", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'new'.", &err);
        return 0;
    }
    CCTableViewCell* cell = new CCTableViewCell();
    // The autorelease pool takes over the creation reference, so the cell dies when the pool
    // drains unless something has retained it by then.
    cell->autorelease();
    int id = static_cast<int>(cell->m_uID);
    int* luaId = &cell->m_nLuaID;
    toluafix_pushusertype_ccobject(L, id, luaId, cell, "CCTableViewCell");
    return 1;
}

// Opens the class table registered under the type name; false when there is none.
bool pushClassTable(lua_State* L, const char* type) {
    // Pushes nil for an unknown name, which is popped again below: the stack grows by one table on
    // true and is unchanged on false.
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// Expects the class table on top of the stack and leaves it there. The raw write bypasses
// metamethods and replaces an existing entry of that name.
void setFunction(lua_State* L, const char* name, lua_CFunction fn) {
    lua_pushstring(L, name);
    lua_pushcfunction(L, fn);
    lua_rawset(L, -3);
}

}  // namespace

void LuaScrollViewDelegate::scrollViewDidScroll(CCScrollView* view) { scrollEvent(view, kScrollViewScriptScroll); }

void LuaScrollViewDelegate::scrollViewDidZoom(CCScrollView* view) { scrollEvent(view, kScrollViewScriptZoom); }

void LUA_TableViewDelegate::scrollViewDidScroll(CCScrollView* view) {
    tableEvent(view, kScrollViewScriptScroll, nullptr);
}

void LUA_TableViewDelegate::scrollViewDidZoom(CCScrollView* view) { tableEvent(view, kScrollViewScriptZoom, nullptr); }

void LUA_TableViewDelegate::tableCellTouched(CCTableView* table, CCTableViewCell* cell) {
    // Without a cell there is nothing to report, so the handler is not called.
    if (cell != nullptr) tableEvent(table, kTableCellTouched, cell);
}

void LUA_TableViewDelegate::tableCellHighlight(CCTableView* table, CCTableViewCell* cell) {
    if (cell != nullptr) tableEvent(table, kTableCellHighLight, cell);
}

void LUA_TableViewDelegate::tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) {
    if (cell != nullptr) tableEvent(table, kTableCellUnhighLight, cell);
}

void LUA_TableViewDelegate::tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) {
    if (cell != nullptr) tableEvent(table, kTableCellWillRecycle, cell);
}

CCSize LUA_TableViewDataSource::tableCellSizeForIndex(CCTableView* table, unsigned int idx) {
    if (table == nullptr || table->getScriptHandler(kTableCellSizeForIndex) == 0) return CCSize(0, 0);
    CCArray* results = CCArray::create();
    tableViewEvent(kTableCellSizeForIndex, table, &idx, results);
    // Exactly two values are needed. If they arrive last first, as executeFunctionReturnArray
    // appends them, a handler ending in "return 60, 320" gives a cell 320 wide and 60 high.
    if (results->count() != 2) return CCSize(0, 0);
    CCDouble* width = dynamic_cast<CCDouble*>(results->objectAtIndex(0));
    CCDouble* height = dynamic_cast<CCDouble*>(results->objectAtIndex(1));
    // A result that is not a number, such as a string, fails the cast and gives an empty size.
    if (width == nullptr || height == nullptr) return CCSize(0, 0);
    return CCSize(toluafix_num<float>(width->getValue()), toluafix_num<float>(height->getValue()));
}

CCTableViewCell* LUA_TableViewDataSource::tableCellAtIndex(CCTableView* table, unsigned int idx) {
    // The function that supplies cells is looked up under kTableCellSizeAtIndex, although its
    // result is a cell and not a size.
    if (table == nullptr || table->getScriptHandler(kTableCellSizeAtIndex) == 0) return nullptr;
    CCArray* results = CCArray::create();
    tableViewEvent(kTableCellSizeAtIndex, table, &idx, results);
    if (results->count() == 0) return nullptr;
    // Null when the first result is some other kind of object.
    return dynamic_cast<CCTableViewCell*>(results->objectAtIndex(0));
}

unsigned int LUA_TableViewDataSource::numberOfCellsInTableView(CCTableView* table) {
    if (table == nullptr || table->getScriptHandler(kNumberOfCellsInTableView) == 0) return 0;
    CCArray* results = CCArray::create();
    tableViewEvent(kNumberOfCellsInTableView, table, nullptr, results);
    if (results->count() == 0) return 0;
    CCDouble* count = dynamic_cast<CCDouble*>(results->objectAtIndex(0));
    if (count == nullptr) return 0;
    const double value = count->getValue();
    // Negative, NaN or absurd counts from a script show nothing.
    if (!(value >= 0.0) || value > 1.0e7) return 0;
    // The range test above keeps this conversion defined; a fraction is cut off, so 12.7 gives 12
    // cells.
    return static_cast<unsigned int>(value);
}

// Has to run after the bindings that register these classes, since a class whose table is absent
// is skipped. Each block pops its table, leaving the stack level.
int tolua_ScrollView_open(lua_State* L) {
    if (pushClassTable(L, "CCScrollView")) {
        setFunction(L, "setDelegate", lua_ScrollView_setDelegate);
        setFunction(L, "registerScriptHandler", lua_CCScrollView_registerScriptHandler);
        lua_pop(L, 1);
    }
    if (pushClassTable(L, "CCTableView")) {
        setFunction(L, "setDelegate", lua_ScrollView_setDelegate);
        setFunction(L, "setDataSource", lua_CCTableView_setDataSource);
        setFunction(L, "create", lua_CCTableView_create);
        // Replaces the entry set just before, so scripts reach the size-only version through this
        // function's fallback.
        setFunction(L, "create", lua_CCTableView_create_container);
        setFunction(L, "registerScriptHandler", lua_CCTableView_registerScriptHandler);
        lua_pop(L, 1);
    }
    if (pushClassTable(L, "CCTableViewCell")) {
        setFunction(L, "new", lua_CCTableViewCell_new);
        lua_pop(L, 1);
    }
    return 0;
}

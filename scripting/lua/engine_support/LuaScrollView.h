// LuaScrollView.h: scripts drive scroll views and table views through
// adapters that forward the controls' delegate and data-source calls to the
// Lua handlers registered on the view.
#ifndef SCRIPTING_LUA_LUASCROLLVIEW_H
#define SCRIPTING_LUA_LUASCROLLVIEW_H

#include <lua.hpp>

#include "base/CCObject.h"
#include "control/CCScrollView.h"
#include "control/CCTableView.h"

class LuaScrollViewDelegate : public CCObject, public CCScrollViewDelegate {
public:
    void scrollViewDidScroll(CCScrollView* view) override;
    void scrollViewDidZoom(CCScrollView* view) override;
};

class LUA_TableViewDelegate : public CCObject, public CCTableViewDelegate {
public:
    void scrollViewDidScroll(CCScrollView* view) override;
    void scrollViewDidZoom(CCScrollView* view) override;
    void tableCellTouched(CCTableView* table, CCTableViewCell* cell) override;
    void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) override;
    void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) override;
    void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) override;
};

class LUA_TableViewDataSource : public CCObject, public CCTableViewDataSource {
public:
    CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) override;
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override;
    unsigned int numberOfCellsInTableView(CCTableView* table) override;
};

// Adds setDelegate, setDataSource, create, registerScriptHandler and new to
// the "CCScrollView", "CCTableView" and "CCTableViewCell" class tables, to
// those only that the bindings already registered.
int tolua_ScrollView_open(lua_State* L);

#endif

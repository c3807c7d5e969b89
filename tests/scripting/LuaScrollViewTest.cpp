// LuaScrollViewTest.cpp: the scroll-view and table-view script functions and
// adapters. The engine bindings register no class tables for these controls,
// so the test registers them itself to reach the functions from Lua.
#include <string>

#include "LuaBindingSupport.h"
#include "LuaScrollView.h"
#include "control/CCScrollView.h"
#include "control/CCTableView.h"
#include "nodes/CCNode.h"
#include "support/LuaTestFixture.h"
#include "tolua_fix.h"

namespace {

int reloadTable(lua_State* L) {
    CCTableView* table = static_cast<CCTableView*>(tolua_tousertype(L, 1, nullptr));
    if (table != nullptr) table->reloadData();
    return 0;
}

// Registers the three class tables (once per Lua state) and the functions of
// the script adapters on them.
void registerControlClasses(lua_State* L) {
    lua_getglobal(L, "CCTableViewCell");
    const bool done = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (done) return;
    tolua_usertype(L, "CCScrollView");
    tolua_usertype(L, "CCTableView");
    tolua_usertype(L, "CCTableViewCell");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CCScrollView", "CCScrollView", "CCLayer", nullptr);
    tolua_cclass(L, "CCTableView", "CCTableView", "CCScrollView", nullptr);
    tolua_cclass(L, "CCTableViewCell", "CCTableViewCell", "CCNode", nullptr);
    tolua_endmodule(L);
    for (const char* name : {"CCScrollView", "CCTableView", "CCTableViewCell"}) toluafix_mark_ccobject_class(L, name);
    tolua_ScrollView_open(L);
    lua_register(L, "reloadTable", reloadTable);
}

}  // namespace

class LuaScrollView : public LuaHostTest {
protected:
    std::string run(const std::string& code) {
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            std::string err = lua_tostring(L, -1);
            lua_pop(L, 1);
            return err;
        }
        return "";
    }

    template <typename T>
    T* global(const char* name) {
        lua_getglobal(L, name);
        T* value = static_cast<T*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return value;
    }
};

TEST_F(LuaScrollView, TheEngineBindingsAloneReachNoControlFunctions) {
    lua_getglobal(L, "CCTableViewCell");
    const bool registeredByAnotherTest = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (registeredByAnotherTest) GTEST_SKIP() << "this process registered the classes already";
    EXPECT_EQ(run("assert(CCTableView == nil or CCTableView.create == nil)\n"
                  "assert(CCScrollView == nil or CCScrollView.registerScriptHandler == nil)"),
              "");
}

TEST_F(LuaScrollView, ATableViewDrivenFromLua) {
    registerControlClasses(L);
    ASSERT_EQ(run("tv = CCTableView:create(CCSizeMake(32, 100))\n"
                  "assert(tolua.type(tv) == 'CCTableView')\n"
                  "madeCells, touched, scrolled = 0, nil, 0\n"
                  "tv:registerScriptHandler(function(t) return 3 end, 8)\n"
                  "tv:registerScriptHandler(function(t, i) return 40, 100 end, 6)\n"
                  "tv:registerScriptHandler(function(t, i)\n"
                  "  madeCells = madeCells + 1\n"
                  "  return CCTableViewCell:new()\n"
                  "end, 7)\n"
                  "tv:registerScriptHandler(function(t, c) touched = tolua.type(c) end, 2)\n"
                  "tv:registerScriptHandler(function(t) scrolled = scrolled + 1 end, 0)\n"),
              "");
    CCTableView* table = global<CCTableView>("tv");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->shownCellCount(), 0u) << "no cells before the script reloads";
    ASSERT_EQ(run("reloadTable(tv)"), "");
    // Handler results arrive last first: (40, 100) is 100 wide and 40 high.
    EXPECT_EQ(table->getContentSize().height, 120.0f);
    CCSize size = table->getDataSource()->tableCellSizeForIndex(table, 0);
    EXPECT_EQ(size.width, 100.0f);
    EXPECT_EQ(size.height, 40.0f);
    EXPECT_EQ(table->shownCellCount(), 3u);
    ASSERT_NE(table->cellAtIndex(1), nullptr);

    table->getDelegate()->tableCellTouched(table, table->cellAtIndex(1));
    table->setContentOffset(CCPoint(0, 0));
    EXPECT_EQ(run("assert(touched == 'CCTableViewCell', tostring(touched))\nassert(scrolled > 0)"), "");

    // A cell handler giving nil or a number gives no cell; a second handler of a
    // kind replaces the first and keeps the one delegate.
    CCTableViewDelegate* delegate = table->getDelegate();
    ASSERT_EQ(run("tv:registerScriptHandler(function() return nil end, 7)"), "");
    EXPECT_EQ(table->getDataSource()->tableCellAtIndex(table, 0), nullptr);
    ASSERT_EQ(run("tv:registerScriptHandler(function() return 5 end, 7)"), "");
    EXPECT_EQ(table->getDataSource()->tableCellAtIndex(table, 0), nullptr);
    EXPECT_EQ(table->getDelegate(), delegate);
    // A failing handler counts as no answer.
    ASSERT_EQ(run("tv:registerScriptHandler(function() error('no count') end, 8)"), "");
    EXPECT_EQ(table->getDataSource()->numberOfCellsInTableView(table), 0u);
    ASSERT_EQ(run("tv:registerScriptHandler(function() return -4 end, 8)"), "");
    EXPECT_EQ(table->getDataSource()->numberOfCellsInTableView(table), 0u);

    // setDataSource swaps in a new adapter kept by the user-object dictionary.
    CCTableViewDataSource* source = table->getDataSource();
    ASSERT_EQ(run("tv:setDataSource()\ntv:setDelegate(nil)"), "");
    EXPECT_NE(table->getDataSource(), source);
    EXPECT_EQ(run("tv = nil"), "");
}

TEST_F(LuaScrollView, ScrollHandlersAndArgumentErrors) {
    registerControlClasses(L);
    CCScrollView* view = CCScrollView::create(CCSize(20, 20));
    stack->pushCCObject(view, "CCScrollView");
    lua_setglobal(L, "sv");
    ASSERT_EQ(run("got = nil\nsv:registerScriptHandler(function(arg) got = arg end, 0)"), "");
    view->setContentOffset(CCPoint(0, -3));
    EXPECT_EQ(run("assert(got == '', tostring(got))"), "");
    EXPECT_NE(view->getUserObject(), nullptr);

    struct Case { const char* code; const char* error; };
    const Case cases[] = {
        {"sv:registerScriptHandler(function() end)", "error in function 'registerScriptHandler'"},
        {"sv:registerScriptHandler(1, 0)", "error in function 'registerScriptHandler'"},
        {"CCTableView.registerScriptHandler(sv, function() end, 0)", "error in function 'registerScriptHandler'"},
        {"CCTableView:create(nil)", "error in function 'create'"},
        {"CCTableView:create(CCSizeMake(1, 1), 5)", "error in function 'create'"},
        {"CCTableView.setDataSource(sv)", "error in function 'setDataSource'"},
        {"CCTableViewCell.new(5)", "error in function 'new'"},
        // A user object that is not a dictionary is never used as one.
        {"local t = CCTableView:create(CCSizeMake(10, 10))\nt:setUserObject(CCNode:create())\n"
         "t:registerScriptHandler(function() end, 2)",
         "not a dictionary"},
        {"local t = CCTableView:create(CCSizeMake(10, 10))\nt:setUserObject(CCNode:create())\nt:setDataSource()",
         "not a dictionary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string err = run(c.code);
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
    // A container overload: created with a node to hold the cells.
    EXPECT_EQ(run("local c = CCNode:create()\nlocal t = CCTableView:create(CCSizeMake(10, 10), c)\n"
                  "assert(tolua.type(t) == 'CCTableView')\nsv = nil"),
              "");
}

// A script may give a view a user object of its own (or none) after its
// handlers are registered: the adapters that call those handlers live on, and
// the view goes on scrolling and laying out through them.
TEST_F(LuaScrollView, AdaptersOutliveAUserObjectTheScriptReplaces) {
    registerControlClasses(L);
    CCScrollView* view = CCScrollView::create(CCSize(20, 20));
    view->retain();
    stack->pushCCObject(view, "CCScrollView");
    lua_setglobal(L, "sv");
    ASSERT_EQ(run("heard = 0\nsv:registerScriptHandler(function() heard = heard + 1 end, 0)\n"
                  "sv:setUserObject(CCNode:create())"),
              "");
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    view->setContentOffset(CCPoint(0, -3));
    EXPECT_EQ(run("assert(heard == 1, tostring(heard))"), "");
    view->release();

    struct Case {
        const char* replace;
    };
    const Case cases[] = {{"tv:setUserObject(nil)"}, {"tv:setUserObject(CCDictionary:create())"},
                          {"tv:setUserObject(CCNode:create())"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace);
        ASSERT_EQ(run(std::string("tv = CCTableView:create(CCSizeMake(32, 30))\n"
                                  "tv:registerScriptHandler(function() return 2 end, 8)\n"
                                  "tv:registerScriptHandler(function() return 10, 32 end, 6)\n"
                                  "tv:registerScriptHandler(function() return CCTableViewCell:new() end, 7)\n"
                                  "recycled = 0\n"
                                  "tv:registerScriptHandler(function() recycled = recycled + 1 end, 5)\n") +
                          c.replace),
                  "");
        CCTableView* table = global<CCTableView>("tv");
        ASSERT_NE(table, nullptr);
        table->retain();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        table->reloadData();
        EXPECT_EQ(table->shownCellCount(), 2u);
        table->reloadData();
        EXPECT_EQ(run("assert(recycled == 2, tostring(recycled))"), "");
        table->release();
    }
    EXPECT_EQ(run("sv = nil\ntv = nil"), "");
}

// Handlers that reload the table from inside the table's own questions and
// notices, some with fewer rows: the table ends in step with its container,
// each shown row once, and the handlers that always reload end too.
TEST_F(LuaScrollView, HandlersThatReloadOrScrollTheirOwnTable) {
    registerControlClasses(L);
    const char* setup =
        "tv = CCTableView:create(CCSizeMake(32, 30))\n"
        "n = 6\n"
        "tv:registerScriptHandler(function() return n end, 8)\n"
        "tv:registerScriptHandler(function() return 10, 32 end, 6)\n"
        "tv:registerScriptHandler(function() return CCTableViewCell:new() end, 7)\n";
    struct Case {
        const char* handler;
    };
    const Case cases[] = {
        {"tv:registerScriptHandler(function() reloadTable(tv) return n end, 8)"},
        {"tv:registerScriptHandler(function() reloadTable(tv) return 10, 32 end, 6)"},
        {"tv:registerScriptHandler(function() if n > 2 then n = 2 reloadTable(tv) end return 10, 32 end, 6)"},
        {"tv:registerScriptHandler(function() reloadTable(tv) return CCTableViewCell:new() end, 7)"},
        {"tv:registerScriptHandler(function() n = 2 reloadTable(tv) end, 5)"},
        {"tv:registerScriptHandler(function() reloadTable(tv) end, 5)"},
        {"tv:registerScriptHandler(function() reloadTable(tv) end, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        ASSERT_EQ(run(std::string(setup) + c.handler), "");
        CCTableView* table = global<CCTableView>("tv");
        ASSERT_NE(table, nullptr);
        table->retain();
        table->reloadData();
        table->setContentOffset(CCPoint(0, -10));
        table->reloadData();
        table->setContentOffset(CCPoint(0, 0));
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        // Every cell on the container is a shown one, of its own index.
        unsigned int onContainer = table->getContainer()->getChildrenCount();
        EXPECT_EQ(onContainer, table->shownCellCount());
        for (unsigned int i = 0; i < 6; ++i) {
            CCTableViewCell* cell = table->cellAtIndex(i);
            if (cell != nullptr) {
                EXPECT_EQ(cell->getIdx(), i);
            }
        }
        table->release();
        ASSERT_EQ(run("tv = nil\nn = 6"), "");
    }
}

// A table's questions and notices asked while a script waits in an engine call
// inside a coroutine that only its resume holds: the main thread, waiting in
// that resume, keeps its values, so a collection inside the coroutine leaves
// the coroutine alive and the resume gets its results.
TEST_F(LuaScrollView, TableQuestionsFromInsideACoroutineLeaveTheWaitingThreadsValues) {
    registerControlClasses(L);
    ASSERT_EQ(run("tv = CCTableView:create(CCSizeMake(32, 30))\n"
                  "tv:registerScriptHandler(function() return 3 end, 8)\n"
                  "tv:registerScriptHandler(function() return 10, 32 end, 6)\n"
                  "tv:registerScriptHandler(function() return CCTableViewCell:new() end, 7)\n"),
              "");
    EXPECT_EQ(run("local r = {coroutine.resume(coroutine.create(function(x)\n"
                  "  reloadTable(tv)\n"
                  "  local ok, e = coroutine.resume(coroutine.create(function()\n"
                  "    collectgarbage() local t = {} for i = 1, 1000 do t[i] = {i} end collectgarbage()\n"
                  "  end))\n"
                  "  assert(ok, e)\n"
                  "  return x\n"
                  "end), 'kept')}\n"
                  "assert(r[1] and r[2] == 'kept', tostring(r[2]))"),
              "");
    EXPECT_EQ(run("local v = coroutine.wrap(function(p) reloadTable(tv) collectgarbage() return p .. '!' end)('q')\n"
                  "assert(v == 'q!', tostring(v))"),
              "");
    EXPECT_EQ(run("tv = nil"), "");
}

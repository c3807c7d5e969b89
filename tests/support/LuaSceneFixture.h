// LuaSceneFixture.h: the Lua host over a running director on a headless 64x96
// surface view, and step scripts: a script of tests/scripts returns a table of
// functions that the test calls between frames.
#ifndef TESTS_SCRIPTING_LUASCENEFIXTURE_H
#define TESTS_SCRIPTING_LUASCENEFIXTURE_H

#include "LuaTestFixture.h"
#include "director/CCDirector.h"
#include "platform/CCEGLView.h"
#include "platform/EAGLView.h"

class LuaSceneTest : public LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        EAGLView::setHeadless(true);
        m_view = EAGLView::viewWithFrame(CCRect(0, 0, 64, 96), kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES,
                                         false, nullptr, false, 0);
        ASSERT_NE(m_view, nullptr);
        m_view->retain();
        CCEGLView* glView = CCEGLView::sharedOpenGLView();
        glView->updateFrameSizeFromSurface();
        glView->setDesignResolutionSize(64, 96, kResolutionExactFit);
        CCEGLViewProtocol::resetTouchSlots();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(glView);
    }

    void TearDown() override {
        stack->executeString("steps = nil");
        // The director's next pass purges it (scenes out, caches purged).
        if (CCDirector* current = CCDirector::sharedDirectorIfAny()) {
            current->end();
            current->mainLoop();
        }
        CCEGLViewProtocol::resetTouchSlots();
        CCEGLView::sharedOpenGLView()->setTouchDelegate(nullptr);
        if (m_view != nullptr) {
            m_view->removeFromSuperview();
            m_view->release();
        }
        LuaHostTest::TearDown();
    }

    // One display-link pass: a frame is drawn and the frame's pool drained.
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) director->mainLoop();
    }

    // Runs the script and keeps the table it returns as the global `steps`.
    std::string loadSteps(const std::string& script) {
        return run("steps = assert(dofile('" + scriptsDir() + "/" + script + "'))");
    }

    // Calls steps[name](arg); "" or the error with its traceback.
    std::string step(const std::string& name, const std::string& arg = "") {
        return run("return steps['" + name + "']('" + arg + "')");
    }

    // Runs a chunk; "" or the error with its traceback.
    std::string run(const std::string& code) {
        lua_getglobal(L, "debug");
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
        const int handler = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, handler) != 0) {
            result = lua_tostring(L, -1);
        }
        lua_settop(L, handler - 1);
        return result;
    }

    CCDirector* director = nullptr;
    EAGLView* m_view = nullptr;
};

#endif

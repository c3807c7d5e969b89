// PlatformBench.cpp: the CPU cost of one main-loop pass with an empty scene, and the time
// from a window event to the touch handler.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "input/CCTouch.h"
#include "input/CCTouchDispatcher.h"
#include "layers_scenes/CCScene.h"
#include "platform/CCEGLView.h"
#include "platform/EAGLView.h"

namespace {

// A headless 320x480 surface with a director on it, for the length of one benchmark.
class Stage {
public:
    Stage() {
        EAGLView::setHeadless(true);
        view = EAGLView::viewWithFrame(CCRect(0, 0, 320, 480), kEAGLColorFormatRGBA8, 0, false,
                                       nullptr, false, 0);
        // Leaves director null too, so ok() is false and the destructor skips both of its blocks.
        if (view == nullptr) return;
        // Keeps the view alive until the release() in the destructor, whatever happens to the pool
        // in between.
        view->retain();
        CCEGLView* glView = CCEGLView::sharedOpenGLView();
        glView->updateFrameSizeFromSurface();
        glView->setDesignResolutionSize(320, 480, kResolutionExactFit);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(glView);
        director->runWithScene(CCScene::create());
    }
    ~Stage() {
        if (director != nullptr) {
            // end() only requests the shutdown; the mainLoop() pass after it carries it out. Both
            // must run while the view still exists, hence before the block below.
            director->end();
            director->mainLoop();
        }
        if (view != nullptr) {
            view->removeFromSuperview();
            view->release();
        }
        // Comes last so that objects autoreleased during the shutdown above are let go as well.
        CCPoolManager::purgePoolManager();
    }
    bool ok() const { return view != nullptr && director != nullptr; }

    EAGLView* view = nullptr;
    CCDirector* director = nullptr;
};

void BM_MainLoopEmptyScene(benchmark::State& state) {
    // Built before the timed loop and destroyed after it, so the surface and director set-up stay
    // out of the figure.
    Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    for (auto _ : state) {
        stage.director->mainLoop();
    }
    state.counters["frames"] = stage.director->getTotalFrames();
}
BENCHMARK(BM_MainLoopEmptyScene)->Unit(benchmark::kMicrosecond);

class Claimer : public CCObject, public CCTouchDelegate {
public:
    long touches = 0;
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++touches;
        // Returning true claims the touch, which together with the swallowing flag given at
        // registration keeps it from delegates further down.
        return true;
    }
};

void BM_MouseEventToTouchHandler(benchmark::State& state) {
    Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    Claimer* claimer = new Claimer();
    stage.director->getTouchDispatcher()->addTargetedDelegate(claimer, 0, true);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 200;
    // Copied after button and position are filled in, so the release matches the press in
    // everything but its type.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    for (auto _ : state) {
        // One touch: pushed as a window event, pumped, mapped and dispatched.
        SDL_PushEvent(&down);
        // Each press gets its release in the same iteration, so no touch is still open when the
        // next begins. SDL copies pushed events, which is why the same two can be pushed again and
        // again.
        SDL_PushEvent(&up);
        stage.view->pollEvents();
    }
    state.counters["touches"] = static_cast<double>(claimer->touches);
    // The delegate is taken off the dispatcher before the last release, so the dispatcher is not
    // left pointing at a deleted object.
    stage.director->getTouchDispatcher()->removeDelegate(claimer);
    claimer->release();
}
BENCHMARK(BM_MouseEventToTouchHandler)->Unit(benchmark::kMicrosecond);

}  // namespace

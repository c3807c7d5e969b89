// ListViewBench.cpp: a list view of 10,000 data items scrolled by a drag for 600
// frames (each frame: one move, one scheduler step, the list drawn): ms per
// frame and the number of live item widgets.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchWindow.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCArray.h"
#include "base/CCPointExtension.h"
#include "director/CCDirector.h"
#include "gui/Layout.h"
#include "gui/UIListView.h"
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "scheduler/CCScheduler.h"
#include "shaders/ccGLStateCache.h"
#include "nodes/CCNode.h"

namespace {

constexpr int kDataItems = 10000;
constexpr int kFrames = 600;

bool glReady() { return benchWindow(480, 480) != nullptr; }

// Accepts every refill inside the data, as a script serving the list would.
class Server : public CCObject {
public:
    void onEvent(CCObject* sender, ListViewEventType type) {
        // The list reports other event types through the same callback; counting those would
        // inflate refills.
        if (type != LISTVIEW_EVENT_UPDATE_CHILD) return;
        UIListView* list = static_cast<UIListView*>(sender);
        const int index = list->getUpdateDataIndex();
        // The answer goes back through the list itself: indices 0 to 9999 are accepted, while -1
        // or 10000 is refused.
        list->setUpdateSuccess(index >= 0 && index < kDataItems);
        ++refills;
    }
    long refills = 0;
};

void BM_ListViewScroll600Frames(benchmark::State& state) {
    if (!glReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    // Lives outside the loop because each list is handed a pointer to it, and so that refills adds
    // up over all iterations.
    Server server;
    double liveItems = 0;
    for (auto _ : state) {
        UIListView* list = UIListView::create();
        list->retain();
        list->setSize(CCSize(480, 480));
        // Twelve items of height 50 make 600 units against a view of 480. Their y runs from 430
        // down to -120, so item 9 at y -20 is cut by the lower edge and items 10 and 11 start
        // wholly below it.
        for (int i = 0; i < 12; ++i) {
            Layout* item = Layout::create();
            item->setSize(CCSize(480, 50));
            item->setBackGroundColorType(LAYOUT_COLOR_SOLID);
            item->setBackGroundColor(ccc3(static_cast<GLubyte>(i * 20), 80, 160));
            item->setPosition(ccp(0, 430 - 50 * i));
            list->addChild(item);
        }
        list->addEventListener(&server, listvieweventselector(Server::onEvent));
        list->initChildWithDataLength(kDataItems);
        // The list is in no running scene, so its renderer is entered by hand here and left again
        // by onExit() before the release.
        list->getRenderer()->onEnter();
        float y = 0;
        list->onTouchBegan(ccp(240, y));
        for (int f = 0; f < kFrames; ++f) {
            // Over 600 frames the drag covers 18,000 units, or 360 item heights, so y runs far
            // beyond the 480-unit view.
            y += 30;
            list->onTouchMoved(ccp(240, y));
            scheduler->update(1.0f / 60.0f);
            list->getRenderer()->visit();
        }
        list->onTouchEnded(ccp(240, y));
        liveItems = static_cast<double>(list->getChildren()->count());
        list->getRenderer()->onExit();
        list->release();
        // Emptying the pool in each iteration keeps autoreleased objects from piling up from one
        // run to the next.
        CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
    }
    // The library multiplies this by the iterations, divides by the measured time and inverts the
    // result. With 600 * 1e-3 = 0.6, an iteration of 0.3 s gives 0.3 / 0.6 = 0.5 ms per frame.
    // Building and releasing the list lie inside the loop, so they are part of the figure.
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(kFrames) * 1e-3,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    state.counters["live_items"] = liveItems;
    state.counters["refills_per_run"] =
        static_cast<double>(server.refills) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ListViewScroll600Frames)->Unit(benchmark::kMillisecond);

}  // namespace

// GuiBench.cpp: loading a generated layout document of 500 widgets (ms to parse
// the JSON, ms to build the widget tree) and a touch dispatched through a layer
// holding such a tree (us per began + ended pair).
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "platform/CCConfiguration.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"
#include "gui/UIHelper.h"
#include "gui/UIInputManager.h"
#include "gui/UILayer.h"
#include "gui/UIWidget.h"
#include "input/CCTouch.h"
#include "platform/CCFileUtils.h"
#include "reader/CCSGUIReader.h"
#include "reader/CSJsonDictionary.h"
#include "reader/DictionaryHelper.h"

namespace {

// Builds a JSON layout as text and times the stages of turning it into widgets, then a touch sent
// through the result. Parsing works on the text in memory, building starts from a dictionary
// parsed beforehand, and loading goes through a file and covers both. The benchmarks that create
// widgets call glReady first, since it opens the window and sets the director's size, and they
// skip when it fails. The document text, the window and the file path are each made on first use
// and then shared. Pools pushed and popped inside the timed loops keep autoreleased objects from
// piling up across iterations.
constexpr int kPanels = 20;
constexpr int kLeavesPerPanel = 24;  // 20 + 20 x 24 = 500 widgets under the root

// Adapts the window's member function to the plain function pointer the GL loader takes; user must
// be the PlatformWindow that was passed along with it.
void* loadProc(const char* name, void* user) { return static_cast<PlatformWindow*>(user)->glProc(name); }

// Widgets draw through shaders made at creation: a headless GL context first.
bool glReady() {
    // Opened once and held until the program ends. A failed attempt is kept too, as a null
    // pointer, so later calls return false without trying again.
    static std::unique_ptr<PlatformWindow> window = [] {
        PlatformWindowConfig config;
        config.width = 480;
        config.height = 480;
        config.headless = true;
        config.depthBits = 24;
        config.stencilBits = 8;
        std::string error;
        std::unique_ptr<PlatformWindow> made = openPlatformWindow(config, error);
        if (made) {
            made->makeCurrent();
            ccLoadGLExtensions(loadProc, made.get());
            CCConfiguration::sharedConfiguration()->gatherGPUInfo();
            // Not popped here, so it stays beneath the pools that the benchmarks push for
            // themselves.
            CCPoolManager::sharedPoolManager()->push();
            // Matches the document's 480 x 480 design size; the touch benchmark also relies on
            // this height when it converts its point.
            CCDirector::sharedDirector()->setWinSize(CCSize(480, 480));
        }
        return made;
    }();
    return window != nullptr;
}

// The figure printed (with an "s" unit) reads as `unit`s per item.
benchmark::Counter per(int items, double unit) {
    // With one item and a unit of 1e-3, an iteration of 2 ms gives 0.002 / 0.001 = 2, printed as
    // 2s and read as 2 ms.
    return benchmark::Counter(items * unit, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}

// Strings are pasted in unescaped, so name must hold no quotes or backslashes, and children must
// be empty or node texts already joined with commas.
std::string node(const std::string& name, int tag, float x, float y, float w, float h, bool touch,
                 const std::string& children) {
    return "{\"classname\": \"Panel\", \"options\": {\"name\": \"" + name + "\", \"tag\": " + std::to_string(tag) +
           ", \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + ", \"width\": " + std::to_string(w) +
           ", \"height\": " + std::to_string(h) + ", \"touchAble\": " + (touch ? "true" : "false") +
           ", \"colorR\": 200, \"colorG\": 100, \"colorB\": 50, \"opacity\": 255, \"colorType\": 1,"
           " \"bgColorR\": 10, \"bgColorG\": 20, \"bgColorB\": 30, \"bgColorOpacity\": 128,"
           " \"anchorPointX\": 0, \"anchorPointY\": 0},"
           " \"children\": [" + children + "]}";
}

// Panels in a row of 20 columns, each with 24 touchable leaves stacked up.
const std::string& document() {
    static const std::string text = [] {
        std::string panels;
        int tag = 1;
        for (int p = 0; p < kPanels; ++p) {
            std::string leaves;
            for (int l = 0; l < kLeavesPerPanel; ++l) {
                if (l > 0) leaves += ",";
                // Leaves are 20 high and stacked 20 apart, so 24 of them fill the panel's 480
                // exactly, without gaps or overlap.
                leaves += node("leaf" + std::to_string(tag), tag, 0, l * 20.0f, 24, 20, true, "");
                ++tag;
            }
            if (p > 0) panels += ",";
            // The panel takes its tag after its leaves: the first panel's leaves have 1 to 24, the
            // panel 25, and the next leaf 26. The tags end at 500, and the root keeps 0. Panels
            // are not touchable, which leaves the leaves as the touch targets.
            panels += node("panel" + std::to_string(p), tag++, p * 24.0f, 0, 24, 480, false, leaves);
        }
        return "{\"version\": \"1.0.0.0\", \"designWidth\": 480, \"designHeight\": 480, \"widgetTree\": " +
               node("root", 0, 0, 0, 480, 480, false, panels) + "}";
    }();
    return text;
}

std::string writeDocument() {
    static std::string path;
    // A successful write is remembered. When the folder can't be made, path stays empty and the
    // next call tries again.
    if (!path.empty()) return path;
    const char* base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    std::string pattern = std::string(base) + "/gui-bench-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable copy that ends in a
    // null byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return "";
    path = std::string(buffer.data()) + "/layout.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anyone reads it.
    std::ofstream(path, std::ios::binary) << document();
    return path;
}

void BM_LayoutParse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // Made anew per iteration, so its construction and destruction are part of the parse time.
        cs::CSJsonDictionary dictionary;
        dictionary.initWithDescription(text.c_str());
        benchmark::DoNotOptimize(dictionary.isKeyExist("widgetTree"));
    }
    state.counters["ms_per_document"] = per(1, 1e-3);
}
BENCHMARK(BM_LayoutParse)->Unit(benchmark::kMillisecond);

void BM_LayoutBuild(benchmark::State& state) {
    if (!glReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    cs::CSJsonDictionary dictionary;
    dictionary.initWithDescription(document().c_str());
    // Parsed and looked up once, outside the timed loop, so that the build alone is measured. The
    // returned dictionary belongs to this function, which deletes it after the loop.
    cs::CSJsonDictionary* tree = DictionaryHelper::shareHelper()->getSubDictionary_json(&dictionary, "widgetTree");
    for (auto _ : state) {
        CCPoolManager::sharedPoolManager()->push();
        UIWidget* root = CCSGUIReader::shareReader()->widgetFromJsonDictionary(tree);
        benchmark::DoNotOptimize(root);
        // Popping inside the loop adds the release of whatever the build autoreleased to the time.
        CCPoolManager::sharedPoolManager()->pop();
    }
    delete tree;
    state.counters["ms_per_tree"] = per(1, 1e-3);
}
BENCHMARK(BM_LayoutBuild)->Unit(benchmark::kMillisecond);

void BM_LayoutLoadFile(benchmark::State& state) {
    if (!glReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::string path = writeDocument();
    for (auto _ : state) {
        CCPoolManager::sharedPoolManager()->push();
        UIWidget* root = UIHelper::instance()->createWidgetFromJsonFile(path.c_str());
        // The loop body carries on after this, so the pop below is still reached.
        if (root == nullptr) state.SkipWithError("the document did not load");
        CCPoolManager::sharedPoolManager()->pop();
    }
    state.counters["ms_per_file"] = per(1, 1e-3);
}
BENCHMARK(BM_LayoutLoadFile)->Unit(benchmark::kMillisecond);

// The touch lands on the first leaf of the first panel: the hit test walks the
// siblings from the last, so this is the longest search.
void BM_TouchThrough500Widgets(benchmark::State& state) {
    if (!glReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    CCPoolManager::sharedPoolManager()->push();
    UILayer* layer = UILayer::create();
    // Keeps the layer alive past the pop that ends the set-up; the matching release is at the end.
    layer->retain();
    UIWidget* root = UIHelper::instance()->createWidgetFromJsonFile(writeDocument().c_str());
    layer->addWidget(root);
    CCTouch* touch = new CCTouch();
    // The view point of world (12, 10): the first leaf of the first panel.
    const CCPoint view = CCDirector::sharedDirector()->convertToUI(CCPoint(12, 10));
    // World (12, 10) is the middle of a 24 x 20 leaf. World y runs up and view y runs down, so at
    // a height of 480 the touch is given as (12, 470).
    touch->setTouchInfo(0, view.x, view.y);
    CCPoolManager::sharedPoolManager()->pop();
    int claimed = 0;
    for (auto _ : state) {
        CCPoolManager::sharedPoolManager()->push();
        if (layer->ccTouchBegan(touch, nullptr)) ++claimed;
        // Sent whether or not the touch was claimed, so each iteration is one full pair.
        layer->ccTouchEnded(touch, nullptr);
        CCPoolManager::sharedPoolManager()->pop();
    }
    // Guards the figure: if no touch was ever claimed, the loop timed misses, and the result is
    // reported as an error.
    if (claimed == 0) state.SkipWithError("the touch hit no widget");
    state.counters["us_per_touch"] = per(1, 1e-6);
    touch->release();
    layer->release();
}
BENCHMARK(BM_TouchThrough500Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace

// GuiScreenBench.cpp: the frame of a GUI screen of 500 widgets, 480x854: 20
// columns, each a panel with a solid background holding 24 widgets. Two screens:
// "panels", where the 24 are panels with solid backgrounds too (the layout
// bench's document), and "mixed", where they are by turns a button, a nine-patch
// button with a title, an image, a nine-patch image and a text label. Each frame
// the screen is visited and finished (in "mixed" one label's text changes first,
// a counter as screens show). It prints the median frame time split into the
// main thread's share (the visit with its GL calls) and GL's finish.
//
// --frames SCREEN N runs N frames of a screen and nothing else: callgrind counts
// a run of 20 and one of 120, so the difference is 100 frames with the set-up
// taken out (bench/gui/gui_screen_counts.sh, which runs it beside a baseline
// build); it prints the draw calls of a frame too. BENCH_GUI_TEXTURE_UNITS sets
// the textures a quad batch may take, to compare settings (a baseline build of
// this file leaves those lines out). With BENCH_GUI_BASELINE naming
// another build's bench_gui_screen, the two programs run by turns in one run and
// the ratios print.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "BenchWindow.h"
#include "base/CCAutoreleasePool.h"
#include "gui/Layout.h"
#include "gui/UIButton.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILayer.h"
#include "gui/UIWidget.h"
#include "platform/CCImage.h"
#include "platform/PlatformWindow.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace {

const int kWidth = 480;
const int kHeight = 854;
const int kColumns = 20;
const int kPerColumn = 24;  // 20 panels + 20 x 24 = 500 widgets

// The widgets' images: frames of one 64x32 sheet, as games load theirs, each of
// one hue with a darker one-pixel rim, put in the frame cache by name. Its alpha
// is premultiplied, as in images read from files: the sheet is written as a PNG
// file and read back through the texture cache, as a game's are.
struct SheetFrame {
    const char* name;
    int x, w, h;
    unsigned char r, g, b;
};
const SheetFrame kFrames[] = {{"bench-button.png", 0, 20, 28, 60, 140, 220},
                              {"bench-panel.png", 20, 16, 16, 220, 180, 60},
                              {"bench-icon.png", 36, 18, 18, 80, 200, 90}};

void addFrames() {
    const int W = 64, H = 32;
    std::vector<unsigned char> pixels(static_cast<size_t>(W * H * 4), 0);
    for (const SheetFrame& f : kFrames) {
        for (int y = 0; y < f.h; ++y) {
            for (int x = 0; x < f.w; ++x) {
                const bool rim = x == 0 || y == 0 || x == f.w - 1 || y == f.h - 1;
                unsigned char* p = &pixels[static_cast<size_t>((y * W + f.x + x) * 4)];
                p[0] = rim ? f.r / 2 : f.r;
                p[1] = rim ? f.g / 2 : f.g;
                p[2] = rim ? f.b / 2 : f.b;
                p[3] = 255;
            }
        }
    }
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base != nullptr ? base : "/tmp") + "/bench-gui-XXXXXX";
    if (mkdtemp(&folder[0]) == nullptr) return;
    const std::string path = folder + "/sheet.png";
    CCImage image;
    image.initWithImageData(pixels.data(), static_cast<int>(pixels.size()), CCImage::kFmtRawData, W, H, 8);
    image.saveToFile(path.c_str(), false);
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
    std::remove(path.c_str());
    rmdir(folder.c_str());
    if (texture == nullptr) return;
    for (const SheetFrame& f : kFrames) {
        CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(f.x, 0, f.w, f.h));
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frame, f.name);
    }
}

UIWidget* leaf(bool mixed, int index, float y) {
    const float x = 2;
    if (!mixed) {
        Layout* panel = Layout::create();
        panel->setSize(CCSize(20, 30));
        panel->setPosition(CCPoint(x, y));
        panel->setBackGroundColorType(LAYOUT_COLOR_SOLID);
        panel->setBackGroundColor(ccc3(10, static_cast<GLubyte>(20 + index % 200), 30));
        panel->setBackGroundColorOpacity(128);
        return panel;
    }
    const std::string text = "Item " + std::to_string(index);
    switch (index % 5) {
        case 0: {
            UIButton* button = UIButton::create();
            button->loadTextures("bench-button.png", "bench-button.png", "", UI_TEX_TYPE_PLIST);
            button->setPosition(CCPoint(x + 10, y + 16));
            return button;
        }
        case 1: {
            UIButton* button = UIButton::create();
            button->setScale9Enabled(true);
            button->loadTextures("bench-panel.png", "bench-panel.png", "", UI_TEX_TYPE_PLIST);
            button->setCapInsets(CCRect(4, 4, 8, 8));
            button->setSize(CCSize(20, 30));
            button->setTitleText("OK");
            button->setTitleFontSize(12);
            button->setPosition(CCPoint(x + 10, y + 16));
            return button;
        }
        case 2: {
            UIImageView* image = UIImageView::create();
            image->loadTexture("bench-icon.png", UI_TEX_TYPE_PLIST);
            image->setPosition(CCPoint(x + 10, y + 16));
            return image;
        }
        case 3: {
            UIImageView* image = UIImageView::create();
            image->setScale9Enabled(true);
            image->loadTexture("bench-panel.png", UI_TEX_TYPE_PLIST);
            image->setScale9Size(CCSize(20, 30));
            image->setPosition(CCPoint(x + 10, y + 16));
            return image;
        }
        default: {
            UILabel* label = UILabel::create();
            label->setFontSize(12);
            label->setText(text.c_str());
            label->setPosition(CCPoint(x + 10, y + 16));
            return label;
        }
    }
}

// The screen under a retained layer; counter is the label whose text changes.
UILayer* makeScreen(bool mixed, UILabel*& counter) {
    static bool framesMade = false;
    if (!framesMade) {
        addFrames();
        framesMade = true;
    }
    UILayer* layer = UILayer::create();
    layer->retain();
    Layout* root = Layout::create();
    root->setSize(CCSize(kWidth, kHeight));
    layer->addWidget(root);
    int index = 0;
    counter = nullptr;
    for (int c = 0; c < kColumns; ++c) {
        Layout* panel = Layout::create();
        panel->setSize(CCSize(24, kHeight));
        panel->setPosition(CCPoint(c * 24.0f, 0));
        panel->setBackGroundColorType(LAYOUT_COLOR_SOLID);
        panel->setBackGroundColor(ccc3(static_cast<GLubyte>(c * 12), 40, 90));
        panel->setBackGroundColorOpacity(200);
        root->addChild(panel);
        for (int l = 0; l < kPerColumn; ++l, ++index) {
            UIWidget* widget = leaf(mixed, index, l * 35.0f);
            panel->addChild(widget);
            if (mixed && counter == nullptr && index % 5 == 4) counter = static_cast<UILabel*>(widget);
        }
    }
    return layer;
}

struct Frames {
    std::vector<double> engineMs, glMs, draws;
};

// Runs frames of the screen; false when no GL context could be made.
bool runScreen(bool mixed, int frames, Frames& out) {
    if (benchWindow(kWidth, kHeight) == nullptr) return false;
    // BENCH_GUI_TEXTURE_UNITS: the textures a quad batch may take (1: one), to
    // compare settings.
    if (const char* units = std::getenv("BENCH_GUI_TEXTURE_UNITS")) ccQuadQueueSetTextureUnits(std::atoi(units));
    CCPoolManager::sharedPoolManager()->push();
    UILabel* counter = nullptr;
    UILayer* layer = makeScreen(mixed, counter);
    benchOrthoFrame(kWidth, kHeight);
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (int f = 0; f < frames; ++f) {
        const Clock::time_point start = Clock::now();
        if (counter != nullptr) counter->setText(std::to_string(f % 100).c_str());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        g_uNumberOfDraws = 0;
        layer->visit();
        out.draws.push_back(g_uNumberOfDraws);
        const Clock::time_point submitted = Clock::now();
        glFinish();
        const Clock::time_point finished = Clock::now();
        out.engineMs.push_back(ms(submitted - start));
        out.glMs.push_back(ms(finished - submitted));
    }
    layer->release();
    CCPoolManager::sharedPoolManager()->pop();
    return true;
}

// Argument: 0 the panels screen, 1 the mixed one.
void BM_GuiScreen500Widgets(benchmark::State& state) {
    const bool mixed = state.range(0) != 0;
    Frames frames;
    for (auto _ : state) {
        // The screen built once, then timed frame by frame.
        if (!runScreen(mixed, 120, frames)) {
            state.SkipWithError("no GL context");
            return;
        }
    }
    std::vector<double> total(frames.engineMs.size());
    for (size_t i = 0; i < total.size(); ++i) total[i] = frames.engineMs[i] + frames.glMs[i];
    state.counters["frame_ms"] = median(total);
    state.counters["main_ms"] = median(frames.engineMs);
    state.counters["gl_ms"] = median(frames.glMs);
}
BENCHMARK(BM_GuiScreen500Widgets)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs program (this one or the baseline's) for the screen's frames and reads the
// median it prints.
bool childRun(const std::string& program, const char* screen, double& frameMs, double& mainMs) {
    const std::string command =
        "SDL_VIDEODRIVER=offscreen '" + program + "' --frames " + screen + " 120 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        if (std::sscanf(line, "screen frame_ms %lf main_ms %lf", &frameMs, &mainMs) == 2) found = true;
    }
    pclose(pipe);
    return found;
}

void printBaselineTable(const char* self) {
    const char* baseline = std::getenv("BENCH_GUI_BASELINE");
    if (baseline == nullptr || *baseline == '\0') {
        std::printf("baseline skipped: set BENCH_GUI_BASELINE to another build's bench_gui_screen\n");
        return;
    }
    std::printf("\nThe 500-widget screens, this build and the baseline by turns (3 runs of 120 frames each),\n"
                "medians in ms (times on a loaded machine: the instruction counts of\n"
                "bench/gui/gui_screen_counts.sh are the firm figures)\n");
    std::printf("%-16s %10s %10s %7s\n", "", "ours", "baseline", "ratio");
    for (const char* screen : {"panels", "mixed"}) {
        std::vector<double> oursFrame, oursMain, baseFrame, baseMain;
        for (int r = 0; r < 3; ++r) {
            double f = 0, m = 0;
            if (childRun(self, screen, f, m)) oursFrame.push_back(f), oursMain.push_back(m);
            if (childRun(baseline, screen, f, m)) baseFrame.push_back(f), baseMain.push_back(m);
        }
        const double of = median(oursFrame), bf = median(baseFrame), om = median(oursMain), bm = median(baseMain);
        std::printf("%-16s %10.2f %10.2f %7.2f\n", (std::string(screen) + " frame").c_str(), of, bf,
                    bf > 0 ? of / bf : 0.0);
        std::printf("%-16s %10.2f %10.2f %7.2f\n", (std::string(screen) + " main").c_str(), om, bm,
                    bm > 0 ? om / bm : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--frames") == 0) {
        Frames frames;
        if (!runScreen(std::strcmp(argv[2], "mixed") == 0, std::atoi(argv[3]), frames)) return 1;
        std::vector<double> total(frames.engineMs.size());
        for (size_t i = 0; i < total.size(); ++i) total[i] = frames.engineMs[i] + frames.glMs[i];
        std::printf("screen frame_ms %.3f main_ms %.3f draws %.0f\n", median(total), median(frames.engineMs),
                    median(frames.draws));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printBaselineTable(argv[0]);
    return 0;
}

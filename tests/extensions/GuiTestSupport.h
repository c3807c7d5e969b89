// GuiTestSupport.h: a paused director on a 64x64 headless view for the widget
// tests, with pixels read back from a visited node, image and sprite-sheet
// fixtures written into a fresh folder on the search paths, and recorders of
// widget events (native listener and script engine).
#ifndef TESTS_EXTENSIONS_GUITESTSUPPORT_H
#define TESTS_EXTENSIONS_GUITESTSUPPORT_H

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gui/UIHelper.h"
#include "gui/UIWidget.h"
#include "layers_scenes/CCScene.h"
#include "nodes/CCNode.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGL.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/PausedDirectorFixture.h"
#include "support/StubScriptEngine.h"
#include "textures/CCTextureCache.h"

namespace gui_test {

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline void PrintTo(const Pixel& p, std::ostream* os) {
    *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// What a native listener or a script engine heard, in order.
struct EventLog {
    std::vector<std::string> entries;
    std::string joined() const {
        std::string s;
        for (const std::string& e : entries) s += (s.empty() ? "" : " ") + e;
        return s;
    }
};

// A native touch-event receiver; `onEvent` (when set) runs after recording.
class TouchRecorder : public CCObject {
public:
    explicit TouchRecorder(EventLog& log) : m_log(log) {}
    void onTouch(CCObject* sender, TouchEventType type) {
        UIWidget* widget = static_cast<UIWidget*>(sender);
        m_log.entries.push_back(std::string(widget->getName()) + ":" + std::to_string(type));
        if (onEvent) onEvent(widget, type);
    }
    std::function<void(UIWidget*, TouchEventType)> onEvent;

private:
    EventLog& m_log;
};

// Records script events as "<handler>:<name>" and released handlers as "-<handler>".
class RecordingEngine : public StubScriptEngine {
public:
    explicit RecordingEngine(EventLog& log) : m_log(log) {}
    int executeEvent(int handler, const char* name, CCObject* source, const char* type) override {
        m_log.entries.push_back(std::to_string(handler) + ":" + name);
        lastSource = source;
        lastType = type != nullptr ? type : "";
        if (onEvent) onEvent(handler, name);
        return 0;
    }
    void removeScriptHandler(int handler) override { m_log.entries.push_back("-" + std::to_string(handler)); }
    CCObject* lastSource = nullptr;
    std::string lastType;
    std::function<void(int, const char*)> onEvent;

private:
    EventLog& m_log;
};

// Straight RGBA rows, top row first.
inline bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Property-list text of a sprite sheet; `frames` holds frame(...) entries.
inline std::string sheetPlist(const std::string& frames, const std::string& texture) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>frames</key><dict>" + frames + "</dict>"
           "<key>metadata</key><dict><key>format</key><integer>2</integer>"
           "<key>textureFileName</key><string>" + texture + "</string></dict></dict></plist>\n";
}

// One frame at (x, y) of w x h points as shown (stored turned when rotated).
inline std::string frame(const std::string& name, int x, int y, int w, int h, bool rotated = false) {
    const std::string size = "{" + std::to_string(w) + "," + std::to_string(h) + "}";
    return "<key>" + name + "</key><dict><key>frame</key><string>{{" + std::to_string(x) + "," +
           std::to_string(y) + "}," + size + "}</string><key>offset</key><string>{0,0}</string>"
           "<key>rotated</key>" + (rotated ? "<true/>" : "<false/>") +
           "<key>sourceSize</key><string>" + size + "</string></dict>";
}

// A plain widget of w x h that takes touches, at (x, y) (its anchor is in the
// middle), named `name` unless that is null.
inline UIWidget* touchableWidget(const char* name, float x, float y, float w, float h) {
    UIWidget* widget = UIWidget::create();
    if (name != nullptr) widget->setName(name);
    widget->ignoreContentAdaptWithSize(false);
    widget->setSize(CCSize(w, h));
    widget->setPosition(CCPoint(x, y));
    widget->setTouchEnabled(true);
    return widget;
}

}  // namespace gui_test

class GuiTest : public PausedDirectorTest {
protected:
    GuiTest() : PausedDirectorTest(64, 64) {}

    void SetUp() override {
        PausedDirectorTest::SetUp();
        std::string base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
        std::string pattern = base + "/gui-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        dir = buffer.data();
        m_searchPaths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        CCFileUtils::sharedFileUtils()->addSearchPath(dir.c_str());
    }

    void TearDown() override {
        UIHelper::purgeUIHelper();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_searchPaths);
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        PausedDirectorTest::TearDown();
        std::string command = "rm -rf '" + dir + "'";
        (void)std::system(command.c_str());
    }

    // Clears to transparent black, visits the node and reads one pixel (origin
    // bottom left).
    void draw(CCNode* node) {
        glClearColor(0, 0, 0, 0);
        CCDirector::clearFrame();
        node->visit();
    }
    gui_test::Pixel pixel(int x, int y) {
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return gui_test::Pixel{px[0], px[1], px[2], px[3]};
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // A new scene holding the node, which the director runs, or puts in place of
    // the one it runs; the scene is returned.
    CCScene* showInNewScene(CCNode* node) {
        CCScene* scene = CCScene::create();
        scene->addChild(node);
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        return scene;
    }

    // A width x height image of cells x cells solid blocks, colour of block (col,
    // row from the top) given by `color`.
    void writeGrid(const std::string& name, int width, int height, int cols, int rows,
                   const std::function<gui_test::Pixel(int, int)>& color) {
        std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const gui_test::Pixel p = color(x * cols / width, y * rows / height);
                unsigned char* d = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                d[0] = static_cast<unsigned char>(p.r);
                d[1] = static_cast<unsigned char>(p.g);
                d[2] = static_cast<unsigned char>(p.b);
                d[3] = static_cast<unsigned char>(p.a);
            }
        }
        ASSERT_TRUE(gui_test::writePng(path(name), width, height, rgba));
    }

    std::string dir;

private:
    std::vector<std::string> m_searchPaths;
};

#endif  // TESTS_EXTENSIONS_GUITESTSUPPORT_H

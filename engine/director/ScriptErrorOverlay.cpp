// ScriptErrorOverlay.cpp: the panel that shows a script error on screen.
#include "director/ScriptErrorOverlay.h"

#include <algorithm>

#include "director/CCDirector.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes/CCLayer.h"
#include "nodes/CCNode.h"

bool ScriptErrorOverlay::s_shown = false;

namespace {

std::string s_text;
// The frame in which a key press dismissed the panel (-1: none since).
long s_dismissedAt = -1;
// The panel, made when first drawn after show(); null until then.
CCNode* s_panel = nullptr;

// A traceback of a deep recursion runs to hundreds of lines: the panel shows the
// head, where the error and its innermost frames are.
constexpr size_t kMaxLines = 40;
// A message can be one line of any length (a whole table written out): wrapped to
// the panel's width, it made a text image too tall to be drawn, and the panel showed
// nothing. Each line shows its start, more than a screen's width of it.
constexpr size_t kMaxLineBytes = 400;

// The line cut to kMaxLineBytes, at the start of a character.
std::string shownLine(const std::string& line) {
    if (line.size() <= kMaxLineBytes) return line;
    size_t cut = kMaxLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return line.substr(0, cut) + "...";
}

std::string shownPart(const std::string& text) {
    std::string shown;
    size_t at = 0;
    for (size_t line = 0; line < kMaxLines; ++line) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return shown + shownLine(text.substr(at));
        shown += shownLine(text.substr(at, end - at)) + "\n";
        at = end + 1;
    }
    return at < text.size() ? shown + "..." : shown;
}

CCNode* makePanel(const std::string& text) {
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize size = director->getVisibleSize();
    const CCPoint origin = director->getVisibleOrigin();
    CCLayerColor* panel = CCLayerColor::create(ccc4(24, 0, 0, 230), size.width, size.height);
    if (panel == nullptr) return nullptr;
    panel->setPosition(origin);
    const float margin = std::max(4.0f, size.width / 40);
    const float fontSize = std::max(8.0f, size.height / 48);
    CCLabelTTF* label = CCLabelTTF::create(shownPart(text).c_str(), "DejaVu Sans Mono", fontSize,
                                           CCSize(size.width - 2 * margin, 0), kCCTextAlignmentLeft);
    if (label != nullptr) {
        label->setAnchorPoint(CCPoint(0, 1));
        label->setPosition(CCPoint(margin, size.height - margin));
        label->setColor(ccc3(255, 220, 200));
        panel->addChild(label);
    }
    panel->retain();
    return panel;
}

}  // namespace

void ScriptErrorOverlay::show(const std::string& text) {
    if (s_shown && text == s_text) return;
    purge();
    s_text = text;
    s_shown = true;
}

void ScriptErrorOverlay::dismiss() {
    purge();
    s_text.clear();
    s_shown = false;
}

const std::string& ScriptErrorOverlay::text() { return s_text; }

bool ScriptErrorOverlay::dismissOnKey() {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    const long frame = director != nullptr ? static_cast<long>(director->getTotalFrames()) : -1;
    if (s_shown) {
        dismiss();
        s_dismissedAt = frame;
        return true;
    }
    // A window gives one press twice, as the key and then as the keypad's back or
    // menu: the second belongs to the panel too.
    if (s_dismissedAt < 0 || s_dismissedAt != frame) return false;
    s_dismissedAt = -1;
    return true;
}

void ScriptErrorOverlay::visitShown() {
    if (s_panel == nullptr) s_panel = makePanel(s_text);
    if (s_panel != nullptr) s_panel->visit();
}

void ScriptErrorOverlay::purge() {
    if (s_panel == nullptr) return;
    s_panel->release();
    s_panel = nullptr;
}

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

std::string shownPart(const std::string& text) {
    size_t at = 0;
    for (size_t line = 0; line < kMaxLines; ++line) {
        at = text.find('\n', at);
        if (at == std::string::npos) return text;
        ++at;
    }
    return text.substr(0, at) + "...";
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

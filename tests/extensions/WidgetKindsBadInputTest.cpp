// WidgetKindsBadInputTest.cpp: the concrete widget classes driven the way the
// sweep of their bindings found wanting. Scripts that arrive by hot update call
// any bound function on any widget at any time; each case makes widgets, frames
// drain the autorelease pool (the widgets are then held by their owners alone),
// and the use must end in a result or a Lua error, never a crash or a sanitizer
// report.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "GuiScriptCases.h"

namespace {

using Case = gui_test::ScriptCase;

// A widget whose updates are on is held by the scheduler; when that is its last
// owner, turning the updates off lets it go, and the widget must not go on to
// its children in freed memory.
const Case kLastOwnerScheduler[] = {
    {"a panel with a child",
     "local w = Layout:create() w:addChild(UIWidget:create()) w:setUpdateEnabled(true) kept = w",
     "kept:disableUpdate()"},
    {"a list view, updated from the start", "kept = UIListView:create()", "kept:disableUpdate()"},
    {"a text field", "kept = UITextField:create() kept:setUpdateEnabled(true)", "kept:disableUpdate()"},
};

// A press (or tap) handler may let go of the widget's last owner (the scheduler,
// or the panel it sits in); the widget's own handling runs on after the handler
// returns.
const Case kPressHandlerDropsTheWidget[] = {
    {"image view counting double clicks",
     "kept = UIImageView:create() kept:setDoubleClickEnabled(true) kept:setTouchEnabled(true) "
     "kept:setUpdateEnabled(true) kept:registerEventScript(function(name, sender) "
     "  if name == 'pushDown' then sender:setUpdateEnabled(false) end end)",
     "kept:onTouchBegan(CCPoint(0, 0))"},
    // The clock hands a single tap's release on a later call, after its window.
    {"image view releasing a single tap from its double-click clock",
     "local panel = Layout:create() layer:addWidget(panel) kept = UIImageView:create() panel:addChild(kept) "
     "kept:setDoubleClickEnabled(true) kept:registerEventScript(function(name, sender) "
     "  if name == 'releaseUp' then sender:removeFromParent() end end) "
     "kept:onTouchBegan(CCPoint(0, 0)) kept:onTouchEnded(CCPoint(0, 0)) kept:checkDoubleClick(250)",
     "kept:checkDoubleClick(16)"},
};

// The scrolling containers are told of their children's touches by the
// children; a script may tell them of a move with no child at all.
const char* const kNoSender =
    "for state = 0, 2 do kept:checkChildInfo(state, nil, CCPoint(30, 30)) end";
const Case kChildTouchWithoutChild[] = {
    {"scroll view",
     "kept = UIScrollView:create() kept:setDirection(1) kept:setSize(CCSize(20, 20)) layer:addWidget(kept)",
     kNoSender},
    {"list view", "kept = UIListView:create() kept:setDirection(2) kept:setSize(CCSize(20, 20)) layer:addWidget(kept)",
     kNoSender},
    {"page view", "kept = UIPageView:create() kept:setSize(CCSize(20, 20)) layer:addWidget(kept)", kNoSender},
    {"drag panel", "kept = UIDragPanel:create() kept:setSize(CCSize(20, 20)) layer:addWidget(kept)", kNoSender},
};

// A character-map label takes its ancestors' cascading opacity as its own;
// with its own cascade on too, setting that opacity asked for it again.
const Case kLabelAtlasCascadingItself[] = {
    {"its own opacity set",
     "kept = UILabelAtlas:create() layer:addWidget(kept) "
     "node = kept:getVirtualRenderer() CCNodeRGBA.setCascadeOpacityEnabled(node, true)",
     "CCNodeRGBA.setOpacity(node, 100)"},
    {"an ancestor's cascading opacity",
     "kept = UILabelAtlas:create() layer:addWidget(kept) "
     "node = kept:getVirtualRenderer() CCNodeRGBA.setCascadeOpacityEnabled(node, true) "
     "parent = node:getParent() CCNodeRGBA.setCascadeOpacityEnabled(parent, true)",
     "CCNodeRGBA.setOpacity(parent, 50) "
     "assert(CCNodeRGBA.getOpacity(node) == 50, 'the label took ' .. CCNodeRGBA.getOpacity(node))"},
};

}  // namespace

class WidgetKindsBadInput : public gui_test::GuiScriptCases {
protected:
    WidgetKindsBadInput() : GuiScriptCases("kept, node, parent") {}
};

TEST_F(WidgetKindsBadInput, AWidgetLetGoByTheSchedulerStopsItsUpdatesSafely) {
    runCases(std::begin(kLastOwnerScheduler), std::end(kLastOwnerScheduler));
}

TEST_F(WidgetKindsBadInput, AScrollingContainerToldOfAChildTouchWithNoChildIgnoresIt) {
    runCases(std::begin(kChildTouchWithoutChild), std::end(kChildTouchWithoutChild));
}

TEST_F(WidgetKindsBadInput, AWidgetWhosePressHandlerLetsItGoFinishesThePressSafely) {
    runCases(std::begin(kPressHandlerDropsTheWidget), std::end(kPressHandlerDropsTheWidget));
}

TEST_F(WidgetKindsBadInput, ALabelAtlasCascadingItsOwnOpacityTakesItOnce) {
    runCases(std::begin(kLabelAtlasCascadingItself), std::end(kLabelAtlasCascadingItself));
}

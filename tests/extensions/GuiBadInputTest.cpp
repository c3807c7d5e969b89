// GuiBadInputTest.cpp: scripts that arrive by hot update reach the GUI toolkit's
// nodes and pools through the bindings. Whatever they do there must end in an
// error or a refusal, never in a crash or a sanitizer report: each case makes
// widgets and pulls something from under them, frames drain the autorelease
// pool, then the widgets are used again (and drawn and updated by the frames).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GuiScriptCases.h"
#include "base/CCPointExtension.h"
#include "gui/UIListView.h"
#include "support/CapturedLog.h"
#include "support/SmallPng.h"

namespace {

using Case = gui_test::ScriptCase;

// A widget's render nodes are children of the node that getRenderer gives
// scripts; a script may take them all off it. The widget goes on using the
// nodes it made, which must still be alive (detached, they show nothing).
const Case kRenderNodesTakenOff[] = {
    {"label, its text node removed by itself",
     "w = UILabel:create() w:setText('a') layer:addWidget(w) w:getVirtualRenderer():removeFromParentAndCleanup(true)",
     "w:setText('bc') w:setFontSize(20) w:setFlipX(true) w:setAnchorPoint(CCPoint(0, 0))"},
    {"button",
     "w = UIButton:create() w:setTitleText('a') layer:addWidget(w) w:getRenderer():removeAllChildrenWithCleanup(true)",
     "w:setTitleText('b') w:setBright(false) w:setFlipX(true) w:setAnchorPoint(CCPoint(0, 0)) "
     "w:setScale9Enabled(true) w:setTitleFontSize(20)"},
    {"check box",
     "w = UICheckBox:create() layer:addWidget(w) w:getRenderer():removeAllChildrenWithCleanup(true)",
     "w:setSelectedState(true) w:setBright(false) w:setFlipY(true) w:setAnchorPoint(CCPoint(0, 0))"},
    {"image view",
     "w = UIImageView:create() layer:addWidget(w) w:getRenderer():removeAllChildrenWithCleanup(true)",
     "w:setFlipX(true) w:setAnchorPoint(CCPoint(0, 0)) w:ignoreContentAdaptWithSize(false) "
     "w:setSize(CCSize(8, 8)) w:setScale9Enabled(true)"},
    {"atlas label",
     "w = UILabelAtlas:create() layer:addWidget(w) w:getRenderer():removeAllChildrenWithCleanup(true)",
     "w:setStringValue('12') w:setAnchorPoint(CCPoint(0, 0)) w:setSize(CCSize(8, 8))"},
    {"bitmap-font label",
     "w = UILabelBMFont:create() layer:addWidget(w) w:getRenderer():removeAllChildrenWithCleanup(true)",
     "w:setText('a') w:setAnchorPoint(CCPoint(0, 0))"},
    {"loading bar",
     "w = UILoadingBar:create() layer:addWidget(w) w:getRenderer():removeAllChildrenWithCleanup(true)",
     "w:setPercent(40) w:setDirection(1) w:ignoreContentAdaptWithSize(false) w:setSize(CCSize(8, 8)) "
     "w:setScale9Enabled(true)"},
    {"slider",
     "w = UISlider:create() layer:addWidget(w) w:getRenderer():removeAllChildrenWithCleanup(true)",
     "w:setPercent(40) w:onTouchBegan(CCPoint(1, 1)) w:setBright(false) w:setScale9Enabled(true)"},
    {"text field, updated every frame",
     "w = UITextField:create() layer:addWidget(w) w:getRenderer():removeAllChildrenWithCleanup(true)",
     "w:setText('ab') w:setPasswordEnabled(true) w:setAnchorPoint(CCPoint(0, 0)) w:setColor(ccColor3B(1, 2, 3))"},
    {"panel with a colour and a background image",
     "w = Layout:create() w:setBackGroundColorType(1) w:setBackGroundImage('missing.png') layer:addWidget(w) "
     "w:getRenderer():removeAllChildrenWithCleanup(true)",
     "w:setBackGroundColor(ccColor3B(1, 2, 3)) w:setSize(CCSize(8, 8)) w:setBackGroundColorOpacity(9) "
     "w:setBackGroundColorType(2) w:setBackGroundImageScale9Enabled(true) w:removeBackGroundImage()"},
};

// The item last filled by a list view is handed to scripts by getUpdateChild;
// starting the list again after its items were removed lets go of them.
const Case kListViewItems[] = {
    {"list view started again with no items",
     "w = UIListView:create() w:setSize(CCSize(40, 40)) layer:addWidget(w) "
     "for i = 1, 2 do local item = Layout:create() item:setSize(CCSize(40, 10)) w:addChild(item) end "
     "w:initChildWithDataLength(2) "
     "local items = w:getChildren() w:removeChild(items:objectAtIndex(0)) w:removeChild(items:objectAtIndex(1))",
     "w:initChildWithDataLength(5) local item = w:getUpdateChild() if item then item:getName() end"},
};

// A script gives a list view any data length, the lowest int too; dragged
// towards its end, the list asked whether its last shown index was one less
// than that length.
const Case kListViewDataLengths[] = {
    {"vertical, dragged up",
     "w = UIListView:create() w:setSize(CCSize(40, 40)) layer:addWidget(w) "
     "for i = 1, 5 do local item = Layout:create() item:setSize(CCSize(40, 10)) "
     "  item:setPosition(CCPoint(0, 40 - 10 * i)) w:addChild(item) end "
     "w:initChildWithDataLength(-2147483648)",
     "w:onTouchBegan(CCPoint(20, 20)) w:onTouchMoved(CCPoint(20, 25)) w:onTouchEnded(CCPoint(20, 25)) "
     "assert(w:getDataLength() == -2147483648)"},
    {"horizontal, dragged left",
     "w = UIListView:create() w:setDirection(LISTVIEW_DIR_HORIZONTAL) w:setSize(CCSize(40, 40)) "
     "layer:addWidget(w) for i = 1, 5 do local item = Layout:create() item:setSize(CCSize(10, 40)) "
     "  item:setPosition(CCPoint(10 * (i - 1), 0)) w:addChild(item) end "
     "w:initChildWithDataLength(-2147483648)",
     "w:onTouchBegan(CCPoint(20, 20)) w:onTouchMoved(CCPoint(15, 20)) w:onTouchEnded(CCPoint(15, 20)) "
     "assert(w:getDataLength() == -2147483648)"},
};

// A widget with no parent may be the one a script adds it to, or above it; the
// loop that would close is refused (every walk down the tree would never end).
// `make` tries to close it and keeps the result as `added`; `use` checks the
// refusal and walks the tree.
const char* const kLoopCheck =
    "assert(added == false, 'added') w:getChildByName('nobody') w:getChildByTag(-5) "
    "layer:getWidgetByName('nobody') w:setSize(CCSize(30, 30)) w:onTouchBegan(CCPoint(1, 1))";

const Case kLoopsRefused[] = {
    {"a widget into itself", "w = Layout:create() layer:addWidget(w) added = w:addChild(w)", kLoopCheck},
    {"a parent into its child",
     "w = Layout:create() local child = Layout:create() w:addChild(child) added = child:addChild(w) "
     "layer:addWidget(w)",
     kLoopCheck},
    {"a root three levels up",
     "w = Layout:create() local a, b = Layout:create(), Layout:create() w:addChild(a) a:addChild(b) "
     "added = b:addChild(w) layer:addWidget(w)",
     kLoopCheck},
    {"the layer's root widget",
     "w = Layout:create() layer:addWidget(w) added = w:addChild(layer:getRootWidget())", kLoopCheck},
    {"a scroll view into its inner container",
     "w = UIScrollView:create() w:setSize(CCSize(20, 20)) added = w:getInnerContainer():addChild(w) "
     "layer:addWidget(w)",
     kLoopCheck},
    {"a page view's holder as its page",
     "w = Layout:create() local pages = UIPageView:create() pages:setSize(CCSize(20, 20)) w:addChild(pages) "
     "pages:addPage(Layout:create()) pages:insertPage(w, 0) added = w:getParent() ~= nil "
     "assert(pages:getChildren():count() == 1) layer:addWidget(w)",
     kLoopCheck},
};

// A widget that only its parent holds takes render nodes off its own render
// node (a swap of nine-slice images, a background dropped, children removed)
// while a script handler on one of those nodes, or on a child's, takes the
// widget off its parent: the call finishes on the live widget, which then goes.
// Before, the call went on in the freed widget and crashed the game.
#define LET_GO_ON_EXIT(call)                                                                              \
    "local fired = false\n"                                                                                \
    "local function arm(n)\n"                                                                              \
    "  n:registerScriptHandler(function(e)\n"                                                              \
    "    if (e == 'exit' or e == 'cleanup') and not fired then fired = true w:removeFromParent() end\n"     \
    "  end)\n"                                                                                             \
    "  local c = n:getChildren()\n"                                                                        \
    "  for i = 0, (c and c:count() or 0) - 1 do arm(tolua.cast(c:objectAtIndex(i), 'CCNode')) end\n"       \
    "end\n"                                                                                                \
    "local c = w:getRenderer():getChildren()\n"                                                            \
    "for i = 0, c:count() - 1 do arm(tolua.cast(c:objectAtIndex(i), 'CCNode')) end\n" call                 \
    "\nassert(fired, 'no handler let the widget go')\n"                                                    \
    "assert(not pcall(w.getName, w), 'the widget still lives')"

const Case kWidgetsLetGoFromTheirNodes[] = {
    {"button, nine-slice on", "w = UIButton:create() layer:addWidget(w)", LET_GO_ON_EXIT("w:setScale9Enabled(true)")},
    {"image view, nine-slice on", "w = UIImageView:create() layer:addWidget(w)",
     LET_GO_ON_EXIT("w:setScale9Enabled(true)")},
    {"slider, nine-slice on", "w = UISlider:create() layer:addWidget(w)", LET_GO_ON_EXIT("w:setScale9Enabled(true)")},
    {"loading bar, nine-slice on", "w = UILoadingBar:create() layer:addWidget(w)",
     LET_GO_ON_EXIT("w:setScale9Enabled(true)")},
    {"panel, nine-slice background on",
     "w = Layout:create() w:setBackGroundImage('missing.png') layer:addWidget(w)",
     LET_GO_ON_EXIT("w:setBackGroundImageScale9Enabled(true)")},
    {"panel, background image dropped",
     "w = Layout:create() w:setBackGroundImage('missing.png') layer:addWidget(w)",
     LET_GO_ON_EXIT("w:removeBackGroundImage()")},
    {"panel, background colour dropped", "w = Layout:create() w:setBackGroundColorType(1) layer:addWidget(w)",
     LET_GO_ON_EXIT("w:setBackGroundColorType(0)")},
    {"widget, a child removed", "w = UIWidget:create() w:addChild(UIWidget:create()) layer:addWidget(w)",
     LET_GO_ON_EXIT("w:removeChild(w:getChildren():objectAtIndex(0))")},
    {"widget, its children removed",
     "w = UIWidget:create() w:addChild(UIWidget:create()) w:addChild(UIWidget:create()) layer:addWidget(w)",
     LET_GO_ON_EXIT("w:removeAllChildren()")},
    {"widget, its plain nodes removed", "w = UIWidget:create() w:addRenderer(CCNode:create(), 0) w:addRenderer(CCNode:create(), 0) layer:addWidget(w)",
     LET_GO_ON_EXIT("w:removeCCNode(true)")},
};

// The same, with nine-slice images loaded again or stretched anew: loading or
// stretching one takes its old slices off. `img` names a small image.
const Case kNineSliceWidgetsLetGoFromTheirSlices[] = {
    {"button, images loaded",
     "w = UIButton:create() w:setScale9Enabled(true) w:loadTextures(img, img, img) layer:addWidget(w)",
     LET_GO_ON_EXIT("w:loadTextures(img, img, img)")},
    {"button, normal image loaded",
     "w = UIButton:create() w:setScale9Enabled(true) w:loadTextures(img, img, img) layer:addWidget(w)",
     LET_GO_ON_EXIT("w:loadTextureNormal(img)")},
    {"button, cap insets",
     "w = UIButton:create() w:setScale9Enabled(true) w:loadTextures(img, img, img) layer:addWidget(w)",
     LET_GO_ON_EXIT("w:setCapInsets(CCRect(0, 0, 1, 1))")},
    {"image view, image loaded", "w = UIImageView:create() w:setScale9Enabled(true) w:loadTexture(img) layer:addWidget(w)",
     LET_GO_ON_EXIT("w:loadTexture(img)")},
    {"slider, bar loaded",
     "w = UISlider:create() w:setScale9Enabled(true) w:loadBarTexture(img) w:loadProgressBarTexture(img) "
     "layer:addWidget(w)",
     LET_GO_ON_EXIT("w:loadBarTexture(img)")},
    {"slider, progress bar loaded",
     "w = UISlider:create() w:setScale9Enabled(true) w:loadBarTexture(img) w:loadProgressBarTexture(img) "
     "layer:addWidget(w)",
     LET_GO_ON_EXIT("w:loadProgressBarTexture(img)")},
    {"slider, cap insets",
     "w = UISlider:create() w:setScale9Enabled(true) w:loadBarTexture(img) w:loadProgressBarTexture(img) "
     "layer:addWidget(w)",
     LET_GO_ON_EXIT("w:setCapInsets(CCRect(0, 0, 1, 1))")},
    {"loading bar, bar loaded", "w = UILoadingBar:create() w:setScale9Enabled(true) w:loadTexture(img) layer:addWidget(w)",
     LET_GO_ON_EXIT("w:loadTexture(img)")},
    {"panel, background image loaded",
     "w = Layout:create() w:setBackGroundImageScale9Enabled(true) w:setBackGroundImage(img) layer:addWidget(w)",
     LET_GO_ON_EXIT("w:setBackGroundImage(img)")},
};

#undef LET_GO_ON_EXIT

// A widget that only its parent holds is given a child whose render node's
// enter handler takes the widget off its parent, or the child off the widget:
// the add finishes on the live widget and child. Before, the add went on in
// the freed one.
#define LET_GO_ON_ENTER                                                                                 \
    "child = Layout:create()\n"                                                                         \
    "local fired = false\n"                                                                             \
    "child:getRenderer():registerScriptHandler(function(e)\n"                                           \
    "  if e == 'enter' and not fired then fired = true w:removeFromParent() end\n"                      \
    "end)\n"                                                                                            \
    "w:addChild(child)\n"                                                                               \
    "assert(fired, 'no handler let go')\n"                                                              \
    "assert(not pcall(w.getName, w), 'still lives')"

const Case kWidgetsLetGoByAChildAdded[] = {
    {"a widget, itself let go", "w = UIWidget:create() layer:addWidget(w)", LET_GO_ON_ENTER},
    {"a panel, itself let go", "w = Layout:create() layer:addWidget(w)", LET_GO_ON_ENTER},
    {"a widget, the child that only a script held let go",
     "w = UIWidget:create() layer:addWidget(w) child = Layout:create() child:retain()",
     "local fired = false\n"
     "child:getRenderer():registerScriptHandler(function(e)\n"
     "  if e == 'enter' and not fired then fired = true child:removeFromParent() child:release() end\n"
     "end)\n"
     "w:addChild(child)\n"
     "assert(fired, 'no handler let go')\n"
     "assert(not pcall(child.getName, child), 'still lives')\n"
     "assert(w:getChildren():count() == 0, 'the child stayed')"},
    // Taken off again but kept, it is an orphan: it must not count as running
    // (a running widget applies a percent size at once, from no parent: 0 x 0).
    {"a widget, the child taken off and kept by a script",
     "w = UIWidget:create() layer:addWidget(w) child = Layout:create() child:retain()",
     "child:getRenderer():registerScriptHandler(function(e)\n"
     "  if e == 'enter' then w:removeChild(child) end\n"
     "end)\n"
     "w:addChild(child)\n"
     "assert(child:getParent() == nil and w:getChildren():count() == 0, 'the child stayed')\n"
     "child:getRenderer():unregisterScriptHandler()\n"
     "child:setSize(CCSize(10, 10)) child:setSizePercent(CCPoint(0.5, 0.5))\n"
     "local size = child:getSize()\n"
     "assert(size.width == 10 and size.height == 10, 'the orphan runs: ' .. size.width .. ' x ' .. size.height)\n"
     "child:release()"},
};

#undef LET_GO_ON_ENTER

// A widget switches its render nodes (nine-slice on, a background image
// stretched) while a script handler on one of the nodes it takes off switches
// them back: the switch asked last stands, and the render node keeps as many
// nodes as before, not one left over from the first switch.
#define SWAP_BACK_ON_EXIT(call, back)                                                                    \
    "local before = w:getRenderer():getChildrenCount()\n"                                                \
    "local fired = false\n"                                                                              \
    "local c = w:getRenderer():getChildren()\n"                                                          \
    "for i = 0, c:count() - 1 do\n"                                                                      \
    "  tolua.cast(c:objectAtIndex(i), 'CCNode'):registerScriptHandler(function(e)\n"                     \
    "    if e == 'exit' and not fired then fired = true " back " end\n"                                  \
    "  end)\n"                                                                                           \
    "end\n" call "\n"                                                                                    \
    "assert(fired, 'no handler switched back')\n"                                                        \
    "local after = w:getRenderer():getChildrenCount()\n"                                                 \
    "assert(after == before, before .. ' render nodes before, ' .. after .. ' after')"

const Case kWidgetsSwitchedBackFromTheirNodes[] = {
    {"button", "w = UIButton:create() layer:addWidget(w)",
     SWAP_BACK_ON_EXIT("w:setScale9Enabled(true)", "w:setScale9Enabled(false)")},
    {"image view", "w = UIImageView:create() layer:addWidget(w)",
     SWAP_BACK_ON_EXIT("w:setScale9Enabled(true)", "w:setScale9Enabled(false)")},
    {"slider", "w = UISlider:create() layer:addWidget(w)",
     SWAP_BACK_ON_EXIT("w:setScale9Enabled(true)", "w:setScale9Enabled(false)")},
    {"loading bar", "w = UILoadingBar:create() layer:addWidget(w)",
     SWAP_BACK_ON_EXIT("w:setScale9Enabled(true)", "w:setScale9Enabled(false)")},
    {"panel background", "w = Layout:create() w:setBackGroundImage('missing.png') layer:addWidget(w)",
     SWAP_BACK_ON_EXIT("w:setBackGroundImageScale9Enabled(true)", "w:setBackGroundImageScale9Enabled(false)")},
};

#undef SWAP_BACK_ON_EXIT

}  // namespace

class GuiBadInput : public gui_test::GuiScriptCases {
protected:
    GuiBadInput() : GuiScriptCases("w, added, child, img") {}
};

TEST_F(GuiBadInput, WidgetsKeepTheRenderNodesAScriptTakesOff) {
    runCases(std::begin(kRenderNodesTakenOff), std::end(kRenderNodesTakenOff));
}

TEST_F(GuiBadInput, AWidgetIsNeverAddedBelowItself) {
    runCases(std::begin(kLoopsRefused), std::end(kLoopsRefused));
}

TEST_F(GuiBadInput, AListViewLetsGoOfItsUpdateChildWithItsItems) {
    runCases(std::begin(kListViewItems), std::end(kListViewItems));
}

TEST_F(GuiBadInput, AListViewTakesAnyDataLength) {
    runCases(std::begin(kListViewDataLengths), std::end(kListViewDataLengths));
    // The wheel over it, both ways.
    UIListView* list = UIListView::create();
    list->setSize(CCSize(40, 40));
    for (int i = 1; i <= 5; ++i) {
        Layout* item = Layout::create();
        item->setSize(CCSize(40, 10));
        item->setPosition(ccp(0, 40 - 10 * i));
        list->addChild(item);
    }
    list->initChildWithDataLength(INT_MIN);
    list->scrollByWheel(0, -1);
    list->scrollByWheel(0, 1);
    EXPECT_EQ(list->getDataLength(), INT_MIN);
}

// A scrolling container's update is bound, and a script may call it with any
// number: a NaN or infinite time step in the middle of a glide, a page turn or
// a drag moved the content to NaN or infinity for good. Such a step is refused with a
// line, and the frames after it finish the motion.
TEST_F(GuiBadInput, AContainerUpdatedWithATimeStepThatIsNoNumberKeepsItsContent) {
    struct Container {
        const char* name;
        const char* make;   // w, on the layer
        const char* start;   // starts its motion
        const char* place;   // the content's place along the axis
        const char* finish;  // after the step: what the motion still needs
    };
    const char* const kDrag =
        "w:onTouchBegan(CCPoint(20, 20)) w:update(0.05) w:onTouchMoved(CCPoint(20, 25)) w:onTouchEnded(CCPoint(20, 30))";
    const Container containers[] = {
        {"UIScrollView",
         "w = UIScrollView:create() w:setSize(CCSize(40, 40)) w:setInnerContainerSize(CCSize(40, 400)) "
         "layer:addWidget(w)",
         kDrag, "w:getInnerContainer():getPosition().y", ""},
        {"UIListView",
         "w = UIListView:create() w:setSize(CCSize(40, 40)) layer:addWidget(w) "
         "for i = 1, 5 do local item = Layout:create() item:setSize(CCSize(40, 10)) "
         "  item:setPosition(CCPoint(0, 40 - 10 * i)) w:addChild(item) end "
         "w:initChildWithDataLength(50) w:registerEventScript(function(name, list) list:setUpdateSuccess(true) end)",
         kDrag, "tolua.cast(w:getChildren():objectAtIndex(0), 'UIWidget'):getPosition().y", ""},
        {"UIPageView",
         "w = UIPageView:create() w:setSize(CCSize(40, 40)) layer:addWidget(w) "
         "for i = 1, 3 do w:addPage(Layout:create()) end",
         "w:scrollToPage(1)", "tolua.cast(w:getChildren():objectAtIndex(0), 'UIWidget'):getPosition().x", ""},
        // The step lands in the slide a release measures.
        {"UIDragPanel",
         "w = UIDragPanel:create() w:setSize(CCSize(40, 40)) w:setInnerContainerSize(CCSize(80, 80)) "
         "layer:addWidget(w)",
         "w:onTouchBegan(CCPoint(20, 20))", "w:getInnerContainerPosition().x",
         "w:onTouchMoved(CCPoint(15, 15)) w:update(0.05) w:onTouchEnded(CCPoint(10, 10))"},
    };
    for (const Container& c : containers) {
        for (const char* step : {"0 / 0", "-1 / 0"}) {
            SCOPED_TRACE(std::string(c.name) + " updated with " + step);
            // The comment names the chunk: each case is its own place in the script.
            const std::string use = std::string("-- ") + c.name + " " + step + "\n" + c.start + " w:update(" + step +
                                    ") " + c.finish + " for i = 1, 40 do w:update(0.05) end local at = " + c.place +
                                    " " +
                                    "assert(at == at and at > -1e30 and at < 1e30, 'the content is at ' .. at)";
            const gui_test::ScriptCase one = {c.name, c.make, use.c_str()};
            CapturedLog log;
            runCases(&one, &one + 1);
            EXPECT_TRUE(log.has(std::string(c.name) + ":update: the time step ")) << log;
            EXPECT_TRUE(log.has("is not a finite number; ignored")) << log;
        }
    }
}

// Time does not run backwards, and a script's step below 0 did what a NaN
// did: a page turn given -3e38 put its pages at infinity, and one given -1e20
// put them 2e22 points away with a turn of 2e20 seconds still to go; an image
// view whose click clock went back 1e20 seconds waited for a second tap for
// good (steps of 16 no longer change such a clock). Such a step is refused
// with a line too, and the frames after it finish the motion.
TEST_F(GuiBadInput, AContainerOrAClickClockStepsBackNoTime) {
    for (const char* step : {"-3e38", "-1e20", "-1"}) {
        SCOPED_TRACE(std::string("a step of ") + step);
        const std::string turn = std::string("-- page view ") + step + "\nw:scrollToPage(1) w:update(" + step +
                                 ") for i = 1, 40 do w:update(0.05) end "
                                 "local at = tolua.cast(w:getChildren():objectAtIndex(0), 'UIWidget'):getPosition().x "
                                 "assert(at == -40, 'the first page is at ' .. at) "
                                 "assert(w:getCurPageIndex() == 1, 'the page is ' .. w:getCurPageIndex())";
        const std::string taps = std::string("-- image view ") + step +
                                 "\nw:onTouchBegan(CCPoint(0, 0)) w:onTouchEnded(CCPoint(0, 0)) w:checkDoubleClick(" +
                                 step + ") for i = 1, 20 do w:checkDoubleClick(16) end "
                                 "w:onTouchBegan(CCPoint(0, 0)) w:onTouchEnded(CCPoint(0, 0)) "
                                 "for i = 1, 20 do w:checkDoubleClick(16) end assert(taps == 2, taps .. ' taps reported')";
        const gui_test::ScriptCase cases[] = {
            {"page view", "w = UIPageView:create() w:setSize(CCSize(40, 40)) layer:addWidget(w) "
                          "for i = 1, 3 do w:addPage(Layout:create()) end", turn.c_str()},
            {"image view", "w = UIImageView:create() w:setDoubleClickEnabled(true) layer:addWidget(w) taps = 0 "
                           "w:registerEventScript(function(name) if name == 'releaseUp' then taps = taps + 1 end end)",
             taps.c_str()},
        };
        CapturedLog log;
        runCases(std::begin(cases), std::end(cases));
        EXPECT_TRUE(log.has("UIPageView:update: the time step ")) << log;
        EXPECT_TRUE(log.has("UIImageView:checkDoubleClick: the time step ")) << log;
        EXPECT_TRUE(log.has("is below 0; ignored")) << log;
    }
    run("taps = nil");
}

// The containers' touch calls are bound: a script may press, move or release
// at a place that is no number. A move there moved the content by NaN for
// good; the drag now passes over such a place (with a line), and the moves
// and the release after it scroll as usual.
TEST_F(GuiBadInput, AContainerDraggedThroughAPlaceThatIsNoNumberKeepsItsContent) {
    struct Container {
        const char* name;
        const char* make;
        const char* place;
    };
    const Container containers[] = {
        {"ScrollView",
         "w = UIScrollView:create() w:setSize(CCSize(40, 40)) w:setInnerContainerSize(CCSize(40, 400)) "
         "layer:addWidget(w)",
         "w:getInnerContainer():getPosition().y"},
        {"ListView",
         "w = UIListView:create() w:setSize(CCSize(40, 40)) layer:addWidget(w) "
         "for i = 1, 5 do local item = Layout:create() item:setSize(CCSize(40, 10)) "
         "  item:setPosition(CCPoint(0, 40 - 10 * i)) w:addChild(item) end "
         "w:initChildWithDataLength(50) w:registerEventScript(function(name, list) list:setUpdateSuccess(true) end)",
         "tolua.cast(w:getChildren():objectAtIndex(0), 'UIWidget'):getPosition().y"},
        {"PageView",
         "w = UIPageView:create() w:setSize(CCSize(40, 40)) layer:addWidget(w) "
         "for i = 1, 3 do w:addPage(Layout:create()) end w:setTouchEnabled(true)",
         "tolua.cast(w:getChildren():objectAtIndex(0), 'UIWidget'):getPosition().x"},
        {"DragPanel",
         "w = UIDragPanel:create() w:setSize(CCSize(40, 40)) w:setInnerContainerSize(CCSize(80, 80)) "
         "layer:addWidget(w)",
         "w:getInnerContainerPosition().x + w:getInnerContainerPosition().y"},
    };
    for (const Container& c : containers) {
        // Its own touch moved there, or a child's released there (a child hands
        // its touches to the container).
        const std::string bad = "CCPoint(0 / 0, 0 / 0)";
        const std::string drags[] = {
            "w:onTouchBegan(CCPoint(20, 20)) w:update(0.05) w:onTouchMoved(" + bad + ") "
            "w:onTouchMoved(CCPoint(15, 15)) w:update(0.05) w:onTouchEnded(CCPoint(10, 10))",
            "w:onTouchBegan(CCPoint(20, 20)) w:update(0.05) w:onTouchMoved(CCPoint(15, 0 / 0)) "
            "w:onTouchMoved(CCPoint(15, 15)) w:update(0.05) w:onTouchEnded(CCPoint(10, 10))",
            "w:onTouchBegan(CCPoint(20, 20)) w:update(0.05) w:onTouchMoved(CCPoint(1 / 0, -1 / 0)) "
            "w:onTouchMoved(CCPoint(15, 15)) w:update(0.05) w:onTouchEnded(CCPoint(10, 10))",
            "w:checkChildInfo(0, nil, CCPoint(20, 20)) w:update(0.05) w:checkChildInfo(2, nil, " + bad + ")",
            "w:checkChildInfo(0, nil, " + bad + ") w:update(0.05) w:checkChildInfo(2, nil, CCPoint(10, 10))",
        };
        int row = 0;
        for (const std::string& drag : drags) {
            SCOPED_TRACE(std::string(c.name) + ": " + drag);
            // The comment names the chunk: each case is its own place in the script.
            const std::string use = std::string("-- ") + c.name + " " + std::to_string(row++) + "\n" + drag + " " +
                                    "for i = 1, 40 do w:update(0.05) end local at = " + c.place + " " +
                                    "assert(at == at and at > -1e30 and at < 1e30, 'the content is at ' .. at)";
            const gui_test::ScriptCase one = {c.name, c.make, use.c_str()};
            CapturedLog log;
            runCases(&one, &one + 1);
            EXPECT_TRUE(log.has(std::string(c.name) + ": a touch at (")) << log;
            EXPECT_TRUE(log.has("is no place; the drag passes over it")) << log;
        }
    }
}

namespace {

// The scrolling containers a script drags, each made as `w` on `layer`, with
// the place of its content along the axes it moves.
struct DraggedContainer {
    const char* name;
    const char* make;
    const char* place;
};
const DraggedContainer kDraggedContainers[] = {
    {"vertical UIScrollView",
     "w = UIScrollView:create() w:setSize(CCSize(40, 40)) w:setInnerContainerSize(CCSize(40, 400)) "
     "layer:addWidget(w)",
     "w:getInnerContainer():getPosition().y"},
    {"horizontal UIScrollView",
     "w = UIScrollView:create() w:setDirection(2) w:setSize(CCSize(40, 40)) "
     "w:setInnerContainerSize(CCSize(400, 40)) layer:addWidget(w)",
     "w:getInnerContainer():getPosition().x"},
    {"UIListView",
     "w = UIListView:create() w:setSize(CCSize(40, 40)) layer:addWidget(w) "
     "for i = 1, 5 do local item = Layout:create() item:setSize(CCSize(40, 10)) "
     "  item:setPosition(CCPoint(0, 40 - 10 * i)) w:addChild(item) end "
     "w:initChildWithDataLength(50) w:registerEventScript(function(name, list) list:setUpdateSuccess(true) end)",
     "tolua.cast(w:getChildren():objectAtIndex(0), 'UIWidget'):getPosition().y"},
    {"UIPageView",
     "w = UIPageView:create() w:setSize(CCSize(40, 40)) layer:addWidget(w) "
     "for i = 1, 3 do w:addPage(Layout:create()) end",
     "tolua.cast(w:getChildren():objectAtIndex(0), 'UIWidget'):getPosition().x"},
    {"UIDragPanel",
     "w = UIDragPanel:create() w:setSize(CCSize(40, 40)) w:setInnerContainerSize(CCSize(80, 80)) "
     "layer:addWidget(w)",
     "w:getInnerContainerPosition().x + w:getInnerContainerPosition().y"},
};

}  // namespace

// Places that are numbers but far apart: a move from one end of the float
// range to the other is further than a float holds, and the scroll view
// moved its content by that infinity for good. Such a move is passed over
// (with a line) as a place that is no number is; the release after it ends
// the drag, and every container keeps its content where it shows.
TEST_F(GuiBadInput, AContainerDraggedAcrossTheWholeFloatRangeKeepsItsContent) {
    const char* const drags[] = {
        "w:onTouchBegan(CCPoint(20, 3e38)) w:update(0.05) w:onTouchMoved(CCPoint(20, -3e38)) "
        "w:onTouchEnded(CCPoint(20, -3e38))",
        "w:onTouchBegan(CCPoint(3e38, 20)) w:update(0.05) w:onTouchMoved(CCPoint(-3e38, 20)) "
        "w:onTouchEnded(CCPoint(-3e38, 20))",
        "w:onTouchBegan(CCPoint(-3e38, -3e38)) w:update(0.05) w:onTouchMoved(CCPoint(3e38, 3e38)) "
        "w:onTouchEnded(CCPoint(3e38, 3e38))",
    };
    for (const DraggedContainer& c : kDraggedContainers) {
        CapturedLog log;
        for (const char* drag : drags) {
            SCOPED_TRACE(std::string(c.name) + ": " + drag);
            // The comment names the chunk: each case is its own place in the script.
            const std::string use = std::string("-- ") + c.name + " " + drag + "\n" + drag +
                                    " for i = 1, 100 do w:update(0.05) end local at = " + c.place +
                                    " assert(at == at and at > -1e30 and at < 1e30, 'the content is at ' .. at)";
            const gui_test::ScriptCase one = {c.name, c.make, use.c_str()};
            runCases(&one, &one + 1);
        }
        if (std::string(c.name).find("UIScrollView") != std::string::npos) {
            EXPECT_TRUE(log.has("ScrollView: a move of ")) << c.name << "\n" << log;
        }
    }
}

// A container scaled to nothing (as a popup that grows from nothing starts)
// has no inside: every place on the screen is at no number in it, and a drag a
// script gave a page view or a drag panel there moved its pages or content to
// no number for good. The drag now passes over such a move (as the scroll
// view's did), and the content shows where it was once the container has grown.
TEST_F(GuiBadInput, AContainerScaledToNothingKeepsItsContentUnderADrag) {
    const char* const drag =
        "w:setScale(0) w:onTouchBegan(CCPoint(20, 20)) w:update(0.05) w:onTouchMoved(CCPoint(10, 5)) "
        "w:onTouchMoved(CCPoint(5, 10)) w:onTouchEnded(CCPoint(5, 10)) w:setScale(1)";
    for (const DraggedContainer& c : kDraggedContainers) {
        SCOPED_TRACE(c.name);
        const std::string use = std::string("-- ") + c.name + "\n" + drag +
                                " for i = 1, 100 do w:update(0.05) end local at = " + c.place +
                                " assert(at == at and at > -1e30 and at < 1e30, 'the content is at ' .. at)";
        const gui_test::ScriptCase one = {c.name, c.make, use.c_str()};
        runCases(&one, &one + 1);
    }
}

// An image view's double-click clock is bound too: a NaN step kept it
// waiting for a second tap for good, and no tap was reported again.
TEST_F(GuiBadInput, AnImageViewWhoseClickClockGetsNoNumberStillReportsTaps) {
    const gui_test::ScriptCase tap = {
        "NaN between the tap and its release",
        "w = UIImageView:create() w:setDoubleClickEnabled(true) layer:addWidget(w) taps = 0 "
        "w:registerEventScript(function(name) if name == 'releaseUp' then taps = taps + 1 end end)",
        "w:onTouchBegan(CCPoint(0, 0)) w:onTouchEnded(CCPoint(0, 0)) w:checkDoubleClick(0 / 0) "
        "for i = 1, 20 do w:checkDoubleClick(16) end "
        "w:onTouchBegan(CCPoint(0, 0)) w:onTouchEnded(CCPoint(0, 0)) for i = 1, 20 do w:checkDoubleClick(16) end "
        "assert(taps == 2, taps .. ' taps reported')"};
    CapturedLog log;
    runCases(&tap, &tap + 1);
    EXPECT_TRUE(log.has("UIImageView:checkDoubleClick: the time step ")) << log;
    run("taps = nil");
}

TEST_F(GuiBadInput, AWidgetLetGoByTheNodesItTakesOffFinishesTheCall) {
    runCases(std::begin(kWidgetsLetGoFromTheirNodes), std::end(kWidgetsLetGoFromTheirNodes));
}

TEST_F(GuiBadInput, AWidgetLetGoByAChildItAddsFinishesTheAdd) {
    runCases(std::begin(kWidgetsLetGoByAChildAdded), std::end(kWidgetsLetGoByAChildAdded));
}

// A bitmap-font label widget that only its parent holds loads a font while an
// exit handler on one of the old letters takes it off its parent: loading took
// the letters off and went on in the freed widget.
TEST_F(GuiBadInput, ABitmapFontLabelLetGoByItsOldLettersFinishesTheLoad) {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "gui-bad-input-font";
    std::filesystem::create_directories(dir);
    writeTwoPixelPng(dir / "cell.png");
    std::ofstream(dir / "font.fnt")
        << "info face=\"T\" size=1 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
           "padding=0,0,0,0 spacing=1,1\n"
           "common lineHeight=1 base=1 scaleW=2 scaleH=1 pages=1 packed=0\n"
           "page id=0 file=\"cell.png\"\nchars count=2\n"
           "char id=97 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15\n"
           "char id=98 x=1 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15\n";
    const std::string font = (dir / "font.fnt").string();
    const std::string make = "w = UILabelBMFont:create() w:setFntFile('" + font + "') w:setText('ab') layer:addWidget(w)";
    const std::string use =
        "local fired = false\n"
        "local letters = w:getVirtualRenderer():getChildren()\n"
        "assert(letters and letters:count() == 2, 'no letters')\n"
        "for i = 0, letters:count() - 1 do\n"
        "  tolua.cast(letters:objectAtIndex(i), 'CCNode'):registerScriptHandler(function(e)\n"
        "    if e == 'exit' and not fired then fired = true w:removeFromParent() end\n"
        "  end)\n"
        "end\n"
        "w:setFntFile('" + font + "')\n"
        "assert(fired, 'no handler let the widget go')\n"
        "assert(not pcall(w.getName, w), 'the widget still lives')";
    const Case c = {"bitmap-font label, a font loaded", make.c_str(), use.c_str()};
    runCases(&c, &c + 1);
}

TEST_F(GuiBadInput, ANineSliceWidgetLetGoByItsOldSlicesFinishesTheCall) {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "gui-bad-input-slices";
    std::filesystem::create_directories(dir);
    writeTwoPixelPng(dir / "cell.png");
    ASSERT_EQ(run("img = '" + (dir / "cell.png").string() + "'"), "");
    runCases(std::begin(kNineSliceWidgetsLetGoFromTheirSlices), std::end(kNineSliceWidgetsLetGoFromTheirSlices));
}

// A widget tree nests as deep as the nodes that draw it, at most 10,000 levels:
// a widget whose render node would hang deeper is refused with a line, before
// either tree changes. `grow(node, n)` hangs a chain of n plain nodes below
// node and gives its bottom.
TEST_F(GuiBadInput, AWidgetIsNotAddedDeeperThanTenThousandLevels) {
    struct Case {
        const char* name;
        const char* make;  // leaves the would-be parent in `w` and the widget in `child`
    };
    const Case kCases[] = {
        {"a widget over a chain of 9,999 nodes, to the layer",
         "w = layer:getRootWidget() child = UIWidget:create() grow(child:getRenderer(), 9999)"},
        {"a widget to one hung 10,000 levels deep",
         "local holder = CCNode:create() grow(holder, 9998):addChild(w0:getRenderer()) w = w0 "
         "child = UIWidget:create()"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        ASSERT_EQ(run("layer = UILayer:create() w0 = UIWidget:create() "
                      "function grow(from, n) local node = from "
                      "  for i = 1, n do local c = CCNode:create() node:addChild(c) node = c end return node end " +
                      std::string(c.make)),
                  "");
        EXPECT_EQ(run("local before = w:getChildren():count() "
                      "assert(w:addChild(child) == false, 'added') "
                      "assert(child:getParent() == nil and w:getChildren():count() == before, 'half added') "
                      "assert(child:getRenderer():getParent() == nil, 'its render node was added')"),
                  "");
        EXPECT_TRUE(log.has("UIWidget::addChild: the widget's tree would reach deeper than 10000 levels")) << log;
        frame(2);
        EXPECT_EQ(run("w, child, w0, grow, layer = nil, nil, nil, nil, nil"), "");
        frame(2);
    }
}

TEST_F(GuiBadInput, AWidgetSwitchedBackFromItsOldNodesKeepsOneSet) {
    runCases(std::begin(kWidgetsSwitchedBackFromTheirNodes), std::end(kWidgetsSwitchedBackFromTheirNodes));
}

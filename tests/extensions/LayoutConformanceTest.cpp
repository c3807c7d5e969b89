// LayoutConformanceTest.cpp: where each layout type puts a child for every
// gravity, alignment and margin side, plain widgets and containers alike; the
// helper's searches over deep trees with repeated tags and names; each option a
// layout document sets, read back through the widget; and documents with
// options of the wrong kind, sizes below zero or far too large, and relative
// names that point at the widget itself or at each other.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "base/CCArray.h"
#include "gui/Layout.h"
#include "gui/LayoutParameter.h"
#include "gui/UIButton.h"
#include "gui/UICheckBox.h"
#include "gui/UIDragPanel.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UILoadingBar.h"
#include "gui/UIPageView.h"
#include "gui/UIScrollView.h"
#include "gui/UISlider.h"
#include "gui/UITextField.h"
#include "reader/CCSGUIReader.h"

using gui_test::Pixel;

namespace {

// 20 x 8 with anchor (0.25, 0.75): a quarter of the width lies left of the
// anchor (5), three quarters of the height below it (6).
UIWidget* plainItem() {
    UIWidget* widget = UIWidget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setSize(CCSize(20, 8));
    widget->setAnchorPoint(CCPoint(0.25f, 0.75f));
    return widget;
}

// 20 x 8, placed by its lower-left corner.
UIWidget* containerItem() {
    Layout* box = Layout::create();
    box->setSize(CCSize(20, 8));
    return box;
}

LinearLayoutParameter* linear(int gravity, const UIMargin& margin = UIMargin()) {
    LinearLayoutParameter* p = LinearLayoutParameter::create();
    p->setGravity(gravity);
    p->setMargin(margin);
    return p;
}

RelativeLayoutParameter* relative(int align, const char* to, const char* name,
                                  const UIMargin& margin = UIMargin()) {
    RelativeLayoutParameter* p = RelativeLayoutParameter::create();
    p->setAlign(align);
    p->setRelativeToWidgetName(to);
    p->setRelativeName(name);
    p->setMargin(margin);
    return p;
}

Layout* area(int type) {
    Layout* l = Layout::create();
    l->setLayoutType(type);
    l->setSize(CCSize(300, 200));
    return l;
}

const UIMargin kMargin(5, 6, 7, 8);  // left, top, right, bottom

struct Spot {
    float x, y;
};

void expectAt(UIWidget* widget, Spot spot) {
    EXPECT_FLOAT_EQ(widget->getPosition().x, spot.x);
    EXPECT_FLOAT_EQ(widget->getPosition().y, spot.y);
}

// The child under test of a linear layout: its gravity, whether it is a
// container, and where it should stand.
struct LinearCase {
    int gravity;
    bool container;
    Spot at;
};

// Lays out in a 300 x 200 area of the type the case's child, with margins on
// every side, then a plain follower without margins; checks where the child
// stands and returns the follower.
UIWidget* linearPair(int type, const LinearCase& c) {
    Layout* layout = area(type);
    UIWidget* item = c.container ? containerItem() : plainItem();
    item->setLayoutParameter(linear(c.gravity, kMargin));
    UIWidget* follower = plainItem();
    follower->setLayoutParameter(linear(LINEAR_GRAVITY_NONE));
    layout->addChild(item);
    layout->addChild(follower);
    layout->doLayout();
    expectAt(item, c.at);
    return follower;
}

UIWidget* tagged(int tag, const char* name, int actionTag) {
    UIWidget* w = UIWidget::create();
    w->setTag(tag);
    w->setName(name);
    w->setActionTag(actionTag);
    return w;
}

}  // namespace

class LayoutConformanceTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_EQ(mkdir(path("images").c_str(), 0700), 0);
        writeGrid("images/bg.png", 16, 16, 1, 1, [](int, int) { return Pixel{0, 255, 0, 255}; });
        writeGrid("images/digits.png", 32, 8, 4, 1, [](int, int) { return Pixel{0, 0, 255, 255}; });
    }
    void TearDown() override {
        CCSGUIReader::purgeCCSGUIReader();
        GuiTest::TearDown();
    }

    UIWidget* load(const std::string& name, const std::string& text) {
        gui_test::writeText(path(name), text);
        return UIHelper::instance()->createWidgetFromJsonFile(name.c_str());
    }
};

// A column of 300 x 200 holds the child under test with margins on every side,
// then a plain follower without margins that starts below the child's bottom
// margin. A column moves x by the left margin only and y by the top margin.
TEST_F(LayoutConformanceTest, AColumnPlacesEachGravityWithMarginsOnEverySide) {
    const LinearCase cases[] = {
        {LINEAR_GRAVITY_NONE, false, {10, 192}},
        {LINEAR_GRAVITY_LEFT, false, {10, 192}},
        {LINEAR_GRAVITY_TOP, false, {10, 192}},
        {LINEAR_GRAVITY_RIGHT, false, {290, 192}},
        {LINEAR_GRAVITY_BOTTOM, false, {10, 192}},
        {LINEAR_GRAVITY_CENTER_VERTICAL, false, {10, 192}},
        {LINEAR_GRAVITY_CENTER_HORIZONTAL, false, {150, 192}},
        {LINEAR_GRAVITY_NONE, true, {5, 186}},
        {LINEAR_GRAVITY_RIGHT, true, {285, 186}},
        {LINEAR_GRAVITY_CENTER_HORIZONTAL, true, {145, 186}},
        {LINEAR_GRAVITY_BOTTOM, true, {5, 186}},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "gravity " << c.gravity << (c.container ? " container" : " plain"));
        UIWidget* follower = linearPair(LAYOUT_LINEAR_VERTICAL, c);
        // The child's bottom edge, then its bottom margin of 8.
        expectAt(follower, {5, 200 - 6 - 8 - 8 - 2});
    }
}

// A row moves x by the left margin and y by the top margin; the next child
// starts after the right margin.
TEST_F(LayoutConformanceTest, ARowPlacesEachGravityWithMarginsOnEverySide) {
    const LinearCase cases[] = {
        {LINEAR_GRAVITY_NONE, false, {10, 192}},
        {LINEAR_GRAVITY_LEFT, false, {10, 192}},
        {LINEAR_GRAVITY_TOP, false, {10, 192}},
        {LINEAR_GRAVITY_RIGHT, false, {10, 192}},
        {LINEAR_GRAVITY_BOTTOM, false, {10, 0}},
        {LINEAR_GRAVITY_CENTER_VERTICAL, false, {10, 96}},
        {LINEAR_GRAVITY_CENTER_HORIZONTAL, false, {10, 192}},
        {LINEAR_GRAVITY_NONE, true, {5, 186}},
        {LINEAR_GRAVITY_BOTTOM, true, {5, -6}},
        {LINEAR_GRAVITY_CENTER_VERTICAL, true, {5, 90}},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "gravity " << c.gravity << (c.container ? " container" : " plain"));
        UIWidget* follower = linearPair(LAYOUT_LINEAR_HORIZONTAL, c);
        // Left margin 5, width 20, right margin 7, then the follower's anchor 5.
        expectAt(follower, {5 + 20 + 7 + 5, 198});
    }
}

// Against the parent and against a named sibling, for every alignment, with
// margins on both. The sibling is 40 x 20 centred in 300 x 200 (left 130,
// right 170, bottom 90, top 110) with the margin (1, 2, 3, 4); the child has
// (5, 6, 7, 8). The centred location alignments keep the top-left corner and
// take the margins of their side.
TEST_F(LayoutConformanceTest, RelativePlacementForEveryAlignment) {
    struct Case {
        int align;
        Spot plain;
        Spot container;
    };
    const Case cases[] = {
        {RELATIVE_ALIGN_NONE, {5, 198}, {0, 192}},
        {RELATIVE_ALIGN_PARENT_LEFT, {5, 198}, {0, 192}},
        {RELATIVE_ALIGN_PARENT_TOP, {5, 198}, {0, 192}},
        {RELATIVE_ALIGN_PARENT_RIGHT, {285, 198}, {280, 192}},
        {RELATIVE_ALIGN_PARENT_BOTTOM, {5, 6}, {0, 0}},
        {RELATIVE_CENTER_IN_PARENT, {145, 102}, {140, 96}},
        {RELATIVE_CENTER_HORIZONTAL, {145, 198}, {140, 192}},
        {RELATIVE_CENTER_VERTICAL, {5, 102}, {0, 96}},
        {RELATIVE_LOCATION_LEFT_OF_TOPALIGN, {107, 108}, {102, 102}},
        {RELATIVE_LOCATION_LEFT_OF_CENTER, {-3, 198}, {-8, 192}},
        {RELATIVE_LOCATION_LEFT_OF_BOTTOMALIGN, {107, 96}, {102, 90}},
        {RELATIVE_LOCATION_RIGHT_OF_TOPALIGN, {183, 108}, {178, 102}},
        {RELATIVE_LOCATION_RIGHT_OF_CENTER, {13, 198}, {8, 192}},
        {RELATIVE_LOCATION_RIGHT_OF_BOTTOMALIGN, {183, 96}, {178, 90}},
        {RELATIVE_LOCATION_ABOVE_LEFTALIGN, {135, 126}, {130, 120}},
        {RELATIVE_LOCATION_ABOVE_CENTER, {5, 208}, {0, 202}},
        {RELATIVE_LOCATION_ABOVE_RIGHTALIGN, {155, 126}, {150, 120}},
        {RELATIVE_LOCATION_BELOW_LEFTALIGN, {135, 78}, {130, 72}},
        {RELATIVE_LOCATION_BELOW_CENTER, {5, 188}, {0, 182}},
        {RELATIVE_LOCATION_BELOW_RIGHTALIGN, {155, 78}, {150, 72}},
    };
    for (const Case& c : cases) {
        for (bool container : {false, true}) {
            SCOPED_TRACE(testing::Message() << "align " << c.align << (container ? " container" : " plain"));
            Layout* parent = area(LAYOUT_RELATIVE);
            UIWidget* sibling = UIWidget::create();
            sibling->ignoreContentAdaptWithSize(false);
            sibling->setSize(CCSize(40, 20));
            sibling->setLayoutParameter(relative(RELATIVE_CENTER_IN_PARENT, "", "sibling", UIMargin(1, 2, 3, 4)));
            UIWidget* item = container ? containerItem() : plainItem();
            item->setLayoutParameter(relative(c.align, "sibling", "item", kMargin));
            parent->addChild(sibling);
            parent->addChild(item);
            parent->doLayout();
            expectAt(sibling, {150, 100});
            expectAt(item, container ? c.container : c.plain);
        }
    }
}

// A name that matches no sibling (missing, misspelt, in another case, or held
// only by a grandchild or as a widget's own name) leaves every location
// alignment at the top-left corner without margins; the parent alignments
// do not look at the name at all.
TEST_F(LayoutConformanceTest, ARelativeNameThatMatchesNoSiblingLeavesTheTopLeftCorner) {
    const char* const names[] = {"nobody", "Sibling", "sibling ", "grandchild", "own name"};
    for (const char* name : names) {
        for (int align = RELATIVE_LOCATION_LEFT_OF_TOPALIGN; align <= RELATIVE_LOCATION_BELOW_RIGHTALIGN; ++align) {
            SCOPED_TRACE(testing::Message() << "\"" << name << "\" align " << align);
            Layout* parent = area(LAYOUT_RELATIVE);
            Layout* sibling = Layout::create();
            sibling->setSize(CCSize(40, 20));
            sibling->setName("own name");
            sibling->setPosition(CCPoint(100, 100));
            sibling->setLayoutParameter(relative(RELATIVE_ALIGN_NONE, "", "sibling", UIMargin(1, 2, 3, 4)));
            UIWidget* grandchild = plainItem();
            grandchild->setLayoutParameter(relative(RELATIVE_ALIGN_NONE, "", "grandchild"));
            sibling->addChild(grandchild);
            UIWidget* item = plainItem();
            item->setLayoutParameter(relative(align, name, "item", kMargin));
            parent->addChild(sibling);
            parent->addChild(item);
            parent->doLayout();
            expectAt(item, {5, 198});
        }
    }
}

// Siblings are placed in array order, each against the others' positions as
// they stand at that moment: a child named by a later one has its new place, a
// child that names a later one sees that one's old place. A child named after
// itself, two children that name each other, and two siblings that share one
// name (the first in the array is taken) are placed once per pass.
TEST_F(LayoutConformanceTest, RelativeNamesThatPointBackOrRepeat) {
    Layout* parent = area(LAYOUT_RELATIVE);
    UIWidget* early = plainItem();  // names "late", which has not moved yet
    early->setLayoutParameter(relative(RELATIVE_LOCATION_RIGHT_OF_TOPALIGN, "late", "early"));
    UIWidget* late = plainItem();
    late->setPosition(CCPoint(50, 50));  // left 45, right 65, bottom 44, top 52
    late->setLayoutParameter(relative(RELATIVE_CENTER_IN_PARENT, "", "late"));
    UIWidget* self = plainItem();
    self->setPosition(CCPoint(100, 100));  // right 115, top 102
    self->setLayoutParameter(relative(RELATIVE_LOCATION_RIGHT_OF_TOPALIGN, "self", "self", kMargin));
    UIWidget* a = plainItem();
    a->setLayoutParameter(relative(RELATIVE_LOCATION_RIGHT_OF_TOPALIGN, "b", "a"));
    UIWidget* b = plainItem();
    b->setPosition(CCPoint(200, 50));  // right 215, top 52
    b->setLayoutParameter(relative(RELATIVE_LOCATION_LEFT_OF_TOPALIGN, "a", "b"));
    UIWidget* twin = plainItem();  // shares the name "late": never found
    twin->setPosition(CCPoint(10, 10));
    twin->setLayoutParameter(relative(RELATIVE_ALIGN_NONE, "", "late"));
    UIWidget* after = plainItem();
    after->setLayoutParameter(relative(RELATIVE_LOCATION_BELOW_LEFTALIGN, "late", "after"));
    for (UIWidget* w : {early, late, self, a, b, twin, after}) parent->addChild(w);
    parent->doLayout();

    expectAt(early, {65 + 5, 52 - 2});
    expectAt(late, {145, 102});
    // Its own old right edge and margins on both sides: 115 + 5 + 7 + 5.
    expectAt(self, {132, 100});
    expectAt(a, {220, 50});
    expectAt(b, {200, 50});
    // Below the first "late" where it is now: left 140, bottom 96.
    expectAt(after, {145, 94});

    // A second pass starts from where the first left each child.
    parent->doLayout();
    expectAt(early, {165, 102});
    expectAt(self, {164, 100});
}

// Depth first, the widget before its children, children in array order (by
// z order, then order of adding): a match deep in an early child wins over a
// later direct child; the relative-name search looks at direct children only.
TEST_F(LayoutConformanceTest, TheHelperFindsTheFirstMatchDepthFirst) {
    UIHelper* helper = UIHelper::instance();
    UIWidget* root = tagged(1, "root", 100);
    UIWidget* first = tagged(2, "first", 101);
    UIWidget* second = tagged(3, "second", 102);
    UIWidget* front = tagged(4, "front", 103);  // added last, first in the array by its z order
    front->setZOrder(-1);
    root->addChild(first);
    root->addChild(second);
    root->addChild(front);

    // A chain of 300 below the first child; its bottom repeats the second
    // child's tag, name and action tag, and one in the middle the root's.
    UIWidget* bottom = first;
    std::vector<UIWidget*> chain;
    for (int depth = 0; depth < 300; ++depth) {
        UIWidget* next = depth == 150 ? tagged(1, "root", 100) : tagged(1000 + depth, "link", 2000 + depth);
        bottom->addChild(next);
        chain.push_back(next);
        bottom = next;
    }
    UIWidget* deepest = tagged(3, "second", 102);
    bottom->addChild(deepest);
    UIWidget* frontChild = tagged(3, "second", 102);
    front->addChild(frontChild);

    EXPECT_EQ(helper->seekWidgetByTag(root, 1), root);
    EXPECT_EQ(helper->seekWidgetByName(root, "root"), root);
    EXPECT_EQ(helper->seekActionWidgetByActionTag(root, 100), root);
    // The front child comes first in the array, so its subtree is searched first.
    EXPECT_EQ(helper->seekWidgetByTag(root, 3), frontChild);
    EXPECT_EQ(helper->seekWidgetByName(root, "second"), frontChild);
    EXPECT_EQ(helper->seekActionWidgetByActionTag(root, 102), frontChild);
    front->removeChild(frontChild);
    EXPECT_EQ(helper->seekWidgetByTag(root, 3), deepest) << "deep in an early child, before a later child";
    EXPECT_EQ(helper->seekWidgetByName(root, "second"), deepest);
    EXPECT_EQ(helper->seekActionWidgetByActionTag(root, 102), deepest);
    EXPECT_EQ(helper->seekWidgetByTag(first, 1), chain[150]) << "from a subtree, its first match";
    EXPECT_EQ(helper->seekWidgetByTag(root, 1299), chain[299]);
    EXPECT_EQ(helper->seekWidgetByName(root, "Second"), nullptr) << "names are compared exactly";
    EXPECT_EQ(helper->seekWidgetByName(root, "secon"), nullptr);
    EXPECT_EQ(helper->seekWidgetByTag(root, 99999), nullptr);
    EXPECT_EQ(helper->seekWidgetByTag(nullptr, 1), nullptr);
    EXPECT_EQ(helper->seekActionWidgetByActionTag(nullptr, 100), nullptr);

    // Relative names: direct children only, the first in the array, and only
    // through a relative parameter.
    first->setLayoutParameter(relative(RELATIVE_ALIGN_NONE, "", "shared"));
    second->setLayoutParameter(relative(RELATIVE_ALIGN_NONE, "", "shared"));
    front->setLayoutParameter(linear(LINEAR_GRAVITY_NONE));
    chain[0]->setLayoutParameter(relative(RELATIVE_ALIGN_NONE, "", "deep"));
    EXPECT_EQ(helper->seekWidgetByRelativeName(root, "shared"), first);
    EXPECT_EQ(helper->seekWidgetByRelativeName(root, "deep"), nullptr);
    EXPECT_EQ(helper->seekWidgetByRelativeName(first, "deep"), chain[0]);
    EXPECT_EQ(helper->seekWidgetByRelativeName(root, "first"), nullptr) << "a widget's own name is not its relative name";
    EXPECT_EQ(helper->seekWidgetByRelativeName(nullptr, "shared"), nullptr);
}

// Every class the reader builds, each node setting every common and colour
// option once, read back through the widget. Containers keep white and full
// opacity of their own (colour and opacity reach only a background image) and
// take "clipAble" unless they scroll by themselves.
TEST_F(LayoutConformanceTest, EachCommonOptionReachesEveryWidgetClass) {
    const std::string common = R"("ignoreSize": false, "width": 30, "height": 12, "tag": 11, "actiontag": 12,
        "touchAble": true, "x": 3, "y": 4, "scaleX": 1.5, "scaleY": 2.5, "rotation": 30, "visible": false,
        "ZOrder": 6, "opacity": 90, "colorR": 10, "colorG": 20, "colorB": 30, "anchorPointX": 0.25,
        "anchorPointY": 0.75, "flipX": true, "flipY": true, "clipAble": true)";
    struct Case {
        const char* className;
        const char* classOptions;
        bool container;
        bool clips;  // "clipAble": true was taken, or the widget clips by itself
        bool flips;  // only image widgets and labels of a system font flip
    };
    const Case cases[] = {
        {"Button", R"("normalData": {"resourceType": 0, "path": "bg.png"})", false, false, true},
        {"TextButton", R"("text": "go", "normalData": {"resourceType": 0, "path": "bg.png"})", false, false, true},
        {"CheckBox", R"("backGroundBoxData": {"resourceType": 0, "path": "bg.png"})", false, false, true},
        {"Label", R"("text": "abc")", false, false, true},
        {"TextArea", R"("text": "abc")", false, false, true},
        {"LabelAtlas", R"("stringValue": "12", "charMapFile": "digits.png", "itemWidth": 8, "itemHeight": 8,
            "startCharMap": "0", "charMapFileData": {"resourceType": 0, "path": "digits.png"})", false, false, false},
        {"LoadingBar", R"("textureData": {"resourceType": 0, "path": "bg.png"}, "percent": 40)", false, false, false},
        {"ImageView", R"("fileNameData": {"resourceType": 0, "path": "bg.png"})", false, false, true},
        {"Slider", R"("barFileName": "bg.png", "barFileNameData": {"resourceType": 0, "path": "bg.png"})", false,
         false, false},
        {"TextField", R"("text": "abc")", false, false, false},
        {"LabelBMFont", R"("text": "abc")", false, false, false},
        {"Panel", R"("colorType": 1)", true, true, false},
        {"PageView", R"("colorType": 1)", true, true, false},
        {"ScrollView", R"("innerWidth": 60, "innerHeight": 40, "direction": 1)", true, true, false},
        {"DragPanel", R"("innerWidth": 60, "innerHeight": 40)", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        UIWidget* root = load("options.json", std::string(R"({"version": "1.0.0.0", "designWidth": 64,
            "designHeight": 64, "widgetTree": {"classname": "Panel", "options": {"name": "root"},
            "children": [{"classname": ")") + c.className + R"(", "options": {"name": "w", )" + common + ", " +
            c.classOptions + "}}]}}");
        ASSERT_NE(root, nullptr);
        UIWidget* w = root->getChildByName("w");
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isIgnoreContentAdaptWithSize());
        EXPECT_FLOAT_EQ(w->getSize().width, 30);
        EXPECT_FLOAT_EQ(w->getSize().height, 12);
        EXPECT_EQ(w->getTag(), 11);
        EXPECT_EQ(w->getActionTag(), 12);
        EXPECT_TRUE(w->isTouchEnabled());
        EXPECT_FLOAT_EQ(w->getPosition().x, 3);
        EXPECT_FLOAT_EQ(w->getPosition().y, 4);
        EXPECT_FLOAT_EQ(w->getScaleX(), 1.5f);
        EXPECT_FLOAT_EQ(w->getScaleY(), 2.5f);
        EXPECT_FLOAT_EQ(w->getRotation(), 30);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->getZOrder(), 6);
        EXPECT_FLOAT_EQ(w->getAnchorPoint().x, 0.25f);
        EXPECT_FLOAT_EQ(w->getAnchorPoint().y, 0.75f);
        EXPECT_EQ(w->isFlipX(), c.flips);
        EXPECT_EQ(w->isFlipY(), c.flips);
        const ccColor3B color = w->getColor();
        if (c.container) {
            EXPECT_EQ(w->getOpacity(), 255);
            EXPECT_EQ(color.r, 255);
            Layout* layout = dynamic_cast<Layout*>(w);
            ASSERT_NE(layout, nullptr);
            EXPECT_EQ(layout->isClippingEnabled(), c.clips);
        } else {
            EXPECT_EQ(w->getOpacity(), 90);
            EXPECT_EQ(color.r, 10);
            EXPECT_EQ(color.g, 20);
            EXPECT_EQ(color.b, 30);
        }
        draw(root->getRenderer());
    }
}

// Options of the wrong JSON kind count as present: a boolean that is no JSON
// boolean reads false, a number that is no number reads 0 (a JSON boolean
// reads 0 or 1), a name that is no text reads "default".
TEST_F(LayoutConformanceTest, OptionsOfTheWrongKindReadAsFalseOrZero) {
    const std::string wrong = R"("ignoreSize": "no", "width": "30", "height": [12], "tag": "11", "actiontag": {},
        "touchAble": 1, "name": 5, "x": "3", "y": null, "scaleX": "2", "scaleY": [], "rotation": {},
        "visible": "true", "ZOrder": "6", "opacity": "90", "colorR": "10", "colorG": null, "colorB": true,
        "anchorPointX": "0.25", "anchorPointY": [0.75], "flipX": 1, "flipY": "true", "clipAble": 1)";
    const char* const classes[] = {"Button", "TextButton", "CheckBox", "Label",     "TextArea",
                                   "LabelAtlas", "LoadingBar", "ImageView", "Slider", "TextField",
                                   "LabelBMFont", "Panel", "PageView", "ScrollView", "DragPanel"};
    for (const char* className : classes) {
        SCOPED_TRACE(className);
        testing::internal::CaptureStdout();
        UIWidget* root = load("wrong.json", std::string(R"({"version": "1.0.0.0", "designWidth": 64,
            "designHeight": 64, "widgetTree": {"classname": "Panel", "options": {"name": "root"},
            "children": [{"classname": ")") + className + R"(", "options": {"tag": 5, )" + wrong + "}}]}}");
        fflush(stdout);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getChildren()->count(), 1u);
        UIWidget* w = static_cast<UIWidget*>(root->getChildren()->objectAtIndex(0));
        EXPECT_FALSE(w->isIgnoreContentAdaptWithSize());
        EXPECT_FLOAT_EQ(w->getSize().width, 0);
        EXPECT_FLOAT_EQ(w->getSize().height, 0);
        EXPECT_EQ(w->getTag(), 0);
        EXPECT_EQ(w->getActionTag(), 0);
        EXPECT_FALSE(w->isTouchEnabled());
        EXPECT_STREQ(w->getName(), "default");
        EXPECT_FLOAT_EQ(w->getPosition().x, 0);
        EXPECT_FLOAT_EQ(w->getPosition().y, 0);
        EXPECT_FLOAT_EQ(w->getScaleX(), 0);
        EXPECT_FLOAT_EQ(w->getScaleY(), 0);
        EXPECT_FLOAT_EQ(w->getRotation(), 0);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->getZOrder(), 0);
        EXPECT_FLOAT_EQ(w->getAnchorPoint().x, 0);
        EXPECT_FLOAT_EQ(w->getAnchorPoint().y, 0);
        EXPECT_FALSE(w->isFlipX());
        EXPECT_FALSE(w->isFlipY());
        if (Layout* layout = dynamic_cast<Layout*>(w)) {
            if (dynamic_cast<UIScrollView*>(w) == nullptr && dynamic_cast<UIDragPanel*>(w) == nullptr) {
                EXPECT_FALSE(layout->isClippingEnabled());
            }
        } else {
            EXPECT_EQ(w->getOpacity(), 0);
            EXPECT_EQ(w->getColor().r, 0);
            EXPECT_EQ(w->getColor().g, 0);
            EXPECT_EQ(w->getColor().b, 1) << "true reads as 1";
        }
        w->setVisible(true);
        w->setScale(1);
        draw(root->getRenderer());
    }
}

// Sizes below zero and far beyond any screen, in every option that sizes a
// widget or a piece of it: the document loads, and the screen draws.
TEST_F(LayoutConformanceTest, SizesBelowZeroOrHugeLoadAndDraw) {
    const char* const sizes[][2] = {{"-30", "-12"}, {"1e30", "1e30"}, {"-1e30", "3e38"}, {"0", "0"}};
    struct Case {
        const char* className;
        const char* options;  // W and H stand for the two sizes
    };
    const Case cases[] = {
        {"Panel", R"("colorType": 2, "backGroundScale9Enable": true, "capInsetsX": W, "capInsetsY": H,
            "capInsetsWidth": W, "capInsetsHeight": H, "backGroundImageData": {"resourceType": 0, "path": "bg.png"})"},
        {"Panel", R"("colorType": 1, "backGroundImageData": {"resourceType": 0, "path": "bg.png"})"},
        {"Button", R"("scale9Enable": true, "scale9Width": W, "scale9Height": H, "capInsetsX": W,
            "capInsetsWidth": H, "normalData": {"resourceType": 0, "path": "bg.png"})"},
        {"TextButton", R"("text": "go", "fontSize": W, "normalData": {"resourceType": 0, "path": "bg.png"})"},
        {"ImageView", R"("scale9Enable": true, "scale9Width": W, "scale9Height": H, "capInsetsY": W,
            "capInsetsHeight": H, "fileNameData": {"resourceType": 0, "path": "bg.png"})"},
        {"ImageView", R"("ignoreSize": false, "fileNameData": {"resourceType": 0, "path": "bg.png"})"},
        {"LoadingBar", R"("scale9Enable": true, "capInsetsX": W, "percent": W,
            "textureData": {"resourceType": 0, "path": "bg.png"})"},
        {"LoadingBar", R"("percent": H, "direction": 1, "textureData": {"resourceType": 0, "path": "bg.png"})"},
        {"Slider", R"("barTextureScale9Enable": true, "barFileName": "x", "length": W, "percent": H,
            "barFileNameData": {"resourceType": 0, "path": "bg.png"},
            "ballNormalData": {"resourceType": 0, "path": "bg.png"},
            "progressBarData": {"resourceType": 0, "path": "bg.png"})"},
        {"Label", R"("text": "abc", "fontSize": W)"},
        {"TextArea", R"("text": "abc", "fontSize": H, "areaWidth": W, "areaHeight": H)"},
        {"LabelAtlas", R"("stringValue": "1234", "charMapFile": "digits.png", "itemWidth": W, "itemHeight": H,
            "startCharMap": "0", "charMapFileData": {"resourceType": 0, "path": "digits.png"})"},
        {"TextField", R"("text": "abc", "fontSize": W, "touchSizeWidth": W, "touchSizeHeight": H,
            "maxLengthEnable": true, "maxLength": W)"},
        {"ScrollView", R"("innerWidth": W, "innerHeight": H, "direction": 1)"},
        {"ScrollView", R"("innerWidth": W, "innerHeight": H, "direction": 2)"},
        {"DragPanel", R"("innerWidth": W, "innerHeight": H, "bounceEnable": true)"},
        {"PageView", R"("colorType": 1)"},
    };
    for (const Case& c : cases) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << c.className << " " << size[0] << " x " << size[1]);
            std::string options = c.options;
            for (std::string::size_type at = 0; (at = options.find_first_of("WH", at)) != std::string::npos;) {
                const bool width = options[at] == 'W';
                // Only whole-word W and H are stand-ins.
                if (std::isalpha(static_cast<unsigned char>(options[at + 1])) ||
                    (at > 0 && std::isalpha(static_cast<unsigned char>(options[at - 1])))) {
                    ++at;
                    continue;
                }
                options.replace(at, 1, size[width ? 0 : 1]);
            }
            testing::internal::CaptureStdout();
            UIWidget* root = load("sizes.json", std::string(R"({"version": "1.0.0.0", "designWidth": 64,
                "designHeight": 64, "widgetTree": {"classname": "Panel", "options": {"name": "root"},
                "children": [{"classname": ")") + c.className + R"(", "options": {"width": )" + size[0] +
                ", \"height\": " + size[1] + ", " + options + R"(}, "children": [{"classname": "Button",
                "options": {"normalData": {"resourceType": 0, "path": "bg.png"}}}]}]}})");
            fflush(stdout);
            testing::internal::GetCapturedStdout();
            ASSERT_NE(root, nullptr);
            ASSERT_EQ(root->getChildren()->count(), 1u);
            draw(root->getRenderer());
        }
    }
}

// A panel's colour lies below its background image, which lies below its
// children, whose own colours and images lie above the panel's; with
// clipping on, whatever reaches past the panel is cut at its edge.
TEST_F(LayoutConformanceTest, ColourImageAndChildrenDrawInTheirOrder) {
    writeGrid("yellow.png", 8, 8, 1, 1, [](int, int) { return Pixel{255, 255, 0, 255}; });
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255},
        none{0, 0, 0, 0};
    for (int colorType : {LAYOUT_COLOR_SOLID, LAYOUT_COLOR_GRADIENT}) {
        for (bool clip : {false, true}) {
            SCOPED_TRACE(testing::Message() << "colour type " << colorType << (clip ? ", clipping" : ""));
            Layout* panel = Layout::create();
            panel->setSize(CCSize(56, 56));
            panel->setClippingEnabled(clip);
            panel->setBackGroundColorType(colorType);
            panel->setBackGroundColor(ccc3(255, 0, 0));
            panel->setBackGroundColor(ccc3(255, 0, 0), ccc3(255, 0, 0));
            panel->setBackGroundImage("images/bg.png");  // green 16 x 16 on 20..36
            Layout* box = Layout::create();               // blue on 30..50
            box->setSize(CCSize(20, 20));
            box->setPosition(CCPoint(30, 30));
            box->setBackGroundColorType(LAYOUT_COLOR_SOLID);
            box->setBackGroundColor(ccc3(0, 0, 255));
            Layout* past = Layout::create();  // blue on 48..64, past the panel's edge at 56
            past->setSize(CCSize(16, 4));
            past->setPosition(CCPoint(48, 2));
            past->setBackGroundColorType(LAYOUT_COLOR_SOLID);
            past->setBackGroundColor(ccc3(0, 0, 255));
            UIImageView* icon = UIImageView::create();  // yellow on 6..14
            icon->loadTexture("yellow.png");
            icon->setPosition(CCPoint(10, 10));
            panel->addChild(box);
            panel->addChild(past);
            panel->addChild(icon);
            draw(panel->getRenderer());
            EXPECT_EQ(pixel(3, 40), red);
            EXPECT_EQ(pixel(24, 24), green);
            EXPECT_EQ(pixel(33, 33), blue) << "a child over the background image";
            EXPECT_EQ(pixel(45, 45), blue);
            EXPECT_EQ(pixel(10, 10), yellow);
            EXPECT_EQ(pixel(54, 54), red);
            EXPECT_EQ(pixel(52, 3), blue);
            EXPECT_EQ(pixel(60, 3), clip ? none : blue);
            EXPECT_EQ(pixel(60, 60), none);
        }
    }
}

// A clipping panel cuts its children at its very edges: not a pixel of them
// shows past any side of it, and the pixels along each edge inside it show.
TEST_F(LayoutConformanceTest, ClippingCutsAtEachEdgeOfThePanel) {
    const Pixel blue{0, 0, 255, 255}, none{0, 0, 0, 0};
    const struct {
        float x, y, size, scale;
    } cases[] = {{20, 20, 20, 1}, {8, 12, 16, 2}, {0, 0, 30, 1}, {5, 9, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at (" << c.x << ", " << c.y << "), scale " << c.scale);
        Layout* panel = Layout::create();
        panel->setSize(CCSize(c.size, c.size));
        panel->setPosition(CCPoint(c.x, c.y));
        panel->setScale(c.scale);
        panel->setClippingEnabled(true);
        Layout* cover = Layout::create();  // reaches past every side of the panel
        cover->setSize(CCSize(200, 200));
        cover->setPosition(CCPoint(-100, -100));
        cover->setBackGroundColorType(LAYOUT_COLOR_SOLID);
        cover->setBackGroundColor(ccc3(0, 0, 255));
        panel->addChild(cover);
        draw(panel->getRenderer());
        const int left = static_cast<int>(c.x), bottom = static_cast<int>(c.y);
        const int right = static_cast<int>(c.x + c.size * c.scale) - 1, top = static_cast<int>(c.y + c.size * c.scale) - 1;
        const int midX = (left + right) / 2, midY = (bottom + top) / 2;
        for (const auto& inside : {std::make_pair(left, midY), std::make_pair(right, midY), std::make_pair(midX, bottom),
                                   std::make_pair(midX, top), std::make_pair(left, bottom), std::make_pair(right, top)}) {
            EXPECT_EQ(pixel(inside.first, inside.second), blue) << "inside at " << inside.first << ", " << inside.second;
        }
        for (const auto& outside : {std::make_pair(left - 1, midY), std::make_pair(right + 1, midY),
                                    std::make_pair(midX, bottom - 1), std::make_pair(midX, top + 1),
                                    std::make_pair(left - 1, bottom - 1), std::make_pair(right + 1, top + 1)}) {
            if (outside.first < 0 || outside.second < 0) continue;
            EXPECT_EQ(pixel(outside.first, outside.second), none) << "outside at " << outside.first << ", " << outside.second;
        }
    }
}

// A layout lists the sheets its frames come from. When the frame cache has let
// a sheet go (its unused frames dropped, or the whole cache purged, as games do
// between screens), the next layout that lists the sheet loads it again.
TEST_F(LayoutConformanceTest, ASheetTheFrameCacheLetGoIsLoadedAgainByTheNextLayout) {
    gui_test::writeText(path("images/ui.plist"), gui_test::sheetPlist(gui_test::frame("cell.png", 0, 0, 8, 8), "bg.png"));
    const std::string doc = R"({"version": "1.0.0.0", "designWidth": 64, "designHeight": 64,
        "textures": ["ui.plist"], "widgetTree": {"classname": "Panel", "children": [{"classname": "ImageView",
        "options": {"name": "icon", "fileNameData": {"resourceType": 1, "path": "cell.png"}}}]}})";
    const std::function<void()> dropSheets[] = {
        [] { CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames(); },
        [] { CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames(); },
        [] { CCSpriteFrameCache::purgeSharedSpriteFrameCache(); },
    };
    int way = 0;
    for (const auto& drop : dropSheets) {
        SCOPED_TRACE(way++);
        UIWidget* first = load("screen.json", doc);
        ASSERT_NE(first, nullptr);
        EXPECT_FLOAT_EQ(first->getChildByName("icon")->getContentSize().width, 8);
        drop();
        testing::internal::CaptureStdout();
        UIWidget* again = load("screen.json", doc);
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(again, nullptr);
        EXPECT_FLOAT_EQ(again->getChildByName("icon")->getContentSize().width, 8) << out;
        EXPECT_EQ(UIHelper::instance()->getTextureFiles()->count(), 1u) << "recorded once";
    }

    // A sheet that an update brings after a first read of the layout.
    const std::string late = R"({"version": "1.0.0.0", "designWidth": 64, "designHeight": 64,
        "textures": ["late.plist"], "widgetTree": {"classname": "ImageView",
        "options": {"fileNameData": {"resourceType": 1, "path": "late.png"}}}})";
    testing::internal::CaptureStdout();
    UIWidget* before = load("late.json", late);
    fflush(stdout);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(before, nullptr);
    EXPECT_FLOAT_EQ(before->getContentSize().width, 0);
    gui_test::writeText(path("images/late.plist"), gui_test::sheetPlist(gui_test::frame("late.png", 0, 0, 4, 4), "bg.png"));
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    UIWidget* after = load("late.json", late);
    ASSERT_NE(after, nullptr);
    EXPECT_FLOAT_EQ(after->getContentSize().width, 4);
}

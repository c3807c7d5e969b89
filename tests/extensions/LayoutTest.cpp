// LayoutTest.cpp: linear and relative placement with margins and gravity, the
// background image and colours, and clipping read back as pixels.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "base/CCArray.h"
#include "control/CCScale9Sprite.h"
#include "gui/Layout.h"
#include "gui/LayoutParameter.h"
#include "gui/RectClippingNode.h"
#include "layers_scenes/CCLayer.h"
#include "sprite_nodes/CCSprite.h"

using gui_test::Pixel;

namespace {

// Builds small widget trees with known sizes, lets a layout place them, and compares the resulting
// positions with numbers worked out by hand. The helpers make sized widgets, layouts and placement
// parameters; a test attaches the parameters, adds the children, and then triggers placement
// through doLayout or setSize before it reads anything. Plain widgets are positioned by their
// centre and layouts by their lower-left corner, so expected values differ by half a size between
// the two. The clipping tests draw the renderer and read single pixels back instead.
UIWidget* plain(float w, float h) {
    UIWidget* widget = UIWidget::create();
    // Content adaptation is turned off so that the size given below is the one that counts; these
    // widgets have no content to take a size from.
    widget->ignoreContentAdaptWithSize(false);
    widget->setSize(CCSize(w, h));
    return widget;
}

// The margin arguments run left, top, right, bottom, as the positions expected in the column and
// row tests show. The default leaves no margin on any side.
LinearLayoutParameter* linear(int gravity, UIMargin margin = UIMargin()) {
    LinearLayoutParameter* p = LinearLayoutParameter::create();
    p->setGravity(gravity);
    p->setMargin(margin);
    return p;
}

// The parameter named `to` picks the sibling to be placed against, while `name` is what other
// siblings use to refer to this widget. Both belong to the parameter object and not to the widget.
RelativeLayoutParameter* relative(int align, const char* to = "", const char* name = "",
                                  UIMargin margin = UIMargin()) {
    RelativeLayoutParameter* p = RelativeLayoutParameter::create();
    p->setAlign(align);
    p->setRelativeToWidgetName(to);
    p->setRelativeName(name);
    p->setMargin(margin);
    return p;
}

Layout* layout(float w, float h, int type) {
    Layout* l = Layout::create();
    l->setSize(CCSize(w, h));
    l->setLayoutType(type);
    return l;
}

// A 20x20 layout at (10, 10) over a red 40x40 one: red shows only inside it
// while it clips.
Layout* clipOverRed() {
    Layout* clip = layout(20, 20, LAYOUT_ABSOLUTE);
    clip->setPosition(CCPoint(10, 10));
    Layout* content = layout(40, 40, LAYOUT_ABSOLUTE);
    content->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    content->setBackGroundColor(ccc3(255, 0, 0));
    clip->addChild(content);
    return clip;
}

}  // namespace

class LayoutTest : public GuiTest {};

// Children are stacked from the top edge: in a height of 100, centres of 20-high items fall at 100
// - 10 = 90, then 70 and 50. Gravity changes only x: 100-wide items in a width of 200 are centred
// at 50 on the left, 200 - 50 = 150 on the right and 100 in the middle. No gravity gives the same
// result as left.
TEST_F(LayoutTest, AColumnPlacesChildrenTopDownByGravity) {
    struct Case {
        int gravity;
        float x;
    };
    const Case cases[] = {{LINEAR_GRAVITY_NONE, 50},
                          {LINEAR_GRAVITY_LEFT, 50},
                          {LINEAR_GRAVITY_RIGHT, 150},
                          {LINEAR_GRAVITY_CENTER_HORIZONTAL, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gravity);
        Layout* column = layout(200, 100, LAYOUT_LINEAR_VERTICAL);
        UIWidget* items[3];
        // The loop variable is a reference to the pointer, so each new widget is stored in the
        // array for the checks after layout.
        for (UIWidget*& item : items) {
            item = plain(100, 20);
            item->setLayoutParameter(linear(c.gravity));
            column->addChild(item);
        }
        column->doLayout();
        const float ys[3] = {90, 70, 50};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(items[i]->getPosition().x, c.x);
            EXPECT_FLOAT_EQ(items[i]->getPosition().y, ys[i]);
        }
    }
}

// Expected values by hand: the first item is at x = 50 + 4 and y = 100 - 5 - 10 = 85, so its
// bottom is 75. Its bottom margin of 3 puts the second item's centre at 75 - 3 - 10 = 62 and its
// bottom at 52. The widget without a parameter takes up no room in between.
TEST_F(LayoutTest, ColumnMarginsAndChildrenWithoutParameters) {
    Layout* column = layout(200, 100, LAYOUT_LINEAR_VERTICAL);
    UIWidget* first = plain(100, 20);
    first->setLayoutParameter(linear(LINEAR_GRAVITY_NONE, UIMargin(4, 5, 0, 3)));
    UIWidget* loose = plain(10, 10);
    loose->setPosition(CCPoint(7, 7));
    UIWidget* second = plain(100, 20);
    second->setLayoutParameter(linear(LINEAR_GRAVITY_NONE));
    // A container sits on its lower-left corner.
    Layout* box = layout(30, 10, LAYOUT_ABSOLUTE);
    box->setLayoutParameter(linear(LINEAR_GRAVITY_CENTER_HORIZONTAL));
    // The cast gives the braced list a single element type; a list that mixes UIWidget* and
    // Layout* would not compile here.
    for (UIWidget* w : {first, loose, second, static_cast<UIWidget*>(box)}) column->addChild(w);
    // Laid out again on every size change.
    column->setSize(CCSize(200, 100));
    EXPECT_FLOAT_EQ(first->getPosition().x, 54);
    EXPECT_FLOAT_EQ(first->getPosition().y, 85) << "5 lower";
    EXPECT_FLOAT_EQ(loose->getPosition().x, 7) << "no parameter: not moved";
    EXPECT_FLOAT_EQ(second->getPosition().y, 62) << "starts 3 below the first's bottom (75)";
    // The corner, not the centre, is checked: x = (200 - 30) / 2 = 85, and y = 52 - 10 = 42,
    // directly under the second item.
    EXPECT_FLOAT_EQ(box->getPosition().x, 85);
    EXPECT_FLOAT_EQ(box->getPosition().y, 42);
}

// Children advance along x by width plus margins: the first spans 0 to 40, its right margin of 6
// moves the second's centre to 46 + 20 = 66, and the third follows at 86 + 20 = 106. No gravity
// means the top here, hence y = 100 - 10 = 90.
TEST_F(LayoutTest, ARowPlacesChildrenLeftToRightByGravity) {
    Layout* row = layout(200, 100, LAYOUT_LINEAR_HORIZONTAL);
    UIWidget* a = plain(40, 20);
    a->setLayoutParameter(linear(LINEAR_GRAVITY_NONE, UIMargin(0, 0, 6, 0)));
    UIWidget* b = plain(40, 20);
    b->setLayoutParameter(linear(LINEAR_GRAVITY_BOTTOM, UIMargin(0, 4, 0, 0)));
    UIWidget* c = plain(40, 20);
    c->setLayoutParameter(linear(LINEAR_GRAVITY_CENTER_VERTICAL));
    for (UIWidget* w : {a, b, c}) row->addChild(w);
    row->doLayout();
    EXPECT_FLOAT_EQ(a->getPosition().x, 20);
    EXPECT_FLOAT_EQ(a->getPosition().y, 90);
    EXPECT_FLOAT_EQ(b->getPosition().x, 66);
    // The bottom position would be 10, half the height; the top margin of 4 then lowers it to 6.
    EXPECT_FLOAT_EQ(b->getPosition().y, 6) << "bottom gravity, and the top margin still applies";
    EXPECT_FLOAT_EQ(c->getPosition().x, 106);
    EXPECT_FLOAT_EQ(c->getPosition().y, 50);
}

TEST_F(LayoutTest, RelativePlacementAgainstTheParentAndSiblings) {
    Layout* area = layout(300, 200, LAYOUT_RELATIVE);
    UIWidget* anchor = plain(40, 20);
    // The anchor's own margins do not shift it from the centre, but they do keep siblings away:
    // its right margin of 3 and bottom margin of 4 enter the sums below.
    anchor->setLayoutParameter(relative(RELATIVE_CENTER_IN_PARENT, "", "anchor", UIMargin(1, 2, 3, 4)));
    UIWidget* right = plain(10, 10);
    right->setLayoutParameter(relative(RELATIVE_LOCATION_RIGHT_OF_TOPALIGN, "anchor", "", UIMargin(5, 0, 0, 0)));
    UIWidget* below = plain(10, 10);
    below->setLayoutParameter(relative(RELATIVE_LOCATION_BELOW_LEFTALIGN, "anchor", "", UIMargin(0, 6, 0, 0)));
    UIWidget* missing = plain(10, 10);
    missing->setLayoutParameter(relative(RELATIVE_LOCATION_RIGHT_OF_TOPALIGN, "nobody"));
    Layout* box = layout(100, 50, LAYOUT_ABSOLUTE);
    box->setLayoutParameter(relative(RELATIVE_ALIGN_PARENT_RIGHT));
    UIWidget* bottom = plain(10, 10);
    bottom->setLayoutParameter(relative(RELATIVE_ALIGN_PARENT_BOTTOM));
    for (UIWidget* w : {anchor, right, below, missing, static_cast<UIWidget*>(box), bottom}) area->addChild(w);
    area->doLayout();

    EXPECT_FLOAT_EQ(anchor->getPosition().x, 150);
    EXPECT_FLOAT_EQ(anchor->getPosition().y, 100);
    // The anchor spans x 130..170, y 90..110.
    EXPECT_FLOAT_EQ(right->getPosition().x, 170 + 5 + 3 + 5) << "right of it, both margins";
    // Top edges are aligned: the anchor's top is 110, less half of the 10-high widget.
    EXPECT_FLOAT_EQ(right->getPosition().y, 105);
    // Left edges are aligned: the anchor starts at 130, plus half of the 10-wide widget.
    EXPECT_FLOAT_EQ(below->getPosition().x, 135);
    EXPECT_FLOAT_EQ(below->getPosition().y, 90 - 5 - 4 - 6);
    EXPECT_FLOAT_EQ(missing->getPosition().x, 5) << "no such sibling: the top-left corner";
    EXPECT_FLOAT_EQ(missing->getPosition().y, 195);
    // A container's corner again: 300 - 100 = 200 across and 200 - 50 = 150 up, which is the top
    // right of the parent.
    EXPECT_FLOAT_EQ(box->getPosition().x, 200);
    EXPECT_FLOAT_EQ(box->getPosition().y, 150);
    EXPECT_FLOAT_EQ(bottom->getPosition().y, 5);
}

TEST_F(LayoutTest, ParametersAndMargins) {
    EXPECT_TRUE(UIMargin(1, 2, 3, 4).equals(UIMargin(1, 2, 3, 4)));
    // One side at a time differs by 0.5, so a comparison that skipped a side, or truncated to
    // whole numbers, would fail for that side.
    for (int side = 0; side < 4; ++side) {
        float v[4] = {1, 2, 3, 4};
        v[side] += 0.5f;
        EXPECT_FALSE(UIMargin(1, 2, 3, 4).equals(UIMargin(v[0], v[1], v[2], v[3])));
    }
    EXPECT_EQ(LayoutParameter::create()->getLayoutType(), LAYOUT_PARAMETER_NONE);
    EXPECT_EQ(LinearLayoutParameter::create()->getLayoutType(), LAYOUT_PARAMETER_LINEAR);
    RelativeLayoutParameter* r = RelativeLayoutParameter::create();
    EXPECT_EQ(r->getLayoutType(), LAYOUT_PARAMETER_RELATIVE);
    EXPECT_STREQ(r->getRelativeToWidgetName(), "");
    // A null name is accepted and reads back as an empty string, so the getter can still be
    // compared as text.
    r->setRelativeName(nullptr);
    EXPECT_STREQ(r->getRelativeName(), "");

    Layout* l = Layout::create();
    EXPECT_STREQ(l->getDescription(), "Layout");
    EXPECT_EQ(l->getWidgetType(), WidgetTypeContainer);
    EXPECT_FLOAT_EQ(l->getAnchorPoint().x, 0);
}

TEST_F(LayoutTest, BackgroundImageAndColourLayers) {
    writeGrid("bg.png", 30, 30, 3, 3, [](int, int) { return Pixel{0, 255, 0, 255}; });
    Layout* l = layout(40, 20, LAYOUT_ABSOLUTE);
    l->setBackGroundImage("bg.png");
    ASSERT_NE(l->getBackGroundImage(), nullptr);
    EXPECT_FLOAT_EQ(l->getBackGroundImageTextureSize().width, 30);
    // The image is centred in the layout: half of the width of 40.
    EXPECT_FLOAT_EQ(l->getBackGroundImage()->getPosition().x, 20);
    // The insets are set while a plain sprite is in use; the nine-slice sprite made later has to
    // pick them up.
    l->setBackGroundImageCapInsets(CCRect(5, 5, 20, 20));

    // Switching to nine-slice and back keeps the name and the insets.
    l->setBackGroundImageScale9Enabled(true);
    CCScale9Sprite* nine = dynamic_cast<CCScale9Sprite*>(l->getBackGroundImage());
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->getCapInsets().equals(CCRect(5, 5, 20, 20)));
    EXPECT_FLOAT_EQ(nine->getContentSize().width, 40) << "as large as the layout";
    l->setBackGroundImageScale9Enabled(false);
    // The cast tells the two kinds of background apart, because CCScale9Sprite does not derive
    // from CCSprite.
    EXPECT_NE(dynamic_cast<CCSprite*>(l->getBackGroundImage()), nullptr);
    EXPECT_STREQ(l->getBackGroundImageFileName(), "bg.png");
    EXPECT_TRUE(l->getBackGroundImageCapInsets().equals(CCRect(5, 5, 20, 20)));

    // A frame the cache does not hold leaves the background empty.
    l->setBackGroundImage("no-such-frame", UI_TEX_TYPE_PLIST);
    l->setBackGroundImageScale9Enabled(true);
    l->setBackGroundImage("no-such-frame", UI_TEX_TYPE_PLIST);
    l->removeBackGroundImage();
    EXPECT_EQ(l->getBackGroundImage(), nullptr);
    EXPECT_EQ(l->getBackGroundImageTextureSize().width, 0);

    // Colour and opacity reach only the background image.
    l->setBackGroundImage("bg.png");
    l->setColor(ccc3(10, 20, 30));
    l->setOpacity(100);
    EXPECT_EQ(l->getColor().r, 255);
    EXPECT_EQ(l->getOpacity(), 255);
    // The image is reached through its colour interface, which both the plain and the nine-slice
    // sprite implement, so the check does not depend on the current mode.
    EXPECT_EQ(dynamic_cast<CCRGBAProtocol*>(l->getBackGroundImage())->getColor().g, 20);

    // CCLayerGradient derives from CCLayerColor, so this counts solid and gradient layers alike. A
    // count of 1 after the change of type shows that the solid layer left the renderer when the
    // gradient came in.
    auto layersBelow = [l] {
        int count = 0;
        CCObject* o = nullptr;
        CCARRAY_FOREACH(l->getRenderer()->getChildren(), o) {
            if (dynamic_cast<CCLayerColor*>(o) != nullptr) ++count;
        }
        return count;
    };
    l->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    EXPECT_NE(l->getColorRender(), nullptr);
    l->setBackGroundColorType(LAYOUT_COLOR_GRADIENT);
    EXPECT_EQ(l->getColorRender(), nullptr);
    EXPECT_NE(l->getGradientRender(), nullptr);
    EXPECT_EQ(layersBelow(), 1);
    l->setBackGroundColor(ccc3(1, 2, 3), ccc3(4, 5, 6));
    EXPECT_EQ(l->getGradientRender()->getEndColor().b, 6);
    l->setBackGroundColorType(LAYOUT_COLOR_NONE);
    EXPECT_EQ(layersBelow(), 0);
}

// The layout covers 10 to 30 on both axes and its red content 10 to 50. Pixel 40 is therefore red
// only without clipping, 28 and 32 lie on either side of the clip edge, and 5 is outside both.
TEST_F(LayoutTest, ClippingShowsOnlyTheInsideOfTheLayout) {
    Layout* clip = clipOverRed();

    const Pixel red{255, 0, 0, 255};
    const Pixel none{0, 0, 0, 0};
    draw(clip->getRenderer());
    EXPECT_EQ(pixel(15, 15), red);
    EXPECT_EQ(pixel(40, 40), red) << "clipping is off";

    clip->setClippingEnabled(true);
    draw(clip->getRenderer());
    EXPECT_EQ(pixel(15, 15), red);
    EXPECT_EQ(pixel(28, 28), red);
    EXPECT_EQ(pixel(32, 32), none);
    EXPECT_EQ(pixel(40, 40), none);
    EXPECT_EQ(pixel(5, 5), none);

    // The stencil follows the size.
    clip->setSize(CCSize(40, 10));
    draw(clip->getRenderer());
    EXPECT_EQ(pixel(45, 15), red);
    EXPECT_EQ(pixel(15, 25), none);

    // A disabled layout draws nothing, content included, even at a point inside the clip area.
    clip->setEnabled(false);
    draw(clip->getRenderer());
    EXPECT_EQ(pixel(15, 15), none);
}

// The clipping node draws its rectangle into its own stencil: another stencil,
// or none, from any caller, would leave it drawing into a node it let go.
TEST_F(LayoutTest, ALayoutsClippingNodeKeepsItsRectangleForStencil) {
    Layout* clip = clipOverRed();
    clip->setClippingEnabled(true);
    RectClippingNode* renderer = dynamic_cast<RectClippingNode*>(clip->getRenderer());
    ASSERT_NE(renderer, nullptr);
    CCNode* own = renderer->getStencil();
    ASSERT_NE(own, nullptr);

    CCNode* other = CCNode::create();
    // The cast lets the list deduce one pointer type, which a bare nullptr would prevent.
    for (CCNode* stencil : {other, static_cast<CCNode*>(nullptr)}) {
        SCOPED_TRACE(stencil == nullptr ? "none" : "another node");
        renderer->setStencil(stencil);
        EXPECT_EQ(renderer->getStencil(), own);
        // A refused node must not be claimed either: it keeps no drawing owner and stays free for
        // use elsewhere.
        EXPECT_EQ(other->getDrawingOwner(), nullptr);
        // Resizing after the refused call shows that the layout and the clipping node still work
        // on the same rectangle.
        clip->setSize(CCSize(40, 10));
        draw(clip->getRenderer());
        // The parentheses are needed because the macro would otherwise split its arguments at the
        // commas inside the braces.
        EXPECT_EQ(pixel(45, 15), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(pixel(15, 25), (Pixel{0, 0, 0, 0}));
    }
}

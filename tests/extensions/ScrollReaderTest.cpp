// ScrollReaderTest.cpp: layout documents that hold scroll views, drag panels,
// page views and text fields: each becomes its widget with its options.
#include <gtest/gtest.h>

#include <string>

#include "GuiTestSupport.h"
#include "base/CCArray.h"
#include "gui/UIDragPanel.h"
#include "gui/UIHelper.h"
#include "gui/UIPageView.h"
#include "gui/UIScrollView.h"
#include "gui/UITextField.h"

// Builds a widget tree from one JSON layout and compares each widget's state with the options it
// was given. The document is written to a file, loaded through UIHelper, and its children are then
// fetched from the root by name. Several options are expected to be adjusted or ignored, so the
// expected values are not always those in the document.
class ScrollReaderTest : public GuiTest {};

TEST_F(ScrollReaderTest, ContainersAndTextFieldsGetTheirOptions) {
    const std::string doc = R"({
      "version": "1.0.0.0", "designWidth": 320, "designHeight": 240,
      "widgetTree": {"classname": "Panel", "options": {"name": "root", "width": 320, "height": 240},
        "children": [
          {"classname": "ScrollView", "options": {"name": "scroll", "width": 100, "height": 80,
              "innerWidth": 50, "innerHeight": 500, "direction": 1.9, "clipAble": false},
           "children": [{"classname": "Panel", "options": {"name": "inside", "width": 10, "height": 10}}]},
          {"classname": "DragPanel", "options": {"name": "drag", "width": 100, "height": 80,
              "bounceEnable": true, "innerWidth": 300, "innerHeight": 200}},
          {"classname": "PageView", "options": {"name": "pages", "width": 100, "height": 80, "clipAble": false}},
          {"classname": "TextField", "options": {"name": "field", "placeHolder": "name", "text": "abc",
              "fontSize": 14, "fontName": 7, "maxLengthEnable": false, "maxLength": 10,
              "passwordEnable": true}},
          {"classname": "TextField", "options": {"name": "limited", "maxLengthEnable": true, "maxLength": 3,
              "passwordEnable": true, "passwordStyleText": "#", "touchSizeWidth": 40, "touchSizeHeight": 20}}
        ]}})";
    // The file is written through path() but loaded by its bare name. Both must lead to the same
    // file, or root is null and the test ends here.
    gui_test::writeText(path("doc.json"), doc);
    UIWidget* root = UIHelper::instance()->createWidgetFromJsonFile("doc.json");
    ASSERT_NE(root, nullptr);

    // A null result means either that no child has this name or that its classname produced
    // another type, so the assertion covers both.
    UIScrollView* scroll = dynamic_cast<UIScrollView*>(root->getChildByName("scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getDirection(), SCROLLVIEW_DIR_VERTICAL) << "1.9 truncated";
    // The requested inner width of 50 is less than the view's 100 and is raised to it, while the
    // height of 500 exceeds 80 and is kept.
    EXPECT_EQ(scroll->getInnerContainerSize().width, 100);
    EXPECT_EQ(scroll->getInnerContainerSize().height, 500);
    EXPECT_TRUE(scroll->isClippingEnabled()) << "a scroll view always clips";
    EXPECT_EQ(scroll->getChildren()->count(), 1u) << "children go to the inner container";

    UIDragPanel* drag = dynamic_cast<UIDragPanel*>(root->getChildByName("drag"));
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->isBounceEnabled());
    EXPECT_EQ(drag->getInnerContainerSize().width, 300);
    // The taller inner container starts at y = -120, which puts its top edge at -120 + 200 = 80,
    // level with the panel's top.
    EXPECT_EQ(drag->getInnerContainerPosition().y, 80 - 200);

    UIPageView* pages = dynamic_cast<UIPageView*>(root->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    EXPECT_FALSE(pages->isClippingEnabled()) << "a page view takes clipAble";

    UITextField* field = dynamic_cast<UITextField*>(root->getChildByName("field"));
    ASSERT_NE(field, nullptr);
    // The password option is on for this field, yet the getter returns the plain text, not the
    // mask.
    EXPECT_STREQ(field->getStringValue(), "abc");
    EXPECT_STREQ(field->getTextRenderer()->getPlaceHolder(), "name");
    EXPECT_FALSE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 0) << "not read while the limit is off";
    EXPECT_TRUE(field->isPasswordEnabled());
    // This field's options give no passwordStyleText, so the mask is the default.
    EXPECT_STREQ(field->getTextRenderer()->getPasswordStyleText(), "*");

    UITextField* limited = dynamic_cast<UITextField*>(root->getChildByName("limited"));
    ASSERT_NE(limited, nullptr);
    EXPECT_EQ(limited->getMaxLength(), 3);
    EXPECT_STREQ(limited->getTextRenderer()->getPasswordStyleText(), "#");
    // No option switches the touch area on by name; giving touchSizeWidth and touchSizeHeight is
    // enough.
    EXPECT_TRUE(limited->isTouchAreaInUse());
    EXPECT_EQ(limited->getTouchSize().width, 40);
}

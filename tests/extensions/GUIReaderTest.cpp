// GUIReaderTest.cpp: layout documents of both formats, generated here, read into
// widget trees and checked field by field; version numbers; the helper's sheet
// record, searches and design size; hostile documents that must load without a
// crash and without reaching files outside the resource tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <string>

#include "GuiTestSupport.h"
#include "base/CCArray.h"
#include "control/CCScale9Sprite.h"
#include "gui/Layout.h"
#include "gui/LayoutParameter.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILoadingBar.h"
#include "gui/UIScrollView.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes/CCLayer.h"
#include "reader/CCSGUIReader.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

using gui_test::Pixel;

namespace {

Pixel green(int, int) { return Pixel{0, 255, 0, 255}; }

}  // namespace

class GUIReaderTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_EQ(mkdir(path("images").c_str(), 0700), 0);
        writeGrid("images/bg.png", 16, 16, 1, 1, green);
        writeGrid("images/ui.png", 16, 16, 1, 1, green);
        gui_test::writeText(path("images/ui.plist"),
                            gui_test::sheetPlist(gui_test::frame("cell.png", 0, 0, 8, 8), "ui.png"));
    }

    UIWidget* load(const std::string& name, const std::string& text) {
        gui_test::writeText(path(name), text);
        return UIHelper::instance()->createWidgetFromJsonFile(name.c_str());
    }

    std::string loadOutput(const std::string& name, const std::string& text, UIWidget** root) {
        testing::internal::CaptureStdout();
        *root = load(name, text);
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(GUIReaderTest, VersionNumbers) {
    struct Case {
        const char* text;
        int version;
    };
    const Case cases[] = {{"0.2.4.9", 249},   {"0.2.5.0", 250},     {"1.0.0.0", 1000},   {"1.2.3", 0},
                          {"1.10.0.0", 2000}, {"10.2.3.4", 10234},  {"1.0.0.0.5", 1000}, {"1.2.345", 4684},
                          {"", 0},            {"abcdefg", 0},       {"-1.0.0.0", -1000},
                          {"99999999999.9.9.9", 276447231}};  // wraps in 32 bits, no overflow
    CCSGUIReader* reader = CCSGUIReader::shareReader();
    for (const Case& c : cases) {
        EXPECT_EQ(reader->getVersionInteger(c.text), c.version) << c.text;
    }
}

TEST_F(GUIReaderTest, ACurrentFormatDocumentBuildsItsTreeFieldByField) {
    EXPECT_FLOAT_EQ(UIHelper::instance()->getFileDesignWidth(), 64) << "the window size before any read";
    const std::string doc = R"({
      "version": "1.0.0.0", "designWidth": 320, "designHeight": 240,
      "textures": ["ui.plist", 7, "ui.plist"],
      "animation": {"actionlist": []},
      "widgetTree": {"classname": "Panel",
        "options": {"name": "root", "tag": 1, "clipAble": true, "colorType": 1,
                    "bgColorR": 10, "bgColorG": 20, "bgColorB": 30, "bgColorOpacity": 200,
                    "backGroundImageData": {"resourceType": 0, "path": "bg.png"}},
        "children": [
          {"classname": "Panel",
           "options": {"name": "child", "width": 50, "height": 40, "tag": 5, "actiontag": 9,
                       "touchAble": true, "x": 10, "y": 20, "scaleX": 2, "scaleY": 3,
                       "rotation": 45, "visible": false, "ZOrder": 4, "opacity": 100,
                       "colorR": 300, "colorG": "x", "anchorPointX": 0.25,
                       "colorType": 2, "bgStartColorR": 1, "bgEndColorB": 2, "vectorX": 1, "vectorY": 0,
                       "backGroundScale9Enable": true, "capInsetsX": 1, "capInsetsY": 2,
                       "capInsetsWidth": 3, "capInsetsHeight": 4,
                       "backGroundImageData": {"resourceType": 1, "path": "cell.png"}},
           "children": [{"classname": "Panel", "options": {"name": "grandchild", "tag": 7}}]},
          {"classname": "Mystery", "children": [{"classname": "Panel", "options": {"name": "lost"}}]},
          {"classname": "ListView", "options": {"name": "list"}},
          {"classname": "Panel"}
        ]}
    })";
    UIWidget* root = load("current.json", doc);
    ASSERT_NE(root, nullptr);
    Layout* panel = dynamic_cast<Layout*>(root);
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(root->getName(), "root");
    EXPECT_FLOAT_EQ(root->getSize().width, 320) << "an empty root panel takes the design size";
    EXPECT_FLOAT_EQ(root->getSize().height, 240);
    EXPECT_TRUE(panel->isClippingEnabled());
    ASSERT_NE(panel->getColorRender(), nullptr);
    EXPECT_EQ(panel->getBackGroundColor().g, 20);
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 200);
    EXPECT_STREQ(panel->getBackGroundImageFileName(), "images/bg.png");
    EXPECT_FLOAT_EQ(panel->getBackGroundImageTextureSize().width, 16);
    EXPECT_FLOAT_EQ(UIHelper::instance()->getFileDesignWidth(), 320);
    EXPECT_EQ(UIHelper::instance()->getTextureFiles()->count(), 1u) << "one sheet, recorded once";
    EXPECT_NE(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("cell.png"), nullptr);

    ASSERT_EQ(root->getChildren()->count(), 2u) << "unknown classes and list views yield nothing";
    Layout* child = dynamic_cast<Layout*>(root->getChildByName("child"));
    ASSERT_NE(child, nullptr);
    EXPECT_FLOAT_EQ(child->getSize().width, 50);
    EXPECT_EQ(child->getTag(), 5);
    EXPECT_EQ(child->getActionTag(), 9);
    EXPECT_TRUE(child->isTouchEnabled());
    EXPECT_FLOAT_EQ(child->getPosition().x, 10);
    EXPECT_FLOAT_EQ(child->getPosition().y, 20);
    EXPECT_FLOAT_EQ(child->getScaleX(), 2);
    EXPECT_FLOAT_EQ(child->getScaleY(), 3);
    EXPECT_FLOAT_EQ(child->getRotation(), 45);
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(child->getZOrder(), 4);
    EXPECT_FLOAT_EQ(child->getAnchorPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(child->getAnchorPoint().y, 0.5f);
    EXPECT_FALSE(child->isClippingEnabled());
    // The gradient got its colours after its type was set.
    ASSERT_NE(child->getGradientRender(), nullptr);
    EXPECT_EQ(child->getGradientRender()->getStartColor().r, 1);
    EXPECT_EQ(child->getGradientRender()->getEndColor().b, 2);
    // Colour and opacity reach the (nine-slice) background image.
    CCScale9Sprite* image = dynamic_cast<CCScale9Sprite*>(child->getBackGroundImage());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getOpacity(), 100);
    EXPECT_EQ(image->getColor().r, 44) << "300 keeps its low 8 bits";
    EXPECT_EQ(image->getColor().g, 0) << "a string where a number belongs reads 0";
    EXPECT_EQ(image->getColor().b, 255) << "missing: 255";
    EXPECT_TRUE(image->getCapInsets().equals(CCRect(1, 2, 3, 4)));
    EXPECT_FLOAT_EQ(image->getOriginalSize().width, 8);
    ASSERT_NE(root->getChildByName("grandchild"), nullptr);
    EXPECT_EQ(root->getChildByName("lost"), nullptr);

    // A node without options reads every option at its missing value.
    UIWidget* bare = static_cast<UIWidget*>(root->getChildren()->objectAtIndex(0));
    EXPECT_STREQ(bare->getName(), "default");
    EXPECT_EQ(bare->getTag(), 0);
    EXPECT_FALSE(bare->isTouchEnabled());
    EXPECT_TRUE(bare->isVisible());
    EXPECT_FLOAT_EQ(bare->getAnchorPoint().x, 0.5f);

    // The helper finds what the reader built.
    UIHelper* helper = UIHelper::instance();
    EXPECT_EQ(helper->seekWidgetByTag(root, 7), root->getChildByName("grandchild"));
    EXPECT_EQ(helper->seekWidgetByTag(root, 1), root);
    EXPECT_EQ(helper->seekActionWidgetByActionTag(root, 9), child);
    EXPECT_EQ(helper->seekWidgetByName(nullptr, "root"), nullptr);
    helper->removeSpriteFrame("images/ui.plist");
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("cell.png"), nullptr);
    EXPECT_EQ(helper->getTextureFiles()->count(), 0u);
    helper->removeSpriteFrame("never-added.plist");
    helper->removeAllSpriteFrame();
}

TEST_F(GUIReaderTest, AnOlderFormatDocumentNamesItsImagesTheOldWay) {
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("images/ui.plist");
    const std::string doc = R"({
      "designWidth": 100, "designHeight": 80,
      "widgetTree": {"classname": "Panel", "options": {"width": 30, "height": 20, "backGroundImage": "bg.png"},
        "children": [
          {"classname": "Panel", "options": {"name": "merged", "useMergedTexture": true,
                                             "backGroundImage": "cell.png"}},
          {"classname": "Panel", "options": {"name": "empty", "backGroundImage": ""}}]}
    })";
    UIWidget* root = load("older.json", doc);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(CCSGUIReader::shareReader()->isOlderFormat());
    EXPECT_FLOAT_EQ(root->getSize().width, 30) << "a root with a size keeps it";
    EXPECT_STREQ(static_cast<Layout*>(root)->getBackGroundImageFileName(), "images/bg.png");
    Layout* merged = static_cast<Layout*>(root->getChildByName("merged"));
    EXPECT_STREQ(merged->getBackGroundImageFileName(), "cell.png");
    EXPECT_FLOAT_EQ(merged->getBackGroundImageTextureSize().width, 8);
    EXPECT_EQ(static_cast<Layout*>(root->getChildByName("empty"))->getBackGroundImage(), nullptr);

    // 0.2.4.9 is older too; 0.2.5.0 is current.
    load("v249.json", R"({"version": "0.2.4.9", "widgetTree": {"classname": "Panel"}})");
    EXPECT_TRUE(CCSGUIReader::shareReader()->isOlderFormat());
    load("v250.json", R"({"version": "0.2.5.0", "widgetTree": {"classname": "Panel"}})");
    EXPECT_FALSE(CCSGUIReader::shareReader()->isOlderFormat());
}

TEST_F(GUIReaderTest, ARejectedDesignSizeLeavesTheRootItsOwnSize) {
    UIWidget* root = nullptr;
    const std::string out = loadOutput("design.json",
        R"({"designWidth": 0, "designHeight": 640, "widgetTree": {"classname": "Panel"}})", &root);
    EXPECT_EQ(out, "Read design size error!\n");
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->getSize().width, 0);
    EXPECT_FLOAT_EQ(root->getSize().height, 0);
    EXPECT_FLOAT_EQ(UIHelper::instance()->getFileDesignWidth(), 64);
    EXPECT_FLOAT_EQ(UIHelper::instance()->getFileDesignHeight(), 64);

    testing::internal::CaptureStdout();
    EXPECT_EQ(UIHelper::instance()->createWidgetFromJsonFile("missing.json"), nullptr);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read json file[missing.json] error! (not found)\n");
    EXPECT_EQ(loadOutput("empty.json", "", &root), "read json file[empty.json] error! (empty)\n");
    EXPECT_EQ(root, nullptr);
}

TEST_F(GUIReaderTest, HostileDocumentsLoadWithoutACrash) {
    // Files outside the tree that the documents name; none may be loaded.
    writeGrid("outside.png", 4, 4, 1, 1, green);
    gui_test::writeText(path("outside.plist"), gui_test::sheetPlist(gui_test::frame("out.png", 0, 0, 4, 4), "outside.png"));
    const std::string deep = [] {
        std::string s = R"({"designWidth": 10, "designHeight": 10, "widgetTree": )";
        for (int i = 0; i < 400; ++i) s += R"({"classname": "Panel", "children": [)";
        s += "{}";
        for (int i = 0; i < 400; ++i) s += "]}";
        return s + "}";
    }();
    struct Case {
        const char* what;
        std::string text;
        bool root;
    };
    const Case cases[] = {
        {"deep nesting", deep, true},
        {"nesting past the parser's limit", std::string(20000, '[') , false},
        {"wrong kinds", R"({"version": 3, "textures": "x", "designWidth": "wide", "widgetTree":
            {"classname": "Panel", "options": [1, 2], "children": {"a": 1}}})", true},
        {"wrong kinds inside options", R"({"widgetTree": {"classname": "Panel", "options":
            {"width": "w", "tag": [], "name": 5, "visible": 1, "colorType": "solid",
             "backGroundImageData": "bg.png", "opacity": {}}}})", true},
        {"huge numbers", R"({"designWidth": 1e300, "designHeight": -1e300, "widgetTree":
            {"classname": "Panel", "options": {"width": 1e300, "height": 1e39, "tag": 1e20,
             "ZOrder": -1e10, "x": 1e308, "opacity": 4294967296, "colorType": 99999999999,
             "scaleX": 1e300, "rotation": -1e300, "capInsetsX": 1e300, "backGroundScale9Enable": true,
             "backGroundImageData": {"resourceType": 0, "path": "bg.png"}}}})", true},
        {"names outside the tree", R"({"version": "1.0.0.0", "textures": ["../outside.plist", "/etc/passwd"],
            "widgetTree": {"classname": "Panel", "options":
            {"backGroundImageData": {"resourceType": 0, "path": "../outside.png"}},
             "children": [{"classname": "Panel", "options": {"backGroundImageData":
               {"resourceType": 0, "path": "/etc/hostname"}}}]}})", true},
        {"older names outside the tree", R"({"widgetTree": {"classname": "Panel", "options":
            {"backGroundImage": "../../outside.png"}}})", true},
        {"missing frames", R"({"version": "1.0.0.0", "widgetTree": {"classname": "Panel", "options":
            {"backGroundScale9Enable": true, "backGroundImageData": {"resourceType": 1, "path": "nope.png"}},
             "children": [{"classname": "Panel", "options": {"backGroundImageData":
               {"resourceType": 1, "path": "nope.png"}}}]}})", true},
        {"unknown resource type", R"({"version": "1.0.0.0", "widgetTree": {"classname": "Panel", "options":
            {"backGroundImageData": {"resourceType": 7, "path": "bg.png"}}}})", true},
        {"truncated", R"({"version": "1.0.0.0", "widgetTree": {"classname": "Panel", "options": {"wid)", false},
        {"not an object", "[1, 2, 3]", false},
        {"zero bytes inside", std::string("{\"widgetTree\": {\"classname\": \"Panel\"}}\0garbage", 46), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIWidget* root = nullptr;
        loadOutput("hostile.json", c.text, &root);
        EXPECT_EQ(root != nullptr, c.root);
        if (root != nullptr) {
            EXPECT_TRUE(std::isfinite(root->getSize().width));
            if (Layout* layout = dynamic_cast<Layout*>(root)) {
                const std::string image = layout->getBackGroundImageFileName();
                EXPECT_EQ(image.find(".."), std::string::npos);
                EXPECT_NE(image.rfind("images//", 0), 0u);
            }
        }
    }
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("out.png"), nullptr);
    EXPECT_EQ(UIHelper::instance()->getTextureFiles()->count(), 0u);
}

// Kinds outside their enumerations: each gets one line naming the file and the
// key. A widget's own kinds (colour type, directions) are plain numbers that it
// keeps whatever they are, so they are set as given; a label's alignments and a
// file's resource type, which would reach an enumeration or a file name, are
// refused and the widget keeps what it had.
TEST_F(GUIReaderTest, KindsOutsideTheirEnumerationsGetALine) {
    UIWidget* root = nullptr;
    const std::string out = loadOutput("kinds.json", R"({"version": "1.0.0.0", "designWidth": 64,
      "designHeight": 64, "widgetTree": {"classname": "Panel", "options": {"name": "root", "colorType": 3},
      "children": [
        {"classname": "Panel", "options": {"name": "below", "colorType": -1}},
        {"classname": "Panel", "options": {"name": "solid", "colorType": 1}},
        {"classname": "ScrollView", "options": {"name": "scroll", "direction": 3}},
        {"classname": "ScrollView", "options": {"name": "huge", "direction": 1e12}},
        {"classname": "LoadingBar", "options": {"name": "bar", "direction": 2}},
        {"classname": "LoadingBar", "options": {"name": "right", "direction": 1}},
        {"classname": "TextArea", "options": {"name": "text", "text": "t", "hAlignment": 3, "vAlignment": -1}},
        {"classname": "ImageView", "options": {"name": "image",
          "fileNameData": {"resourceType": 2, "path": "bg.png"}}}]}})",
                                       &root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(dynamic_cast<Layout*>(root)->getBackGroundColorType(), 3);
    EXPECT_EQ(dynamic_cast<Layout*>(root->getChildByName("below"))->getBackGroundColorType(), -1);
    EXPECT_EQ(dynamic_cast<Layout*>(root->getChildByName("solid"))->getBackGroundColorType(), LAYOUT_COLOR_SOLID);
    EXPECT_EQ(dynamic_cast<UIScrollView*>(root->getChildByName("scroll"))->getDirection(), 3);
    // A number no int holds is not a kind at all: refused.
    EXPECT_EQ(dynamic_cast<UIScrollView*>(root->getChildByName("huge"))->getDirection(), SCROLLVIEW_DIR_VERTICAL);
    EXPECT_EQ(dynamic_cast<UILoadingBar*>(root->getChildByName("bar"))->getDirection(), 2);
    EXPECT_EQ(dynamic_cast<UILoadingBar*>(root->getChildByName("right"))->getDirection(), LoadingBarTypeRight);
    CCLabelTTF* text = dynamic_cast<CCLabelTTF*>(root->getChildByName("text")->getVirtualRenderer());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getHorizontalAlignment(), kCCTextAlignmentLeft);
    EXPECT_EQ(text->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    EXPECT_TRUE(root->getChildByName("image")->getContentSize().equals(CCSizeZero));

    for (const char* line : {"kinds.json: \"colorType\" 3 ", "kinds.json: \"colorType\" -1 ",
                             "kinds.json: \"direction\" 3 ", "kinds.json: \"direction\" 2 ",
                             "kinds.json: \"hAlignment\" 3 ", "kinds.json: \"vAlignment\" -1 ",
                             "kinds.json: \"resourceType\" 2 "}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << " in:\n" << out;
    }
    // The widgets draw a frame with the kinds they were given.
    root->getRenderer()->visit();
}

// ControlsReaderTest.cpp: layout documents of both formats naming every control
// class with its options, read into widgets and checked option by option.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "GuiTestSupport.h"
#include "control/CCScale9Sprite.h"
#include "gui/Layout.h"
#include "gui/UIButton.h"
#include "gui/UICheckBox.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UILoadingBar.h"
#include "gui/UISlider.h"
#include "label_nodes/CCLabelTTF.h"
#include "reader/CCSGUIReader.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

using gui_test::Pixel;

// Fixture that writes a layout document to disk, loads it through the shared UI helper, then finds
// widgets by name and reads their getters. The image widths tell the sources apart: 16 is bg.png,
// 40 is bar.png and 8 is the sprite frame cell.png, so a width alone shows which image reached a
// widget, and 0 shows that none did.
class ControlsReaderTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The writes below need this directory. ASSERT ends SetUp on failure, and the test body is
        // then skipped instead of failing on images that were never written.
        ASSERT_EQ(mkdir(path("images").c_str(), 0700), 0);
        // One colour does for all the images, because these tests compare sizes and never read
        // pixels.
        auto green = [](int, int) { return Pixel{0, 255, 0, 255}; };
        writeGrid("images/bg.png", 16, 16, 1, 1, green);
        writeGrid("images/ui.png", 16, 16, 1, 1, green);
        writeGrid("images/bar.png", 40, 8, 1, 1, green);
        // Four columns of 8 by 8 pixels, matching the itemWidth and itemHeight of the atlas
        // options. With startCharMap "0" the cells stand for '0' to '3'.
        writeGrid("images/digits.png", 32, 8, 4, 1, green);
        // The frame cell.png is an 8 by 8 cut of ui.png. No file of that name is written, so a
        // widget showing width 8 must have taken it from the sprite frame cache.
        gui_test::writeText(path("images/ui.plist"),
                            gui_test::sheetPlist(gui_test::frame("cell.png", 0, 0, 8, 8), "ui.png"));
    }
    void TearDown() override {
        // The reader is shared and keeps the format of the document it last read, which the tests
        // ask for after loading. Purging it keeps that state from reaching the next test.
        CCSGUIReader::purgeCCSGUIReader();
        GuiTest::TearDown();
    }

    // Writes the text as a file and builds the widget tree from it. The result can be null, so
    // both tests assert on it before looking up children.
    UIWidget* load(const std::string& name, const std::string& text) {
        gui_test::writeText(path(name), text);
        // The helper gets the bare name, not path(name), so the document has to be found through
        // the file lookup, just as the images it names are.
        return UIHelper::instance()->createWidgetFromJsonFile(name.c_str());
    }
    // Finds a child by name and checks its class in one step: both a missing child and one of
    // another class come out of the dynamic_cast as null. The check is an EXPECT because gtest's
    // ASSERT macros need a function returning void, so the null is still handed back to the
    // caller.
    template <typename T>
    T* child(UIWidget* root, const char* name) {
        T* widget = dynamic_cast<T*>(root->getChildByName(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

// Current format: each image is an object with a path and a resourceType, where 1 names a sprite
// frame and 0 a file. The sheet listed under "textures" supplies the frames, so this test
// registers none itself.
TEST_F(ControlsReaderTest, CurrentFormatControlsTakeTheirOptions) {
    // Several widgets come in pairs that differ by a key or a value, so that one shows the option
    // taken and the other shows it left out. A number or null as fontName, and a font file that
    // does not exist, must not stop the rest of the tree from loading.
    const std::string doc = R"({
      "version": "1.0.0.0", "designWidth": 64, "designHeight": 64, "textures": ["ui.plist"],
      "widgetTree": {"classname": "Panel", "options": {"name": "root"}, "children": [
        {"classname": "Button", "options": {"name": "btn",
          "normalData": {"resourceType": 1, "path": "cell.png"},
          "pressedData": {"resourceType": 0, "path": "bg.png"},
          "disabledData": {"resourceType": 2, "path": "bg.png"},
          "scale9Enable": true, "scale9Width": 30}},
        {"classname": "Button", "options": {"name": "btn9", "scale9Enable": true,
          "normalData": {"resourceType": 0, "path": "bg.png"}, "scale9Width": 30, "scale9Height": 12}},
        {"classname": "TextButton", "options": {"name": "tb", "text": "Go", "textColorR": 266,
          "fontSize": 20, "fontName": 5, "normalData": {"resourceType": 0, "path": "bg.png"}}},
        {"classname": "TextButton", "options": {"name": "tb2"}},
        {"classname": "CheckBox", "options": {"name": "cb",
          "backGroundBoxData": {"resourceType": 0, "path": "bg.png"},
          "frontCrossData": {"resourceType": 1, "path": "cell.png"},
          "frontCrossDisabledData": {"resourceType": 0, "path": "bar.png"}}},
        {"classname": "Label", "options": {"name": "lbl", "text": "hi", "fontSize": 30, "touchScaleEnable": true}},
        {"classname": "TextArea", "options": {"name": "ta", "text": "t", "areaWidth": 40, "areaHeight": 20,
          "hAlignment": 2, "vAlignment": 1, "fontName": null}},
        {"classname": "LabelAtlas", "options": {"name": "la", "stringValue": "12", "charMapFile": "",
          "itemWidth": 8, "itemHeight": 8, "startCharMap": "0",
          "charMapFileData": {"resourceType": 0, "path": "digits.png"}}},
        {"classname": "LabelAtlas", "options": {"name": "la2", "stringValue": "12", "charMapFile": "",
          "itemWidth": 8, "startCharMap": "0", "charMapFileData": {"resourceType": 0, "path": "digits.png"}}},
        {"classname": "LabelAtlas", "options": {"name": "la3", "stringValue": "12", "charMapFile": "",
          "itemWidth": 8, "itemHeight": 8, "startCharMap": "0",
          "charMapFileData": {"resourceType": 1, "path": "digits.png"}}},
        {"classname": "LoadingBar", "options": {"name": "lb", "textureData": {"resourceType": 0, "path": "bar.png"},
          "direction": 1, "percent": 30}},
        {"classname": "LoadingBar", "options": {"name": "lb9", "textureData": {"resourceType": 0, "path": "bar.png"},
          "scale9Enable": true, "width": 100, "height": 10, "percent": 50}},
        {"classname": "ImageView", "options": {"name": "iv", "fileNameData": {"resourceType": 1, "path": "cell.png"}}},
        {"classname": "ImageView", "options": {"name": "iv9", "scale9Enable": true, "scale9Width": 20,
          "scale9Height": 10, "fileNameData": {"resourceType": 0, "path": "bg.png"}}},
        {"classname": "Slider", "options": {"name": "sl", "barFileName": "x", "barTextureScale9Enable": true,
          "length": 30, "height": 8, "barFileNameData": {"resourceType": 0, "path": "bar.png"},
          "ballNormalData": {"resourceType": 0, "path": "bg.png"}, "percent": 60,
          "progressBarData": {"resourceType": 0, "path": "bar.png"}}},
        {"classname": "Slider", "options": {"name": "sl2", "barFileNameData": {"resourceType": 0, "path": "bar.png"}}},
        {"classname": "LabelBMFont", "options": {"name": "bm", "text": "x",
          "fileNameData": {"resourceType": 0, "path": "missing.fnt"}}}
      ]}
    })";
    UIWidget* root = load("controls.json", doc);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(CCSGUIReader::shareReader()->isOlderFormat());

    UIButton* btn = child<UIButton>(root, "btn");
    EXPECT_TRUE(btn->isScale9Enabled());
    EXPECT_FLOAT_EQ(btn->getContentSize().width, 8) << "a sprite-frame name";
    // The static_cast relies on the nine-slice mode checked above, since a plain button has
    // another kind of renderer. The original size is the image's own, whatever size the sprite is
    // stretched to.
    EXPECT_FLOAT_EQ(static_cast<CCScale9Sprite*>(btn->getPressedRenderer())->getOriginalSize().width, 16)
        << "a file under images/";
    EXPECT_FLOAT_EQ(btn->getSize().width, 0) << "only one scale-9 dimension: no size";
    UIButton* btn9 = child<UIButton>(root, "btn9");
    // Both scale-9 dimensions are present here, so the pair becomes the widget's size in place of
    // the 16 by 16 image.
    EXPECT_FLOAT_EQ(btn9->getSize().width, 30);
    EXPECT_FLOAT_EQ(btn9->getSize().height, 12);

    UIButton* tb = child<UIButton>(root, "tb");
    EXPECT_STREQ(tb->getTitleText(), "Go");
    // 266 is 256 + 10, so 10 is what remains in one byte.
    EXPECT_EQ(tb->getTitleColor().r, 10) << "low 8 bits";
    // The document gives no green channel for the title, and a missing one reads as 255.
    EXPECT_EQ(tb->getTitleColor().g, 255);
    EXPECT_FLOAT_EQ(tb->getTitleFontSize(), 20);
    // Without a "text" key the title is an empty string, not null; EXPECT_STREQ tells the two
    // apart.
    EXPECT_STREQ(child<UIButton>(root, "tb2")->getTitleText(), "");

    UICheckBox* cb = child<UICheckBox>(root, "cb");
    // The check box takes its size from the background box image, not from the 8-wide cross or the
    // 40-wide disabled cross.
    EXPECT_FLOAT_EQ(cb->getSize().width, 16);
    EXPECT_FLOAT_EQ(cb->getFrontCross()->getContentSize().width, 8);
    EXPECT_FLOAT_EQ(cb->getFrontCrossDisabled()->getContentSize().width, 40);
    // No selected-box image is given, so that renderer stays empty and does not borrow the normal
    // box.
    EXPECT_FLOAT_EQ(cb->getBackGroundSelectedBox()->getContentSize().width, 0);

    UILabel* lbl = child<UILabel>(root, "lbl");
    EXPECT_STREQ(lbl->getStringValue(), "hi");
    EXPECT_TRUE(lbl->isTouchScaleChangeEnabled());
    EXPECT_FLOAT_EQ(static_cast<CCLabelTTF*>(lbl->getVirtualRenderer())->getFontSize(), 30);
    // With no colour options the label is white.
    EXPECT_EQ(lbl->getColor().r, 255);
    UILabel* ta = child<UILabel>(root, "ta");
    CCLabelTTF* taNode = static_cast<CCLabelTTF*>(ta->getVirtualRenderer());
    EXPECT_FLOAT_EQ(taNode->getDimensions().width, 40);
    // The alignments arrive as plain numbers: 2 horizontally is right, 1 vertically is centre.
    EXPECT_EQ(taNode->getHorizontalAlignment(), kCCTextAlignmentRight);
    EXPECT_EQ(taNode->getVerticalAlignment(), kCCVerticalTextAlignmentCenter);
    EXPECT_EQ(ta->getColor().b, 255) << "the colour options win over the missing-key zeros";

    // Two characters of 8 pixels each make 16.
    EXPECT_FLOAT_EQ(child<UILabelAtlas>(root, "la")->getSize().width, 16);
    EXPECT_STREQ(child<UILabelAtlas>(root, "la")->getStringValue(), "12");
    EXPECT_STREQ(child<UILabelAtlas>(root, "la2")->getStringValue(), "") << "a key missing: no property";
    EXPECT_STREQ(child<UILabelAtlas>(root, "la3")->getStringValue(), "") << "a sprite frame: no property";

    UILoadingBar* lb = child<UILoadingBar>(root, "lb");
    // Direction 1 in the document is the right-hand type.
    EXPECT_EQ(lb->getDirection(), LoadingBarTypeRight);
    EXPECT_EQ(lb->getPercent(), 30);
    // A plain bar takes the width of its texture; lb9 below is nine-slice and takes the 100 from
    // its options.
    EXPECT_FLOAT_EQ(lb->getSize().width, 40);
    UILoadingBar* lb9 = child<UILoadingBar>(root, "lb9");
    EXPECT_TRUE(lb9->isScale9Enabled());
    EXPECT_FLOAT_EQ(lb9->getTotalLength(), 100);
    EXPECT_EQ(lb9->getPercent(), 50);

    UIImageView* iv = child<UIImageView>(root, "iv");
    // The size comes from the frame, 8, and not from the 16-wide sheet that holds it.
    EXPECT_FLOAT_EQ(iv->getSize().width, 8);
    EXPECT_FALSE(iv->isScale9Enabled());
    UIImageView* iv9 = child<UIImageView>(root, "iv9");
    EXPECT_TRUE(iv9->isScale9Enabled());
    EXPECT_FLOAT_EQ(iv9->getSize().width, 20);
    EXPECT_FLOAT_EQ(iv9->getSize().height, 10);

    // The value "x" names no image: the bar comes from barFileNameData, while the mere presence of
    // "barFileName" lets it load. The slider sl2 has the data without that key and ends up with no
    // bar.
    UISlider* sl = child<UISlider>(root, "sl");
    EXPECT_TRUE(sl->isScale9Enabled());
    // The nine-slice slider takes its size from "length" and "height", not from the 40-wide bar
    // image.
    EXPECT_FLOAT_EQ(sl->getSize().width, 30);
    EXPECT_FLOAT_EQ(sl->getSize().height, 8);
    EXPECT_EQ(sl->getPercent(), 60);
    EXPECT_FLOAT_EQ(sl->getSlidBallNormal()->getContentSize().width, 16);
    EXPECT_FLOAT_EQ(child<UISlider>(root, "sl2")->getBarLength(), 0) << "no \"barFileName\": no bar";

    // The font cannot be loaded, so the text "x" is dropped, yet the widget itself exists.
    EXPECT_STREQ(child<UILabelBMFont>(root, "bm")->getStringValue(), "");
}

// Older format: images are plain strings, and useMergedTexture decides whether a button's names
// are sprite frames or files.
TEST_F(ControlsReaderTest, OlderFormatControlsNameTheirImagesTheOldWay) {
    // This document lists no textures, so the sheet has to be in the frame cache before loading,
    // or "cell.png" would match no frame.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("images/ui.plist");
    const std::string doc = R"({
      "designWidth": 64, "designHeight": 64,
      "widgetTree": {"classname": "Panel", "options": {"name": "root"}, "children": [
        {"classname": "Button", "options": {"name": "merged", "useMergedTexture": true, "normal": "",
          "pressed": "cell.png"}},
        {"classname": "Button", "options": {"name": "files", "normal": "bg.png", "disabled": "../../etc/passwd"}},
        {"classname": "CheckBox", "options": {"name": "cb", "backGroundBox": "bg.png", "frontCross": "bar.png"}},
        {"classname": "LoadingBar", "options": {"name": "lb", "texture": "bar.png", "scale9Enable": true,
          "percent": 20}},
        {"classname": "ImageView", "options": {"name": "iv", "fileName": "bg.png"}},
        {"classname": "Slider", "options": {"name": "sl", "barFileName": "bar.png", "ballNormal": "bg.png",
          "progressBarFileName": "bar.png", "percent": 25}},
        {"classname": "LabelAtlas", "options": {"name": "la", "stringValue": "3", "charMapFile": "digits.png",
          "itemWidth": 8, "itemHeight": 8, "startCharMap": "0"}}
      ]}
    })";
    UIWidget* root = load("older.json", doc);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(CCSGUIReader::shareReader()->isOlderFormat());
    UIButton* merged = child<UIButton>(root, "merged");
    EXPECT_FLOAT_EQ(merged->getPressedRenderer()->getContentSize().width, 8) << "a frame name, no prefix";
    EXPECT_FLOAT_EQ(merged->getContentSize().width, 0) << "an empty name loads nothing";
    UIButton* files = child<UIButton>(root, "files");
    // The document says only "bg.png" and the file exists only under images/, so a width of 16
    // shows that the directory was supplied.
    EXPECT_FLOAT_EQ(files->getContentSize().width, 16);
    EXPECT_FLOAT_EQ(files->getDisabledRenderer()->getContentSize().width, 0) << "outside the tree: refused";
    UICheckBox* cb = child<UICheckBox>(root, "cb");
    EXPECT_FLOAT_EQ(cb->getSize().width, 16);
    EXPECT_FLOAT_EQ(cb->getFrontCross()->getContentSize().width, 40);
    UILoadingBar* lb = child<UILoadingBar>(root, "lb");
    // The document does ask for scale9Enable; the percent beside it is still read.
    EXPECT_FALSE(lb->isScale9Enabled()) << "no nine-slice in the older format";
    EXPECT_EQ(lb->getPercent(), 20);
    EXPECT_FLOAT_EQ(child<UIImageView>(root, "iv")->getSize().width, 16);
    UISlider* sl = child<UISlider>(root, "sl");
    // The plain slider is as long as its bar image.
    EXPECT_FLOAT_EQ(sl->getBarLength(), 40);
    EXPECT_EQ(sl->getPercent(), 25);
    EXPECT_FLOAT_EQ(sl->getSlidBallNormal()->getContentSize().width, 16);
    // One character of 8 pixels.
    EXPECT_FLOAT_EQ(child<UILabelAtlas>(root, "la")->getSize().width, 8);
}

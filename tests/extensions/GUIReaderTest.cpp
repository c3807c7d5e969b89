// GUIReaderTest.cpp: layout documents of both formats, generated here, read into
// widget trees and checked field by field; version numbers; the helper's sheet
// record, searches and design size; hostile documents that must load without a
// crash and without reaching files outside the resource tree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "GuiTestSupport.h"
#include "base/CCArray.h"
#include "control/CCScale9Sprite.h"
#include "gui/Layout.h"
#include "gui/UIButton.h"
#include "gui/UIDragPanel.h"
#include "gui/LayoutParameter.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILoadingBar.h"
#include "gui/UIScrollView.h"
#include "gui/UITextField.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes/CCLayer.h"
#include "reader/CCSGUIReader.h"
#include "reader/LayoutFileCheck.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CommaLocale.h"
#include "support/LogLines.h"

using gui_test::Pixel;

namespace {

// Takes a cell position and ignores it, so each image written with it is one flat, opaque colour.
// The tests tell images apart by size and name, not by what they show.
Pixel green(int, int) { return Pixel{0, 255, 0, 255}; }

}  // namespace

// Lays out a small resource tree before each test and gives two ways to read a layout from it.
// load() writes the text and reads it back through the helper, so a document takes the same road
// as a file on disk. loadOutput() does the same with stdout captured, for tests that check the
// lines the reader prints.
class GUIReaderTest : public GuiTest {
protected:
    // The base set-up has to come first, since the lines after it write into the tree that path()
    // points at. mkdir fails if images is already there, so each test needs a fresh tree. A failed
    // ASSERT in SetUp makes gtest skip the test body, so no test runs on a half-built tree.
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_EQ(mkdir(path("images").c_str(), 0700), 0);
        writeGrid("images/bg.png", 16, 16, 1, 1, green);
        writeGrid("images/ui.png", 16, 16, 1, 1, green);
        // The sheet cuts one 8x8 frame, cell.png, out of the 16x16 ui.png. The differing sizes
        // matter later: a background that measures 8 came from the sprite frame, and one that
        // measures 16 came from an image file.
        gui_test::writeText(path("images/ui.plist"),
                            gui_test::sheetPlist(gui_test::frame("cell.png", 0, 0, 8, 8), "ui.png"));
    }

    // Writes over a file of the same name left by an earlier call. The helper gets the bare name,
    // not the full path, and that bare name is what the reader's lines about the file carry.
    // Returns null when the reader refuses the document.
    UIWidget* load(const std::string& name, const std::string& text) {
        gui_test::writeText(path(name), text);
        return UIHelper::instance()->createWidgetFromJsonFile(name.c_str());
    }

    // The captured text is the return value, so the widget comes back through root, which is set
    // to null when the document is refused. gtest allows one stdout capture at a time, so this
    // must not be called while another capture is open.
    std::string loadOutput(const std::string& name, const std::string& text, UIWidget** root) {
        testing::internal::CaptureStdout();
        *root = load(name, text);
        // Pushes out what C stdio still buffers while the capture is in place, so that the text
        // counts for this document and not for a later one.
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(GUIReaderTest, VersionNumbers) {
    struct Case {
        const char* text;
        int version;
    };
    // The odd rows, worked out: a fifth number is ignored, and a text with no digits gives 0.
    // "1.2.345" has no fourth number and yet ends 34 above 1000 + 200 + 3450. In the last row
    // 99999999999 keeps its low 32 bits, 1215752191; times 1000 and wrapped again that is
    // 276446232, and 999 for the three nines gives 276447231.
    const Case cases[] = {{"0.2.4.9", 249},   {"0.2.5.0", 250},     {"1.0.0.0", 1000},   {"1.2.3", 0},
                          {"1.10.0.0", 2000}, {"10.2.3.4", 10234},  {"1.0.0.0.5", 1000}, {"1.2.345", 4684},
                          {"", 0},            {"abcdefg", 0},       {"-1.0.0.0", -1000},
                          {"99999999999.9.9.9", 276447231}};  // wraps in 32 bits, no overflow
    CCSGUIReader* reader = CCSGUIReader::shareReader();
    for (const Case& c : cases) {
        // The text is printed on failure because all rows share this one line.
        EXPECT_EQ(reader->getVersionInteger(c.text), c.version) << c.text;
    }
}

// One document carries right, wrong and absent values side by side, and the checks go through them
// in turn: the root, the sheet record, the child with nearly every option set, the node without
// options, and last the helper's searches over the finished tree. The removals at the end must
// stay last, because they empty the record and the frame cache that earlier checks look at.
TEST_F(GUIReaderTest, ACurrentFormatDocumentBuildsItsTreeFieldByField) {
    // The helper is shared, and a read leaves its design size in it, so this has to run before the
    // first load.
    EXPECT_FLOAT_EQ(UIHelper::instance()->getFileDesignWidth(), 64) << "the window size before any read";
    // The root gives no width or height, so that the design size can show through. The textures
    // array holds a number, which is skipped, and the same sheet twice, which is recorded once.
    // Among the children, colorR is too large, colorG is a text and colorB is absent, which gives
    // three different outcomes for one colour.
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
    // Size, name and children belong to any widget, but the background and clipping calls need the
    // Layout type. A null here means that "Panel" built some other class.
    Layout* panel = dynamic_cast<Layout*>(root);
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(root->getName(), "root");
    EXPECT_FLOAT_EQ(root->getSize().width, 320) << "an empty root panel takes the design size";
    EXPECT_FLOAT_EQ(root->getSize().height, 240);
    EXPECT_TRUE(panel->isClippingEnabled());
    ASSERT_NE(panel->getColorRender(), nullptr);
    EXPECT_EQ(panel->getBackGroundColor().g, 20);
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 200);
    // The document names "bg.png"; the reader puts the images folder in front of a file name. A
    // sprite frame's name is kept without a folder.
    EXPECT_STREQ(panel->getBackGroundImageFileName(), "images/bg.png");
    EXPECT_FLOAT_EQ(panel->getBackGroundImageTextureSize().width, 16);
    EXPECT_FLOAT_EQ(UIHelper::instance()->getFileDesignWidth(), 320);
    EXPECT_EQ(UIHelper::instance()->getTextureFiles()->count(), 1u) << "one sheet, recorded once";
    // Resolves only if the sheet named under "textures" was really loaded, since this test does
    // not load it by hand.
    EXPECT_NE(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("cell.png"), nullptr);

    // Of the four child nodes, the two plain panels remain. "Mystery" is dropped together with its
    // subtree, which is why the panel "lost" inside it cannot be found further down.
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
    // The document sets only the x of the anchor. The absent y falls back on its own to 0.5, so
    // one half of a pair can be given without the other.
    EXPECT_FLOAT_EQ(child->getAnchorPoint().y, 0.5f);
    // The root has clipping on and the child does not mention it. The child reads false, so the
    // setting does not pass down from the parent.
    EXPECT_FALSE(child->isClippingEnabled());
    // The gradient got its colours after its type was set.
    ASSERT_NE(child->getGradientRender(), nullptr);
    // Start red and end blue are the two channels that the document sets for the gradient, one at
    // each end, so swapping start and end colours would show here.
    EXPECT_EQ(child->getGradientRender()->getStartColor().r, 1);
    EXPECT_EQ(child->getGradientRender()->getEndColor().b, 2);
    // Colour and opacity reach the (nine-slice) background image.
    CCScale9Sprite* image = dynamic_cast<CCScale9Sprite*>(child->getBackGroundImage());
    // The cast succeeds only for a nine-slice image, which is what "backGroundScale9Enable" asks
    // for. A plain sprite would give null.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getOpacity(), 100);
    // 300 - 256 = 44. The value is cut down to a byte and not clamped to 255.
    EXPECT_EQ(image->getColor().r, 44) << "300 keeps its low 8 bits";
    // For a colour channel a value of the wrong kind is not the same as an absent one: the text
    // gives 0, while the absent blue next to it gives 255. Folding the two cases together would
    // turn mistyped colours from dark to bright.
    EXPECT_EQ(image->getColor().g, 0) << "a string where a number belongs reads 0";
    EXPECT_EQ(image->getColor().b, 255) << "missing: 255";
    EXPECT_TRUE(image->getCapInsets().equals(CCRect(1, 2, 3, 4)));
    // 8 is the frame's own size, so the nine-slice image uses the frame and not the whole 16x16
    // sheet.
    EXPECT_FLOAT_EQ(image->getOriginalSize().width, 8);
    // The grandchild sits inside "child", so a search by name from the root goes deeper than the
    // direct children.
    ASSERT_NE(root->getChildByName("grandchild"), nullptr);
    EXPECT_EQ(root->getChildByName("lost"), nullptr);

    // A node without options reads every option at its missing value.
    UIWidget* bare = static_cast<UIWidget*>(root->getChildren()->objectAtIndex(0));
    // The bare panel is the last child in the document, yet it stands at index 0, ahead of the
    // child with ZOrder 4. Its own absent ZOrder reads as 0. Changing the ZOrder in the document
    // can therefore make this block look at the wrong widget.
    EXPECT_STREQ(bare->getName(), "default");
    EXPECT_EQ(bare->getTag(), 0);
    EXPECT_FALSE(bare->isTouchEnabled());
    EXPECT_TRUE(bare->isVisible());
    EXPECT_FLOAT_EQ(bare->getAnchorPoint().x, 0.5f);

    // The helper finds what the reader built.
    UIHelper* helper = UIHelper::instance();
    // Tag 7 belongs to the grandchild two levels down, so the search covers the whole subtree. The
    // next check shows that the starting widget itself counts as a match too.
    EXPECT_EQ(helper->seekWidgetByTag(root, 7), root->getChildByName("grandchild"));
    EXPECT_EQ(helper->seekWidgetByTag(root, 1), root);
    EXPECT_EQ(helper->seekActionWidgetByActionTag(root, 9), child);
    // A null root gives null back, so a caller may pass on the result of a failed load.
    EXPECT_EQ(helper->seekWidgetByName(nullptr, "root"), nullptr);
    // The sheet is known by its path with the folder, although the document wrote just "ui.plist".
    // Removing it drops both the cached frame and the record, as the next two checks show.
    helper->removeSpriteFrame("images/ui.plist");
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("cell.png"), nullptr);
    EXPECT_EQ(helper->getTextureFiles()->count(), 0u);
    // Removing a sheet that was not recorded, and clearing a record that is already empty, must
    // both do nothing and not fail.
    helper->removeSpriteFrame("never-added.plist");
    helper->removeAllSpriteFrame();
}

// In the older format an image is a plain text under "backGroundImage", and "useMergedTexture"
// tells whether it names a sprite frame or a file. A document without "version" counts as older.
// The three panels cover a file, a frame and an empty name.
TEST_F(GUIReaderTest, AnOlderFormatDocumentNamesItsImagesTheOldWay) {
    // This document lists no "textures", so the sheet is loaded by hand first. Without it cell.png
    // would not be a known frame when the "merged" panel is read.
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
    // A file name gets the images folder in front; the frame name checked below stays as it was
    // written.
    EXPECT_STREQ(static_cast<Layout*>(root)->getBackGroundImageFileName(), "images/bg.png");
    Layout* merged = static_cast<Layout*>(root->getChildByName("merged"));
    EXPECT_STREQ(merged->getBackGroundImageFileName(), "cell.png");
    // 8 and not 16: the image came from the sheet's frame.
    EXPECT_FLOAT_EQ(merged->getBackGroundImageTextureSize().width, 8);
    // An empty name means no image at all, so no sprite is made, not even an empty one.
    EXPECT_EQ(static_cast<Layout*>(root->getChildByName("empty"))->getBackGroundImage(), nullptr);

    // 0.2.4.9 is older too; 0.2.5.0 is current.
    load("v249.json", R"({"version": "0.2.4.9", "widgetTree": {"classname": "Panel"}})");
    EXPECT_TRUE(CCSGUIReader::shareReader()->isOlderFormat());
    load("v250.json", R"({"version": "0.2.5.0", "widgetTree": {"classname": "Panel"}})");
    EXPECT_FALSE(CCSGUIReader::shareReader()->isOlderFormat());
}

// The design size is taken as a pair. Here the height of 640 is valid, but the width of 0 makes
// the reader drop both, and the helper reports the 64 by 64 window instead.
TEST_F(GUIReaderTest, ARejectedDesignSizeLeavesTheRootItsOwnSize) {
    UIWidget* root = nullptr;
    const std::string out = loadOutput("design.json",
        R"({"designWidth": 0, "designHeight": 640, "widgetTree": {"classname": "Panel"}})", &root);
    // The reader's own line, then one naming the file and the key.
    EXPECT_EQ(out, "Read design size error!\nEngine: CCSGUIReader: design.json: \"designWidth\" is 0, wanted a "
                   "number above 0; the window size is used\n");
    ASSERT_NE(root, nullptr);
    // An empty root panel takes over a design size that the document gives, but not the window
    // size used in its place. It stays 0 by 0, the size it has by itself.
    EXPECT_FLOAT_EQ(root->getSize().width, 0);
    EXPECT_FLOAT_EQ(root->getSize().height, 0);
    EXPECT_FLOAT_EQ(UIHelper::instance()->getFileDesignWidth(), 64);
    EXPECT_FLOAT_EQ(UIHelper::instance()->getFileDesignHeight(), 64);

    // A file that is not there and a file without content both give null and one line, told apart
    // by the word in brackets. The capture is opened by hand here because loadOutput() would
    // create the file first.
    testing::internal::CaptureStdout();
    EXPECT_EQ(UIHelper::instance()->createWidgetFromJsonFile("missing.json"), nullptr);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read json file[missing.json] error! (not found)\n");
    EXPECT_EQ(loadOutput("empty.json", "", &root), "read json file[empty.json] error! (empty)\n");
    EXPECT_EQ(root, nullptr);
}

// Each document must load without a crash, give a root or none as its row says, and leave no trace
// of a file outside the tree. What the reader prints is captured and dropped; the wording of the
// lines is tested elsewhere.
TEST_F(GUIReaderTest, HostileDocumentsLoadWithoutACrash) {
    // Files outside the tree that the documents name; none may be loaded.
    writeGrid("outside.png", 4, 4, 1, 1, green);
    // These files really exist where "../outside.png" and "../outside.plist" lead from the images
    // folder. If they did not, the checks below would pass because nothing was there to load, and
    // would say nothing about the refusal.
    gui_test::writeText(path("outside.plist"), gui_test::sheetPlist(gui_test::frame("out.png", 0, 0, 4, 4), "outside.png"));
    // Each of the 400 panels adds an object and an array, so with the outer object and the
    // innermost {} the document nests 802 levels deep. That is still within what the parser takes,
    // unlike the 20000 brackets in the next case, so the reader has to walk all of it.
    const std::string deep = [] {
        std::string s = R"({"designWidth": 10, "designHeight": 10, "widgetTree": )";
        for (int i = 0; i < 400; ++i) s += R"({"classname": "Panel", "children": [)";
        s += "{}";
        for (int i = 0; i < 400; ++i) s += "]}";
        return s + "}";
    }();
    // root says whether a widget is expected: false where the text is not valid JSON or is no
    // object, true where the document is sound and only its values are wrong.
    struct Case {
        const char* what;
        std::string text;
        bool root;
    };
    // The last row gives its length by hand because a plain C string would end at the zero byte:
    // 38 characters of JSON, the zero and 7 characters of garbage make 46. The sound object in
    // front still loads.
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
            // A width of 1e300 or a height of 1e39 does not fit a float and would turn into
            // infinity in a plain conversion, which would then spread into everything laid out
            // from it.
            EXPECT_TRUE(std::isfinite(root->getSize().width));
            if (Layout* layout = dynamic_cast<Layout*>(root)) {
                const std::string image = layout->getBackGroundImageFileName();
                EXPECT_EQ(image.find(".."), std::string::npos);
                // An absolute name such as /etc/hostname put behind the images folder would begin
                // with "images//". rfind with position 0 looks only at the start of the text, so 0
                // means that the name begins that way.
                EXPECT_NE(image.rfind("images//", 0), 0u);
            }
        }
    }
    // out.png is defined in outside.plist and nowhere else, so finding it would prove that the
    // sheet from outside the tree was loaded.
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("out.png"), nullptr);
    // A refused sheet must not be recorded either, or a later removal would act on a sheet that
    // was not loaded.
    EXPECT_EQ(UIHelper::instance()->getTextureFiles()->count(), 0u);
}

// Kinds outside their enumerations: each gets one line naming the file and the
// key. A widget's own kinds (colour type, directions) are plain numbers that it
// keeps whatever they are, so they are set as given; a label's alignments and a
// file's resource type, which would reach an enumeration or a file name, are
// refused and the widget keeps what it had.
TEST_F(GUIReaderTest, KindsOutsideTheirEnumerationsGetALine) {
    // Wrong kinds stand next to valid ones of the same key ("solid", "right"), which shows that a
    // bad value on one widget does not disturb its neighbours.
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
    // 3 lies just past the valid 0..2 and -1 just below it, so both ends of the range are covered.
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
    // The refused alignments leave the label at left and top. The values 3 and -1 would otherwise
    // be turned into enumerators that do not exist.
    EXPECT_EQ(text->getHorizontalAlignment(), kCCTextAlignmentLeft);
    EXPECT_EQ(text->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    // With resource type 2 no image is loaded, and an image widget without an image has no size.
    EXPECT_TRUE(root->getChildByName("image")->getContentSize().equals(CCSizeZero));

    // The blank after each number ends the match there, so that "3 " does not also accept 30 or a
    // longer number.
    for (const char* line : {"kinds.json: \"colorType\" 3 ", "kinds.json: \"colorType\" -1 ",
                             "kinds.json: \"direction\" 3 ", "kinds.json: \"direction\" 2 ",
                             "kinds.json: \"hAlignment\" 3 ", "kinds.json: \"vAlignment\" -1 ",
                             "kinds.json: \"resourceType\" 2 "}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << " in:\n" << out;
    }
    // The widgets draw a frame with the kinds they were given.
    root->getRenderer()->visit();
}

// Every mistake of a hand-written layout gets a line that names the file and,
// for a widget's mistake, the widget (class, name, place in the tree) and the
// key. A text that is not JSON, or no object, is refused whole; the rest is
// read on as before, each wrong value at its missing-key value. Files without
// mistakes load without a line.
TEST_F(GUIReaderTest, EachMistakeOfALayoutGetsALineNamingFileWidgetAndKey) {
    // The fields that a sound document needs. Rows that test something else start with them, so
    // that their own mistake is the one that speaks.
    const std::string head = R"("version": "1.0.0.0", "designWidth": 480, "designHeight": 320, )";
    // Puts the given widgets under a sound root panel. The text goes in as it stands, so a row may
    // pass two widgets with a comma between them; the second is then reported at
    // widgetTree.children[1].
    const auto tree = [&](const std::string& children) {
        return "{" + head + R"("widgetTree": {"classname": "Panel", "options": {"name": "root"}, "children": [)" +
               children + "]}}";
    };
    struct Case {
        const char* what;
        std::string text;
        std::string line;  // after "Engine: CCSGUIReader: FILE: "
        // False where the reader gives up on the whole document. In the other rows the mistake
        // costs one value or one subtree and the rest is still built.
        bool root;
    };
    const Case cases[] = {
        {"not JSON", "{" + head + "\n  \"widgetTree\": {\"classname\": \"Panel\",}}",
         "not valid JSON at line 2, column 39 (Missing '}' or object member name); no widget", false},
        {"cut short", "{" + head + "\n  \"widgetTree\": {\"classname\": \"Pan",
         "not valid JSON at line 2, column 31 (Syntax error: value, object or array expected.); no widget", false},
        {"nested past the parser's limit", std::string(20000, '['),
         "not valid JSON at line 1, column 1 (the values nest deeper than the parser allows); no widget", false},
        {"no object", "[1, 2]", "the document is an array, wanted an object; no widget", false},
        {"a closing bracket too many", "{" + head + "\"widgetTree\": {\"classname\": \"Panel\"}}\n}",
         "text after the end of the document at line 2, column 1 is ignored (a closing bracket too many?)", true},
        {"version no text", R"({"version": 1, "widgetTree": {"classname": "Panel"}})",
         "\"version\" is a number, wanted a text such as \"1.0.0.0\"; read as an older file", true},
        {"version of three numbers", R"({"version": "1.0.0", "widgetTree": {"classname": "Panel"}})",
         "\"version\" \"1.0.0\" is not four numbers such as \"1.0.0.0\"", true},
        {"textures no array", "{" + head + R"("textures": "ui.plist", "widgetTree": {"classname": "Panel"}})",
         "\"textures\" is a text, wanted an array of sprite-sheet names; none loaded", true},
        {"a texture no name", "{" + head + R"("textures": ["ui.plist", 7], "widgetTree": {"classname": "Panel"}})",
         "\"textures\"[1] is a number, wanted a sprite-sheet name; skipped", true},
        {"design width missing", R"({"version": "1.0.0.0", "designHeight": 320, "widgetTree": {"classname": "Panel"}})",
         "\"designWidth\" is missing; the window size is used", true},
        {"design height a text", R"({"designWidth": 480, "designHeight": "320", "widgetTree": {"classname": "Panel"}})",
         "\"designHeight\" is a text, wanted a number above 0; the window size is used", true},
        {"design width 0", R"({"designWidth": 0, "designHeight": 320, "widgetTree": {"classname": "Panel"}})",
         "\"designWidth\" is 0, wanted a number above 0; the window size is used", true},
        {"no widget tree", "{" + head + R"("widgetTre": {"classname": "Panel"}})", "no \"widgetTree\"; no widget",
         false},
        {"widget tree no object", "{" + head + R"("widgetTree": [{"classname": "Panel"}]})",
         "\"widgetTree\" is an array, wanted a widget object; no widget", false},
        {"unknown class", tree(R"({"classname": "Buton", "options": {"name": "ok"}})"),
         "unknown widget class \"Buton\"; the widget and its children are left out "
         "(Buton \"ok\" at widgetTree.children[0])", true},
        {"list view", tree(R"({"classname": "Panel"}, {"classname": "ListView", "options": {"name": "list"}})"),
         "\"ListView\" widgets are not read; the widget and its children are left out "
         "(ListView \"list\" at widgetTree.children[1])", true},
        {"no class name", tree(R"({"options": {"name": "ok"}})"),
         "no \"classname\"; the widget and its children are left out (the widget at widgetTree.children[0])", true},
        {"class name no text", tree(R"({"classname": 3})"),
         "\"classname\" is a number, wanted a class name such as \"Panel\"; the widget and its children are left "
         "out (the widget at widgetTree.children[0])", true},
        {"options no object", "{" + head + R"("widgetTree": {"classname": "Panel", "options": [1]}})",
         "\"options\" is an array, wanted an object; every option reads as missing (Panel at widgetTree)", true},
        {"children no array", "{" + head + R"("widgetTree": {"classname": "Panel", "children": {"a": {}}}})",
         "\"children\" is an object, wanted an array of widgets; no child read (Panel at widgetTree)", true},
        {"a child no object", tree(R"({"classname": "Panel"}, "Button")"),
         "\"children\"[1] is a text, wanted a widget object; left out (Panel \"root\" at widgetTree)", true},
        {"width a text",
         tree(R"({"classname": "Panel"}, {"classname": "Button", "options": {"name": "ok", "width": "80"}})"),
         "\"width\" is a text, wanted a number; read as 0 (Button \"ok\" at widgetTree.children[1])", true},
        {"x null", tree(R"({"classname": "Label", "options": {"name": "title", "x": null}})"),
         "\"x\" is null, wanted a number; read as 0 (Label \"title\" at widgetTree.children[0])", true},
        {"visible a number", tree(R"({"classname": "Panel", "children": [{"classname": "ImageView",
             "options": {"name": "icon", "visible": 1}}]})"),
         "\"visible\" is a number, wanted true or false; read as false "
         "(ImageView \"icon\" at widgetTree.children[0].children[0])", true},
        {"name a number", tree(R"({"classname": "Label", "options": {"name": 5}})"),
         "\"name\" is a number, wanted a text; not used (Label at widgetTree.children[0])", true},
        {"image no object", tree(R"({"classname": "Button", "options": {"name": "ok", "normalData": "bg.png"}})"),
         "\"normalData\" is a text, wanted an object such as {\"path\": \"a.png\", \"resourceType\": 0}; no image "
         "(Button \"ok\" at widgetTree.children[0])", true},
        {"image without path", tree(R"({"classname": "ImageView", "options": {"fileNameData": {"resourceType": 0}}})"),
         "\"fileNameData\" has no \"path\"; no image (ImageView at widgetTree.children[0])", true},
        {"resource type a text",
         tree(R"({"classname": "ImageView", "options": {"fileNameData": {"path": "bg.png", "resourceType": "0"}}})"),
         "\"fileNameData\" \"resourceType\" is a text, wanted 0 (an image file) or 1 (a sprite frame); read as 0 "
         "(ImageView at widgetTree.children[0])", true},
        {"newer image key in an older file", R"({"widgetTree": {"classname": "Button", "options": {"name": "ok",
             "normalData": {"path": "bg.png", "resourceType": 0}}}})",
         "\"normalData\" is not read in older files (no \"version\", or one below 0.2.5.0), which name the image "
         "under \"normal\"; no image (Button \"ok\" at widgetTree)", true},
        {"older image key in a newer file", tree(R"({"classname": "CheckBox", "options": {"frontCross": "bg.png"}})"),
         "\"frontCross\" is not read in files of version 0.2.5.0 or later, which take the image from "
         "\"frontCrossData\"; no image (CheckBox at widgetTree.children[0])", true},
        {"character map incomplete", tree(R"({"classname": "LabelAtlas", "options": {"name": "score",
             "stringValue": "12", "charMapFile": "digits.png", "itemHeight": 24,
             "charMapFileData": {"path": "digits.png", "resourceType": 0}}})"),
         "\"itemWidth\", \"startCharMap\" missing; the character map is not set "
         "(LabelAtlas \"score\" at widgetTree.children[0])", true},
        {"slider bar without its key", tree(R"({"classname": "Slider", "options": {"name": "volume",
             "barFileNameData": {"path": "bg.png", "resourceType": 0}}})"),
         "\"barFileNameData\" is read only when \"barFileName\" is present too; no bar "
         "(Slider \"volume\" at widgetTree.children[0])", true},
        {"kind out of range", "{" + head + R"("widgetTree": {"classname": "Panel", "options": {"name": "root",
             "colorType": 3}}})",
         "\"colorType\" 3 is not one of 0..2, set as given (Panel \"root\" at widgetTree)", true},
        // A number beyond what the reader converts it to reads as 0, as a
        // missing key does: an opacity of 4294967296 hides the widget.
        {"an integer option beyond an int", tree(R"({"classname": "Label", "options": {"name": "title",
             "opacity": 4294967296}})"),
         "\"opacity\" is 4294967296, more than the option holds; read as 0 (Label \"title\" at widgetTree.children[0])",
         true},
        {"a percent beyond an int", tree(R"({"classname": "LoadingBar", "options": {"name": "bar",
             "percent": -3000000000}})"),
         "\"percent\" is -3000000000, more than the option holds; read as 0 "
         "(LoadingBar \"bar\" at widgetTree.children[0])", true},
        {"a size beyond a float", tree(R"({"classname": "Panel", "options": {"name": "wide", "width": 1e39}})"),
         "\"width\" is 1e+39, more than the option holds; read as 0 (Panel \"wide\" at widgetTree.children[0])",
         true},
        {"a resource type beyond an int", tree(R"({"classname": "ImageView", "options": {"name": "icon",
             "fileNameData": {"path": "bg.png", "resourceType": 4294967297}}})"),
         "\"fileNameData\" \"resourceType\" is 4294967297, more than the option holds; read as 0 "
         "(ImageView \"icon\" at widgetTree.children[0])", true},
        // The image's own line would name the image alone.
        {"an image that does not load", tree(R"({"classname": "ImageView", "options": {"name": "icon",
             "fileNameData": {"path": "missing.png", "resourceType": 0}}})"),
         "cannot load image images/missing.png (ImageView \"icon\" at widgetTree.children[0])", true},
        {"a sprite frame that is not loaded", tree(R"({"classname": "Panel"}, {"classname": "Button",
             "options": {"name": "ok", "normalData": {"path": "nowhere.png", "resourceType": 1}}})"),
         "no sprite frame nowhere.png (Button \"ok\" at widgetTree.children[1])", true},
        {"a file outside the tree", tree(R"({"classname": "ImageView", "options": {"fileNameData":
             {"path": "../secret.png", "resourceType": 0}}})"),
         "refused the file name \"../secret.png\": it leaves the resource tree (ImageView at widgetTree.children[0])",
         true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row reads a file of its own, because a mistake already said for a file is not said
        // again. The name is also part of the line that is looked for.
        const std::string name = "mistake" + std::to_string(row++) + ".json";
        UIWidget* root = nullptr;
        const std::string out = loadOutput(name, c.text, &root);
        // Exactly one: 0 means that the mistake went unnoticed or is worded differently, 2 that
        // two checks report the same thing.
        EXPECT_EQ(linesOf(out, "Engine: CCSGUIReader: " + name + ": " + c.line), 1) << out;
        EXPECT_EQ(root != nullptr, c.root);
        if (!c.root) {
            // Refused before anything of it was used.
            EXPECT_EQ(out.find("Read design size error!"), std::string::npos) << out;
        }
    }

    // Files without mistakes, of both formats and with a widget of every class
    // the reader builds, load without a line.
    const std::string image = R"({"path": "bg.png", "resourceType": 0})";
    // Values at the edge that must not be taken for mistakes: tags at both ends of a 32-bit int,
    // an x of 3.4e38 just below the largest float, and an image whose path is null, which means no
    // image. The slider names "barFileName" as well, and the character map has all its keys,
    // because leaving one out is a mistake of its own.
    const std::string current = R"({"version": "1.0.0.0", "designWidth": 480, "designHeight": 320,
      "textures": ["ui.plist"], "animation": {},
      "widgetTree": {"classname": "Panel", "options": {"name": "root", "clipAble": false, "colorType": 1,
        "bgColorR": 10, "bgColorG": 20, "bgColorB": 30, "backGroundImageData": )" + image + R"(},
      "children": [
        {"classname": "Button", "options": {"name": "ok", "x": 10, "y": 20, "visible": true, "touchAble": true,
          "normalData": )" + image + R"(, "pressedData": {"path": "cell.png", "resourceType": 1},
          "disabledData": {"path": null, "resourceType": 0}}},
        {"classname": "TextButton", "options": {"text": "Go", "fontSize": 12, "textColorR": 1,
          "normalData": )" + image + R"(}},
        {"classname": "CheckBox", "options": {"backGroundBoxData": )" + image + R"(}},
        {"classname": "Label", "options": {"text": "hello", "fontName": "Arial", "fontSize": 10,
          "tag": 2147483647, "actiontag": -2147483648, "x": 3.4e38, "rotation": -1e30}},
        {"classname": "TextArea", "options": {"text": "a", "areaWidth": 40, "areaHeight": 20, "hAlignment": 1}},
        {"classname": "TextField", "options": {"placeHolder": "name", "maxLengthEnable": true, "maxLength": 8}},
        {"classname": "LabelAtlas", "options": {"stringValue": "1", "charMapFile": "bg.png", "itemWidth": 4,
          "itemHeight": 4, "startCharMap": "0", "charMapFileData": )" + image + R"(}},
        {"classname": "LoadingBar", "options": {"textureData": )" + image + R"(, "percent": 50, "direction": 1}},
        {"classname": "ImageView", "options": {"fileNameData": )" + image + R"(, "scale9Enable": true,
          "capInsetsX": 1, "scale9Width": 20, "scale9Height": 20}},
        {"classname": "Slider", "options": {"barFileName": "bg.png", "barFileNameData": )" + image + R"(,
          "ballNormalData": )" + image + R"(, "percent": 10}},
        {"classname": "ScrollView", "options": {"innerWidth": 100, "innerHeight": 200, "direction": 1}},
        {"classname": "DragPanel", "options": {"bounceEnable": true, "innerWidth": 100, "innerHeight": 100}},
        {"classname": "PageView", "options": {"clipAble": true}}]}})";
    const std::string older = R"({"version": "0.2.4.9", "designWidth": 480, "designHeight": 320,
      "widgetTree": {"classname": "Panel", "options": {"backGroundImage": "bg.png"}, "children": [
        {"classname": "Button", "options": {"normal": "bg.png", "pressed": "", "useMergedTexture": false}},
        {"classname": "ImageView", "options": {"fileName": "bg.png"}},
        {"classname": "LoadingBar", "options": {"texture": "bg.png"}}]}})";
    for (const auto& doc : {std::make_pair("current.json", current), std::make_pair("older.json", older)}) {
        SCOPED_TRACE(doc.first);
        UIWidget* root = nullptr;
        // The whole output has to be empty, not just free of the reader's lines. A complaint from
        // loading an image fails this too, so the images and frames named above must exist in the
        // fixture's tree.
        EXPECT_EQ(loadOutput(doc.first, doc.second, &root), "");
        ASSERT_NE(root, nullptr);
    }
}

// A text widget's font may be a font file the layout names; one named by an
// absolute path or through ".." is refused like an image outside the resource
// tree, with a line naming the key and the widget, and the widget keeps its
// font. A family name or a file under the tree is taken.
TEST_F(GUIReaderTest, AFontFileOutsideTheResourceTreeIsRefused) {
    // The font sits in a different place for each kind of widget: a button's title, a text field's
    // own renderer, or the label that draws the widget. The last cast is unchecked, so a new row
    // with a widget that is not drawn by a CCLabelTTF needs a branch here. The name is returned as
    // a copy.
    const auto fontOf = [](UIWidget* widget) -> std::string {
        if (UIButton* button = dynamic_cast<UIButton*>(widget)) return button->getTitleFontName();
        if (UITextField* field = dynamic_cast<UITextField*>(widget)) return field->getTextRenderer()->getFontName();
        return static_cast<CCLabelTTF*>(widget->getVirtualRenderer())->getFontName();
    };
    // The fonts that a refusal must leave in place are asked of new widgets instead of being
    // written down, so a changed default does not break the test. TextArea is compared with the
    // label's default.
    const std::string label = fontOf(UILabel::create());
    const std::string button = UIButton::create()->getTitleFontName();
    const std::string field = fontOf(UITextField::create());
    struct Case {
        const char* className;
        const char* fontName;
        std::string font;  // the widget's font after the read
        bool refused;
    };
    // "fonts/../../outside.ttf" begins inside the tree, but its first ".." only undoes "fonts" and
    // the second climbs out, so looking at the start of a name is not enough. The last two rows
    // are a file under the tree and a family name; for both it is the name that is compared.
    const Case cases[] = {
        {"Label", "/etc/fonts/secret.ttf", label, true},
        {"TextArea", "../../outside.ttf", label, true},
        {"TextButton", "fonts/../../outside.ttf", button, true},
        {"TextField", "/tmp/x.ttf", field, true},
        {"Label", "fonts/Marker Felt.ttf", "fonts/Marker Felt.ttf", false},
        {"TextField", "Arial", "Arial", false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.fontName);
        const std::string name = "font" + std::to_string(row++) + ".json";
        UIWidget* root = nullptr;
        const std::string out = loadOutput(name, std::string(R"({"version": "1.0.0.0", "designWidth": 480,
          "designHeight": 320, "widgetTree": {"classname": "Panel", "children": [{"classname": ")") +
          c.className + R"(", "options": {"name": "title", "text": "a", "fontName": ")" + c.fontName + R"("}}]}})",
          &root);
        ASSERT_NE(root, nullptr);
        UIWidget* widget = root->getChildByName("title");
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(fontOf(widget), c.font);
        const std::string line = "Engine: CCSGUIReader: " + name + ": refused the \"fontName\" file name \"" +
                                 c.fontName + "\": it leaves the resource tree; the font is not changed (" +
                                 c.className + " \"title\" at widgetTree.children[0])";
        // The same line is counted in both kinds of row: once for a refused font, not at all for
        // an accepted one.
        EXPECT_EQ(linesOf(out, line), c.refused ? 1 : 0) << out;
        if (!c.refused) {
            // An accepted font must draw no line from the reader at all. Other output is not held
            // against it here.
            EXPECT_EQ(out.find("CCSGUIReader"), std::string::npos) << out;
        }
    }
}

// A screen rebuilt every frame from a faulty file says each line once; the same
// mistake in another file is said for that file.
TEST_F(GUIReaderTest, ALayoutReadAgainSaysItsMistakesOnce) {
    const std::string doc = R"({"version": "1.0.0.0", "designWidth": 480, "designHeight": 320,
      "widgetTree": {"classname": "Panel", "children": [{"classname": "Buton"}, {"classname": "Panel",
      "options": {"width": "80"}}]}})";
    gui_test::writeText(path("frame.json"), doc);
    gui_test::writeText(path("other.json"), doc);
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 5; ++frame) {
        // The reads after the first must still build the widget; only the lines fall silent.
        EXPECT_NE(UIHelper::instance()->createWidgetFromJsonFile("frame.json"), nullptr);
    }
    EXPECT_EQ(UIHelper::instance()->createWidgetFromJsonFile("gone.json"), nullptr);
    EXPECT_EQ(UIHelper::instance()->createWidgetFromJsonFile("gone.json"), nullptr);
    EXPECT_NE(UIHelper::instance()->createWidgetFromJsonFile("other.json"), nullptr);
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string unknown = "unknown widget class \"Buton\"; the widget and its children are left out "
                                "(Buton at widgetTree.children[0])";
    const std::string width = "\"width\" is a text, wanted a number; read as 0 (Panel at widgetTree.children[1])";
    for (const std::string file : {"frame.json", "other.json"}) {
        EXPECT_EQ(linesOf(out, "Engine: CCSGUIReader: " + file + ": " + unknown), 1) << out;
        EXPECT_EQ(linesOf(out, "Engine: CCSGUIReader: " + file + ": " + width), 1) << out;
    }
    EXPECT_EQ(linesOf(out, "read json file[gone.json] error! (not found)"), 1) << out;
    // Two mistakes in each of two files make four lines, and gone.json adds one. Counting the line
    // ends also catches lines that none of the checks above look for.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
}

// A file with a mistake in every widget does not bury the log: twenty lines,
// then how many more there were.
TEST_F(GUIReaderTest, ALayoutWithManyMistakesSaysTwentyAndCountsTheRest) {
    std::string children;
    for (int i = 0; i < 30; ++i) {
        // The comma goes in front of each widget but the first, since JSON allows none after the
        // last.
        children += std::string(i == 0 ? "" : ", ") + R"({"classname": "Panel", "options": {"tag": "t"}})";
    }
    UIWidget* root = nullptr;
    const std::string out = loadOutput("many.json", R"({"version": "1.0.0.0", "designWidth": 480,
      "designHeight": 320, "widgetTree": {"classname": "Panel", "children": [)" + children + "]}}", &root);
    ASSERT_NE(root, nullptr);
    // The limit holds for the lines alone: all thirty widgets are still read.
    EXPECT_EQ(root->getChildren()->count(), 30u);
    // Twenty mistakes and the one line that sums up the rest.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 21) << out;
    // Index 19 is the twentieth child, so the lines shown are the first twenty in document order.
    EXPECT_EQ(linesOf(out, "Engine: CCSGUIReader: many.json: \"tag\" is a text, wanted a number; read as 0 "
                           "(Panel at widgetTree.children[19])"), 1) << out;
    EXPECT_EQ(linesOf(out, "Engine: CCSGUIReader: many.json: 10 more mistakes not shown"), 1) << out;
}

// A script may set a locale whose numbers take a decimal comma (os.setlocale):
// the lines about a layout and about a widget's calls keep the point the file
// and the script wrote the number with.
TEST_F(GUIReaderTest, LinesKeepTheirPointUnderACommaLocale) {
    // act is a std::function because one row captures the fixture to load a file while the other
    // captures nothing.
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* line;  // part of the line said
    };
    // Both numbers have a fraction, since without one no decimal sign would be printed. 1.5e39 is
    // above the largest float, about 3.4e38, and so draws a line; under the comma it would read
    // 1,5e+39.
    const Case cases[] = {
        {"a layout's number too large for its option",
         [this] {
             load("comma.json", R"({"version": "1.0.0.0", "designWidth": 480, "designHeight": 320,
               "widgetTree": {"classname": "Panel", "options": {"name": "wide", "width": 1.5e39}}})");
         },
         "CCSGUIReader: comma.json: \"width\" is 1.5e+39, more than the option holds"},
        {"a widget's refused number", [] { UIDragPanel::create()->setAutoMoveEaseRate(-0.5f); },
         "UIDragPanel:setAutoMoveEaseRate: the rate -0.5 is not"},
    };
    // Has to stay alive until the loop is done, as the lines must be written while the comma is in
    // force. The process id in the directory name keeps test processes that run side by side out
    // of each other's files.
    const CommaLocale comma(std::filesystem::temp_directory_path() / ("comma-gui-" + std::to_string(getpid())));
    // Where such a locale cannot be set the checks would pass without proving anything, so the
    // test reports itself as skipped and gives the reason.
    if (!comma.set) GTEST_SKIP() << comma.why;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        c.act();
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
}

// The reader names the option keys it reads in its own code and the check
// keeps them in its table: a key added to one alone is read unchecked (a
// mistake in it says nothing) or checked but never read. Every key the
// reader's code asks of a widget's options is compared with the table.
TEST(GUIReaderKeys, TheReaderReadsTheKeysTheCheckKnows) {
    // Opened as a file while the test runs, so the source must still lie at this path then. If it
    // does not, the assertion below names the path.
    const std::string source = LAYOUT_READER_SOURCE;
    std::ifstream in(source);
    ASSERT_TRUE(in.good()) << source;
    std::stringstream text;
    text << in.rdbuf();
    // Kept in a named string because the regex iterators point into it; a temporary would be gone
    // after the first statement.
    const std::string code = text.str();
    std::set<std::string> read;
    // Matches a call whose first argument is options or options.get() and whose second is a
    // literal key, as in (options, "width". A key held in a variable, or read through an object of
    // another name, is not seen, and the test would then call it checked but not read.
    const std::regex optionRead("\\(options(?:\\.get\\(\\))?, \"([A-Za-z0-9_]+)\"");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), optionRead); it != std::sregex_iterator(); ++it) {
        read.insert((*it)[1].str());
    }
    // The check box reads its images through a table of its own: {current, older, loader}.
    const std::regex imageRow("\\{\"([A-Za-z0-9_]+)\", \"([A-Za-z0-9_]+)\", &");
    // Such a row holds two keys, the current and the older one, and the check has to know both.
    for (auto it = std::sregex_iterator(code.begin(), code.end(), imageRow); it != std::sregex_iterator(); ++it) {
        read.insert((*it)[1].str());
        read.insert((*it)[2].str());
    }
    // With an empty set the first loop below would pass without testing anything. The lower bound
    // turns a pattern that no longer fits the source into a clear failure.
    ASSERT_GT(read.size(), 50u) << "the reader's way of reading options changed; update this test's pattern";
    const std::vector<std::string> tableKeys = LayoutFileCheck::optionKeys();
    const std::set<std::string> checked(tableKeys.begin(), tableKeys.end());
    // Both loops use EXPECT and not ASSERT, so one run lists all the keys that differ.
    for (const std::string& key : read) EXPECT_TRUE(checked.count(key)) << "read but not checked: " << key;
    for (const std::string& key : checked) EXPECT_TRUE(read.count(key)) << "checked but not read: " << key;
}

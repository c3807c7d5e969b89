// MenuItemTest.cpp: menu items: callbacks and the script event, the label zoom
// and disabled colour, font items, image visibility by state, image items from
// files, and toggles.
#include <cmath>
#include <cstdio>
#include <vector>

#include "MenuTestSupport.h"
#include "base/CCArray.h"
#include "base/CCString.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelProtocol.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/CCImage.h"
#include "support/StubScriptEngine.h"

namespace {

// Stands in for a Lua engine and writes the script side of a tap into the same log that the tap
// target writes to, so one list shows the order between target call, script call and handler
// removal.
class TapRecordingEngine : public StubScriptEngine {
public:
    // The log is kept by reference, so it has to outlive the engine.
    explicit TapRecordingEngine(CallLog& log) : m_log(log) {}
    ccScriptType getScriptType() override { return kScriptTypeLua; }
    // A handler given back shows up as its number, such as "remove8", which lets a test see when
    // the item lets go of it.
    void removeScriptHandler(int handler) override {
        m_log.add("remove" + std::to_string(handler));
    }
    // The entry is the item's tag, a slash and its handler: tag 4 with handler 9 gives
    // "script4/9".
    int executeMenuItemEvent(CCMenuItem* item) override {
        m_log.add("script" + std::to_string(item->getTag()) + "/" +
                  std::to_string(item->getScriptTapHandler()));
        return 0;
    }

private:
    CallLog& m_log;
};

// The zoomed scales come out of interpolation steps, so they are compared within an absolute
// 0.0001 instead of the few rounding steps that EXPECT_FLOAT_EQ allows.
bool near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

}  // namespace

class MenuItemTest : public MenuTest {
protected:
    // Starts the actions of the frame, then runs them past their 0.1 s.
    void settle() {
        // An interval action spends its first tick on starting its clock, whatever the length of
        // that tick. The zero step uses that tick up, so the time that follows counts.
        frame(0);
        frame(0.2f);
        frame(0.2f);
    }

    CallLog log;
};

// Both items are activated with the engine installed, but plain was created and given its handler
// before that. The expected log has no "script3/5", so whether an item is scripted is settled by
// then and not looked up at the tap.
TEST_F(MenuItemTest, ActivationCallsTheTargetThenTheScriptOnlyForScriptedItems) {
    // The test owns this reference and gives it back at the end, after the last activation that
    // can call the target.
    TapTarget* target = new TapTarget(log);
    CCMenuItem* plain = CCMenuItem::create(target, menu_selector(TapTarget::tapped));
    plain->setTag(3);
    plain->registerScriptTapHandler(5);  // no engine: kept, never called

    TapRecordingEngine* engine = new TapRecordingEngine(log);
    // This has to come before the next item is created, or that item would count as unscripted
    // like the first.
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    CCMenuItem* scripted = CCMenuItem::create(target, menu_selector(TapTarget::tapped));
    scripted->setTag(4);
    scripted->registerScriptTapHandler(8);
    scripted->registerScriptTapHandler(9);  // gives 8 back

    plain->activate();
    scripted->activate();
    // The second activation finds the item disabled and reaches neither target nor script, so tag
    // 4 appears once for each of them in the log.
    scripted->setEnabled(false);
    scripted->activate();
    EXPECT_EQ(log.calls, (Calls{"remove8", "tap3", "tap4", "script4/9"}));

    EXPECT_EQ(scripted->rect(), CCRect(0, 0, 0, 0));
    scripted->setContentSize(CCSize(40, 20));
    scripted->setPosition(CCPoint(100, 50));
    // The rect is the content size placed around the position by the centred anchor: 100 - 40/2 =
    // 80 and 50 - 20/2 = 40.
    EXPECT_EQ(scripted->rect(), CCRect(80, 40, 40, 20));

    // Without a target or selector only the script hears the tap; the handler
    // goes back when the item dies.
    log.calls.clear();
    // Built with new instead of create, so the test holds the sole reference and the release below
    // destroys the item at once. An autoreleased item would give its handler back too late for the
    // check.
    CCMenuItem* bare = new CCMenuItem();
    bare->initWithTarget(nullptr, nullptr);
    bare->registerScriptTapHandler(11);
    bare->activate();
    bare->release();
    // The item was given no tag, so the entry carries the default tag of -1.
    EXPECT_EQ(log.calls, (Calls{"script-1/11", "remove11"}));
    target->release();
}

TEST_F(MenuItemTest, LabelZoomsWhileSelectedAndKeepsItsScale) {
    CCMenuItemLabel* item = CCMenuItemLabel::create(FakeLabel::create("Play"));
    scene->addChild(item);
    EXPECT_EQ(item->getContentSize(), CCSize(40, 20));
    EXPECT_EQ(item->getLabel()->getAnchorPoint(), CCPoint(0, 0));
    // A start other than 1 tells a zoom relative to the item's own scale from one to a fixed
    // value: 0.5 * 1.2 = 0.6, not 1.2.
    item->setScale(0.5f);

    item->selected();
    settle();
    EXPECT_TRUE(near(item->getScale(), 0.6f)) << item->getScale();
    item->unselected();
    settle();
    EXPECT_TRUE(near(item->getScale(), 0.5f)) << item->getScale();

    // Pressed again while scaling back: 0.5 stays the scale to return to.
    item->selected();
    settle();
    item->unselected();
    frame(0);
    // Half of the 0.1 s has run, so the scale is about 0.55 on its way from 0.6 to 0.5. Were that
    // taken as the item's own scale, the next press would end at 0.66 instead of 0.6.
    frame(0.05f);
    item->selected();
    settle();
    EXPECT_TRUE(near(item->getScale(), 0.6f)) << item->getScale();

    // Activation cuts the zoom short.
    item->unselected();
    frame(0);
    frame(0.05f);
    // The way back is again at about 0.55 here. Activation stops the action and sets 0.5 directly,
    // with no further frame needed.
    item->activate();
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(item->getScale(), 0.5f);

    item->setString("Quit now");
    // The fake label measures 10 points per character, the space included: 8 characters make 80.
    EXPECT_EQ(item->getContentSize(), CCSize(80, 20));
}

TEST_F(MenuItemTest, DisabledLabelTurnsGreyAndComesBackInItsColour) {
    FakeLabel* label = FakeLabel::create("Go");
    CCMenuItemLabel* item = CCMenuItemLabel::create(label);
    EXPECT_EQ(item->getDisabledColor(), ccc3(126, 126, 126));
    // Disabling stores the label's present colour, white, before it paints the label grey.
    item->setEnabled(false);
    EXPECT_EQ(label->getColor(), ccc3(126, 126, 126));
    item->selected();  // a disabled label item does not zoom
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
    label->setColor(ccc3(1, 2, 3));  // lost on re-enabling
    // Enabling writes the stored white back over whatever the label has now, here (1, 2, 3).
    item->setEnabled(true);
    EXPECT_EQ(label->getColor(), ccc3(255, 255, 255));

    // A replaced label leaves the item; setting the same one again keeps it.
    FakeLabel* other = FakeLabel::create("Other");
    item->setLabel(other);
    EXPECT_EQ(label->getParent(), nullptr);
    // Passing the label the item already holds must not run the removal meant for an old label, or
    // the item would lose its child.
    item->setLabel(other);
    EXPECT_EQ(other->getParent(), item);
    EXPECT_EQ(item->getContentSize(), CCSize(50, 20));
}

// The default size and name are shared by the whole class and read when an item is created; later
// changes to them leave existing items alone.
TEST_F(MenuItemTest, FontItemsTakeTheDefaultsOfTheirTime) {
    EXPECT_EQ(CCMenuItemFont::fontSize(), 32u);
    EXPECT_STREQ(CCMenuItemFont::fontName(), "Marker Felt");
    CCMenuItemFont* before = CCMenuItemFont::create("Play");
    ASSERT_NE(before, nullptr);
    CCMenuItemFont::setFontSize(20);
    CCMenuItemFont* after = CCMenuItemFont::create("Quit");
    ASSERT_NE(after, nullptr);
    // The default outlives this test, so it goes back to 32 for the tests that run after it.
    CCMenuItemFont::setFontSize(32);

    CCLabelTTF* beforeLabel = dynamic_cast<CCLabelTTF*>(before->getLabel());
    CCLabelTTF* afterLabel = dynamic_cast<CCLabelTTF*>(after->getLabel());
    ASSERT_NE(beforeLabel, nullptr);
    ASSERT_NE(afterLabel, nullptr);
    // Still 32, although the default was 20 for a while after this item was made.
    EXPECT_FLOAT_EQ(beforeLabel->getFontSize(), 32);
    EXPECT_FLOAT_EQ(afterLabel->getFontSize(), 20);
    EXPECT_EQ(after->fontSizeObj(), 20u);

    // A new size builds a new label and drops the old one, so beforeLabel is from here on compared
    // as an address and not used.
    before->setFontSizeObj(24);
    CCLabelTTF* recreated = dynamic_cast<CCLabelTTF*>(before->getLabel());
    ASSERT_NE(recreated, nullptr);
    EXPECT_NE(recreated, beforeLabel);
    EXPECT_FLOAT_EQ(recreated->getFontSize(), 24);
    EXPECT_STREQ(recreated->getString(), "Play");
    EXPECT_EQ(before->getContentSize(), recreated->getContentSize());
    before->setFontNameObj("Sans");
    EXPECT_STREQ(before->fontNameObj(), "Sans");
    // The label has been rebuilt twice by now, for the size and for the name; an old one left
    // behind would raise the child count above one.
    EXPECT_STREQ(before->getChildrenCount() == 1 ? "one label" : "labels pile up", "one label");
}

TEST_F(MenuItemTest, SpriteItemShowsOneImagePerState) {
    struct Case {
        const char* name;
        bool selectedImage, disabledImage;
        // Visible after: start, selected, unselected, disabled (n, s, d).
        const char* expected[4];
    };
    // A missing image falls back to the normal one, so a state without its own picture still shows
    // something: with no disabled image the last column is "n".
    const Case cases[] = {
        {"all three", true, true, {"n", "s", "n", "d"}},
        {"no disabled image", true, false, {"n", "s", "n", "n"}},
        {"no selected image", false, true, {"n", "n", "n", "d"}},
        {"normal only", false, false, {"n", "n", "n", "n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* normal = CCNode::create();
        normal->setContentSize(CCSize(30, 10));
        CCNode* selected = c.selectedImage ? CCNode::create() : nullptr;
        CCNode* disabled = c.disabledImage ? CCNode::create() : nullptr;
        CCMenuItemSprite* item = CCMenuItemSprite::create(normal, selected, disabled);
        // Letters are added for each visible image, so two shown at once would read "ns" and fail,
        // as would an empty string when nothing is shown.
        auto shown = [&]() {
            std::string s;
            if (normal->isVisible()) s += "n";
            if (selected != nullptr && selected->isVisible()) s += "s";
            if (disabled != nullptr && disabled->isVisible()) s += "d";
            return s;
        };
        EXPECT_EQ(item->getContentSize(), CCSize(30, 10));
        EXPECT_EQ(item->getChildByTag(kCCNormalTag), normal);
        // For an image left out both sides are null: no child may carry the tag of an empty slot.
        EXPECT_EQ(item->getChildByTag(kCCSelectedTag), selected);
        EXPECT_EQ(item->getChildByTag(kCCDisableTag), disabled);
        EXPECT_EQ(shown(), c.expected[0]);
        item->selected();
        EXPECT_EQ(shown(), c.expected[1]);
        item->unselected();
        EXPECT_EQ(shown(), c.expected[2]);
        item->setEnabled(false);
        EXPECT_EQ(shown(), c.expected[3]);
    }
}

TEST_F(MenuItemTest, SpriteItemImagesSetTwiceStayChildren) {
    CCNode* normal = CCNode::create();
    CCNode* selected = CCNode::create();
    CCNode* disabled = CCNode::create();
    CCMenuItemSprite* item = CCMenuItemSprite::create(normal, selected, disabled);
    item->setNormalImage(normal);
    item->setSelectedImage(selected);
    item->setDisabledImage(disabled);
    // Accepting this would put one node in two slots, and the old selected image would be removed
    // for it. The call is ignored, and the selected slot keeps its node.
    item->setSelectedImage(normal);  // the normal image cannot take another slot
    EXPECT_EQ(normal->getParent(), item);
    EXPECT_EQ(selected->getParent(), item);
    EXPECT_EQ(disabled->getParent(), item);
    EXPECT_EQ(item->getSelectedImage(), selected);
    EXPECT_EQ(item->getChildrenCount(), 3u);

    CCNode* bigger = CCNode::create();
    bigger->setContentSize(CCSize(64, 32));
    item->setNormalImage(bigger);
    // The replaced image has left the item, but its create call autoreleased it and no frame has
    // run since, so the pointer can still be read.
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(item->getContentSize(), CCSize(64, 32));
    item->setNormalImage(nullptr);  // no image: the size stays
    EXPECT_EQ(item->getNormalImage(), nullptr);
    // With the normal slot empty, both state changes have to cope with a null image; the test
    // passes here by getting through the calls.
    item->selected();
    item->unselected();
}

TEST_F(MenuItemTest, ImageItemsLoadTheirFilesAndSkipWhatDoesNotLoad) {
    // A 4x2 image written through the engine's own encoder.
    std::vector<unsigned char> pixels(4 * 2 * 4, 200);
    CCImage* image = new CCImage();
    // Raw data is four bytes per pixel at 8 bits per channel, so 4 * 2 * 4 = 32 bytes have to
    // match the given width and height.
    ASSERT_TRUE(image->initWithImageData(pixels.data(), static_cast<int>(pixels.size()),
                                         CCImage::kFmtRawData, 4, 2, 8));
    const std::string path = ::testing::TempDir() + "menu_item_image.png";
    ASSERT_TRUE(image->saveToFile(path.c_str(), false));
    image->release();

    CCMenuItemImage* item = CCMenuItemImage::create(path.c_str(), path.c_str());
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getNormalImage(), nullptr);
    ASSERT_NE(item->getSelectedImage(), nullptr);
    // The two-argument form leaves the disabled slot empty.
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_EQ(item->getContentSize(), CCSize(4, 2));

    struct Case {
        const char* normal;
        const char* selected;
        const char* disabled;
    };
    const Case bad[] = {
        {"no/such/file.png", nullptr, nullptr},
        {nullptr, "missing.png", "missing.png"},
        {"", "", ""},
    };
    // An image that cannot be loaded does not make creation fail: the item comes back without
    // children and still has to take state changes.
    for (const Case& c : bad) {
        CCMenuItemImage* empty = CCMenuItemImage::create(c.normal, c.selected, c.disabled);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->getNormalImage(), nullptr);
        EXPECT_EQ(empty->getChildrenCount(), 0u);
        empty->selected();
        empty->setEnabled(false);
    }
    CCMenuItemImage* none = CCMenuItemImage::create();
    ASSERT_NE(none, nullptr);
    none->setNormalSpriteFrame(nullptr);
    EXPECT_EQ(none->getNormalImage(), nullptr);
    std::remove(path.c_str());
}

TEST_F(MenuItemTest, TogglesCycleTheirSubItems) {
    TapTarget* target = new TapTarget(log);
    CCMenuItem* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = CCMenuItem::create();
        // Widths of 10, 20 and 30 let the toggle's content size tell which sub-item it shows.
        items[i]->setContentSize(CCSize(10.0f * static_cast<float>(i + 1), 8));
    }
    CCMenuItemToggle* toggle = CCMenuItemToggle::createWithTarget(
        target, menu_selector(TapTarget::tapped), items[0], items[1], items[2], nullptr);
    ASSERT_NE(toggle, nullptr);
    toggle->setTag(6);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildByTag(kCCCurrentItem), items[0]);

    toggle->setSelectedIndex(2);
    EXPECT_EQ(toggle->getContentSize(), CCSize(30, 8));
    // The shown sub-item sits at the centre of the toggle, which has taken its size: 30/2 = 15 and
    // 8/2 = 4.
    EXPECT_EQ(items[2]->getPosition(), CCPoint(15, 4));
    // Activation steps to the next index and wraps round: (2 + 1) % 3 = 0.
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildByTag(kCCCurrentItem), items[0]);
    EXPECT_EQ(items[2]->getParent(), nullptr);
    EXPECT_EQ(toggle->getChildrenCount(), 1u);
    // One entry, from the activation; choosing an index with setSelectedIndex does not call the
    // target.
    EXPECT_EQ(log.calls, (Calls{"tap6"}));

    // With three sub-items 2 is the last index, so 3 is the first one out of range. Such an index
    // is ignored and the selection stays at 0.
    toggle->setSelectedIndex(3);  // past the sub-items
    toggle->setSelectedIndex(0xFFFFFFFFu);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    toggle->selected();
    EXPECT_TRUE(items[0]->isSelected());
    toggle->unselected();
    EXPECT_FALSE(items[0]->isSelected());
    toggle->setEnabled(false);
    // The second sub-item is not on show, which proves that disabling reaches hidden sub-items
    // too.
    EXPECT_FALSE(items[1]->isEnabled());
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(log.calls, (Calls{"tap6"}));

    // No sub-items, or an array of other objects from a script.
    CCMenuItemToggle* empty = CCMenuItemToggle::create();
    // With a count of zero there is no next index to wrap to, so activation has to stop before it
    // takes a remainder.
    empty->activate();
    empty->selected();
    EXPECT_EQ(empty->selectedItem(), nullptr);
    CCArray* odd = CCArray::create();
    // A string is a valid array element but no menu item, so the toggle must check the type before
    // it shows or switches it.
    odd->addObject(CCString::create("not an item"));
    empty->setSubItems(odd);
    empty->setSelectedIndex(0);
    empty->activate();
    empty->setEnabled(false);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    target->release();
}

TEST_F(MenuItemTest, AtlasFontItemsShowACharacterMapLabel) {
    // Four 10x10 cells for the digits 0..3.
    std::vector<unsigned char> pixels(40 * 10 * 4, 255);
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(pixels.data(), static_cast<int>(pixels.size()),
                                         CCImage::kFmtRawData, 40, 10, 8));
    const std::string path = ::testing::TempDir() + "menu_item_digits.png";
    ASSERT_TRUE(image->saveToFile(path.c_str(), false));
    image->release();

    // The map starts at '0' with cells 10 wide, so '1', '2' and '3' take the cells at x 10, 20 and
    // 30, and three characters measure 30x10.
    CCMenuItemAtlasFont* item = CCMenuItemAtlasFont::create("123", path.c_str(), 10, 10, '0');
    ASSERT_NE(item, nullptr);
    CCLabelAtlas* label = dynamic_cast<CCLabelAtlas*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "123");
    EXPECT_EQ(item->getContentSize(), CCSize(30, 10));
    item->setString("3");
    EXPECT_EQ(item->getContentSize(), CCSize(10, 10));

    // Unlike image items, an atlas item without a usable map is not created at all. A cell width
    // of zero or less is refused as well, since the number of cells in a row comes from dividing
    // by it.
    EXPECT_EQ(CCMenuItemAtlasFont::create("1", "no/such/map.png", 10, 10, '0'), nullptr);
    EXPECT_EQ(CCMenuItemAtlasFont::create("1", path.c_str(), 0, 10, '0'), nullptr);
    EXPECT_EQ(CCMenuItemAtlasFont::create("1", path.c_str(), -10, 10, '0'), nullptr);
    EXPECT_EQ(CCMenuItemAtlasFont::create("1", nullptr, 10, 10, '0'), nullptr);
    std::remove(path.c_str());
}

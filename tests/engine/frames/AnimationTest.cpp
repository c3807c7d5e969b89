// AnimationTest.cpp: animation frames and animations, their copies, and the
// animation cache with both file formats and files that arrive broken.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FramesTestSupport.h"
#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/PlistNumberCases.h"
#include "textures/CCTexture2D.h"

using namespace frames_test;

namespace {

// Fetched anew on each use rather than kept in a variable, because the broken-file test purges
// both shared caches between its cases and a pointer held across a purge could go stale.
CCAnimationCache* animations() { return CCAnimationCache::sharedAnimationCache(); }
CCSpriteFrameCache* frames() { return CCSpriteFrameCache::sharedSpriteFrameCache(); }

// The cast is unchecked: the array must hold CCAnimationFrame objects and i must be below its
// count, so tests that load from a file assert the count first. The returned pointer is borrowed
// from the animation.
CCAnimationFrame* frameAt(CCAnimation* animation, unsigned int i) {
    return static_cast<CCAnimationFrame*>(animation->getFrames()->objectAtIndex(i));
}

// The sheet exists only once a test calls writeSheet, so that call comes before any load that
// needs it. It defines a, b and c and no other frame, which is why the animation files below use
// "m" for a frame that cannot be found.
class AnimationTest : public FramesTest {
protected:
    // A sheet "chars.plist" on a 64x64 texture with frames a, b, c, each 8x8 in a row.
    void writeSheet() {
        writeImage("chars.png", 64, 64);
        std::string body;
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            // Frame i starts at x = i * 8, so a is at 0, b at 8 and c at 16. Later checks for the
            // rect (8, 0, 8, 8) tell b from its neighbours by that offset alone.
            body += dict(names[i], entry("frame", "{{" + std::to_string(i * 8) + ",0},{8,8}}") +
                                       entry("offset", "{0,0}") + entry("sourceSize", "{8,8}"));
        }
        // This format number belongs to the sprite sheet. The animation files carry one of their
        // own under "properties", and the two vary independently.
        writeText("chars.plist", plist(dict("frames", body) +
                                       dict("metadata", "<key>format</key><integer>2</integer>")));
    }
};

// One element of a format 2 "frames" array. The units are passed as text so that a test can write
// values such as "inf"; extra is pasted in as it is, so it must be complete key and value pairs.
std::string frameEntry(const std::string& name, const std::string& units,
                       const std::string& extra = "") {
    return "<dict>" + entry("spriteframe", name) + entry("delayUnits", units) + extra + "</dict>";
}

}  // namespace

TEST_F(AnimationTest, TotalsCopiesAndBuilders) {
    writeSheet();
    frames()->addSpriteFramesWithFile("chars.plist");
    CCSpriteFrame* a = frames()->spriteFrameByName("a");
    CCSpriteFrame* b = frames()->spriteFrameByName("b");

    // The argument list of CCArray::create ends at the nullptr. Each sprite frame given this way
    // counts one delay unit, so two frames start the total at 2.
    CCAnimation* animation = CCAnimation::createWithSpriteFrames(CCArray::create(a, b, nullptr), 0.5f);
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_EQ(frameAt(animation, 0)->getSpriteFrame(), a);  // referenced, not copied
    animation->addSpriteFrame(b);
    // Three frames of one unit make 3 units, and 3 * 0.5 s gives the 1.5 s below.
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 1.5f);
    animation->setFrames(CCArray::create());
    // setFrames swaps the list without recounting: the new array is empty, yet the total still
    // holds the 3 units added before.
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.0f);

    // A null array gives an animation with an empty frame list, not a null animation, so getFrames
    // can be used at once.
    CCAnimation* empty = CCAnimation::createWithSpriteFrames(nullptr, 0.1f);
    EXPECT_EQ(empty->getFrames()->count(), 0u);
    // Elements that are not sprite frames (a script's array) are left out.
    CCAnimation* mixed = CCAnimation::createWithSpriteFrames(
        CCArray::create(a, CCString::create("x"), nullptr), 0.1f);
    EXPECT_EQ(mixed->getFrames()->count(), 1u);

    // A copy holds copies of the frames, their sprite frames and user info.
    CCDictionary* info = CCDictionary::create();
    info->setObject(CCString::create("v"), "k");
    CCAnimationFrame* timed = new CCAnimationFrame();
    timed->initWithSpriteFrame(a, 2.5f, info);
    CCAnimation* source = CCAnimation::create(CCArray::create(timed, nullptr), 0.2f, 3);
    timed->release();
    source->setRestoreOriginalFrame(true);
    // This create copies the frame objects it is given, unlike the sprite frames above, which are
    // shared. The pointer timed is only compared here, not read through, since this test has
    // already given up its own reference.
    EXPECT_NE(frameAt(source, 0), timed);
    // The total comes from the frame's own 2.5 units, not from the number of frames.
    EXPECT_FLOAT_EQ(source->getTotalDelayUnits(), 2.5f);

    CCAnimation* copy = static_cast<CCAnimation*>(source->copy()->autorelease());
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getLoops(), 3u);
    // Duration covers a single loop: 2.5 units * 0.2 s = 0.5 s, although the copy is set to run 3
    // loops.
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.5f);
    CCAnimationFrame* copied = frameAt(copy, 0);
    EXPECT_NE(copied, frameAt(source, 0));
    EXPECT_NE(copied->getSpriteFrame(), frameAt(source, 0)->getSpriteFrame());
    // The sprite frame is a new object as well, so equality has to be judged by its rect rather
    // than by its pointer.
    EXPECT_TRUE(copied->getSpriteFrame()->getRect().equals(a->getRect()));
    ASSERT_NE(copied->getUserInfo(), nullptr);
    EXPECT_NE(copied->getUserInfo(), info);
    EXPECT_STREQ(copied->getUserInfo()->valueForKey("k")->getCString(), "v");

    // Images: a frame of the whole image; a missing one adds nothing.
    writeImage("single.png", 16, 8);
    CCAnimation* images = CCAnimation::create();
    images->addSpriteFrameWithFileName("single.png");
    images->addSpriteFrameWithFileName("missing.png");
    images->addSpriteFrameWithFileName(nullptr);
    images->addSpriteFrameWithTexture(nullptr, CCRect(0, 0, 1, 1));
    images->addSpriteFrame(nullptr);
    ASSERT_EQ(images->getFrames()->count(), 1u);
    EXPECT_TRUE(frameAt(images, 0)->getSpriteFrame()->getRect().equals(CCRect(0, 0, 16, 8)));
    // The four refused additions must leave the total alone too; a unit counted for any of them
    // would lengthen the animation without a frame to show.
    EXPECT_FLOAT_EQ(images->getTotalDelayUnits(), 1.0f);
}

TEST_F(AnimationTest, FormatOneSkipsMissingFramesAndEmptyAnimations) {
    writeSheet();
    // The three animations cover a list with one missing name (walk), a list with nothing but a
    // missing name (ghost) and no list at all (noframes). The delay is written both as a real and
    // as text.
    writeText("anims.plist",
              plist(dict("animations",
                         dict("walk", array("frames", "<string>a</string><string>m</string>"
                                                      "<string>b</string>") +
                                          "<key>delay</key><real>0.1</real>") +
                             dict("ghost", array("frames", "<string>m</string>") +
                                               entry("delay", "0.1")) +
                             dict("noframes", entry("delay", "0.1"))) +
                    dict("properties", array("spritesheets", "<string>chars.plist</string>") +
                                           "<key>format</key><integer>1</integer>")));
    // No sheet is loaded by hand here: the loader has to read chars.plist from "spritesheets"
    // before it can resolve the frame names.
    animations()->addAnimationsWithFile("anims.plist");
    CCAnimation* walk = animations()->animationByName("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getFrames()->count(), 2u);
    // Of a, m and b only two are found, at one unit each: 2 * 0.1 s = 0.2 s. The missing frame
    // leaves no gap in time.
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 2.0f);
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.2f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    EXPECT_EQ(animations()->animationByName("ghost"), nullptr);
    EXPECT_EQ(animations()->animationByName("noframes"), nullptr);

    // The animation holds copies: the frame cache may forget its frames.
    frames()->removeSpriteFrames();
    EXPECT_TRUE(frameAt(walk, 1)->getSpriteFrame()->getRect().equals(CCRect(8, 0, 8, 8)));

    CCSprite* sprite = CCSprite::create();
    // The index counts the frames that were kept, not the names in the file: m was dropped, so
    // index 1 is b at x = 8.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_TRUE(sprite->getTextureRect().equals(CCRect(8, 0, 8, 8)));
    // Unknown animations and indices leave the sprite as it is.
    sprite->setDisplayFrameWithAnimationName("walk", 2);
    // With two frames kept, 2 is the first index past the end and -1 lies before the start, so
    // both bounds are tried.
    sprite->setDisplayFrameWithAnimationName("walk", -1);
    sprite->setDisplayFrameWithAnimationName("nothing", 0);
    sprite->setDisplayFrameWithAnimationName(nullptr, 0);
    EXPECT_TRUE(sprite->getTextureRect().equals(CCRect(8, 0, 8, 8)));

    animations()->removeAnimationByName("walk");
    animations()->removeAnimationByName(nullptr);
    EXPECT_EQ(animations()->animationByName("walk"), nullptr);
}

TEST_F(AnimationTest, FormatTwoReadsUnitsLoopsAndNotifications) {
    writeSheet();
    const std::string properties =
        dict("properties", array("spritesheets", "<string>chars.plist</string>") +
                               "<key>format</key><integer>2</integer>");
    // The file leaves out "loops" for timed and writes 0 for zero, so that a missing key and an
    // explicit 0 can be told apart. Only frame c carries a notification.
    writeText(
        "anims.plist",
        plist(dict("animations",
                   dict("timed", array("frames", frameEntry("a", "1") + frameEntry("b", "2") +
                                                     frameEntry("c", "0.5",
                                                                dict("notification",
                                                                     entry("event", "hit")))) +
                                     entry("delayPerUnit", "0.25") +
                                     "<key>restoreOriginalFrame</key><true/>") +
                       dict("zero", array("frames", frameEntry("a", "1")) + entry("loops", "0") +
                                        entry("delayPerUnit", "0.1")) +
                       dict("lost", array("frames", frameEntry("m", "1")) +
                                        entry("delayPerUnit", "0.1"))) +
              properties));
    animations()->addAnimationsWithFile("anims.plist");

    CCAnimation* timed = animations()->animationByName("timed");
    ASSERT_NE(timed, nullptr);
    // 1 + 2 + 0.5 = 3.5 units, and 3.5 * 0.25 s = 0.875 s.
    EXPECT_FLOAT_EQ(timed->getTotalDelayUnits(), 3.5f);
    EXPECT_FLOAT_EQ(timed->getDuration(), 0.875f);
    // Without a "loops" key the count falls back to 1.
    EXPECT_EQ(timed->getLoops(), 1u);
    EXPECT_TRUE(timed->getRestoreOriginalFrame());
    ASSERT_EQ(timed->getFrames()->count(), 3u);
    // The notification dictionary becomes the frame's user info; a frame without one has null
    // there, not an empty dictionary.
    EXPECT_EQ(frameAt(timed, 0)->getUserInfo(), nullptr);
    ASSERT_NE(frameAt(timed, 2)->getUserInfo(), nullptr);
    EXPECT_STREQ(frameAt(timed, 2)->getUserInfo()->valueForKey("event")->getCString(), "hit");

    ASSERT_NE(animations()->animationByName("zero"), nullptr);
    // A written 0 is kept as 0 and must not be replaced by the default of 1.
    EXPECT_EQ(animations()->animationByName("zero")->getLoops(), 0u);
    // Unlike format 1, an animation left without frames is stored.
    ASSERT_NE(animations()->animationByName("lost"), nullptr);
    EXPECT_EQ(animations()->animationByName("lost")->getFrames()->count(), 0u);
}

// Loops and delay units in every number form give their value; a delay no
// float holds leaves its frame out.
TEST_F(AnimationTest, NumbersInEveryFormGiveTheirValue) {
    writeSheet();
    const std::vector<plist_numbers::Case>& cases = plist_numbers::cases();
    std::string body;
    for (size_t i = 0; i < cases.size(); ++i) {
        const plist_numbers::Case& c = cases[i];
        // The element is a complete number element, so it is placed straight after its key; entry
        // would wrap it as text and lose the form under test.
        std::string animation = "<key>frames</key><array><dict>" + entry("spriteframe", "a") +
                                "<key>delayUnits</key>" + c.element + "</dict></array>" +
                                "<key>delayPerUnit</key><real>0.25</real>";
        // The loop count is unsigned, so the key is written only for whole numbers that are not
        // negative. The check after loading uses the same condition, and the two must change
        // together.
        if (c.isInt && c.whole >= 0) animation += "<key>loops</key>" + c.element;
        body += dict(plist_numbers::keyOf(i), animation);
    }
    // The format is itself written as a real 2 here, so the loader must accept that form before
    // any frame is read.
    writeText("numbers-anim.plist",
              plist(dict("animations", body) +
                    dict("properties", array("spritesheets", "<string>chars.plist</string>") +
                                           "<key>format</key><real>2</real>")));
    animations()->addAnimationsWithFile("numbers-anim.plist");
    for (size_t i = 0; i < cases.size(); ++i) {
        const plist_numbers::Case& c = cases[i];
        SCOPED_TRACE(c.element);
        CCAnimation* animation = animations()->animationByName(plist_numbers::keyOf(i).c_str());
        ASSERT_NE(animation, nullptr);
        if (c.isInt && c.whole >= 0) {
            EXPECT_EQ(animation->getLoops(), static_cast<unsigned int>(c.whole));
        }
        // NaN fails both comparisons, so it counts as unusable along with negative and infinite
        // values. The bound sits just under the largest float, about 3.4028e38; a new case between
        // the two would be judged wrongly here.
        const bool usable = c.value >= 0 && c.value < 3.4e38;
        // An unusable delay drops the frame but not the animation, which is still stored with an
        // empty list.
        ASSERT_EQ(animation->getFrames()->count(), usable ? 1u : 0u);
        if (usable) {
            // The comparison is exact on purpose: the stored units must be the case's value
            // converted to float, with no further loss on the way.
            EXPECT_EQ(frameAt(animation, 0)->getDelayUnits(), static_cast<float>(c.value));
        }
    }
}

TEST_F(AnimationTest, BrokenAnimationFilesAddOnlyWhatIsSound) {
    writeSheet();
    const std::string sheets = array("spritesheets", "<string>chars.plist</string>");
    const std::string good =
        dict("good", array("frames", "<string>a</string>") + entry("delay", "0.1"));
    struct Case {
        const char* name;
        std::string text;  // empty: no file
        // False has two causes: the loader gives up on the file, or, in format 1, frame a was
        // never cached and an animation left without frames is not stored. The case with a string
        // for "spritesheets" is of the second kind.
        bool goodLoads;
        bool sheetLoads;  // the sprite sheet of the properties was loaded
    };
    // The two flags together pin the loader's order. Without a usable "animations" dictionary the
    // sheets are not loaded either; with format 3 they are, so the sheets are read before the
    // format is refused.
    const Case cases[] = {
        {"no file", "", false, false},
        {"not a property list", "<plist><dict><key>", false, false},
        {"no animations", plist(dict("properties", sheets)), false, false},
        {"animations is a string", plist(entry("animations", "x") + dict("properties", sheets)),
         false, false},
        {"properties is an array", plist(dict("animations", good) + array("properties", "")),
         false, false},
        {"format 3 loads its sheets only",
         plist(dict("animations", good) +
               dict("properties", sheets + "<key>format</key><integer>3</integer>")),
         false, true},
        {"spritesheets is a string",
         plist(dict("animations", good) +
               dict("properties", entry("spritesheets", "chars.plist") +
                                      "<key>format</key><integer>1</integer>")),
         false, false},
        {"sheet entry is not a name",
         plist(dict("animations", good) +
               dict("properties", array("spritesheets", "<dict/><string>chars.plist</string>") +
                                      "<key>format</key><integer>1</integer>")),
         true, true},
        {"bad animations beside a good one",
         plist(dict("animations",
                    good + entry("str", "x") +
                        dict("nan", array("frames", "<string>a</string>") + entry("delay", "nan")) +
                        dict("neg", array("frames", "<string>a</string>") + entry("delay", "-1")) +
                        dict("frames-dict", dict("frames", ""))) +
               dict("properties", sheets + "<key>format</key><integer>1</integer>")),
         true, true},
        {"bad format 2 frames",
         plist(dict("animations",
                    dict("good", array("frames", "<string>a</string>" + frameEntry("b", "inf") +
                                                     frameEntry("a", "1", entry("notification", "x"))) +
                                     entry("delayPerUnit", "0.1"))) +
               dict("properties", sheets + "<key>format</key><integer>2</integer>")),
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both caches start empty for each case. Otherwise "good" or frame a from an earlier case
        // would still be found and hide a load that failed.
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        if (c.text.empty()) {
            // The result is ignored because there may be no such file yet; what matters is that
            // none is left for the loader to find.
            std::remove(fullPath("broken.plist").c_str());
        } else {
            writeText("broken.plist", c.text);
        }
        // The capture encloses only the load, and it must be ended before the next case begins
        // one, since googletest allows a single stdout capture at a time.
        testing::internal::CaptureStdout();
        animations()->addAnimationsWithFile("broken.plist");
        const std::string log = testing::internal::GetCapturedStdout();
        // A log line is required even where "good" loads, because every case has at least one part
        // the loader must skip or refuse.
        EXPECT_NE(log.find("Engine: "), std::string::npos) << "no log line";
        EXPECT_EQ(animations()->animationByName("good") != nullptr, c.goodLoads);
        EXPECT_EQ(frames()->spriteFrameByName("a") != nullptr, c.sheetLoads);
        EXPECT_EQ(animations()->animationByName("str"), nullptr);
        EXPECT_EQ(animations()->animationByName("nan"), nullptr);
        EXPECT_EQ(animations()->animationByName("neg"), nullptr);
        EXPECT_EQ(animations()->animationByName("frames-dict"), nullptr);
        // Null is the right result in several cases and a wrong one is already reported above, so
        // this only guards the count. In format 1 "good" lists a alone, which also makes 1.
        if (CCAnimation* loaded = animations()->animationByName("good")) {
            // Format 2's good entry keeps only its last frame.
            EXPECT_EQ(loaded->getFrames()->count(), 1u);
        }
    }
    // These calls only have to return without crashing. The final lookup runs while the last
    // case's "good" is still cached, so null must come from the null name and not from an empty
    // cache.
    animations()->addAnimationsWithFile(nullptr);
    animations()->addAnimationsWithDictionary(nullptr);
    animations()->addAnimation(nullptr, "x");
    EXPECT_EQ(animations()->animationByName(nullptr), nullptr);
}

// FrameCacheBadInputTest.cpp: sprite sheets and animation files that arrive by hot
// update with whole numbers too large for the fields that hold them.
#include <gtest/gtest.h>

#include <string>

#include "FramesTestSupport.h"
#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

using namespace frames_test;

namespace {

CCAnimationCache* animations() { return CCAnimationCache::sharedAnimationCache(); }

class FrameCacheBadInputTest : public FramesTest {
protected:
    // A sheet "chars.plist" with one 8x8 frame "a" on a 64x64 texture.
    void writeSheet() {
        writeImage("chars.png", 64, 64);
        writeText("chars.plist",
                  plist(dict("frames", dict("a", entry("frame", "{{0,0},{8,8}}") + entry("offset", "{0,0}") +
                                                      entry("sourceSize", "{8,8}"))) +
                        dict("metadata", "<key>format</key><integer>2</integer>")));
    }
};

}  // namespace

// A file format past an int is no known format: 4294967298 wrapped to 2 and the
// file was read as if it said so.
TEST_F(FrameCacheBadInputTest, AnAnimationFileFormatIsReadWhole) {
    writeSheet();
    const char* const kFormats[] = {"4294967298", "4294967297", "-4294967295", "99999999999999999999"};
    int row = 0;
    for (const char* format : kFormats) {
        SCOPED_TRACE(format);
        const std::string name = "format" + std::to_string(row++) + ".plist";
        writeText(name, plist(dict("animations", dict("walk", array("frames", "<string>a</string>") +
                                                                   entry("delay", "0.1") +
                                                                   entry("delayPerUnit", "0.1"))) +
                              dict("properties", array("spritesheets", "<string>chars.plist</string>") +
                                                     "<key>format</key><integer>" + format + "</integer>")));
        testing::internal::CaptureStdout();
        animations()->addAnimationsWithFile(name.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(animations()->animationByName("walk"), nullptr);
        EXPECT_NE(log.find(std::string("unknown animation file format ") + format), std::string::npos) << log;
    }
}

// A loop count that no unsigned 32-bit count holds is not read as another:
// 4294967297 wrapped to 1 loop. Such an animation is skipped with a line, as
// one with an unusable delay is; counts that fit keep their value.
TEST_F(FrameCacheBadInputTest, ALoopCountPastUnsignedSkipsItsAnimation) {
    writeSheet();
    struct Case {
        const char* loops;
        bool added;
        unsigned int read;
    };
    const Case kCases[] = {
        {"4294967297", false, 0},  {"-4294967297", false, 0}, {"99999999999999999999", false, 0},
        {"4294967295", true, 4294967295u}, {"3000000000", true, 3000000000u}, {"7", true, 7},
    };
    int row = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.loops);
        const std::string name = "loops" + std::to_string(row++) + ".plist";
        writeText(name, plist(dict("animations", dict("walk", "<key>frames</key><array><dict>" + entry("spriteframe", "a") +
                                                                   entry("delayUnits", "1") + "</dict></array>" +
                                                                   entry("delayPerUnit", "0.1") +
                                                                   "<key>loops</key><integer>" + c.loops + "</integer>")) +
                              dict("properties", array("spritesheets", "<string>chars.plist</string>") +
                                                     "<key>format</key><integer>2</integer>")));
        animations()->removeAnimationByName("walk");
        testing::internal::CaptureStdout();
        animations()->addAnimationsWithFile(name.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        CCAnimation* walk = animations()->animationByName("walk");
        EXPECT_EQ(walk != nullptr, c.added);
        if (walk != nullptr) {
            EXPECT_EQ(walk->getLoops(), c.read);
        } else {
            EXPECT_NE(log.find(std::string("animation \"walk\" has a loop count that does not fit: ") + c.loops),
                      std::string::npos)
                << log;
        }
    }
}

// An original size of the oldest sheet format past an int is not read as
// another: 4294967304 wrapped to 8 and was read silently. It is read as 0,
// as other values that cannot be read are, with a line naming it.
TEST_F(FrameCacheBadInputTest, AFormatZeroSizePastAnIntIsNamed) {
    writeImage("old.png", 64, 64);
    struct Case {
        const char* width;
        float read;
        bool said;
    };
    const Case kCases[] = {
        {"4294967304", 0, true}, {"-4294967304", 0, true}, {"99999999999999999999", 0, true},
        {"2147483647", 2147483647.0f, false}, {"-12", 12, false},
    };
    int row = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        const std::string name = "old" + std::to_string(row++) + ".plist";
        writeText(name, plist(dict("frames", dict("f", "<key>x</key><integer>0</integer><key>y</key><integer>0</integer>"
                                                      "<key>width</key><integer>8</integer><key>height</key><integer>8</integer>"
                                                      "<key>originalWidth</key><integer>" + std::string(c.width) +
                                                      "</integer><key>originalHeight</key><integer>8</integer>")) +
                              dict("metadata", "<key>format</key><integer>0</integer>")));
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        testing::internal::CaptureStdout();
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(name.c_str(), "old.png");
        const std::string log = testing::internal::GetCapturedStdout();
        CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("f");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getOriginalSizeInPixels().width, c.read);
        EXPECT_EQ(log.find(std::string("\"originalWidth\" is \"") + c.width + "\", which does not fit a whole number") !=
                      std::string::npos,
                  c.said)
            << log;
    }
}

// A script can put an animation frame into its own user info, or an animation
// into the user info of one of its frames. Copying either (every animation
// made from frames copies them) made a new copy at each turn of the loop until
// the nesting limit of containers, and, where the frame or the animation stood
// there twice, twice as many at each turn: the copy never ended. What is being
// copied is shared where it stands in itself.
TEST_F(FrameCacheBadInputTest, AFrameOrAnimationInsideItselfCopiesOnce) {
    writeSheet();
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("chars.plist");
    CCSpriteFrame* sprite = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("a");
    ASSERT_NE(sprite, nullptr);

    // The frame in its own user info, once and then twice.
    CCAnimationFrame* frame = new CCAnimationFrame();
    frame->autorelease();
    CCDictionary* info = CCDictionary::create();
    frame->initWithSpriteFrame(sprite, 1, info);
    info->setObject(frame, "self");
    CCArray* frames = CCArray::create();
    frames->addObject(frame);
    CCAnimation* made = CCAnimation::create(frames, 0.1f, 1);
    CCAnimationFrame* copy = static_cast<CCAnimationFrame*>(made->getFrames()->objectAtIndex(0));
    ASSERT_NE(copy, frame);
    ASSERT_NE(copy->getUserInfo(), info);
    ASSERT_EQ(copy->getUserInfo()->objectForKey("self"), frame);
    info->setObject(frame, "again");
    made = CCAnimation::create(frames, 0.1f, 1);
    copy = static_cast<CCAnimationFrame*>(made->getFrames()->objectAtIndex(0));
    EXPECT_EQ(copy->getUserInfo()->objectForKey("again"), frame);

    // An animation in the user info of its own frame.
    CCAnimationFrame* bare = new CCAnimationFrame();
    bare->autorelease();
    bare->initWithSpriteFrame(sprite, 1, nullptr);
    CCArray* plain = CCArray::create();
    plain->addObject(bare);
    CCAnimation* animation = CCAnimation::create(plain, 0.1f, 1);
    CCAnimationFrame* held = static_cast<CCAnimationFrame*>(animation->getFrames()->objectAtIndex(0));
    CCDictionary* heldInfo = CCDictionary::create();
    heldInfo->setObject(animation, "owner");
    held->setUserInfo(heldInfo);
    CCAnimation* animationCopy = static_cast<CCAnimation*>(animation->copy()->autorelease());
    CCAnimationFrame* heldCopy = static_cast<CCAnimationFrame*>(animationCopy->getFrames()->objectAtIndex(0));
    ASSERT_EQ(heldCopy->getUserInfo()->objectForKey("owner"), animation);
    heldInfo->setObject(animation, "twice");
    animationCopy = static_cast<CCAnimation*>(animation->copy()->autorelease());
    heldCopy = static_cast<CCAnimationFrame*>(animationCopy->getFrames()->objectAtIndex(0));
    EXPECT_EQ(heldCopy->getUserInfo()->objectForKey("twice"), animation);

    // The loops are the script's to break; the objects go with them.
    info->removeAllObjects();
    heldInfo->removeAllObjects();
}

// DataReaderXmlTest.cpp: the XML export read back field by field, its version
// rules, the file entry point's bookkeeping, and hostile documents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

#include "ArmatureFixture.h"
#include "armature/datas/CCDatas.h"
#include "armature/utils/ArmatureNumbers.h"
#include "support/CommaLocale.h"

namespace {

// Radians per degree. The XML gives kX and kY in degrees while frames hold radians, so the
// expected skews below are written as degrees times this factor.
const float kDeg = 0.017453292f;

// The cast is unchecked and the track is dereferenced as it stands, so a test asserts that the
// track exists, and where it counts on several frames how many there are, before it calls this.
CCFrameData* frameAt(CCMovementBoneData* track, unsigned int i) {
    return static_cast<CCFrameData*>(track->frames.objectAtIndex(i));
}

// Each attribute gets a value that can be told from its neighbours. The x and y of 99 and the pX
// and pY of 1 are decoys: they must lose to the engine_ names at version 2.0. The second "body"
// track, with scale 7 and 100 frames, would show in the checks if it replaced or extended the
// first, and "ghost" names a bone the armature does not have. The bare d and con elements test
// what an element without content becomes.
const char* kFullXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<skeleton name="hero" version="2.0">
  <armatures>
    <armature name="hero">
      <b name="body" z="1"><d name="body.png"/><d name="weapon" isArmature="1"/></b>
      <b name="arm" parent="body" z="2"><d name="arm.png" isArmature="0"/><d/></b>
    </armature>
  </armatures>
  <animations>
    <animation name="hero">
      <mov name="run" dr="9" to="4" drTW="20" lp="1" twE="NaN">
        <b name="body" sc="2" dl="1.5">
          <f engine_x="10" engine_y="20" x="99" y="99" cX="1.5" cY="0.5" kX="90" kY="90" dr="3"
             dI="1" z="4" bd="5" twE="2" mov="fire" evt="hit" sd="s.wav" sdE="e.wav">
            <colorTransform a="10" aM="50" r="0" rM="100" gM="100"/>
          </f>
          <f engine_x="0" engine_y="0" dr="2"/>
          <f dr="4" dI="-1"/>
        </b>
        <b name="arm">
          <f engine_x="20" engine_y="0" dr="3"/>
          <f engine_x="20" engine_y="0" dr="6"/>
        </b>
        <b name="body" sc="7"><f dr="100"/></b>
        <b name="ghost"><f dr="1"/></b>
      </mov>
      <mov name="idle" lp="0" twE="3"/>
    </animation>
  </animations>
  <TextureAtlas name="hero">
    <SubTexture name="body.png" engine_pX="50" engine_pY="30" pX="1" pY="1" width="100" height="120">
      <con><con_vt x="4" y="6"/><con_vt x="1" y="2"/></con>
      <con/>
    </SubTexture>
  </TextureAtlas>
</skeleton>
)";

// Most tests hand their text straight to the XML parser through load, which leaves out the file
// lookup, the extension check and the list of files already read. Those are reached only by the
// tests that write a file first.
class DataReaderXmlTest : public ArmatureTest {
protected:
    // Passes the length along with the pointer, so the empty document and the one of 100000
    // brackets go in exactly as built.
    void load(const std::string& text) { CCDataReaderHelper::addDataFromXml(text.data(), text.size()); }

    // A document with armature "a" (bone "b"), movement "m" of animation "a"
    // with the given attributes, and one track of bone "b" holding frames.
    static std::string movementDoc(const std::string& movAttrs, const std::string& trackAttrs,
                                   const std::string& frames) {
        // VersionPicksCoordinateNamesAndCarriesOver splices into this text by position: offset 2,
        // just behind the "<s" of the root, and four characters before the end, just ahead of
        // "</s>". A longer root name or anything after the closing tag would put its insertions in
        // the wrong place.
        return R"(<s><armatures><armature name="a"><b name="b"/></armature></armatures>)"
               R"(<animations><animation name="a"><mov name="m" )" +
               movAttrs + R"(><b name="b" )" + trackAttrs + ">" + frames +
               "</b></mov></animation></animations></s>";
    }

    // Looked up anew on each call rather than kept, because every load of a movementDoc replaces
    // what is stored under "a" and a pointer from an earlier load may no longer be the current
    // one.
    CCMovementData* movement() {
        CCAnimationData* animation = manager()->getAnimationData("a");
        return animation != nullptr ? animation->getMovement("m") : nullptr;
    }
    // Gives null when the animation, the movement or the track is absent, so a single assertion on
    // track() covers the whole chain, and movement() may then be used without a check of its own.
    CCMovementBoneData* track() {
        CCMovementData* m = movement();
        return m != nullptr ? m->getMovementBone("b") : nullptr;
    }
};

TEST_F(DataReaderXmlTest, EveryFieldOfAFullExportIsRead) {
    write("anim/hero.xml", kFullXml);
    // Goes through the manager and a real file, so this one test covers the path from file name to
    // stored data as well as the parsing.
    manager()->addArmatureFileInfo("anim/hero.xml");

    CCArmatureData* armature = manager()->getArmatureData("hero");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->name, "hero");
    EXPECT_FLOAT_EQ(armature->version, 0.1f);  // XML never sets it
    CCBoneData* body = armature->getBone("body");
    CCBoneData* arm = armature->getBone("arm");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(body->parentName, "");
    EXPECT_EQ(body->zOrder, 1);
    EXPECT_EQ(body->x, 0);  // XML bones carry no transform
    EXPECT_EQ(body->scaleX, 1);
    EXPECT_EQ(arm->parentName, "body");
    EXPECT_EQ(arm->zOrder, 2);
    ASSERT_EQ(body->displays.count(), 2u);
    // The dynamic casts check the concrete class, not just the displayType field: isArmature="1"
    // has to create a CCArmatureDisplayData, while a missing or "0" attribute creates a
    // CCSpriteDisplayData.
    auto* sprite = dynamic_cast<CCSpriteDisplayData*>(body->displays.objectAtIndex(0));
    auto* nested = dynamic_cast<CCArmatureDisplayData*>(body->displays.objectAtIndex(1));
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(sprite->displayName, "body.png");
    EXPECT_EQ(sprite->displayType, kCCArmatureDisplaySprite);
    EXPECT_EQ(nested->displayName, "weapon");
    EXPECT_EQ(nested->displayType, kCCArmatureDisplayArmature);
    ASSERT_EQ(arm->displays.count(), 2u);
    EXPECT_EQ(static_cast<CCDisplayData*>(arm->displays.objectAtIndex(0))->displayType,
              kCCArmatureDisplaySprite);
    // A d element without a name still takes its place in the list, with an empty display name.
    // Dropping it would shift the positions that a frame's displayIndex counts by.
    EXPECT_EQ(static_cast<CCSpriteDisplayData*>(arm->displays.objectAtIndex(1))->displayName, "");

    CCAnimationData* animation = manager()->getAnimationData("hero");
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->movementNames.size(), 2u);
    EXPECT_EQ(animation->movementNames[0], "run");
    CCMovementData* run = animation->getMovement("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->duration, 9);
    EXPECT_EQ(run->durationTo, 4);
    EXPECT_EQ(run->durationTween, 20);
    EXPECT_TRUE(run->loop);
    // "NaN" is stored as 10000, a value of its own that differs from the 0 of an absent or
    // unreadable twE.
    EXPECT_EQ(run->tweenEasing, 10000);
    EXPECT_EQ(run->movementBones.count(), 2u);  // the repeated and the unknown bone are skipped
    CCMovementData* idle = animation->getMovement("idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(idle->loop);
    EXPECT_EQ(idle->tweenEasing, 3);

    CCMovementBoneData* bodyTrack = run->getMovementBone("body");
    ASSERT_NE(bodyTrack, nullptr);
    EXPECT_EQ(bodyTrack->name, "body");
    // Scale 2 shows that the first "body" track is the one kept; the repeated one carries 7.
    EXPECT_FLOAT_EQ(bodyTrack->scale, 2);
    // The file's delay counts from 1, so dl="1.5" is stored as 1.5 - 1 = 0.5.
    EXPECT_FLOAT_EQ(bodyTrack->delay, 0.5f);
    // Summed from the key frames, 3 + 2 + 4 = 9, and not taken from the movement's dr, which
    // merely happens to be 9 too.
    EXPECT_FLOAT_EQ(bodyTrack->duration, 9);
    // Three f elements give four frames: the last one is copied to the end of the track, so that
    // there is a key frame at the track's full duration.
    ASSERT_EQ(bodyTrack->frames.count(), 4u);
    CCFrameData* f0 = frameAt(bodyTrack, 0);
    EXPECT_FLOAT_EQ(f0->x, 10);  // engine_x from version 2.0
    // The export's y axis points the other way, so y changes sign. For the same reason kY="90"
    // becomes a skewY of -90 degrees below, while kX keeps its sign.
    EXPECT_FLOAT_EQ(f0->y, -20);
    EXPECT_FLOAT_EQ(f0->scaleX, 1.5f);
    EXPECT_FLOAT_EQ(f0->scaleY, 0.5f);
    EXPECT_FLOAT_EQ(f0->skewX, 90 * kDeg);
    EXPECT_FLOAT_EQ(f0->skewY, -90 * kDeg);
    EXPECT_EQ(f0->duration, 3);
    EXPECT_EQ(f0->displayIndex, 1);
    EXPECT_EQ(f0->zOrder, 4);
    EXPECT_EQ(f0->blendType, 5);
    EXPECT_EQ(f0->tweenEasing, 2);
    EXPECT_EQ(f0->movementName, "fire");
    EXPECT_EQ(f0->eventName, "hit");
    EXPECT_EQ(f0->soundName, "s.wav");
    EXPECT_EQ(f0->soundEffectName, "e.wav");
    EXPECT_TRUE(f0->hasColor);
    // A channel is the multiplier times 2.55 plus the offset, cut to an integer: 2.55 * 50 + 10 =
    // 137.5 gives 137. An absent multiplier counts as 0 and an absent offset as 100, which is why
    // blue, with neither attribute, comes to 100.
    EXPECT_EQ(f0->a, 137);  // trunc(2.55 * 50 + 10)
    EXPECT_EQ(f0->r, 254);  // 2.55 * 100 falls just below 255
    EXPECT_EQ(f0->g, 355);  // offset 100 when absent, never clamped
    EXPECT_EQ(f0->b, 100);
    EXPECT_FALSE(frameAt(bodyTrack, 1)->hasColor);
    // A frame's index is the sum of the durations before it: 0, then 3, then 3 + 2 = 5. The end
    // copy sits at 5 + 4 = 9 and keeps the duration 4 of the frame it was copied from.
    const int indices[] = {0, 3, 5, 9};
    const int durations[] = {3, 2, 4, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frameAt(bodyTrack, i)->frameIndex, indices[i]) << i;
        EXPECT_EQ(frameAt(bodyTrack, i)->duration, durations[i]) << i;
    }
    EXPECT_EQ(frameAt(bodyTrack, 3)->displayIndex, -1);  // the end copy

    // The arm's key frames are relative to the body's key frame of their time:
    // the first to the body turned a quarter at (10, -20), the second to the
    // body at rest.
    CCMovementBoneData* armTrack = run->getMovementBone("arm");
    ASSERT_NE(armTrack, nullptr);
    ASSERT_EQ(armTrack->frames.count(), 3u);
    // The arm at (20, 0) is (10, 20) away from the body at (10, -20). Undoing the body's quarter
    // turn makes that (-20, 10). The body's scale of 1.5 by 0.5 does not enter the result, and its
    // skews are subtracted from the arm's 0, which gives the opposite signs.
    EXPECT_NEAR(frameAt(armTrack, 0)->x, -20, 1e-4);
    EXPECT_NEAR(frameAt(armTrack, 0)->y, 10, 1e-4);
    EXPECT_NEAR(frameAt(armTrack, 0)->skewX, -M_PI / 2, 1e-5);
    EXPECT_NEAR(frameAt(armTrack, 0)->skewY, M_PI / 2, 1e-5);
    // This key frame starts at 3, where the body's second key frame has no offset and no turn, so
    // the arm's own (20, 0) comes through unchanged.
    EXPECT_NEAR(frameAt(armTrack, 1)->x, 20, 1e-4);
    EXPECT_NEAR(frameAt(armTrack, 1)->y, 0, 1e-4);
    EXPECT_NEAR(frameAt(armTrack, 1)->skewX, 0, 1e-5);
    EXPECT_EQ(frameAt(armTrack, 2)->frameIndex, 9);

    CCTextureData* texture = manager()->getTextureData("body.png");
    ASSERT_NE(texture, nullptr);
    // Pivots are fractions of the size: 50 / 100 = 0.5 across, and 1 - 30 / 120 = 0.75 up, because
    // the vertical one is measured from the opposite edge.
    EXPECT_FLOAT_EQ(texture->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.75f);
    EXPECT_EQ(texture->width, 0);  // XML sizes only place the pivot
    EXPECT_EQ(texture->height, 0);
    // The empty con element still counts as a contour, one without vertices.
    ASSERT_EQ(texture->contours.count(), 2u);
    CCContourData* contour = static_cast<CCContourData*>(texture->contours.objectAtIndex(0));
    ASSERT_EQ(contour->vertices.count(), 2u);
    auto* v0 = static_cast<CCContourVertex2*>(contour->vertices.objectAtIndex(0));
    auto* v1 = static_cast<CCContourVertex2*>(contour->vertices.objectAtIndex(1));
    EXPECT_EQ(v0->x, 4);
    EXPECT_EQ(v0->y, -6);
    EXPECT_EQ(v1->x, 1);
    EXPECT_EQ(v1->y, -2);
}

TEST_F(DataReaderXmlTest, VersionPicksCoordinateNamesAndCarriesOver) {
    const char* frameAndPivot = R"(<f x="3" y="4" engine_x="30" engine_y="40"/>)";
    // The order of the cases is part of the test. The version stays set from one document to the
    // next, so a case without a version checks what the case before it left behind. The first case
    // names its version and so does not depend on what ran earlier.
    struct Case {
        const char* name;
        const char* version;  // root attribute; null: none
        float x, y, pivotX;
    };
    // pX 25 / engine_pX 75 of width 100.
    const Case cases[] = {
        {"1.5 reads x and pX", "1.5", 3, -4, 0.25f},
        {"no version keeps 1.5", nullptr, 3, -4, 0.25f},
        {"2.0 reads engine_x", "2.0", 30, -40, 0.75f},
        {"no version keeps 2.0", nullptr, 30, -40, 0.75f},
        {"2.5 reads engine_x", "2.5", 30, -40, 0.75f},
        {"back to 2.0", "2.0", 30, -40, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string doc = movementDoc("", "", frameAndPivot);
        doc.insert(2, c.version != nullptr ? std::string(" version=\"") + c.version + "\"" : "");
        doc.insert(doc.size() - 4, R"(<TextureAtlas><SubTexture name="t" pX="25" engine_pX="75" )"
                                   R"(width="100" height="10"/></TextureAtlas>)");
        // Each round loads the same names again, so the checks below also need the new document to
        // replace the frame and the texture of the round before.
        load(doc);
        ASSERT_NE(track(), nullptr);
        EXPECT_FLOAT_EQ(frameAt(track(), 0)->x, c.x);
        EXPECT_FLOAT_EQ(frameAt(track(), 0)->y, c.y);
        ASSERT_NE(manager()->getTextureData("t"), nullptr);
        EXPECT_FLOAT_EQ(manager()->getTextureData("t")->pivotX, c.pivotX);
    }
}

TEST_F(DataReaderXmlTest, AttributeRules) {
    // Each row sets one attribute or a related pair and lists all the results, so a rule that
    // spills over into another field fails as well. The defaults seen in the other columns are:
    // loops, easing 0, delay 0 and alpha 255 for a frame without a colorTransform.
    struct Case {
        const char* name;
        const char* movAttrs;
        const char* trackAttrs;
        const char* frames;
        bool loop;
        int movEasing;
        // The stored delay is dl - 1, so 0.5 gives -0.5, which is kept as a negative number. A dl
        // of 0 is the exception: it stays 0 and does not become -1.
        float delay;
        int frameEasing;
        // An absent offset and an offset of 0 differ: aM="100" alone gives 255 + 100 = 355, while
        // with a="0" the product stays just below 255 and is cut to 254. An empty colorTransform
        // yields the bare offset of 100, not the 255 of a frame that has none.
        int a;
    };
    const Case cases[] = {
        {"lp 2 loops", R"(lp="2")", "", "<f/>", true, 0, 0, 0, 255},
        {"lp 0 stops", R"(lp="0")", "", "<f/>", false, 0, 0, 0, 255},
        {"twE NaN", R"(twE="NaN")", "", R"(<f twE="NaN"/>)", true, 10000, 0, 10000, 255},
        {"twE abc keeps 0", R"(twE="abc")", "", R"(<f twE="abc"/>)", true, 0, 0, 0, 255},
        {"dl 1.5", "", R"(dl="1.5")", "<f/>", true, 0, 0.5f, 0, 255},
        {"dl 0.5", "", R"(dl="0.5")", "<f/>", true, 0, -0.5f, 0, 255},
        {"dl 0", "", R"(dl="0")", "<f/>", true, 0, 0, 0, 255},
        {"aM 100 alone", "", "", R"(<f><colorTransform aM="100"/></f>)", true, 0, 0, 0, 355},
        {"aM 100, a 0", "", "", R"(<f><colorTransform aM="100" a="0"/></f>)", true, 0, 0, 0, 254},
        {"empty colour", "", "", R"(<f><colorTransform/></f>)", true, 0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(movementDoc(c.movAttrs, c.trackAttrs, c.frames));
        ASSERT_NE(track(), nullptr);
        EXPECT_EQ(movement()->loop, c.loop);
        EXPECT_EQ(movement()->tweenEasing, c.movEasing);
        EXPECT_FLOAT_EQ(track()->delay, c.delay);
        EXPECT_EQ(frameAt(track(), 0)->tweenEasing, c.frameEasing);
        EXPECT_EQ(frameAt(track(), 0)->a, c.a);
    }
}

// An export's numbers take a point, whatever locale a script set (os.setlocale):
// under a decimal comma the XML library's own reading stopped "1.5" at 1.
TEST_F(DataReaderXmlTest, NumbersKeepTheirPointUnderACommaLocale) {
    // The process id in the path keeps test processes running at the same time from sharing a
    // directory. The object is a named local so that it lives until the end of the test, past the
    // load that depends on it.
    const CommaLocale comma(std::filesystem::temp_directory_path() / ("comma-armature-" + std::to_string(getpid())));
    // A machine where the locale cannot be set skips the test and reports why, since a pass under
    // a decimal point would prove nothing.
    if (!comma.set) GTEST_SKIP() << comma.why;
    load(movementDoc("", R"(dl="1.5")", "<f/>"));
    ASSERT_NE(track(), nullptr);
    EXPECT_FLOAT_EQ(track()->delay, 0.5f);
}

TEST_F(DataReaderXmlTest, RotationsTakeTheShortWayBack) {
    // 170 and -170 degrees: the earlier key frame moves by -2pi.
    load(movementDoc("", "", R"(<f kX="170" kY="-170"/><f kX="-170" kY="170"/>)"));
    ASSERT_NE(track(), nullptr);
    ASSERT_EQ(track()->frames.count(), 3u);
    // From 170 to -170 degrees is a step of 340 the long way round. Moving the earlier frame to
    // 170 - 360 = -190 leaves a step of 20. The later frame keeps its value, and so does the end
    // copy made from it.
    EXPECT_FLOAT_EQ(frameAt(track(), 0)->skewX, static_cast<float>(170 * kDeg - 6.2831855f));
    EXPECT_FLOAT_EQ(frameAt(track(), 1)->skewX, -170 * kDeg);
    // skewY is negated first: -(-170) then 170 -> the same move.
    EXPECT_FLOAT_EQ(frameAt(track(), 0)->skewY, static_cast<float>(170 * kDeg - 6.2831855f));
    EXPECT_FLOAT_EQ(frameAt(track(), 2)->skewX, -170 * kDeg);
}

TEST_F(DataReaderXmlTest, FilesAreReadOnceAndDispatchedByExtension) {
    write("anim/hero.xml", movementDoc("", "", "<f/>"));
    write("hero.XML", R"(<s><armatures><armature name="upper"/></armatures></s>)");
    write("noext", R"(<s><armatures><armature name="noext"/></armatures></s>)");

    reader()->addDataFromFile("anim/hero.xml");
    EXPECT_EQ(CCDataReaderHelper::getBaseFilePath(), "anim/");
    ASSERT_NE(manager()->getArmatureData("a"), nullptr);
    // The name serves as a marker: the entry is still found under the key "a", but a second read
    // would put fresh data there and the name would be "a" again.
    manager()->getArmatureData("a")->name = "changed";
    reader()->addDataFromFile("anim/hero.xml");  // ignored: read before
    EXPECT_EQ(manager()->getArmatureData("a")->name, "changed");
    // Forgets which files were read, so the same path is parsed once more. Without this call the
    // request below would be ignored like the one before it.
    CCDataReaderHelper::clear();
    reader()->addDataFromFile("anim/hero.xml");
    EXPECT_EQ(manager()->getArmatureData("a")->name, "a");  // read again, replaced

    reader()->addDataFromFile("hero.XML");
    EXPECT_EQ(CCDataReaderHelper::getBaseFilePath(), "");
    // Both this file and the one without an extension hold a well-formed armature, so only the
    // extension can be the reason that nothing is stored.
    EXPECT_EQ(manager()->getArmatureData("upper"), nullptr);  // case matters
    reader()->addDataFromFile("noext");
    EXPECT_EQ(manager()->getArmatureData("noext"), nullptr);
    reader()->addDataFromFile("missing/file.xml");
    reader()->addDataFromFile(nullptr);
    // The base path is set from the name before the file turns out to be missing, and the null
    // name after it leaves that path as it was.
    EXPECT_EQ(CCDataReaderHelper::getBaseFilePath(), "missing/");
}

TEST_F(DataReaderXmlTest, HostileDocumentsAreSkippedNotTrusted) {
    struct Case {
        const char* name;
        std::string doc;
        const char* armature;   // expected stored armature, or null for none
        const char* animation;  // expected stored animation, or null for none
        // Tells a movement without tracks, 0, from no movement at all, -1. "animation without
        // armature" expects 0: the animation and its movement are stored, but the track names a
        // bone that no armature defines and is skipped.
        int tracks;             // tracks of movement "m" (-1: no movement)
    };
    const std::string big = "2147483647";
    // The numeric rows sit at the edges of the types: 2147483647 overflows an int as soon as
    // anything is added, 1e39 is beyond the largest float of about 3.4e38, and -2147483648 has no
    // positive counterpart in an int. For these rows reaching the checks with the right structure
    // is the test; the clamped values are checked after the loop.
    const Case cases[] = {
        {"not XML", "this is not xml <<<", nullptr, nullptr, -1},
        {"empty", "", nullptr, nullptr, -1},
        {"no sections", "<s/>", nullptr, nullptr, -1},
        {"unclosed", "<s><armatures><armature name=\"a\">", nullptr, nullptr, -1},
        {"armature without name", "<s><armatures><armature><b name=\"b\"/></armature></armatures></s>",
         nullptr, nullptr, -1},
        {"bone without name", "<s><armatures><armature name=\"a\"><b/><b z=\"1\"/></armature></armatures></s>",
         "a", nullptr, -1},
        {"animation without armature",
         "<s><animations><animation name=\"zz\"><mov name=\"m\"><b name=\"b\"><f/></b></mov>"
         "</animation></animations></s>",
         nullptr, "zz", 0},
        {"animation without name", "<s><animations><animation><mov/></animation></animations></s>", nullptr,
         nullptr, -1},
        {"track without frames", movementDoc("", "", ""), "a", "a", 1},
        {"huge numbers", movementDoc("dr=\"" + big + "\"", "dl=\"1e39\"",
                                     "<f dr=\"" + big + "\" kX=\"1e39\" x=\"-1e39\"><colorTransform aM=\"" +
                                         big + "\" a=\"" + big + "\"/></f><f dr=\"" + big + "\"/>"),
         "a", "a", 1},
        {"negative durations", movementDoc("", "", "<f dr=\"-5\"/><f dr=\"-2147483648\"/>"), "a", "a", 1},
        {"deep nesting", std::string(100000, '<'), nullptr, nullptr, -1},
        {"deep elements", "<s><armatures>" + [] {
             std::string d;
             for (int i = 0; i < 5000; ++i) d += "<armature name=\"n\">";
             return d;
         }(), nullptr, nullptr, -1},
        {"zero-size texture", "<s><TextureAtlas><SubTexture name=\"z\"/></TextureAtlas></s>", nullptr, nullptr,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the stores between cases, as the checks for null expect the whole dictionary to
        // be empty and would otherwise see the data of the case before.
        manager()->removeAll();
        load(c.doc);
        CCDictionary* armatures = manager()->getArmatureDatas();
        if (c.armature != nullptr) {
            EXPECT_NE(manager()->getArmatureData(c.armature), nullptr);
        } else {
            EXPECT_EQ(armatures->count(), 0u);
        }
        if (c.animation != nullptr) {
            ASSERT_NE(manager()->getAnimationData(c.animation), nullptr);
        } else {
            EXPECT_EQ(manager()->getAnimationDatas()->count(), 0u);
        }
        CCAnimationData* animation = c.animation != nullptr ? manager()->getAnimationData(c.animation) : nullptr;
        CCMovementData* m = animation != nullptr ? animation->getMovement("m") : nullptr;
        EXPECT_EQ(m != nullptr ? static_cast<int>(m->movementBones.count()) : -1, c.tracks);
    }
    load("<s><armatures><armature name=\"a\"><b/><b name=\"b\"/><b z=\"1\"/></armature></armatures></s>");
    // The nameless bones on either side are skipped one by one; they neither end the reading of
    // the armature nor take the named bone with them.
    EXPECT_EQ(manager()->getArmatureData("a")->bones.count(), 1u);

    load(movementDoc("", "", "<f dr=\"" + big + "\"><colorTransform aM=\"" + big + "\"/></f><f dr=\"" + big + "\"/>"));
    ASSERT_NE(track(), nullptr);
    // Clamped to what the clocks and colour products can count in.
    EXPECT_EQ(frameAt(track(), 0)->a, armature_numbers::kMaxColorChannel);
    // The first duration is clamped, so the second frame starts at the limit. Adding the second
    // duration must not pass it either, so the end copy lands on the same index.
    EXPECT_EQ(frameAt(track(), 1)->frameIndex, armature_numbers::kMaxFrames);
    EXPECT_EQ(frameAt(track(), 2)->frameIndex, armature_numbers::kMaxFrames);

    load("<s><armatures><armature name=\"e\"><b name=\"b\"/></armature></armatures>"
         "<animations><animation name=\"e\"><mov name=\"m\"><b name=\"b\"/></mov></animation></animations></s>");
    CCMovementBoneData* empty = manager()->getAnimationData("e")->getMovement("m")->getMovementBone("b");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->frames.count(), 0u);  // no end copy of nothing
    EXPECT_EQ(empty->duration, 0);

    load("<s><TextureAtlas><SubTexture name=\"z\" pX=\"3\" pY=\"4\" width=\"0\" height=\"0\"/></TextureAtlas></s>");
    // With a width and height of 0 there is nothing to divide by, so the pivot stays at the
    // middle, 0.5, whatever pX and pY say.
    EXPECT_FLOAT_EQ(manager()->getTextureData("z")->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(manager()->getTextureData("z")->pivotY, 0.5f);
}

}  // namespace

// Each track of a child bone is read against its parent's track, the first of
// the parent's name in the movement: a movement of tens of thousands of tracks
// is read at the pace of its size, not of its size squared.
TEST_F(DataReaderXmlTest, AMovementOfManyTracksIsReadWithoutStalling) {
    // Large enough to tell the two apart: searching all the tracks again for each child would take
    // about 40000 * 40000 = 1.6 billion steps.
    const int count = 40000;
    std::string bones = R"(<b name="root"/>)";
    std::string tracks;
    for (int i = 0; i < count; ++i) {
        bones += R"(<b name="b)" + std::to_string(i) + R"(" parent="root"/>)";
        tracks += R"(<b name="b)" + std::to_string(i) + R"("><f engine_x="15" dr="2"/></b>)";
    }
    // The parent's track comes last; a second one of its name is not its track.
    tracks += R"(<b name="root"><f engine_x="10" dr="2"/></b><b name="root"><f engine_x="99" dr="2"/></b>)";
    write("many.xml", R"(<skeleton version="2.0"><armatures><armature name="x">)" + bones +
                          R"(</armature></armatures><animations><animation name="x"><mov name="m" dr="2">)" + tracks +
                          "</mov></animation></animations></skeleton>");
    // Started after the document has been built and written, so that the bound covers the read and
    // not the string building above.
    const auto start = std::chrono::steady_clock::now();
    // Keeps whatever the read prints out of the test's own output. The captured text is dropped,
    // but the matching call below is still needed to end the capture.
    testing::internal::CaptureStdout();
    manager()->addArmatureFileInfo("many.xml");
    testing::internal::GetCapturedStdout();
    // A bound against a stall of minutes, far above the read's own time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    CCMovementData* movement = manager()->getAnimationData("x")->getMovement("m");
    // All the children plus one "root": the second track of that name is left out.
    EXPECT_EQ(movement->movementBones.count(), static_cast<unsigned int>(count + 1));
    CCMovementBoneData* last = movement->getMovementBone(("b" + std::to_string(count - 1)).c_str());
    ASSERT_NE(last, nullptr);
    // 15 - 10 = 5, relative to the first "root" track although it comes after every child. Taking
    // the second would give 15 - 99 = -84, and finding no parent would leave 15.
    EXPECT_FLOAT_EQ(static_cast<CCFrameData*>(last->frames.objectAtIndex(0))->x, 5);
}

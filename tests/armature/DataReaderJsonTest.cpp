// DataReaderJsonTest.cpp: the JSON export read back field by field under each
// data version's rules, its sprite sheets, and hostile documents.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <memory>
#include <string>

#include "ArmatureFixture.h"
#include "armature/datas/CCDatas.h"
#include "armature/utils/ArmatureNumbers.h"
#include "sprite_nodes/CCSpriteFrame.h"

namespace {

// Feeds JSON exports to the reader, from files through the manager and from memory through load,
// then looks up by name what the manager holds. One full export serves two tests, its version
// number swapped to select the key-frame rules. The version of the armature decoded last stays
// with the reader between documents, so the order of loads is part of what is tested. Loading a
// name again replaces its record, so records are fetched anew after a load. The remaining tests
// cover sprite sheets, malformed input, and file names that climb out of the search path.
CCFrameData* frameAt(CCMovementBoneData* track, unsigned int i) {
    return static_cast<CCFrameData*>(track->frames.objectAtIndex(i));
}

// The armature's version is spliced in where VERSION stands.
const char* kFullJson = R"({
 "armature_data":[{"name":"hero","version":VERSION,"bone_data":[
   {"name":"body","x":1,"y":2,"z":3,"kX":0.5,"kY":-0.5,"cX":2,"cY":3,
    "color":[{"a":10,"r":20,"g":30,"b":40}],
    "display_data":[
      {"displayType":0,"name":"body.png","skin_data":[{"x":4,"y":5,"cX":6,"cY":7,"kX":0.1,"kY":0.2}]},
      {"displayType":1,"name":"weapon"},
      {"displayType":2,"plist":"fx/fire.plist"},
      {"displayType":7,"name":"ignored"},
      {"name":"plain"}]},
   {"name":"arm","parent":"body","color":{"a":1}}]}],
 "animation_data":[{"name":"hero","mov_data":[
   {"name":"run","dr":6,"to":2,"drTW":12,"lp":false,"sc":1.5,"twE":3,"mov_bone_data":[
     {"name":"body","dl":0.25,"sc":9,"frame_data":[
       {"x":1,"y":-1,"z":2,"kX":3.0,"kY":0,"cX":1.5,"cY":0.5,"twE":4,"dI":1,"bd":2,
        "tweenFrame":false,"evt":"hit","dr":2,"fi":7,"color":[{"a":5}]},
       {"kX":-3.0,"dr":3,"fi":9},
       {"dr":1,"fi":11}]}]},
   {"name":"idle","lp":0}]}],
 "texture_data":[
   {"name":"body.png","width":100,"height":50,"pX":0.25,"pY":0.75,
    "contour_data":[{"vertex":[{"x":1,"y":2},{"x":3,"y":4},{"x":5,"y":6}]}]},
   {"name":"nopivot"}]
})";

// The search is case-sensitive, so it passes over the lower-case "version" key and finds the
// placeholder, whose 7 characters are replaced. The text goes in without quotes: "0.5" gives
// "version":0.5, a JSON number.
std::string fullJson(const std::string& version) {
    std::string text = kFullJson;
    text.replace(text.find("VERSION"), 7, version);
    return text;
}

class DataReaderJsonTest : public ArmatureTest {
protected:
    // The length is passed along with the pointer, so the reader is told where the document ends
    // and needs no terminator.
    void load(const std::string& text) { CCDataReaderHelper::addDataFromJson(text.data(), text.size()); }

    // Looks the track up afresh on each call, so that after another load it returns the new record
    // and not the one replaced. It returns null when the animation or its movement is missing,
    // which callers assert on before using the track.
    CCMovementBoneData* bodyTrack() {
        CCAnimationData* animation = manager()->getAnimationData("hero");
        if (animation == nullptr || animation->getMovement("run") == nullptr) return nullptr;
        return animation->getMovement("run")->getMovementBone("body");
    }
};

TEST_F(DataReaderJsonTest, EveryFieldOfAFullExportIsRead) {
    // The export lies in a folder so that the particle file can show the prefix: "fx/fire.plist"
    // has to come back as "anim/fx/fire.plist".
    write("anim/hero.ExportJson", fullJson("0.1"));
    manager()->addArmatureFileInfo("anim/hero.ExportJson");

    CCArmatureData* armature = manager()->getArmatureData("hero");
    ASSERT_NE(armature, nullptr);
    EXPECT_FLOAT_EQ(armature->version, 0.1f);
    // The version is kept twice, in the armature itself and as the reader's current one, which
    // later documents without an armature fall back on.
    EXPECT_FLOAT_EQ(CCDataReaderHelper::getJsonDataVersion(), 0.1f);
    CCBoneData* body = armature->getBone("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->x, 1);
    EXPECT_EQ(body->y, 2);  // as written: no change of sign
    EXPECT_EQ(body->zOrder, 3);
    EXPECT_FLOAT_EQ(body->skewX, 0.5f);
    EXPECT_FLOAT_EQ(body->skewY, -0.5f);
    EXPECT_EQ(body->scaleX, 2);
    EXPECT_EQ(body->scaleY, 3);
    EXPECT_TRUE(body->hasColor);
    EXPECT_EQ(body->a, 10);
    EXPECT_EQ(body->r, 20);
    EXPECT_EQ(body->g, 30);
    EXPECT_EQ(body->b, 40);
    EXPECT_EQ(body->parentName, "");
    // All five entries are kept, including the one of unknown type 7 and the one with no type. The
    // unknown one becomes a sprite display that keeps its number but not its name, and the missing
    // type reads as 0.
    ASSERT_EQ(body->displays.count(), 5u);
    auto* sprite = dynamic_cast<CCSpriteDisplayData*>(body->displays.objectAtIndex(0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->displayName, "body.png");
    EXPECT_EQ(sprite->skinTransform.x, 4);
    EXPECT_EQ(sprite->skinTransform.y, 5);
    EXPECT_EQ(sprite->skinTransform.scaleX, 6);
    EXPECT_EQ(sprite->skinTransform.scaleY, 7);
    EXPECT_FLOAT_EQ(sprite->skinTransform.skewX, 0.1f);
    EXPECT_FLOAT_EQ(sprite->skinTransform.skewY, 0.2f);
    auto* nested = dynamic_cast<CCArmatureDisplayData*>(body->displays.objectAtIndex(1));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->displayName, "weapon");
    auto* particle = dynamic_cast<CCParticleDisplayData*>(body->displays.objectAtIndex(2));
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->plist, "anim/fx/fire.plist");
    auto* odd = dynamic_cast<CCSpriteDisplayData*>(body->displays.objectAtIndex(3));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->displayType, 7);
    EXPECT_EQ(odd->displayName, "");
    EXPECT_EQ(static_cast<CCDisplayData*>(body->displays.objectAtIndex(4))->displayType, 0);
    CCBoneData* arm = armature->getBone("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parentName, "body");
    EXPECT_FALSE(arm->hasColor);  // an object is no list
    EXPECT_EQ(arm->a, 255);

    CCAnimationData* animation = manager()->getAnimationData("hero");
    ASSERT_NE(animation, nullptr);
    CCMovementData* run = animation->getMovement("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->duration, 6);
    EXPECT_EQ(run->durationTo, 2);
    EXPECT_EQ(run->durationTween, 12);
    EXPECT_FALSE(run->loop);
    EXPECT_FLOAT_EQ(run->scale, 1.5f);
    EXPECT_EQ(run->tweenEasing, 3);
    EXPECT_TRUE(animation->getMovement("idle")->loop);  // 0 is no boolean

    CCMovementBoneData* track = bodyTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->delay, 0.25f);  // as written
    EXPECT_EQ(track->scale, 1);            // "sc" of a track is not read
    // The sum of the frame durations, 2 + 3 + 1. It happens to equal the "dr" of the movement.
    EXPECT_FLOAT_EQ(track->duration, 6);
    // Three frames are written and the fourth is the closing copy that versions below 0.3 add.
    ASSERT_EQ(track->frames.count(), 4u);
    CCFrameData* f0 = frameAt(track, 0);
    EXPECT_EQ(f0->x, 1);
    EXPECT_EQ(f0->y, -1);
    EXPECT_EQ(f0->zOrder, 2);
    EXPECT_FLOAT_EQ(f0->scaleX, 1.5f);
    EXPECT_FLOAT_EQ(f0->scaleY, 0.5f);
    EXPECT_EQ(f0->tweenEasing, 4);
    EXPECT_EQ(f0->displayIndex, 1);
    EXPECT_EQ(f0->blendType, 2);
    EXPECT_FALSE(f0->tweenFrame);
    EXPECT_EQ(f0->eventName, "hit");
    EXPECT_TRUE(f0->hasColor);
    EXPECT_EQ(f0->a, 5);
    // The colour gives only "a", so the other channels keep their default of 255.
    EXPECT_EQ(f0->r, 255);
    // Below 0.3: durations accumulate into frame indices ("fi" is ignored),
    // rotations are unwrapped, and the track ends on a copy.
    const int indices[] = {0, 2, 5, 6};
    // A frame starts where the durations before it end: 0, then 0 + 2 = 2, then 2 + 3 = 5. The
    // copy stands at 5 + 1 = 6, the end of the track.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frameAt(track, i)->frameIndex, indices[i]) << i;
    // From 3.0 to -3.0 is a step of 6, more than half a turn. The earlier frame is moved by a full
    // turn to about -3.283, which leaves a short step of about 0.283, and the later frame keeps
    // its value.
    EXPECT_FLOAT_EQ(f0->skewX, 3.0f - 6.2831855f);
    EXPECT_FLOAT_EQ(frameAt(track, 1)->skewX, -3.0f);
    // The closing copy keeps the duration of the last written frame, yet the track's total above
    // does not count it again.
    EXPECT_EQ(frameAt(track, 3)->duration, 1);

    CCTextureData* texture = manager()->getTextureData("body.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 100);
    EXPECT_EQ(texture->height, 50);
    EXPECT_FLOAT_EQ(texture->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.75f);
    ASSERT_EQ(texture->contours.count(), 1u);
    CCContourData* contour = static_cast<CCContourData*>(texture->contours.objectAtIndex(0));
    ASSERT_EQ(contour->vertices.count(), 3u);
    const float expected[][2] = {{5, 6}, {3, 4}, {1, 2}};  // reversed, signs kept
    for (unsigned int i = 0; i < 3; ++i) {
        auto* v = static_cast<CCContourVertex2*>(contour->vertices.objectAtIndex(i));
        EXPECT_EQ(v->x, expected[i][0]);
        EXPECT_EQ(v->y, expected[i][1]);
    }
    CCTextureData* nopivot = manager()->getTextureData("nopivot");
    ASSERT_NE(nopivot, nullptr);
    // A texture without pivot keys gets 0 for both, not a centred pivot.
    EXPECT_EQ(nopivot->pivotX, 0);
    EXPECT_EQ(nopivot->pivotY, 0);
}

TEST_F(DataReaderJsonTest, DataVersionSelectsTheKeyFrameRules) {
    struct Case {
        const char* version;
        int frames;
        int index1;
        float duration;
        float skew0;
    };
    // The three rows show two separate switches. Between 0.1 and 0.5 the frame places change from
    // summed durations to the written "fi", and the closing copy and the track's duration go with
    // them. Between 0.5 and 1.0 the unwrapping of rotations stops, so 3.0 stays 3.0.
    const Case cases[] = {
        {"0.1", 4, 2, 6, 3.0f - 6.2831855f},
        {"0.5", 3, 9, 0, 3.0f - 6.2831855f},
        {"1.0", 3, 9, 0, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        load(fullJson(c.version));
        ASSERT_NE(bodyTrack(), nullptr);
        EXPECT_EQ(bodyTrack()->frames.count(), static_cast<unsigned int>(c.frames));
        EXPECT_EQ(frameAt(bodyTrack(), 1)->frameIndex, c.index1);
        // Four frames mark the summing rules, where the track starts at 0. Otherwise the first
        // frame stands at its written "fi" of 7.
        EXPECT_EQ(frameAt(bodyTrack(), 0)->frameIndex, c.frames == 4 ? 0 : 7);
        // The written "dr" of 2 survives only under the summing rules. With "fi" in charge the
        // frame has a duration of 1.
        EXPECT_EQ(frameAt(bodyTrack(), 0)->duration, c.frames == 4 ? 2 : 1);
        EXPECT_FLOAT_EQ(bodyTrack()->duration, c.duration);
        EXPECT_FLOAT_EQ(frameAt(bodyTrack(), 0)->skewX, c.skew0);
    }

    // A document of animations only takes the rules of the armature decoded last.
    const std::string animationOnly =
        R"({"animation_data":[{"name":"solo","mov_data":[{"name":"m","mov_bone_data":[)"
        R"({"name":"b","frame_data":[{"dr":2,"fi":4},{"dr":3,"fi":8}]}]}]}]})";
    load(R"({"armature_data":[{"name":"old"}]})");  // no version: 0.1
    EXPECT_FLOAT_EQ(CCDataReaderHelper::getJsonDataVersion(), 0.1f);
    load(animationOnly);
    CCMovementBoneData* track = manager()->getAnimationData("solo")->getMovement("m")->getMovementBone("b");
    // The frames stand at 0 and 2, with the closing copy at 2 + 3 = 5, which is also the duration.
    // The written "fi" values 4 and 8 are ignored.
    ASSERT_EQ(track->frames.count(), 3u);
    EXPECT_EQ(frameAt(track, 1)->frameIndex, 2);
    EXPECT_FLOAT_EQ(track->duration, 5);
    // The value 0.3 itself already belongs to the "fi" rules. The same animation text now gives
    // two frames, the second at 8, with no copy.
    load(R"({"armature_data":[{"name":"new","version":0.3}]})");
    load(animationOnly);
    // The lookup is repeated because the earlier pointer belongs to the "solo" that this load
    // replaced.
    track = manager()->getAnimationData("solo")->getMovement("m")->getMovementBone("b");
    ASSERT_EQ(track->frames.count(), 2u);
    EXPECT_EQ(frameAt(track, 1)->frameIndex, 8);
}

namespace {

// A sprite sheet of one 2x2 frame of that name.
std::string sheetPlist(const std::string& frame) {
    // The frame's rectangle and source size are both 2x2, the size of the images the tests write,
    // so one frame covers the whole image.
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict><key>" + frame +
           "</key><dict><key>frame</key><string>{{0,0},{2,2}}</string><key>offset</key>"
           "<string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{2,2}</string>"
           "</dict></dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict>"
           "</dict></plist>";
}

}  // namespace

TEST_F(DataReaderJsonTest, NamedSpriteSheetsLoadFromTheFilesFolder) {
    const render_test::Bytes image =
        render_test::encodePng(2, 2, 4, render_test::solidPixels(2, 2, ccc4(1, 2, 3, 255)));
    // The base name has a dot of its own. Only the last extension may be swapped, turning
    // "a/b.c.png" into "a/b.c.plist"; cutting at the first dot would look for "a/b.plist".
    write("anim/a/b.c.plist", sheetPlist("bc_frame"));
    write("anim/a/b.c.png", std::string(image.begin(), image.end()));
    write("anim/x.plist", sheetPlist("x_frame"));
    write("anim/x.png", std::string(image.begin(), image.end()));
    write("anim/hero.json", R"({"config_file_path":["a/b.c.png", null, "x.png"]})");
    write("anim/other.json", R"({"config_file_path":["x.png"]})");

    manager()->addArmatureFileInfo("anim/hero.json");
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    EXPECT_NE(frames->spriteFrameByName("bc_frame"), nullptr);
    EXPECT_EQ(frames->spriteFrameByName("x_frame"), nullptr);  // the null stopped the list

    // This check depends on the one before it: "x_frame" must still be absent here, or its absence
    // afterwards would say nothing about this call.
    manager()->addArmatureFileInfo("", "", "anim/other.json");  // sheets named inside are not loaded
    EXPECT_EQ(frames->spriteFrameByName("x_frame"), nullptr);
}

TEST_F(DataReaderJsonTest, HostileDocumentsAreSkippedNotTrusted) {
    struct Case {
        const char* name;
        std::string doc;
        unsigned int armatures;
        const char* stored;  // an armature expected, or null
    };
    // The brackets are never closed, so the document is 100000 levels deep. A parser that used
    // stack for each level without a limit could run out of it.
    std::string deep(100000, '[');
    const Case cases[] = {
        {"not JSON", "this is not json", 0, nullptr},
        {"empty", "", 0, nullptr},
        {"top-level array", R"([{"armature_data":[{"name":"a"}]}])", 0, nullptr},
        {"top-level string", R"("armature_data")", 0, nullptr},
        {"list is a number", R"({"armature_data":5,"animation_data":"x","texture_data":{"a":1}})", 0, nullptr},
        {"non-object elements", R"({"armature_data":[1,"s",null,true,[],{"name":"ok"}]})", 1, "ok"},
        {"non-object bones and displays",
         R"({"armature_data":[{"name":"a","bone_data":[3,{"name":"b","display_data":[null,"x",{}]}]}]})", 1,
         "a"},
        {"wrong kinds", R"({"armature_data":[{"name":7,"version":"x","bone_data":{"name":"b"}}]})", 1, ""},
        {"missing name", R"({"armature_data":[{}]})", 1, ""},
        // Nothing of a document cut short is kept, not even what parsed before the cut.
        {"truncated", R"({"armature_data":[{"name":"a"},{"name":)", 0, nullptr},
        {"deep nesting", deep, 0, nullptr},
        {"huge numbers",
         R"({"armature_data":[{"name":"h","version":1e300,"bone_data":[{"name":"b","x":1e300,"z":-1e300,)"
         R"("cX":-1e300,"color":[{"a":1e20,"r":3000000000}]}]}],)"
         R"("animation_data":[{"name":"h","mov_data":[{"name":"m","dr":1e300,"mov_bone_data":[)"
         R"({"name":"b","frame_data":[{"fi":-1e300,"dr":1e300}]}]}]}]})",
         1, "h"},
    };
    // The manager is emptied before each document, so the count belongs to that document alone.
    // The checks after the loop read what the last case stored, so "huge numbers" has to stay at
    // the end of the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager()->removeAll();
        load(c.doc);
        EXPECT_EQ(manager()->getArmatureDatas()->count(), c.armatures);
        if (c.stored != nullptr) {
            EXPECT_NE(manager()->getArmatureData(c.stored), nullptr);
        }
    }
    CCArmatureData* huge = manager()->getArmatureData("h");
    ASSERT_NE(huge, nullptr);
    CCBoneData* bone = huge->getBone("b");
    ASSERT_NE(bone, nullptr);
    // A double beyond the range of float or int has no defined conversion in C++, so such values
    // are clamped to the limits of the target type first.
    EXPECT_EQ(bone->x, FLT_MAX);
    EXPECT_EQ(bone->scaleX, -FLT_MAX);
    EXPECT_EQ(bone->zOrder, INT_MIN);
    // Colours, durations and key-frame places are clamped to what the clocks
    // and colour products can count in.
    EXPECT_EQ(bone->a, armature_numbers::kMaxColorChannel);
    // The value 3000000000 is also beyond a 32-bit int, so it has to be limited before it is
    // converted, not after.
    EXPECT_EQ(bone->r, armature_numbers::kMaxColorChannel);
    CCMovementData* m = manager()->getAnimationData("h")->getMovement("m");
    EXPECT_EQ(m->duration, armature_numbers::kMaxFrames);
    // The huge version selects the "fi" rules, so the place comes from the -1e300 and is clamped
    // on the negative side. Under the summing rules the first frame would stand at 0.
    EXPECT_EQ(frameAt(m->getMovementBone("b"), 0)->frameIndex, -armature_numbers::kMaxFrames);

    // Bones and displays that are no objects are skipped.
    load(R"({"armature_data":[{"name":"a","bone_data":[3,{"name":"b","display_data":[null,"x",{}]}]}]})");
    ASSERT_NE(manager()->getArmatureData("a"), nullptr);
    EXPECT_EQ(manager()->getArmatureData("a")->bones.count(), 1u);
    // Of the three entries, null and "x" are dropped, while the empty object still becomes a
    // display with default values.
    EXPECT_EQ(manager()->getArmatureData("a")->getBone("b")->displays.count(), 1u);

    // Only the given bytes are parsed: an unterminated buffer, and one followed
    // by text that is not part of the document.
    const std::string text = R"({"armature_data":[{"name":"exact"}]})";
    // The array has exactly the size of the text, and copy adds no terminator, so a read beyond
    // the given length would leave the allocation.
    std::unique_ptr<char[]> buffer(new char[text.size()]);
    text.copy(buffer.get(), text.size());
    CCDataReaderHelper::addDataFromJson(buffer.get(), text.size());
    EXPECT_NE(manager()->getArmatureData("exact"), nullptr);
    const std::string padded = R"({"armature_data":[{"name":"cut"}]})" + std::string("{\"armature_data\":[{");
    // The appended text, {"armature_data":[{, is 19 characters long, so the length ends at the
    // last brace of the first document. If the rest were parsed as well, the text would be
    // malformed and "cut" would not be stored.
    CCDataReaderHelper::addDataFromJson(padded.data(), padded.size() - 19);
    EXPECT_NE(manager()->getArmatureData("cut"), nullptr);
}

}  // namespace

// A sprite sheet or particle file is named relative to the export's folder;
// one that climbs out of the resource folders (or is absolute, which it is
// when the export lies at their top) is refused with a line, at once and on
// the loader thread. ".." that stays inside is a folder beside the export's.
// An export named by its full path is held to the search path it lies in.
TEST_F(DataReaderJsonTest, FilesNamedOutsideTheResourceFoldersAreRefused) {
    const render_test::Bytes bytes =
        render_test::encodePng(2, 2, 4, render_test::solidPixels(2, 2, ccc4(1, 2, 3, 255)));
    const std::string image(bytes.begin(), bytes.end());
    // The resources are res/; out.plist lies beside them, shared/in.plist inside.
    CCFileUtils::sharedFileUtils()->setSearchPaths(std::vector<std::string>{m_dir + "res/"});
    // The files outside really exist and hold a valid frame, so when "out_frame" is missing the
    // reason is the refusal and not an absent file.
    write("out.plist", sheetPlist("out_frame"));
    write("out.png", image);
    write("res/shared/in.plist", sheetPlist("in_frame"));
    write("res/shared/in.png", image);
    const std::string outside = m_dir + "out.png";
    struct Case {
        const char* file;   // under res/, without ".json"
        std::string sheet;  // the config_file_path entry
        bool loaded;
        bool fullPath;      // the export is named by its full path
    };
    // Names are resolved from the export's folder. From anim/, "../shared/in.png" stays within
    // res/, while "../a/../../out.png" enters a folder, leaves it again and then climbs out of
    // res/. Refusals are logged once per file and mistake, so a new refused row needs a pair of
    // file and sheet that no other row uses.
    const Case cases[] = {
        {"anim/hero", "../shared/in.png", true, false},
        {"anim/hero", "../../out.png", false, false},
        {"anim/hero", "../a/../../out.png", false, false},
        {"top", "../out.png", false, false},
        {"top", outside, false, false},
        // Read from where the script says, as an update folder's export may be.
        {"anim/full", "../shared/in.png", true, true},
        {"anim/full", outside, false, true},
        // Read by its full path, it stays within the search path it lies under.
        {"anim/full", "../../out.png", false, true},
        {"full", "../out.png", false, true},
    };
    for (bool async : {false, true}) {
        for (const Case& c : cases) {
            // Each file and mistake is said once: the loader thread reads files of their own.
            const std::string relative = std::string(c.file) + (async ? "-async.json" : ".json");
            const std::string file = c.fullPath ? m_dir + "res/" + relative : relative;
            SCOPED_TRACE(file + " naming " + c.sheet);
            // Both are purged because rows reuse file names with new contents. A frame cached by
            // an earlier row, or anything the reader remembers of the file, would otherwise decide
            // the result.
            CCSpriteFrameCache::purgeSharedSpriteFrameCache();
            CCDataReaderHelper::purge();
            // The same name goes in as sprite sheet and as particle file, so one row tests both
            // checks.
            write("res/" + relative,
                  R"({"config_file_path":[")" + c.sheet + R"("],"armature_data":[{"name":"fx","bone_data":[)"
                  R"({"name":"b","display_data":[{"displayType":2,"plist":")" + c.sheet + R"("}]}]}]})");
            testing::internal::CaptureStdout();
            if (async) {
                // No target or selector is given, so the pending count is the only sign that the
                // load has finished.
                manager()->addArmatureFileInfoAsync(file.c_str(), nullptr, nullptr);
                ASSERT_NE(armature_test::stepUntil([this] { return reader()->getPendingCount() == 0; }), -1);
            } else {
                manager()->addArmatureFileInfo(file.c_str());
            }
            const std::string log = testing::internal::GetCapturedStdout();
            CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
            // An accepted row must bring in "in_frame", and a refused one must leave "out_frame"
            // absent. The comparison with c.loaded covers both.
            EXPECT_EQ(frames->spriteFrameByName(c.loaded ? "in_frame" : "out_frame") != nullptr, c.loaded);
            CCBoneData* bone = manager()->getArmatureData("fx")->getBone("b");
            // A refusal drops only the file name: the armature, its bone and the display are still
            // stored, with an empty plist.
            const std::string plist = static_cast<CCParticleDisplayData*>(bone->displays.objectAtIndex(0))->plist;
            EXPECT_EQ(plist.empty(), !c.loaded) << plist;
            if (c.loaded) continue;
            // Both uses of the name have to be reported separately, each quoting it as written in
            // the export and not as a resolved path.
            for (const char* what : {"sprite sheet", "particle file"}) {
                const std::string line = std::string(what) + " \"" + c.sheet +
                                         "\" lies outside the resource folders; not loaded\n";
                EXPECT_NE(log.find(line), std::string::npos) << line << "in:\n" << log;
            }
        }
    }
}

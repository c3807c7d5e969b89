// ArmatureDataMistakesTest.cpp: hand-written exports with one mistake each, in
// JSON and XML, read at once and on the loader thread: the one line that names
// the file and the mistake, said once however often the file is read or its
// armature built and played, and what of the file is still stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ArmatureRuntimeFixture.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDisplayManager.h"
#include "support/ccLogOnce.h"

namespace {

// "hero": bone "body" (a root) and its child "arm", each showing red.png;
// movement "wave" has a track for each. The cases change one piece of it.
const char* kJsonHero = R"({"armature_data":[{"name":"hero","version":0.5,"bone_data":[
 {"name":"body","display_data":[{"name":"red.png"}]},
 {"name":"arm","parent":"body","display_data":[{"name":"red.png"}]}]}],
 "animation_data":[{"name":"hero","mov_data":[{"name":"wave","dr":10,"mov_bone_data":[
 {"name":"body","frame_data":[{"fi":0},{"fi":10,"y":2}]},
 {"name":"arm","frame_data":[{"fi":0,"dI":0},{"fi":5,"dI":0},{"fi":10,"x":5}]}]}]}]}
)";

const char* kXmlHero = R"(<skeleton version="2.0">
<armatures>
<armature name="hero">
<b name="body"><d name="red.png"/></b>
<b name="arm" parent="body"><d name="red.png"/></b>
</armature>
</armatures>
<animations>
<animation name="hero">
<mov name="wave" dr="10" lp="1">
<b name="body"><f dr="10"/></b>
<b name="arm"><f dr="5" dI="0"/><f dr="5" dI="0"/></b>
</mov>
</animation>
</animations>
</skeleton>
)";

// The text with its only occurrence of from replaced.
std::string with(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
        ADD_FAILURE() << "not found once: " << from;
        return text;
    }
    return text.substr(0, at) + to + text.substr(at + from.size());
}

std::string before(const std::string& text, const std::string& mark) { return text.substr(0, text.find(mark)); }

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct Mistake {
    const char* name;
    const char* extension;
    std::string text;   // the file; null text with missing set: no file at all
    // What follows "armature export PATH: " in each line said; none for a correct file.
    std::vector<std::string> lines;
    // The track names of "wave" stored, sorted; null: no animation stored, "":
    // one without "wave".
    const char* tracks;
    bool armature;      // "hero" is stored
    bool missing;
    bool asyncToo;      // the loader thread reads it alike
};

std::vector<Mistake> mistakes() {
    const std::string json = kJsonHero;
    const std::string xml = kXmlHero;
    const char* kEmpty = "the file is missing, unreadable or empty; nothing read";
    return {
        {"correct json", ".json", json, {}, "arm,body", true, false, true},
        {"correct xml", ".xml", xml, {}, "arm,body", true, false, true},
        {"json cut short", ".json", before(json, "\"animation_data\""),
         {"not valid JSON (line 4, column 2: Missing '}' or object member name); nothing read"}, nullptr, false, false,
         true},
        {"xml cut short", ".xml", before(xml, "</armature>"),
         {"the XML does not parse (line 3: an element is not closed (the file may be cut short)); nothing read"},
         nullptr, false, false, true},
        {"json not parseable", ".json", with(json, R"("fi":5,)", R"("fi":5,,)"),
         {"not valid JSON (line 6, column 54: Missing '}' or object member name); nothing read"}, nullptr, false,
         false, true},
        {"xml not parseable", ".xml", with(xml, R"(<f dr="10"/>)", R"(<f dr=10/>)"),
         {"the XML does not parse (line 11: an attribute is broken); nothing read"}, nullptr, false, false, true},
        {"json no object", ".json", "[" + json + "]", {"the document is no JSON object; nothing read"}, nullptr, false,
         false, true},
        {"json empty", ".json", "", {kEmpty}, nullptr, false, false, true},
        {"xml empty", ".xml", "", {kEmpty}, nullptr, false, false, true},
        {"json missing", ".json", "", {kEmpty}, nullptr, false, true, true},
        {"xml missing", ".xml", "", {kEmpty}, nullptr, false, true, true},
        // The loader thread reads any other name as XML.
        {"other extension", ".txt", json, {"the name ends in none of .xml, .json and .ExportJson; nothing read"},
         nullptr, false, false, false},
        {"json track of a missing bone", ".json", with(json, R"({"name":"arm","frame_data")", R"({"name":"tail","frame_data")"),
         {"armature \"hero\", movement \"wave\": a track for bone \"tail\", which the armature lacks; not played"},
         "body,tail", true, false, true},
        {"xml track of a missing bone", ".xml", with(xml, R"(<b name="arm"><f)", R"(<b name="tail"><f)"),
         {"armature \"hero\", movement \"wave\": a track for bone \"tail\", which the armature lacks; not played"},
         "body", true, false, true},
        {"json missing parent", ".json", with(json, R"("parent":"body")", R"("parent":"shoulder")"),
         {"armature \"hero\", bone \"arm\": its parent \"shoulder\" does not exist; it is a root bone"}, "arm,body",
         true, false, true},
        {"xml missing parent", ".xml", with(xml, R"(parent="body")", R"(parent="shoulder")"),
         {"armature \"hero\", bone \"arm\": its parent \"shoulder\" does not exist; it is a root bone"}, "arm,body",
         true, false, true},
        // A loop of parents is cut above the bone of the loop listed first.
        {"json parent loop", ".json", with(json, R"({"name":"body","display_data")", R"({"name":"body","parent":"arm","display_data")"),
         {"armature \"hero\", bone \"body\": it is its own ancestor (body, arm, body); it is a root bone"},
         "arm,body", true, false, true},
        {"xml parent loop", ".xml", with(xml, R"(<b name="body"><d)", R"(<b name="body" parent="arm"><d)"),
         {"armature \"hero\", bone \"body\": it is its own ancestor (body, arm, body); it is a root bone"},
         "arm,body", true, false, true},
        {"json own parent", ".json", with(json, R"({"name":"body","display_data")", R"({"name":"body","parent":"body","display_data")"),
         {"armature \"hero\", bone \"body\": it is its own ancestor (body, body); it is a root bone"},
         "arm,body", true, false, true},
        {"json display index out of range", ".json", with(json, R"("fi":5,"dI":0)", R"("fi":5,"dI":2)"),
         {"armature \"hero\", movement \"wave\", bone \"arm\": the key frame at frame 5 shows display 2, but the "
          "bone has 1 display; it shows nothing there"},
         "arm,body", true, false, true},
        {"xml display index out of range", ".xml", with(xml, R"(<f dr="5" dI="0"/></b>)", R"(<f dr="5" dI="2"/></b>)"),
         {"armature \"hero\", movement \"wave\", bone \"arm\": the key frame at frame 5 shows display 2, but the "
          "bone has 1 display; it shows nothing there"},
         "arm,body", true, false, true},
        // Played in frame order: the line says where the order breaks.
        {"json key frames out of order", ".json",
         with(json, R"({"fi":0,"dI":0},{"fi":5,"dI":0},{"fi":10,"x":5})", R"({"fi":0,"dI":0},{"fi":10,"x":5},{"fi":5,"dI":0})"),
         {"armature \"hero\", movement \"wave\", bone \"arm\": the key frame at frame 5 comes after the one at "
          "frame 10; the key frames are played in frame order"},
         "arm,body", true, false, true},
        // A name given twice in one list: one of the two is lost.
        {"json bone named twice", ".json",
         with(json, R"({"name":"arm","parent":"body","display_data":[{"name":"red.png"}]})",
              R"({"name":"arm","display_data":[]},{"name":"arm","parent":"body","display_data":[{"name":"red.png"}]})"),
         {"armature \"hero\": bone \"arm\" is defined twice; the later definition is used"}, "arm,body", true, false,
         true},
        {"xml bone named twice", ".xml", with(xml, R"(<b name="arm" parent="body">)", R"(<b name="arm"/><b name="arm" parent="body">)"),
         {"armature \"hero\": bone \"arm\" is defined twice; the later definition is used"}, "arm,body", true, false,
         true},
        {"json movement named twice", ".json",
         with(json, R"("mov_data":[)", R"("mov_data":[{"name":"wave","dr":4,"mov_bone_data":[{"name":"body"}]},)"),
         {"animation \"hero\": movement \"wave\" is defined twice; the later definition is used"}, "arm,body", true,
         false, true},
        {"xml movement named twice", ".xml", with(xml, R"(<mov name="wave" dr="10" lp="1">)",
              R"(<mov name="wave" dr="4"><b name="body"><f dr="4"/></b></mov><mov name="wave" dr="10" lp="1">)"),
         {"animation \"hero\": movement \"wave\" is defined twice; the later definition is used"}, "arm,body", true,
         false, true},
        {"json two tracks for a bone", ".json",
         with(json, R"({"name":"body","frame_data")", R"({"name":"arm","frame_data":[{"fi":0}]},{"name":"body","frame_data")"),
         {"armature \"hero\", movement \"wave\": bone \"arm\" has two tracks; the later one is played"}, "arm,body",
         true, false, true},
        {"xml two tracks for a bone", ".xml", with(xml, R"(<b name="body"><f dr="10"/></b>)",
              R"(<b name="body"><f dr="10"/></b><b name="body"><f dr="3"/></b>)"),
         {"armature \"hero\", movement \"wave\": bone \"body\" has two tracks; the first one is played"},
         "arm,body", true, false, true},
        {"xml animation of no armature", ".xml", with(xml, R"(<animation name="hero">)", R"(<animation name="heroes">)"),
         {"animation \"heroes\": no armature of that name is loaded, so its movements get no tracks"}, nullptr, true,
         false, true},
        {"xml bone without a name", ".xml", with(xml, "</armature>", "<b parent=\"body\"/>\n</armature>"),
         {"armature \"hero\", line 6: a bone without a name is skipped"}, "arm,body", true, false, true},
        // Its animation then has no armature either.
        {"xml armature without a name", ".xml", with(xml, R"(<armature name="hero">)", "<armature>"),
         {"line 3: an armature without a name is skipped",
          "animation \"hero\": no armature of that name is loaded, so its movements get no tracks"},
         "", false, false, true},
        // Stored under the empty name, where nothing builds or plays them.
        {"json armature without a name", ".json", with(json, R"({"name":"hero","version")", R"({"version")"),
         {"armature_data element 0: an armature without a name; no armature can be built from it"}, "arm,body",
         false, false, true},
        {"json animation without a name", ".json", with(json, R"({"name":"hero","mov_data")", R"({"mov_data")"),
         {"animation_data element 0: an animation without a name; no armature can play it"}, nullptr, true, false,
         true},
        {"xml number not finite", ".xml",
         with(xml, R"(<b name="body"><f dr="10"/></b>)", R"(<b name="body"><f dr="10" engine_x="nan"/></b>)"),
         {"line 11: engine_x=\"nan\" is no finite number; read as absent"}, "arm,body", true, false, true},
        // Key frames placed by their durations: a negative one sends the rest of the track back in time.
        {"xml negative duration", ".xml",
         with(xml, R"(<b name="arm"><f dr="5" dI="0"/><f dr="5" dI="0"/></b>)",
              R"(<b name="arm"><f dr="5" dI="0"/><f dr="-3" dI="0"/><f dr="5" dI="0"/></b>)"),
         {"armature \"hero\", movement \"wave\", bone \"arm\": the key frame at frame 5 lasts -3 frames; the key "
          "frames after it start before it"},
         "arm,body", true, false, true},
        {"json before 0.3 negative duration", ".json",
         with(with(json, R"("version":0.5)", R"("version":0.2)"), R"([{"fi":0,"dI":0},{"fi":5,"dI":0},{"fi":10,"x":5}])",
              R"([{"dr":5,"dI":0},{"dr":-3,"dI":0},{"dr":5,"x":5}])"),
         {"armature \"hero\", movement \"wave\", bone \"arm\": the key frame at frame 5 lasts -3 frames; the key "
          "frames after it start before it"},
         "arm,body", true, false, true},
        {"xml track without a name", ".xml", with(xml, R"(<b name="body"><f dr="10"/></b>)", R"(<b><f dr="10"/></b>)"),
         {"armature \"hero\", movement \"wave\", line 11: a track without a bone name is skipped"}, "arm", true,
         false, true},
    };
}

class ArmatureDataMistakesTest : public ArmatureRuntimeTest {
protected:
    // Reads the file (at once or on the loader thread) and returns what was logged.
    std::string read(const std::string& path, bool async) {
        testing::internal::CaptureStdout();
        if (async) {
            manager()->addArmatureFileInfoAsync(path.c_str(), nullptr, nullptr);
            EXPECT_NE(armature_test::stepUntil([this] { return reader()->getPendingCount() == 0; }), -1);
        } else {
            manager()->addArmatureFileInfo(path.c_str());
        }
        return testing::internal::GetCapturedStdout();
    }

    std::string storedTracks() {
        CCAnimationData* animation = manager()->getAnimationData("hero");
        CCMovementData* wave = animation != nullptr ? animation->getMovement("wave") : nullptr;
        if (wave == nullptr) return "(none)";
        std::vector<std::string> names;
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(&wave->movementBones, element) names.push_back(element->getStrKey());
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
        return joined;
    }

    // Two armatures built from the stored data, each playing "wave" past its
    // end a few times; returns what was logged meanwhile.
    std::string buildAndPlay() {
        testing::internal::CaptureStdout();
        for (int i = 0; i < 2; ++i) {
            CCArmature* armature = CCArmature::create("hero");
            EXPECT_NE(armature, nullptr);
            if (armature == nullptr) continue;
            armature->getAnimation()->play("wave");
            step(armature, 35);
        }
        drainPool();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(ArmatureDataMistakesTest, EachMistakeIsOneLineNamingTheFileAndTheSoundPartIsRead) {
    addRedFrame();
    for (const Mistake& m : mistakes()) {
        for (bool async : {false, true}) {
            if (async && !m.asyncToo) continue;
            SCOPED_TRACE(std::string(m.name) + (async ? " (loader thread)" : " (at once)"));
            manager()->removeAll();
            const std::string path = std::string(async ? "async/" : "sync/") + m.name + m.extension;
            if (!m.missing) write(path, m.text);
            const std::string full = CCFileUtils::sharedFileUtils()->fullPathForFilename(path.c_str());

            const std::string log = read(path, async);
            for (const std::string& line : m.lines) {
                EXPECT_EQ(occurrences(log, "Engine: armature export " + full + ": " + line + "\n"), 1) << log;
            }
            EXPECT_EQ(occurrences(log, "Engine: "), static_cast<int>(m.lines.size())) << log;
            EXPECT_EQ(manager()->getArmatureData("hero") != nullptr, m.armature);
            EXPECT_EQ(storedTracks(), m.tracks != nullptr ? m.tracks : "(none)");

            // Read again (the reader forgets the files it read with the data):
            // the same file and mistake are not said twice.
            manager()->removeAll();
            EXPECT_EQ(occurrences(read(path, async), "Engine: "), 0);

            if (!m.armature || m.tracks == nullptr || m.tracks[0] == '\0') continue;
            // Played, the data says nothing more: not once per frame, loop or armature.
            EXPECT_EQ(occurrences(buildAndPlay(), "Engine: "), 0);
        }
    }

    // What the lines say is left: a bone whose parent is missing, or which is
    // its own ancestor, is a root bone, and a key frame that shows a display
    // the bone lacks shows nothing.
    manager()->removeAll();
    write("orphan.json", with(kJsonHero, R"("parent":"body")", R"("parent":"shoulder")"));
    read("orphan.json", false);
    CCArmature* orphan = CCArmature::create("hero");
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->getBone("arm")->getParentBone(), nullptr);
    // Reached from a bone outside it (leg, listed first), the loop is still cut
    // above the bone of it listed first.
    manager()->removeAll();
    write("loop.json", R"({"armature_data":[{"name":"loop","version":0.5,"bone_data":[
 {"name":"leg","parent":"body"},{"name":"body","parent":"arm"},{"name":"arm","parent":"body"}]}]})");
    read("loop.json", false);
    CCArmature* loop = CCArmature::create("loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->getBone("body")->getParentBone(), nullptr);
    EXPECT_EQ(loop->getBone("arm")->getParentBone(), loop->getBone("body"));
    EXPECT_EQ(loop->getBone("leg")->getParentBone(), loop->getBone("body"));
    manager()->removeAll();
    write("blank.json", with(kJsonHero, R"("fi":5,"dI":0)", R"("fi":5,"dI":2)"));
    read("blank.json", false);
    CCArmature* blank = CCArmature::create("hero");
    ASSERT_NE(blank, nullptr);
    blank->getAnimation()->play("wave");
    step(blank, 2);
    EXPECT_EQ(blank->getBone("arm")->getDisplayManager()->getCurrentDisplayIndex(), 0);
    step(blank, 5);
    EXPECT_EQ(blank->getBone("arm")->getDisplayManager()->getCurrentDisplayIndex(), -1);
    drainPool();
}

// Key frames written out of frame order play in frame order: each shows its
// values at its own frame, and the movement's last one ends it.
TEST_F(ArmatureDataMistakesTest, KeyFramesOutOfOrderPlayInFrameOrder) {
    write("order.json", R"({"armature_data":[{"name":"o","version":0.5,"bone_data":[{"name":"b"}]}],
     "animation_data":[{"name":"o","mov_data":[{"name":"m","dr":10,"lp":true,"mov_bone_data":[
      {"name":"b","frame_data":[{"fi":10,"x":10,"dI":-1},{"fi":0,"x":0,"dI":-1},{"fi":5,"x":50,"dI":-1},
                                {"fi":5,"x":60,"dI":-1}]}]}]}]})");
    testing::internal::CaptureStdout();
    manager()->addArmatureFileInfo("order.json");
    testing::internal::GetCapturedStdout();
    CCMovementBoneData* track = manager()->getAnimationData("o")->getMovement("m")->getMovementBone("b");
    std::string order;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(&track->frames, object) {
        const CCFrameData* frame = static_cast<CCFrameData*>(object);
        order += std::to_string(frame->frameIndex) + "=" + std::to_string(static_cast<int>(frame->x)) + " ";
    }
    // Frames of one index keep the order they were written in.
    EXPECT_EQ(order, "0=0 5=50 5=60 10=10 ");
    CCArmature* armature = CCArmature::create("o");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("m");
    std::string xs;
    for (int i = 0; i < 10; ++i) {
        step(armature);
        xs += std::to_string(static_cast<int>(armature->getBone("b")->getTweenData()->x + 0.5f)) + " ";
    }
    // Frames 0 to 9: from 0 towards 50 at frame 5, then from the second key
    // frame there (60) towards 10.
    EXPECT_EQ(xs, "0 10 20 30 40 50 50 40 30 20 ");
    drainPool();
}

// An XML number that is no finite float ("nan", "inf", or past the float
// range) was taken as read: one such key frame value gave its bone a pose of
// NaN or infinities, the armature's box and anchor point followed, and with
// them every bone of the armature left the screen, without a word. Such a
// value is read as absent, and the file says so in one line.
TEST_F(ArmatureDataMistakesTest, AnXmlNumberThatIsNoFiniteFloatIsReadAsAbsent) {
    addRedFrame();
    struct Case {
        const char* attribute;
        const char* text;
    };
    const Case cases[] = {{"engine_x", "nan"}, {"engine_x", "inf"}, {"engine_y", "-inf"}, {"engine_x", "1e39"},
                          {"cX", "nan"},       {"kX", "-1e999"},    {"kY", "NAN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attribute << "=" << c.text);
        CCLogOnceForgetAll();
        manager()->removeAll();
        const std::string path = std::string("finite/") + c.attribute + "-" + c.text + ".xml";
        write(path, with(kXmlHero, R"(<b name="body"><f dr="10"/></b>)",
                         std::string(R"(<b name="body"><f dr="10" )") + c.attribute + "=\"" + c.text + "\"/></b>"));
        const std::string full = CCFileUtils::sharedFileUtils()->fullPathForFilename(path.c_str());
        const std::string log = read(path, false);
        EXPECT_EQ(log, "Engine: armature export " + full + ": line 11: " + c.attribute + "=\"" + c.text +
                           "\" is no finite number; read as absent\n");
        CCMovementBoneData* body = manager()->getAnimationData("hero")->getMovement("wave")->getMovementBone("body");
        CCFrameData* first = static_cast<CCFrameData*>(body->frames.objectAtIndex(0));
        EXPECT_EQ(first->x, 0.0f);
        EXPECT_EQ(first->y, 0.0f);
        EXPECT_EQ(first->scaleX, 1.0f);
        EXPECT_EQ(first->skewX, 0.0f);
        EXPECT_EQ(first->skewY, 0.0f);

        CCArmature* armature = CCArmature::create("hero");
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("wave");
        step(armature, 3);
        const CCAffineTransform t = armature->nodeToParentTransform();
        for (float v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) EXPECT_TRUE(std::isfinite(v)) << v;
        const CCBaseData* arm = armature->getBone("arm")->getWorldInfo();
        EXPECT_TRUE(std::isfinite(arm->x) && std::isfinite(arm->y)) << arm->x << ", " << arm->y;
    }
    drainPool();
}

TEST_F(ArmatureDataMistakesTest, AMissingDisplayTheReaderCouldNotSeeIsSaidOnceWhenPlayed) {
    // The animation is read before its armature: on reading there is nothing
    // to check it against, so the bone says it, once for every armature and frame.
    addRedFrame();
    const std::string json = with(kJsonHero, R"("fi":5,"dI":0)", R"("fi":5,"dI":3)");
    const std::size_t cut = json.find(",\n \"animation_data\"");
    write("split/moves.json", "{" + json.substr(cut + 1));
    write("split/bones.json", json.substr(0, cut) + "}");
    const std::string moves = read("split/moves.json", false);
    const std::string bones = read("split/bones.json", false);
    EXPECT_EQ(occurrences(moves + bones, "Engine: "), 0) << moves << bones;
    ASSERT_NE(manager()->getArmatureData("hero"), nullptr);
    ASSERT_NE(manager()->getAnimationData("hero"), nullptr);

    std::string log = buildAndPlay();
    log += buildAndPlay();
    EXPECT_EQ(occurrences(log, "Engine: armature \"hero\", bone \"arm\": no display 3 (it has 1), hidden instead\n"), 1)
        << log;
    EXPECT_EQ(occurrences(log, "Engine: "), 1) << log;
}

// A sprite display whose frame no sprite sheet loaded gives an empty skin. The
// line that says so names the armature, the bone and the frame, once however
// many armatures are built from the data: before, each armature built said
// it twice for every such bone (once for the sprite, once for the display).
TEST_F(ArmatureDataMistakesTest, AMissingSpriteFrameIsSaidOnceForAllArmaturesBuilt) {
    CCLogOnceForgetAll();
    write("frameless.json", kJsonHero);
    EXPECT_EQ(occurrences(read("frameless.json", false), "Engine: "), 0);
    std::string log = buildAndPlay();
    log += buildAndPlay();
    for (const char* bone : {"body", "arm"}) {
        EXPECT_EQ(occurrences(log, std::string("Engine: armature \"hero\", bone \"") + bone +
                                       "\": no sprite frame red.png is loaded; the display stays empty\n"),
                  1)
            << log;
    }
    EXPECT_EQ(occurrences(log, "Engine: "), 2) << log;
    CCArmature* armature = CCArmature::create("hero");
    ASSERT_NE(armature, nullptr);
    EXPECT_NE(armature->getBone("arm")->getDisplayManager()->getDisplayNode(), nullptr) << "an empty skin";
    drainPool();
}

// A display that cannot be built (a particle file that does not load, an
// armature shown inside itself) is said once, naming the armature and the bone,
// however many armatures are built: each build said it again.
TEST_F(ArmatureDataMistakesTest, ADisplayThatCannotBeBuiltIsSaidOnce) {
    struct Case {
        const char* name;
        const char* display;  // the display_data of bone "arm"
        const char* line;
    };
    const Case cases[] = {
        {"particle file missing", R"({"displayType":2,"plist":"nowhere.plist"})",
         "Engine: armature \"hero\", bone \"arm\": the particle file "},
        {"itself inside itself", R"({"displayType":1,"name":"hero"})",
         "Engine: armature \"hero\", bone \"arm\": armature hero would show itself inside itself, not shown\n"},
        {"armature not loaded", R"({"displayType":1,"name":"nobody"})",
         "Engine: armature \"hero\", bone \"arm\": no armature named nobody is loaded, not shown\n"},
        {"particle without a file", R"({"displayType":2})",
         "Engine: armature \"hero\", bone \"arm\": a particle display names no particle file, not shown\n"},
        {"particle with an empty file name", R"({"displayType":2,"plist":""})",
         "Engine: armature \"hero\", bone \"arm\": a particle display names no particle file, not shown\n"},
    };
    addRedFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCLogOnceForgetAll();
        manager()->removeAll();
        const std::string path = std::string("display/") + c.name + ".json";
        write(path, with(kJsonHero, R"({"name":"arm","parent":"body","display_data":[{"name":"red.png"}]})",
                         std::string(R"({"name":"arm","parent":"body","display_data":[)") + c.display + "]}"));
        read(path, false);
        std::string log = buildAndPlay();
        log += buildAndPlay();
        EXPECT_EQ(occurrences(log, c.line), 1) << log;
        EXPECT_EQ(occurrences(log, "bone arm"), 0) << log;
        // Nothing else is said again at every armature built.
        EXPECT_LE(occurrences(log, "Engine: "), 2) << log;
    }
}

}  // namespace

// ArmatureDisplayTest.cpp: what bones show: skins drawn through the shared
// atlas and read back as pixels, display switching between a sprite, a nested
// armature and a particle system, nesting cycles in data, missing frames, the
// hit test, and collider shapes on a physics body.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ArmatureRuntimeFixture.h"
#include "support/ChildProcess.h"
#include "actions/CCActionGrid3D.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDecorativeDisplay.h"
#include "armature/display/CCDisplayBuilder.h"
#include "armature/display/CCDisplayManager.h"
#include "armature/display/CCSkin.h"
#include "armature/physics/CCColliderDetector.h"
#include "base/CCPointExtension.h"
#include "director/CCDirector.h"
#include "effects/CCGrid.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "shaders/ccGLStateCache.h"
#include "support/ccLogOnce.h"
#include "textures/CCTextureAtlas.h"

using render_test::Pixel;
using render_test::pixelNear;

namespace {

// "knight": body shows red.png (display 0), the "blade" armature (1) or sparks
// (2); blade's own bone shows red.png. "ouroboros" shows itself.
const char* kKnight = R"({
 "armature_data":[
  {"name":"knight","version":0.3,"bone_data":[
   {"name":"body","display_data":[
     {"displayType":0,"name":"red.png","skin_data":[{"x":0,"y":0}]},
     {"displayType":1,"name":"blade"},
     {"displayType":2,"plist":"sparks.plist"}]}]},
  {"name":"blade","version":0.3,"bone_data":[
   {"name":"edge","display_data":[{"displayType":0,"name":"red.png","skin_data":[{"x":6,"y":0}]}]}]},
  {"name":"ouroboros","version":0.3,"bone_data":[
   {"name":"self","display_data":[{"displayType":1,"name":"ouroboros"}]}]},
  {"name":"trio","version":0.3,"bone_data":[
   {"name":"a","z":0,"display_data":[{"displayType":0,"name":"red.png","skin_data":[{"x":-8}]}]},
   {"name":"b","z":1,"display_data":[{"displayType":0,"name":"red.png","skin_data":[{"x":0}]}]},
   {"name":"c","z":2,"display_data":[{"displayType":0,"name":"red.png","skin_data":[{"x":8}]}]}]},
  {"name":"ghost","version":0.3,"bone_data":[
   {"name":"g","display_data":[{"displayType":0,"name":"missing.png"}]}]}],
 "animation_data":[
  {"name":"knight","mov_data":[{"name":"stand","dr":2,"to":0,"mov_bone_data":[
     {"name":"body","frame_data":[{"fi":0,"dI":0},{"fi":2,"dI":0}]}]}]},
  {"name":"blade","mov_data":[{"name":"swing","dr":4,"to":0,"mov_bone_data":[
     {"name":"edge","frame_data":[{"fi":0,"x":0,"dI":0},{"fi":4,"x":8,"dI":0}]}]}]},
  {"name":"ouroboros","mov_data":[{"name":"m","dr":2,"mov_bone_data":[
     {"name":"self","frame_data":[{"fi":0,"dI":0}]}]}]},
  {"name":"trio","mov_data":[{"name":"show","dr":1,"mov_bone_data":[
     {"name":"a","frame_data":[{"fi":0,"dI":0}]},{"name":"b","frame_data":[{"fi":0,"dI":0}]},
     {"name":"c","frame_data":[{"fi":0,"dI":0}]}]}]},
  {"name":"ghost","mov_data":[]}],
 "texture_data":[{"name":"red","width":4,"height":4,"pX":0.5,"pY":0.5,
   "contour_data":[{"vertex":[{"x":-2,"y":-2},{"x":2,"y":-2},{"x":2,"y":2},{"x":-2,"y":2}]}]}]
})";

const char* kSparks =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>maxParticles</key><string>5</string><key>duration</key><real>-1</real>"
    "<key>particleLifespan</key><real>1</real></dict></plist>\n";

// "crowd": 100 bones, each showing red.png from the first frame.
std::string crowdExport() {
    std::string bones;
    std::string tracks;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "\"c" + std::to_string(i) + "\"";
        bones += std::string(i > 0 ? "," : "") + "{\"name\":" + name + ",\"x\":" + std::to_string(i % 10 - 5) +
                 ",\"display_data\":[{\"displayType\":0,\"name\":\"red.png\"}]}";
        tracks += std::string(i > 0 ? "," : "") + "{\"name\":" + name + ",\"frame_data\":[{\"fi\":0,\"dI\":0}]}";
    }
    return R"({"armature_data":[{"name":"crowd","version":0.3,"bone_data":[)" + bones +
           R"(]}],"animation_data":[{"name":"crowd","mov_data":[{"name":"all","dr":1,"mov_bone_data":[)" +
           tracks + "]}]}]}";
}

// Resident memory of this process, in KiB.
long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class ArmatureDisplayTest : public ArmatureRuntimeTest {
protected:
    void SetUp() override {
        ArmatureRuntimeTest::SetUp();
        addRedFrame();
        write("sparks.plist", kSparks);
        load(kKnight);
    }

    // The knight's body shows `shown` as its nested armature.
    static void showInBody(CCArmature* knight, CCArmature* shown) {
        CCBone* body = knight->getBone("body");
        body->getDisplayManager()->getDecorativeDisplay(1)->setDisplay(shown);
        body->switchDisplay(1, true);
    }
    // Undoes showInBody on each knight: the loops hold the armatures themselves.
    static void cutBodies(std::initializer_list<CCArmature*> knights) {
        for (CCArmature* knight : knights) {
            knight->getBone("body")->switchDisplay(-1, true);
            knight->getBone("body")->getDisplayManager()->getDecorativeDisplay(1)->setDisplay(nullptr);
        }
    }
};

}  // namespace

TEST_F(ArmatureDisplayTest, SkinIsDrawnWhereItsBonePutsIt) {
    CCArmature* armature = CCArmature::create("knight");
    ASSERT_NE(armature, nullptr);
    CCBone* body = armature->getBone("body");
    CCSkin* skin = dynamic_cast<CCSkin*>(body->getDisplayManager()->getDisplayNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getDisplayName(), "red.png");
    EXPECT_NE(skin->getTextureAtlas(), nullptr);
    // The box is the skin's 4 x 4 pixels around the bone; the anchor lands on the origin.
    const CCRect box = armature->boundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, -2);
    EXPECT_FLOAT_EQ(box.size.width, 4);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().x, 0.5f);

    armature->setPosition(ccp(32, 32));
    drawFrame(armature);
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(31, 31), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(36, 32), Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(pixelNear(readPixel(10, 10), Pixel{0, 0, 0, 0}));
    // The atlas is emptied after the frame's flush.
    EXPECT_EQ(skin->getTextureAtlas()->getTotalQuads(), 0u);

    // The bone's hit test uses the skin's world place.
    EXPECT_EQ(armature->getBoneAtPoint(32, 32), body);
    EXPECT_EQ(armature->getBoneAtPoint(50, 50), nullptr);
    body->getDisplayManager()->setVisible(false);
    EXPECT_EQ(armature->getBoneAtPoint(32, 32), nullptr);
    drawFrame(armature);
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{0, 0, 0, 0}));
}

TEST_F(ArmatureDisplayTest, SpritesOfOneAtlasBatchUntilABlendTypeSplitsThem) {
    CCArmature* armature = CCArmature::create("trio");
    ASSERT_NE(armature, nullptr);
    armature->setPosition(ccp(32, 32));
    g_uNumberOfDraws = 0;
    drawFrame(armature);
    EXPECT_EQ(g_uNumberOfDraws, 1u);
    EXPECT_TRUE(pixelNear(readPixel(24, 32), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(40, 32), Pixel{255, 0, 0, 255}));

    // Additive in the middle: three calls, the middle one adding onto the clear colour.
    armature->getBone("b")->setBlendType(8);
    g_uNumberOfDraws = 0;
    drawFrame(armature);
    EXPECT_EQ(g_uNumberOfDraws, 3u);
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(24, 32), Pixel{255, 0, 0, 255}));
}

TEST_F(ArmatureDisplayTest, SwitchingBetweenSpriteArmatureAndParticles) {
    CCArmature* armature = CCArmature::create("knight");
    ASSERT_NE(armature, nullptr);
    CCBone* body = armature->getBone("body");
    CCDisplayManager* displays = body->getDisplayManager();
    ASSERT_EQ(displays->getDecorativeDisplayList()->count(), 3u);

    body->switchDisplay(1, true);
    CCArmature* blade = body->getChildArmature();
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(displays->getDisplayNode(), blade);
    EXPECT_EQ(blade->getName(), "body_armatureChild");
    EXPECT_EQ(blade->getParentBone(), body);
    // The nested armature is advanced by its host's frames.
    blade->getAnimation()->play("swing");
    step(armature, 3);  // played time 2: edge at 4
    EXPECT_NEAR(blade->getBone("edge")->getWorldInfo()->x, 4, 1e-4);
    // And drawn into its host's batch: the skin sits 6 further on, centred at 32 + 10.
    armature->setPosition(ccp(32, 32));
    drawFrame(armature);
    EXPECT_TRUE(pixelNear(readPixel(42, 32), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{0, 0, 0, 0}));

    // Forced: the key frames (display 0) leave the display alone.
    step(armature, 3);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 1);

    body->switchDisplay(2, true);
    EXPECT_EQ(body->getChildArmature(), nullptr);
    CCParticleSystemQuad* sparks = dynamic_cast<CCParticleSystemQuad*>(displays->getDisplayNode());
    ASSERT_NE(sparks, nullptr);
    step(armature, 2);
    drawFrame(armature);

    body->switchDisplay(-1, true);
    EXPECT_EQ(displays->getDisplayNode(), nullptr);
    EXPECT_EQ(displays->getCurrentDecorativeDisplay(), nullptr);
    EXPECT_FALSE(displays->hitTest(32, 32));
    EXPECT_EQ(displays->displayBoundingBox().size.width, 0);
    body->switchDisplay(0, false);
    EXPECT_NE(dynamic_cast<CCSkin*>(displays->getDisplayNode()), nullptr);
}

TEST_F(ArmatureDisplayTest, NestingCyclesAndMissingFramesStaySafe) {
    CCArmature* ouroboros = CCArmature::create("ouroboros");
    ASSERT_NE(ouroboros, nullptr);
    // An armature that shows itself is refused at once, not nested to the cap.
    EXPECT_EQ(ouroboros->getBone("self")->getChildArmature(), nullptr);
    step(ouroboros, 2);
    drawFrame(ouroboros);

    CCArmature* ghost = CCArmature::create("ghost");
    ASSERT_NE(ghost, nullptr);
    ghost->getBone("g")->switchDisplay(0, true);
    CCSkin* skin = dynamic_cast<CCSkin*>(ghost->getBone("g")->getDisplayManager()->getDisplayNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getTextureAtlas(), nullptr);
    drawFrame(ghost);
    // An armature with no bones at all.
    EXPECT_EQ(CCDisplayBuilder::stripExtension("a.b.png"), "a.b");
    EXPECT_EQ(CCDisplayBuilder::stripExtension("plain"), "plain");
}

TEST_F(ArmatureDisplayTest, CollidersAreSensorShapesOnTheBody) {
    CCArmature* armature = CCArmature::create("knight");
    ASSERT_NE(armature, nullptr);
    CCBone* body = armature->getBone("body");
    EXPECT_EQ(armature->getShapeList(), nullptr);
    ASSERT_NE(body->getColliderBodyList(), nullptr);

    cpSpace* space = cpSpaceNew();
    cpBody* physics = cpSpaceAddBody(space, cpBodyNew(1, 1));
    armature->setBody(physics);
    armature->setBody(physics);  // the same body again changes nothing
    EXPECT_EQ(cpBodyGetUserData(physics), armature);
    CCArray* shapes = armature->getShapeList();
    ASSERT_NE(shapes, nullptr);
    ASSERT_EQ(shapes->count(), 1u);
    cpShape* shape = static_cast<ColliderBody*>(shapes->objectAtIndex(0))->getShape();
    EXPECT_TRUE(cpShapeGetSensor(shape));
    EXPECT_EQ(cpShapeGetUserData(shape), body);
    EXPECT_TRUE(cpSpaceContainsShape(space, shape));

    // The shapes follow the bone: moved by the armature's position.
    armature->setPosition(ccp(100, 0));
    drawFrame(armature);  // the traversal rebuilds the armature's transform
    step(armature, 1);
    const cpBB bounds = cpShapeCacheBB(shape);
    EXPECT_NEAR(bounds.l, 98, 1e-3);
    EXPECT_NEAR(bounds.r, 102, 1e-3);

    // Hidden: the shape leaves the space; shown again: it returns once.
    body->switchDisplay(-1, true);
    EXPECT_FALSE(cpSpaceContainsShape(space, shape));
    EXPECT_EQ(armature->getShapeList()->count(), 0u);
    body->switchDisplay(0, true);
    EXPECT_TRUE(cpSpaceContainsShape(space, shape));
    cpSpaceStep(space, 1.0 / 60);

    // Taking the body away removes and frees the shapes; the space can then go.
    armature->setBody(nullptr);
    EXPECT_EQ(armature->getShapeList(), nullptr);
    EXPECT_EQ(static_cast<ColliderBody*>(body->getColliderBodyList()->objectAtIndex(0))->getShape(), nullptr);
    cpSpaceRemoveBody(space, physics);
    cpBodyFree(physics);
    cpSpaceFree(space);
}

namespace {
// Empties the data manager from inside a movement handler.
class Purger : public CCObject {
public:
    void onMovement(CCArmature* armature, MovementEventType type, const char* movementID) {
        (void)armature;
        (void)type;
        (void)movementID;
        CCArmatureDataManager::purge();
        ++calls;
    }
    int calls = 0;
};
}  // namespace

TEST_F(ArmatureDisplayTest, AnArmatureOnStageOutlivesTheDataItWasBuiltFrom) {
    struct Case {
        const char* name;
        void (*drop)();
    };
    const Case cases[] = {
        {"purge", [] { CCArmatureDataManager::purge(); }},
        {"remove all", [] { CCArmatureDataManager::sharedArmatureDataManager()->removeAll(); }},
        {"remove each record",
         [] {
             CCArmatureDataManager* data = CCArmatureDataManager::sharedArmatureDataManager();
             for (const char* name : {"knight", "blade"}) {
                 data->removeArmatureData(name);
                 data->removeAnimationData(name);
             }
             data->removeTextureData("red");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(kKnight);
        CCArmature* armature = CCArmature::create("knight");
        ASSERT_NE(armature, nullptr);
        armature->retain();
        armature->getAnimation()->play("stand");
        // A nested armature too: its records go with the same purge.
        CCArmature* nested = CCArmature::create("knight");
        ASSERT_NE(nested, nullptr);
        nested->retain();
        nested->getBone("body")->switchDisplay(1, true);
        nested->setPosition(ccp(32, 32));
        armature->setPosition(ccp(32, 32));
        drawFrame(armature);

        c.drop();
        drainPool();
        for (int frame = 0; frame < 3; ++frame) {
            step(armature);
            step(nested);
            drawFrame(armature);
            EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{255, 0, 0, 255}));
            drawFrame(nested);
            EXPECT_TRUE(pixelNear(readPixel(38, 32), Pixel{255, 0, 0, 255}));
        }
        armature->getAnimation()->play("stand");
        step(armature, 3);
        nested->release();
        armature->release();
        // The sheet goes with a purge: the frame returns for the next case.
        addRedFrame();
    }

    // From the armature's own movement handler, in the middle of its update.
    load(kKnight);
    CCArmature* armature = CCArmature::create("knight");
    ASSERT_NE(armature, nullptr);
    armature->retain();
    armature->setPosition(ccp(32, 32));
    Purger* purger = new Purger();
    armature->getAnimation()->setMovementEventCallFunc(purger, movementEvent_selector(Purger::onMovement));
    armature->getAnimation()->play("stand", -1, -1, 1);
    for (int frame = 0; frame < 6; ++frame) {
        step(armature);
        drainPool();
        drawFrame(armature);
        EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{255, 0, 0, 255}));
    }
    EXPECT_GT(purger->calls, 0);
    armature->release();
    purger->release();
}

namespace {
// Armature records in JSON: each entry is a name and the armature names its
// bones show (one bone per name); an empty list gives one sprite bone.
std::string nestingExport(const std::vector<std::pair<std::string, std::vector<std::string>>>& armatures) {
    std::string text = "{\"armature_data\":[";
    for (size_t i = 0; i < armatures.size(); ++i) {
        text += std::string(i > 0 ? "," : "") + "{\"name\":\"" + armatures[i].first +
                "\",\"version\":0.3,\"bone_data\":[";
        const std::vector<std::string>& shown = armatures[i].second;
        if (shown.empty()) {
            text += "{\"name\":\"leaf\",\"display_data\":[{\"displayType\":0,\"name\":\"red.png\"}]}";
        }
        for (size_t b = 0; b < shown.size(); ++b) {
            text += std::string(b > 0 ? "," : "") + "{\"name\":\"b" + std::to_string(b) +
                    "\",\"display_data\":[{\"displayType\":1,\"name\":\"" + shown[b] + "\"}]}";
        }
        text += "]}";
    }
    return text + "]}";
}

// Armatures and bones in the tree under (and including) the armature.
int countNodes(CCArmature* armature) {
    int nodes = 1;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(armature->getBoneDic(), element) {
        CCBone* bone = static_cast<CCBone*>(element->getObject());
        ++nodes;
        CCObject* item = nullptr;
        CCARRAY_FOREACH(bone->getDisplayManager()->getDecorativeDisplayList(), item) {
            CCArmature* nested = dynamic_cast<CCArmature*>(static_cast<CCDecorativeDisplay*>(item)->getDisplay());
            if (nested != nullptr) nodes += countNodes(nested);
        }
    }
    return nodes;
}
}  // namespace

TEST_F(ArmatureDisplayTest, DisplayCyclesAreRefusedAndNestedBuildsStayBounded) {
    // Cycles through one, two and three armatures, some with two bones on the cycle.
    load(nestingExport({{"twins", {"twins", "twins"}},
                        {"ping", {"pong", "pong"}},
                        {"pong", {"ping", "ping"}},
                        {"x", {"y"}},
                        {"y", {"z", "leafy"}},
                        {"z", {"x", "x", "x"}},
                        {"leafy", {}}}));
    struct Cycle {
        const char* name;
        int nodes;  // armatures and bones left once the cycle is cut
    };
    const Cycle cycles[] = {{"twins", 3}, {"ping", 9}, {"x", 11}};
    for (const Cycle& c : cycles) {
        SCOPED_TRACE(c.name);
        CCArmature* armature = CCArmature::create(c.name);
        ASSERT_NE(armature, nullptr);
        EXPECT_EQ(countNodes(armature), c.nodes);
        step(armature, 2);
        drawFrame(armature);
    }

    // No cycle but a wide tree: 16 levels of three bones, each showing the
    // next level, would make 3^16 armatures.
    std::vector<std::pair<std::string, std::vector<std::string>>> levels;
    for (int level = 0; level < 16; ++level) {
        const std::string next = "level" + std::to_string(level + 1);
        levels.push_back({"level" + std::to_string(level), {next, next, next}});
    }
    levels.push_back({"level16", {}});
    load(nestingExport(levels));
    CCArmature* wide = CCArmature::create("level0");
    ASSERT_NE(wide, nullptr);
    const int nodes = countNodes(wide);
    EXPECT_GT(nodes, CCArmature::kMaxNodesPerBuild / 2);
    EXPECT_LE(nodes, CCArmature::kMaxNodesPerBuild + 64);
    // The budget belongs to one build: the next armature gets a whole one.
    CCArmature* again = CCArmature::create("level12");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(countNodes(again), 322);  // level n: 1 + 3 × (1 + level n+1), level16: 2
}

// A bone passes its colour to its display, and an armature passes its colour
// to its bones: a display that is the bone's armature, or an armature that
// shows it, went round that loop until the stack overflowed, on being shown
// and on every colour change. The colour is passed round once, with a line.
TEST_F(ArmatureDisplayTest, ADisplayThatHoldsTheArmatureTakesItsColourOnce) {
    for (const bool eachInTheOther : {false, true}) {
        SCOPED_TRACE(eachInTheOther ? "two armatures, each shown in the other" : "an armature shown in itself");
        CCLogOnceForgetAll();  // each case says its line
        CCArmature* armature = CCArmature::create("knight");
        CCArmature* other = CCArmature::create("knight");
        ASSERT_NE(armature, nullptr);
        ASSERT_NE(other, nullptr);
        testing::internal::CaptureStdout();
        showInBody(armature, eachInTheOther ? other : armature);
        if (eachInTheOther) showInBody(other, armature);
        armature->setColor(ccc3(0, 255, 0));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("CCBone::refreshDisplayColor: a bone's display holds the bone's armature"),
                  std::string::npos)
            << log;
        EXPECT_EQ(armature->getDisplayedColor().g, 255);
        EXPECT_EQ(armature->getDisplayedColor().r, 0);

        cutBodies({armature, other});
    }
}

// A bone steps the armature it shows, and the armature steps its bones: an
// armature shown in itself, or two each shown in the other, went round that
// loop until the stack overflowed. The loop is stepped once, with a line, and
// the armature still plays.
TEST_F(ArmatureDisplayTest, ADisplayThatHoldsTheArmatureIsSteppedOnce) {
    for (const bool eachInTheOther : {false, true}) {
        SCOPED_TRACE(eachInTheOther ? "two armatures, each shown in the other" : "an armature shown in itself");
        CCLogOnceForgetAll();  // each case says its line
        CCArmature* armature = CCArmature::create("knight");
        CCArmature* other = CCArmature::create("knight");
        ASSERT_NE(armature, nullptr);
        ASSERT_NE(other, nullptr);
        showInBody(armature, eachInTheOther ? other : armature);
        if (eachInTheOther) showInBody(other, armature);
        armature->getAnimation()->play("stand");
        testing::internal::CaptureStdout();
        step(armature, 3);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("CCArmature::update: a display of its bones holds the armature itself"), std::string::npos)
            << log;
        EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "stand");

        cutBodies({armature, other});
    }
}

// A bone's display is drawn from its armature's own drawing, and a caller may
// give a bone a display that holds the armature: as a child of the display
// node, as the nested armature itself, or two armatures each shown in the
// other. Drawing went round that loop until the stack overflowed; the loop is
// drawn once, with a line, and the armature's own skins still show.
TEST_F(ArmatureDisplayTest, ADisplayThatHoldsTheArmatureIsDrawnOnce) {
    enum class Loop { ChildOfTheParticles, ItsOwnNestedArmature, EachInTheOther };
    const struct {
        const char* name;
        Loop loop;
    } cases[] = {{"the armature a child of its bone's particle display", Loop::ChildOfTheParticles},
                 {"the armature the nested armature of its own bone", Loop::ItsOwnNestedArmature},
                 {"two armatures, each the nested armature of the other's bone", Loop::EachInTheOther}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCLogOnceForgetAll();  // each case says its line
        CCArmature* armature = CCArmature::create("knight");
        ASSERT_NE(armature, nullptr);
        armature->setPosition(ccp(32, 32));
        // "trio" keeps its red skins at 24, 32 and 40 while the knight's body loops.
        CCArmature* trio = CCArmature::create("trio");
        ASSERT_NE(trio, nullptr);
        trio->getAnimation()->play("show");
        step(trio, 1);
        CCBone* body = armature->getBone("body");
        CCArmature* other = CCArmature::create("knight");
        ASSERT_NE(other, nullptr);
        switch (c.loop) {
            case Loop::ChildOfTheParticles:
                body->switchDisplay(2, true);
                ASSERT_NE(body->getDisplayManager()->getDisplayNode(), nullptr);
                body->getDisplayManager()->getDisplayNode()->addChild(armature);
                break;
            case Loop::ItsOwnNestedArmature:
                showInBody(armature, armature);
                break;
            case Loop::EachInTheOther:
                showInBody(armature, other);
                showInBody(other, armature);
                break;
        }
        armature->addChild(trio);

        testing::internal::CaptureStdout();
        drawFrame(armature);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("CCArmature::draw: a display of its bones holds the armature itself"), std::string::npos)
            << log;
        EXPECT_TRUE(pixelNear(readPixel(24, 32), Pixel{255, 0, 0, 255}));
        EXPECT_TRUE(pixelNear(readPixel(40, 32), Pixel{255, 0, 0, 255}));

        if (c.loop == Loop::ChildOfTheParticles) armature->removeFromParentAndCleanup(true);
        cutBodies({armature, other});
    }
}

TEST_F(ArmatureDisplayTest, AGridActionOnAnArmatureDrawsItThroughTheGrid) {
    CCDirector* director = CCDirector::sharedDirector();
    director->setProjection(kCCDirectorProjection2D);
    CCNode* parent = CCNode::create();
    parent->setPosition(ccp(8, 4));
    CCArmature* armature = CCArmature::create("knight");
    ASSERT_NE(armature, nullptr);
    armature->setPosition(ccp(32, 32));
    parent->addChild(armature);
    drawFrame(parent);
    EXPECT_TRUE(pixelNear(readPixel(40, 36), Pixel{255, 0, 0, 255}));

    // A flat wave: the picture goes through the grid's texture unchanged. The
    // capture draws the armature with its own transform only, in window pixels,
    // and the grid is laid over the window: the parent's move does not apply.
    CCWaves3D* waves = CCWaves3D::create(1, CCSize(8, 8), 1, 0);
    waves->startWithTarget(armature);
    waves->update(0.5f);
    ASSERT_NE(armature->getGrid(), nullptr);
    ASSERT_TRUE(armature->getGrid()->isActive());
    drawFrame(parent);
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(40, 36), Pixel{0, 0, 0, 0}));

    // A grid that stopped leaves the armature drawn in place again.
    armature->getGrid()->setActive(false);
    drawFrame(parent);
    EXPECT_TRUE(pixelNear(readPixel(40, 36), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{0, 0, 0, 0}));
}

TEST_F(ArmatureDisplayTest, AHostedArmatureDrawnWithoutItsHostDrawsItselfWithABoundedAtlas) {
    // A weapon made with the knight's body as its host, on the stage by itself.
    struct Case {
        const char* what;
        bool hostOnStage;
        bool hostVisible;
    };
    const Case cases[] = {{"host off the stage", false, true},
                          {"host hidden", true, false},
                          {"host shown elsewhere", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCNode* scene = CCNode::create();
        CCArmature* knight = CCArmature::create("knight");
        ASSERT_NE(knight, nullptr);
        knight->setPosition(ccp(8, 56));
        CCArmature* weapon = CCArmature::create("trio", knight->getBone("body"));
        ASSERT_NE(weapon, nullptr);
        weapon->setPosition(ccp(32, 32));
        scene->addChild(weapon);
        if (c.hostOnStage) {
            knight->setVisible(c.hostVisible);
            scene->addChild(knight);
        }
        CCSkin* skin = dynamic_cast<CCSkin*>(weapon->getBone("b")->getDisplayManager()->getDisplayNode());
        ASSERT_NE(skin, nullptr);
        for (int frame = 0; frame < 5; ++frame) {
            drawFrame(scene);
            EXPECT_EQ(skin->getTextureAtlas()->getTotalQuads(), 0u);
        }
        // Drawn where it stands.
        EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{255, 0, 0, 255}));
        EXPECT_TRUE(pixelNear(readPixel(40, 32), Pixel{255, 0, 0, 255}));
        EXPECT_TRUE(pixelNear(readPixel(32, 44), Pixel{0, 0, 0, 0}));
    }


    // Resident memory over many frames, measured in a child process whose
    // allocator reuses freed blocks at once (under the sanitizers it would
    // otherwise hold them back, and the figure would grow by the frames' churn).
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":quarantine_size_mb=0";
    const char* child = "ArmatureDisplayTest.DISABLED_AHostedArmatureDrawnAloneHoldsNoMoreMemoryThanOneWithoutAHost";
    EXPECT_EQ(runTestInChild(child, {options}), 0);
}

TEST_F(ArmatureDisplayTest, DISABLED_AHostedArmatureDrawnAloneHoldsNoMoreMemoryThanOneWithoutAHost) {
    // 100 skins kept in the atlas every frame would add over 3 MB in 300 frames
    // (each quad is about 100 bytes).
    load(crowdExport());
    CCArmature* host = CCArmature::create("knight");
    ASSERT_NE(host, nullptr);
    host->retain();
    auto growthKiB = [this](CCBone* hostBone) {
        CCNode* scene = CCNode::create();
        scene->retain();
        CCArmature* crowd = CCArmature::create("crowd", hostBone);
        EXPECT_NE(crowd, nullptr);
        if (crowd != nullptr) scene->addChild(crowd);
        for (int frame = 0; frame < 30; ++frame) drawFrame(scene);
        const long before = residentKiB();
        for (int frame = 0; frame < 300; ++frame) drawFrame(scene);
        const long growth = residentKiB() - before;
        scene->release();
        drainPool();
        return growth;
    };
    const long unhosted = growthKiB(nullptr);
    const long hosted = growthKiB(host->getBone("body"));
    EXPECT_LT(hosted, unhosted + 1024) << "without a host: +" << unhosted << " KiB";
    host->release();
}

// Overshooting easing types (back, elastic) carry a colour span past its ends:
// a fade from 0 to 255 eased with a back-out curve reaches an alpha of about
// 280 before it settles, and one eased with back-in dips below 0 first. The
// display shows such a channel at its end of the range; it wrapped around
// before (an alpha of 280 showed as 24, nearly invisible, in mid-fade).
TEST_F(ArmatureDisplayTest, OvershootingColourSpansShowAtTheEndsOfTheRange) {
    struct Case {
        const char* name;
        int easing;
    };
    const Case kCases[] = {{"back out", 26}, {"back in", 25}, {"elastic out", 23}, {"back in-out", 27}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string easing = std::to_string(c.easing);
        load(R"({"armature_data":[{"name":"glow)" + easing + R"(","version":0.3,"bone_data":[
            {"name":"body","display_data":[{"displayType":0,"name":"red.png"}]}]}],
          "animation_data":[{"name":"glow)" + easing + R"(","mov_data":[
            {"name":"in","dr":10,"to":0,"lp":false,"twE":10000,"mov_bone_data":[
              {"name":"body","frame_data":[
                {"fi":0,"dI":0,"twE":)" + easing + R"(,"color":[{"a":0,"r":0,"g":255,"b":255}]},
                {"fi":10,"dI":0,"color":[{"a":255,"r":255,"g":255,"b":255}]}]}]}]}]})");
        CCArmature* armature = CCArmature::create(("glow" + easing).c_str());
        ASSERT_NE(armature, nullptr);
        CCBone* body = armature->getBone("body");
        armature->getAnimation()->play("in");
        bool overshot = false;
        for (int frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(frame);
            step(armature);
            CCSkin* skin = dynamic_cast<CCSkin*>(body->getDisplayManager()->getDisplayNode());
            ASSERT_NE(skin, nullptr);
            const CCFrameData* tween = body->getTweenData();
            overshot = overshot || tween->a > 255 || tween->a < 0;
            EXPECT_EQ(skin->getOpacity(), std::max(0, std::min(255, tween->a)));
            EXPECT_EQ(skin->getColor().r, std::max(0, std::min(255, tween->r)));
        }
        EXPECT_TRUE(overshot) << "the curve leaves 0..1";
        EXPECT_EQ(body->getTweenData()->a, 255) << "the fade ends opaque";
    }
}

// A bone an export scales past the float range (1e300, which the reader
// narrows to the range's end) has a box of infinities. The armature's box took
// it in, its anchor point became no number, and every bone of the armature left
// the screen with that one. A box that is no finite rectangle is left out of
// the armature's; the other bones stay where they are.
TEST_F(ArmatureDisplayTest, ABoneWithABoxOfInfinitiesLeavesTheOthersOnTheScreen) {
    struct Case {
        const char* name;
        const char* display;  // extra keys of far's display
        const char* frame;    // extra keys of far's key frame
    };
    const Case cases[] = {{"skin scale", R"(,"skin_data":[{"cX":1e300}])", ""},
                          {"key frame scale", "", R"(,"cX":1e300)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager()->removeAll();
        load(std::string(R"({"armature_data":[{"name":"pair","version":0.3,"bone_data":[
          {"name":"near","display_data":[{"displayType":0,"name":"red.png"}]},
          {"name":"far","display_data":[{"displayType":0,"name":"red.png")") + c.display + R"(}]}]}],
         "animation_data":[{"name":"pair","mov_data":[{"name":"show","dr":1,"mov_bone_data":[
          {"name":"near","frame_data":[{"fi":0,"dI":0}]},
          {"name":"far","frame_data":[{"fi":0,"dI":0)" + c.frame + "}]}]}]}]}");
        CCArmature* armature = CCArmature::create("pair");
        ASSERT_NE(armature, nullptr);
        // The box is that of near alone: the skin's 4 x 4 pixels around the origin.
        const CCRect box = armature->boundingBox();
        EXPECT_FLOAT_EQ(box.origin.x, -2);
        EXPECT_FLOAT_EQ(box.origin.y, -2);
        EXPECT_FLOAT_EQ(box.size.width, 4);
        EXPECT_FLOAT_EQ(box.size.height, 4);
        EXPECT_FLOAT_EQ(armature->getAnchorPoint().x, 0.5f);
        EXPECT_FLOAT_EQ(armature->getAnchorPoint().y, 0.5f);
        armature->setPosition(ccp(32, 32));
        drawFrame(armature);
        EXPECT_TRUE(pixelNear(readPixel(32, 32), Pixel{255, 0, 0, 255}));
        drainPool();
    }
}

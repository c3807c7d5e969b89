// ArmatureConformanceTest.cpp: the answers the armature runtime gives to
// correct use, value by value: bone world values and colours, display
// switching and the shown node, skin transforms and quads, collider shapes
// moved with their bone, and the movement clock's parameters and events; and
// what a display shown while its bone stands still, a colour eased past its
// ends, a bone given its data again and a body attached late look like.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ArmatureRuntimeFixture.h"
#include "armature/animation/CCTween.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDecorativeDisplay.h"
#include "armature/display/CCDisplayManager.h"
#include "armature/display/CCSkin.h"
#include "armature/physics/CCColliderDetector.h"
#include "armature/utils/CCTransformMath.h"
#include "base/CCPointExtension.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "textures/CCTextureAtlas.h"

namespace {

// "rig": root at rest (10, 20, z 2, scale 2 x 0.5); limb under root, showing
// red.png (0), red.jpg (1) or sparks (2); tip under limb; hand under root,
// showing the "blade" armature. "go" loops 10 frames with a blend-in of 4 and
// scale 3; "hop" plays 6 frames once with easing 3. red's texture carries a
// triangle contour around its centre.
const char* kRig = R"({
 "armature_data":[{"name":"rig","version":0.3,"bone_data":[
   {"name":"root","x":10,"y":20,"z":2,"cX":2,"cY":0.5},
   {"name":"limb","parent":"root","x":4,"display_data":[
     {"displayType":0,"name":"red.png","skin_data":[{"x":10,"y":20}]},
     {"displayType":0,"name":"red.jpg","skin_data":[{"x":0,"y":0,"kY":0.5}]},
     {"displayType":2,"plist":"sparks.plist"}]},
   {"name":"tip","parent":"limb","x":1,"display_data":[{"displayType":0,"name":"red.png"}]},
   {"name":"hand","parent":"root","display_data":[{"displayType":1,"name":"blade"}]}]},
  {"name":"blade","version":0.3,"bone_data":[{"name":"edge","x":6,"display_data":[{"displayType":0,"name":"red.png"}]}]}],
 "animation_data":[{"name":"rig","mov_data":[
   {"name":"go","dr":10,"to":4,"drTW":0,"lp":true,"sc":3,"twE":10000,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":10,"x":10,"dI":-1}]},
     {"name":"limb","frame_data":[{"fi":0,"dI":0},{"fi":10,"dI":0}]}]},
   {"name":"hop","dr":6,"to":2,"drTW":5,"lp":false,"twE":3,"mov_bone_data":[
     {"name":"root","frame_data":[{"fi":0,"x":0,"dI":-1},{"fi":6,"x":6,"dI":-1}]}]}]},
  {"name":"blade","mov_data":[{"name":"rest","dr":1,"mov_bone_data":[
     {"name":"edge","frame_data":[{"fi":0,"dI":0}]}]}]}],
 "texture_data":[{"name":"red","width":4,"height":4,"pX":0.5,"pY":0.5,
   "contour_data":[{"vertex":[{"x":-2,"y":-2},{"x":2,"y":-2},{"x":0,"y":2}]}]}]
})";

const char* kSparks =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>maxParticles</key><string>5</string><key>duration</key><real>0.5</real>"
    "<key>particleLifespan</key><real>1</real></dict></plist>\n";

// Where a collider's corners should be: the contour of red's texture put
// where the skin shown now is drawn (the skin's transform moved to its
// anchor, then the armature's).
void expectColliderOnSkin(CCArmature* armature, CCBone* bone) {
    cpShape* shape = static_cast<ColliderBody*>(bone->getColliderBodyList()->objectAtIndex(0))->getShape();
    ASSERT_NE(shape, nullptr);
    CCAffineTransform t = bone->getDisplayManager()->getDisplayNode()->nodeToParentTransform();
    const CCPoint anchor = CCPointApplyAffineTransform(ccp(2, 2), t);
    t.tx = anchor.x;
    t.ty = anchor.y;
    t = CCAffineTransformConcat(t, armature->nodeToParentTransform());
    cpShapeCacheBB(shape);
    for (const CCPoint& corner : {ccp(-2, -2), ccp(2, -2), ccp(0, 2)}) {
        const CCPoint want = CCPointApplyAffineTransform(corner, t);
        cpPointQueryInfo info;
        EXPECT_NEAR(cpShapePointQuery(shape, cpv(want.x, want.y), &info), 0, 1e-3) << corner.x << ", " << corner.y;
    }
}

class ArmatureConformanceTest : public ArmatureRuntimeTest {
protected:
    void SetUp() override {
        ArmatureRuntimeTest::SetUp();
        addRedFrame();
        write("sparks.plist", kSparks);
        load(kRig);
    }
};

}  // namespace

TEST_F(ArmatureConformanceTest, BoneWorldValuesAndZOrderFoldTheRestValuesFromVersionPointThree) {
    struct Case {
        float version;
        float x, scaleX, skewX;  // world values of root for a tween of x 3, scale 1.5, skew 0.25
        int zOrder;              // for a tween z of 5 on rest z 2
    };
    const Case kCases[] = {{0.2f, 3, 1.5f, 0.25f, 5}, {0.3f, 13, 2.5f, 0.25f, 7}, {1.0f, 13, 2.5f, 0.25f, 7}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version);
        CCArmature* armature = CCArmature::create("rig");
        ASSERT_NE(armature, nullptr);
        armature->getArmatureData()->version = c.version;
        CCBone* root = armature->getBone("root");
        CCFrameData* tween = root->getTweenData();
        tween->x = 3;
        tween->y = 0;
        tween->scaleX = 1.5f;
        tween->scaleY = 1;
        tween->skewX = 0.25f;
        tween->skewY = 0;
        tween->zOrder = 5;
        root->setTransformDirty(true);
        root->update(0);
        root->refreshZOrder();
        EXPECT_NEAR(root->getWorldInfo()->x, c.x, 1e-5);
        EXPECT_NEAR(root->getWorldInfo()->scaleX, c.scaleX, 1e-5);
        EXPECT_NEAR(root->getWorldInfo()->skewX, c.skewX, 1e-6);
        EXPECT_EQ(root->getZOrder(), c.zOrder);
        // The tween data keeps what the tween wrote.
        EXPECT_FLOAT_EQ(tween->x, 3);
        // Its child follows through the parent's world transform (rest x 4,
        // version 0.2 takes the tween's 0).
        CCBone* limb = armature->getBone("limb");
        limb->update(0);
        const CCAffineTransform t = root->nodeToArmatureTransform();
        const float childX = c.version < 0.3f ? 0 : 4;
        EXPECT_NEAR(limb->getWorldInfo()->x, childX * t.a + c.x, 1e-4);
    }
}

TEST_F(ArmatureConformanceTest, BoneColourIsItsDisplayedColourTimesTheTweenColour) {
    CCArmature* armature = CCArmature::create("rig");
    ASSERT_NE(armature, nullptr);
    CCBone* limb = armature->getBone("limb");
    CCSkin* skin = dynamic_cast<CCSkin*>(limb->getDisplayManager()->getDisplayNode());
    ASSERT_NE(skin, nullptr);
    CCFrameData* tween = limb->getTweenData();
    tween->r = 128;
    tween->g = 255;
    tween->b = 0;
    tween->a = 100;
    limb->setColor(ccc3(200, 100, 50));
    limb->setOpacity(200);
    // Integer products truncated: 200 x 128 / 255 = 100.39, 200 x 100 / 255 = 78.4.
    EXPECT_EQ(skin->getColor().r, 100);
    EXPECT_EQ(skin->getColor().g, 100);
    EXPECT_EQ(skin->getColor().b, 0);
    EXPECT_EQ(skin->getOpacity(), 78);

    // From the armature: the bone's own colour goes back to white and the
    // armature's colour is applied under the tween's.
    limb->updateDisplayedColor(ccc3(255, 51, 255));
    limb->updateDisplayedOpacity(255);
    EXPECT_EQ(limb->getColor().r, 255);
    EXPECT_EQ(limb->getColor().b, 255);
    EXPECT_EQ(limb->getOpacity(), 255);
    EXPECT_EQ(skin->getColor().r, 128);
    EXPECT_EQ(skin->getColor().g, 51);
    EXPECT_EQ(skin->getOpacity(), 100);

    // A display shown later is coloured as the one it replaces.
    limb->switchDisplay(1, true);
    CCSkin* other = dynamic_cast<CCSkin*>(limb->getDisplayManager()->getDisplayNode());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getColor().r, 128);
    EXPECT_EQ(other->getColor().g, 51);
    EXPECT_EQ(other->getColor().b, 0);
    EXPECT_EQ(other->getOpacity(), 100);
}

TEST_F(ArmatureConformanceTest, BoneTreeLinksTransformsAndZOrder) {
    CCArmature* armature = CCArmature::create("rig");
    ASSERT_NE(armature, nullptr);
    armature->setPosition(ccp(7, 9));
    CCBone* root = armature->getBone("root");
    const CCAffineTransform world = root->nodeToWorldTransform();
    const CCAffineTransform expected =
        CCAffineTransformConcat(root->nodeToArmatureTransform(), armature->nodeToWorldTransform());
    EXPECT_FLOAT_EQ(world.tx, expected.tx);
    EXPECT_FLOAT_EQ(world.ty, expected.ty);
    EXPECT_FLOAT_EQ(world.a, expected.a);

    // The same z order again does not re-order the armature's children.
    const unsigned int arrival = root->getOrderOfArrival();
    root->setZOrder(root->getZOrder());
    EXPECT_EQ(root->getOrderOfArrival(), arrival);
    root->setZOrder(root->getZOrder() + 1);
    EXPECT_NE(root->getOrderOfArrival(), arrival);

    // Detaching limb with its subtree: no parent links, nothing shown, still
    // bones of the armature.
    CCBone* limb = armature->getBone("limb");
    CCBone* tip = armature->getBone("tip");
    tip->switchDisplay(0, false);
    ASSERT_NE(tip->getDisplayManager()->getDisplayNode(), nullptr);
    ASSERT_NE(limb->getDisplayManager()->getDisplayNode(), nullptr);
    root->detachChildBone(limb, true);
    EXPECT_EQ(limb->getParentBone(), nullptr);
    EXPECT_EQ(tip->getParentBone(), nullptr);
    EXPECT_EQ(limb->getDisplayManager()->getDisplayNode(), nullptr);
    EXPECT_EQ(tip->getDisplayManager()->getDisplayNode(), nullptr);
    EXPECT_EQ(armature->getBone("limb"), limb);
    EXPECT_EQ(armature->getBone("tip"), tip);
    EXPECT_EQ(limb->getColliderBodyList(), nullptr);
    root->detachChildBone(limb, true);  // no longer a child: nothing
}

TEST_F(ArmatureConformanceTest, DisplayManagerShowsHidesAndTestsTheShownNode) {
    CCArmature* armature = CCArmature::create("rig");
    ASSERT_NE(armature, nullptr);
    armature->setPosition(ccp(32, 32));
    CCBone* tip = armature->getBone("tip");
    CCDisplayManager* displays = tip->getDisplayManager();
    // Nothing shown: visibility cannot be changed, the box is empty, no hit.
    tip->switchDisplay(-1, false);
    displays->setVisible(false);
    EXPECT_TRUE(displays->isVisible());
    EXPECT_EQ(displays->displayBoundingBox().size.width, 0);
    EXPECT_FALSE(displays->hitTest(ccp(0, 0)));
    tip->switchDisplay(0, false);
    ASSERT_NE(displays->getDisplayNode(), nullptr);
    EXPECT_TRUE(displays->getDisplayNode()->isVisible());
    // Hidden while shown: the node is hidden, the hit test answers false.
    const CCAffineTransform w = displays->getDisplayNode()->nodeToWorldTransform();
    const CCPoint centre = CCPointApplyAffineTransform(ccp(2, 2), w);
    EXPECT_TRUE(displays->hitTest(centre.x, centre.y));
    displays->setVisible(false);
    EXPECT_FALSE(displays->isVisible());
    EXPECT_FALSE(displays->getDisplayNode()->isVisible());
    EXPECT_FALSE(displays->hitTest(centre));
    // A node shown next takes the flag.
    tip->switchDisplay(-1, false);
    tip->switchDisplay(0, false);
    EXPECT_FALSE(displays->getDisplayNode()->isVisible());
    displays->setVisible(true);

    // Switching: the same index only sets the force flag; any negative index hides.
    struct Switch {
        int index;
        bool force;
        int shownIndex;
        bool shown;
    };
    const Switch kSwitches[] = {{0, true, 0, true},    {0, false, 0, true},  {-3, true, -3, false},
                                {-1, false, -1, false}, {0, false, 0, true},  {5, false, -1, false},
                                {-7, false, -7, false}, {0, true, 0, true}};
    for (const Switch& s : kSwitches) {
        SCOPED_TRACE(testing::Message() << "switch to " << s.index);
        tip->switchDisplay(s.index, s.force);
        EXPECT_EQ(displays->getCurrentDisplayIndex(), s.shownIndex);
        EXPECT_EQ(displays->isDisplayForced(), s.force);
        EXPECT_EQ(displays->getDisplayNode() != nullptr, s.shown);
        EXPECT_EQ(displays->getCurrentDecorativeDisplay() != nullptr, s.shown);
        step(armature);
    }
}

TEST_F(ArmatureConformanceTest, AParticleDisplayRestartsWhenShownAgainAndFollowsItsBone) {
    CCArmature* armature = CCArmature::create("rig");
    ASSERT_NE(armature, nullptr);
    CCBone* limb = armature->getBone("limb");
    limb->switchDisplay(2, true);
    CCParticleSystemQuad* sparks = dynamic_cast<CCParticleSystemQuad*>(limb->getDisplayManager()->getDisplayNode());
    ASSERT_NE(sparks, nullptr);
    // Half a second of emission, then none.
    EXPECT_TRUE(sparks->isActive());
    step(armature, 90);
    EXPECT_FALSE(sparks->isActive());
    // Its place is the bone's, every frame.
    const CCAffineTransform t = limb->nodeToArmatureTransform();
    EXPECT_FLOAT_EQ(sparks->getPositionX(), t.tx);
    EXPECT_FLOAT_EQ(sparks->getPositionY(), t.ty);
    limb->switchDisplay(-1, true);
    limb->switchDisplay(2, true);
    EXPECT_EQ(limb->getDisplayManager()->getDisplayNode(), sparks);
    EXPECT_TRUE(sparks->isActive());
}

TEST_F(ArmatureConformanceTest, SkinTransformsAndQuads) {
    CCArmature* armature = CCArmature::create("rig");
    ASSERT_NE(armature, nullptr);
    CCBone* limb = armature->getBone("limb");
    CCSkin* skin = dynamic_cast<CCSkin*>(limb->getDisplayManager()->getDisplayNode());
    ASSERT_NE(skin, nullptr);
    // Position (10, 20), no skew, scale 1: the anchor-adjusted translation.
    const CCAffineTransform s = skin->getSkinTransform();
    EXPECT_FLOAT_EQ(s.a, 1);
    EXPECT_FLOAT_EQ(s.b, 0);
    EXPECT_FLOAT_EQ(s.c, 0);
    EXPECT_FLOAT_EQ(s.d, 1);
    EXPECT_FLOAT_EQ(s.tx, 8);
    EXPECT_FLOAT_EQ(s.ty, 18);
    const CCAffineTransform bone = limb->nodeToArmatureTransform();
    const CCAffineTransform node = skin->nodeToParentTransform();
    EXPECT_FLOAT_EQ(node.tx, CCAffineTransformConcat(s, bone).tx);
    EXPECT_FLOAT_EQ(node.ty, CCAffineTransformConcat(s, bone).ty);
    armature->setPosition(ccp(5, 6));
    const CCAffineTransform world = skin->nodeToWorldTransform();
    EXPECT_FLOAT_EQ(world.tx, CCAffineTransformConcat(node, armature->nodeToWorldTransform()).tx);

    // Skew Y 0.5 turns the skin by -28.64789 degrees about Y; the texture
    // data is found by the name without its extension, the frame with .png.
    limb->switchDisplay(1, true);
    CCSkin* turned = dynamic_cast<CCSkin*>(limb->getDisplayManager()->getDisplayNode());
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->getDisplayName(), "red.png");
    EXPECT_NEAR(turned->getRotationY(), -28.64789, 1e-4);
    EXPECT_FLOAT_EQ(turned->getRotationX(), 0);
    EXPECT_FLOAT_EQ(turned->getAnchorPoint().x, 0.5f);

    // Quads go at the end of the shared atlas; an invisible skin's is all zeros.
    CCTextureAtlas* atlas = skin->getTextureAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(turned->getTextureAtlas(), atlas);
    atlas->removeAllQuads();
    skin->updateTransform();
    turned->setVisible(false);
    turned->updateTransform();
    ASSERT_EQ(atlas->getTotalQuads(), 2u);
    const ccV3F_C4B_T2F_Quad& shown = atlas->getQuads()[0];
    EXPECT_FLOAT_EQ(shown.bl.vertices.x, node.tx);
    EXPECT_FLOAT_EQ(shown.tr.vertices.x, node.a * 4 + node.c * 4 + node.tx);
    const ccV3F_C4B_T2F_Quad& hidden = atlas->getQuads()[1];
    for (const ccVertex3F& v : {hidden.bl.vertices, hidden.br.vertices, hidden.tl.vertices, hidden.tr.vertices}) {
        EXPECT_EQ(v.x, 0);
        EXPECT_EQ(v.y, 0);
        EXPECT_EQ(v.z, 0);
    }
    atlas->removeAllQuads();
}

TEST_F(ArmatureConformanceTest, ColliderShapesFollowTheirBoneOnlyWhileShown) {
    CCArmature* armature = CCArmature::create("rig");
    ASSERT_NE(armature, nullptr);
    CCBone* limb = armature->getBone("limb");
    cpSpace* space = cpSpaceNew();
    cpBody* body = cpSpaceAddBody(space, cpBodyNew(1, 1));
    armature->setBody(body);
    ASSERT_NE(limb->getColliderBodyList(), nullptr);
    ASSERT_EQ(limb->getColliderBodyList()->count(), 1u);
    cpShape* shape = static_cast<ColliderBody*>(limb->getColliderBodyList()->objectAtIndex(0))->getShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(cpShapeGetSensor(shape));
    EXPECT_EQ(cpShapeGetUserData(shape), limb);
    ASSERT_EQ(cpPolyShapeGetCount(shape), 3);

    // The contour's points put where the display is drawn, in the armature's parent.
    auto contains = [shape](cpVect p) {
        cpShapeCacheBB(shape);
        cpPointQueryInfo info;
        return cpShapePointQuery(shape, p, &info) < 0;
    };
    // The traversal rebuilds the armature's transform before its next update.
    armature->setPosition(ccp(100, 0));
    armature->nodeToParentTransform();
    step(armature, 1);
    // A contour point goes through the display's transform moved to its
    // anchor, then through the armature's.
    CCAffineTransform t = limb->getDisplayManager()->getDisplayNode()->nodeToParentTransform();
    const CCPoint anchor = CCPointApplyAffineTransform(ccp(2, 2), t);
    t.tx = anchor.x;
    t.ty = anchor.y;
    t = CCAffineTransformConcat(t, armature->nodeToParentTransform());
    auto place = [&t](float x, float y) {
        const CCPoint p = CCPointApplyAffineTransform(ccp(x, y), t);
        return cpv(p.x, p.y);
    };
    struct Probe {
        float x, y;
        bool inside;
    };
    const Probe kProbes[] = {{0, 0, true}, {0, 1.5f, true}, {-1.5f, -1.5f, true}, {0, 2.5f, false},
                             {-1.9f, 1.5f, false}, {0, -2.5f, false}};
    for (const Probe& p : kProbes) {
        EXPECT_EQ(contains(place(p.x, p.y)), p.inside) << p.x << ", " << p.y;
    }

    // Hidden, the shape stays where it was while the armature moves on.
    limb->switchDisplay(-1, true);
    armature->setPosition(ccp(200, 0));
    armature->nodeToParentTransform();
    step(armature, 1);
    EXPECT_TRUE(contains(place(0, 0)));
    // Shown again, it moves with the next frame.
    limb->switchDisplay(0, true);
    armature->setPosition(ccp(200, 0.5f));
    armature->nodeToParentTransform();
    step(armature, 1);
    EXPECT_FALSE(contains(place(0, 0)));
    const cpVect moved = place(0, 0);
    EXPECT_TRUE(contains(cpv(moved.x + 100, moved.y + 0.5)));

    armature->setBody(nullptr);
    cpSpaceRemoveBody(space, body);
    cpBodyFree(body);
    cpSpaceFree(space);
}

TEST_F(ArmatureConformanceTest, PlayResolvesItsParametersFromTheCallAndTheMovement) {
    struct Case {
        const char* movement;
        int durationTo, durationTween, loop, easing;
        int rawDuration, loopType, nextFrameIndex, resolvedTween, resolvedEasing;
        float processScale;
    };
    const Case kCases[] = {
        // Every argument left to the movement: go loops, its tween length 0 means its duration.
        {"go", -1, -1, -1, 10000, 10, -2, 4, 10, 10000, 3},
        {"go", 0, 7, 0, 5, 9, -3, 0, 7, 5, 3},
        {"go", 2, 0, 1, -1, 10, -2, 2, 10, -1, 3},
        {"hop", -1, -1, -1, 10000, 5, -3, 2, 5, 3, 1},
        {"hop", 3, 8, 4, 0, 6, -2, 3, 8, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.movement << " " << c.durationTo << " " << c.durationTween << " "
                                        << c.loop << " " << c.easing);
        CCArmature* armature = CCArmature::create("rig");
        ASSERT_NE(armature, nullptr);
        CCArmatureAnimation* animation = armature->getAnimation();
        animation->play(c.movement, c.durationTo, c.durationTween, c.loop, c.easing);
        EXPECT_EQ(animation->getRawDuration(), c.rawDuration);
        EXPECT_EQ(animation->getLoop(), c.loopType);
        EXPECT_EQ(animation->getNextFrameIndex(), c.nextFrameIndex);
        EXPECT_EQ(animation->getDurationTween(), c.resolvedTween);
        EXPECT_EQ(animation->getTweenEasing(), c.resolvedEasing);
        EXPECT_FLOAT_EQ(animation->getProcessScale(), c.processScale);
        EXPECT_FLOAT_EQ(armature->getBone("root")->getTween()->getProcessScale(), c.processScale);
        EXPECT_EQ(animation->getCurrentMovementID(), c.movement);
    }
}

TEST_F(ArmatureConformanceTest, MovementEventsArriveInTheirFrames) {
    struct Case {
        const char* movement;
        int durationTo;
        int loop;
        int frames;
        std::vector<std::string> events;
    };
    const Case kCases[] = {
        {"hop", 0, 0, 1, {"START:hop"}},
        {"hop", 0, 0, 5, {"START:hop"}},
        {"hop", 0, 0, 6, {"START:hop", "COMPLETE:hop"}},
        {"hop", 2, 0, 1, {}},
        {"hop", 2, 0, 2, {"START:hop"}},
        {"go", 0, 1, 1, {"START:go"}},
        {"go", 0, 1, 11, {"START:go", "LOOP_COMPLETE:go"}},
        {"go", 4, 1, 3, {}},
        {"go", 4, 1, 4, {"START:go"}},
        {"go", 0, 1, 31, {"START:go", "LOOP_COMPLETE:go", "LOOP_COMPLETE:go", "LOOP_COMPLETE:go"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.movement << " to " << c.durationTo << " for " << c.frames);
        CCArmature* armature = CCArmature::create("rig");
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->setSpeedScale(1.0f / 3);
        EventRecorder* recorder = new EventRecorder();
        listen(armature, recorder);
        armature->getAnimation()->play(c.movement, c.durationTo, -1, c.loop);
        // go's movement scale 3 at speed 1/3: one frame a step, as hop.
        armature->getAnimation()->setSpeedScale(std::string(c.movement) == "go" ? 1.0f / 3 : 1.0f);
        step(armature, c.frames);
        std::vector<std::string> movementEvents;
        for (const std::string& e : recorder->events) {
            if (e.rfind("frame:", 0) != 0) movementEvents.push_back(e);
        }
        EXPECT_EQ(movementEvents, c.events);
        armature->getAnimation()->setMovementEventCallFunc(nullptr, nullptr);
        armature->getAnimation()->setFrameEventCallFunc(nullptr, nullptr);
        recorder->release();
    }
}

TEST_F(ArmatureConformanceTest, FrameIntervalAndStopReachEveryTween) {
    CCArmature* armature = CCArmature::create("rig");
    ASSERT_NE(armature, nullptr);
    CCArmatureAnimation* animation = armature->getAnimation();
    animation->play("go");
    animation->setAnimationInternal(0.5f);
    EXPECT_FLOAT_EQ(animation->getAnimationInternal(), 0.5f);
    for (const char* bone : {"root", "limb", "tip"}) {
        EXPECT_FLOAT_EQ(armature->getBone(bone)->getTween()->getAnimationInternal(), 0.5f) << bone;
    }
    EXPECT_EQ(animation->getTweenList()->count(), 2u);
    EXPECT_EQ(animation->getMovementCount(), 1 + 1);
    animation->stop();
    EXPECT_EQ(animation->getTweenList()->count(), 0u);
    EXPECT_TRUE(armature->getBone("root")->getTween()->isComplete());
    EXPECT_TRUE(animation->isComplete());
    EXPECT_EQ(animation->getCurrentMovementID(), "");
    // A bone that ignores missing tracks keeps its display and its tween.
    armature->getBone("limb")->setIgnoreMovementBoneData(true);
    animation->play("go");
    animation->play("hop");
    EXPECT_NE(armature->getBone("limb")->getDisplayManager()->getDisplayNode(), nullptr);
    EXPECT_FALSE(armature->getBone("limb")->getTween()->isComplete());
    EXPECT_EQ(armature->getBone("tip")->getDisplayManager()->getDisplayNode(), nullptr);
    animation->playByIndex();
    EXPECT_EQ(animation->getCurrentMovementID(), "go");
}

// A display built while its bone stood elsewhere (every display but the
// first pose's is built before the bone's first update), then shown by a
// switch while the bone stands still: it is placed by the bone's current
// transform from the next frame on, as the display shown all along is.
TEST_F(ArmatureConformanceTest, ADisplayShownWhileItsBoneStandsStillIsPlacedByTheBone) {
    enum Kind { kSprite, kNestedArmature, kCollider };
    const Kind kKinds[] = {kSprite, kNestedArmature, kCollider};
    for (Kind kind : kKinds) {
        SCOPED_TRACE(kind == kSprite ? "sprite" : kind == kNestedArmature ? "nested armature" : "collider");
        CCArmature* armature = CCArmature::create("rig");
        ASSERT_NE(armature, nullptr);
        cpSpace* space = cpSpaceNew();
        cpBody* body = cpSpaceAddBody(space, cpBodyNew(1, 1));
        if (kind == kCollider) armature->setBody(body);
        CCBone* root = armature->getBone("root");
        CCBone* limb = armature->getBone("limb");
        CCBone* hand = armature->getBone("hand");
        if (kind == kCollider) limb->switchDisplay(-1, true);
        // The root moves once, then everything stands still.
        root->getTweenData()->x = 5;
        root->getTweenData()->skewX = 0.3f;
        root->setTransformDirty(true);
        step(armature, 2);

        switch (kind) {
            case kSprite: {
                limb->switchDisplay(1, true);
                step(armature, 1);
                CCSkin* skin = dynamic_cast<CCSkin*>(limb->getDisplayManager()->getDisplayNode());
                ASSERT_NE(skin, nullptr);
                const CCAffineTransform want =
                    CCAffineTransformConcat(skin->getSkinTransform(), limb->nodeToArmatureTransform());
                const CCAffineTransform got = skin->nodeToParentTransform();
                EXPECT_NEAR(got.a, want.a, 1e-4);
                EXPECT_NEAR(got.c, want.c, 1e-4);
                EXPECT_NEAR(got.tx, want.tx, 1e-4);
                EXPECT_NEAR(got.ty, want.ty, 1e-4);
                break;
            }
            case kNestedArmature: {
                hand->switchDisplay(0, true);
                step(armature, 1);
                ASSERT_NE(hand->getChildArmature(), nullptr);
                const CCBaseData* edge = hand->getChildArmature()->getBone("edge")->getWorldInfo();
                const CCAffineTransform h = hand->nodeToArmatureTransform();
                EXPECT_NEAR(edge->x, 6 * h.a + hand->getWorldInfo()->x, 1e-4);
                EXPECT_NEAR(edge->y, 6 * h.b + hand->getWorldInfo()->y, 1e-4);
                EXPECT_NEAR(edge->skewX, hand->getWorldInfo()->skewX, 1e-5);
                break;
            }
            case kCollider: {
                limb->switchDisplay(0, true);
                step(armature, 1);
                expectColliderOnSkin(armature, limb);
                break;
            }
        }
        armature->setBody(nullptr);
        cpSpaceRemoveBody(space, body);
        cpBodyFree(body);
        cpSpaceFree(space);
    }
}


// The shapes are moved in the frame their bone moves, onto the skin as it is
// drawn in that frame, and stay on it when the bone stops.
TEST_F(ArmatureConformanceTest, ColliderShapesLieOnTheSkinDrawnInTheSameFrame) {
    CCArmature* armature = CCArmature::create("rig");
    ASSERT_NE(armature, nullptr);
    cpSpace* space = cpSpaceNew();
    cpBody* body = cpSpaceAddBody(space, cpBodyNew(1, 1));
    armature->setBody(body);
    CCBone* root = armature->getBone("root");
    CCBone* limb = armature->getBone("limb");
    struct Move {
        float x, skewX, scaleY;
    };
    const Move kMoves[] = {{5, 0, 1}, {9, 0.3f, 1}, {9, 0.3f, 2}, {-4, -1, 1.5f}};
    for (const Move& m : kMoves) {
        SCOPED_TRACE(testing::Message() << "root at " << m.x << " skew " << m.skewX << " scale " << m.scaleY);
        root->getTweenData()->x = m.x;
        root->getTweenData()->skewX = m.skewX;
        root->getTweenData()->scaleY = m.scaleY;
        root->setTransformDirty(true);
        step(armature, 1);
        expectColliderOnSkin(armature, limb);
        step(armature, 2);  // standing still
        expectColliderOnSkin(armature, limb);
    }
    armature->setBody(nullptr);
    cpSpaceRemoveBody(space, body);
    cpBodyFree(body);
    cpSpaceFree(space);
}

// Easing curves that overshoot (back, elastic) carry a fade past its ends:
// the tween's colour goes above 255 or below 0 for a few frames. The shown
// sprite then stays at the end it passed, fully opaque or fully clear, instead
// of flashing the other way.
TEST_F(ArmatureConformanceTest, AColourEasedPastItsEndsShowsTheEndItPassed) {
    load(R"({"armature_data":[{"name":"glow","version":0.3,"bone_data":[
        {"name":"g","display_data":[{"displayType":0,"name":"red.png"}]}]}],
      "animation_data":[{"name":"glow","mov_data":[
        {"name":"out","dr":20,"to":0,"lp":false,"mov_bone_data":[{"name":"g","frame_data":[
          {"fi":0,"dI":0,"color":[{"a":255,"r":255,"g":0,"b":255}]},
          {"fi":20,"dI":0,"color":[{"a":0,"r":0,"g":255,"b":255}]}]}]}]}]})");
    struct Case {
        int easing;
        const char* name;
    };
    const Case kCases[] = {{25, "back in"}, {26, "back out"}, {27, "back in-out"}, {22, "elastic in"},
                           {23, "elastic out"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCArmature* armature = CCArmature::create("glow");
        ASSERT_NE(armature, nullptr);
        CCBone* bone = armature->getBone("g");
        armature->getAnimation()->play("out", 0, -1, 0, c.easing);
        int overshoots = 0;
        for (int frame = 0; frame < 24; ++frame) {
            step(armature, 1);
            const CCFrameData* tween = bone->getTweenData();
            CCRGBAProtocol* shown = dynamic_cast<CCRGBAProtocol*>(bone->getDisplayManager()->getDisplayNode());
            ASSERT_NE(shown, nullptr);
            SCOPED_TRACE(testing::Message() << "frame " << frame << ": a " << tween->a << " r " << tween->r << " g "
                                            << tween->g);
            if (tween->a > 255 || tween->a < 0) ++overshoots;
            const std::pair<int, int> kChannels[] = {{tween->a, shown->getOpacity()},
                                                     {tween->r, shown->getColor().r},
                                                     {tween->g, shown->getColor().g}};
            for (const auto& channel : kChannels) {
                if (channel.first > 255) {
                    EXPECT_EQ(channel.second, 255);
                } else if (channel.first < 0) {
                    EXPECT_EQ(channel.second, 0);
                }
            }
        }
        EXPECT_GT(overshoots, 0) << "the curve never left the range";
    }
}

// A bone given its data again builds its displays again: it goes on showing
// the display of the same index, from the new list.
TEST_F(ArmatureConformanceTest, ABoneGivenItsDataAgainShowsTheSameDisplayFromTheNewList) {
    const int kShown[] = {-1, 0, 1, 2};
    for (int shown : kShown) {
        SCOPED_TRACE(testing::Message() << "showing " << shown);
        CCArmature* armature = CCArmature::create("rig");
        ASSERT_NE(armature, nullptr);
        CCBone* limb = armature->getBone("limb");
        limb->switchDisplay(shown, true);
        limb->setBoneData(limb->getBoneData());
        drainPool();
        CCDisplayManager* displays = limb->getDisplayManager();
        EXPECT_EQ(displays->getCurrentDisplayIndex(), shown);
        EXPECT_TRUE(displays->isDisplayForced());
        EXPECT_EQ(displays->getDisplayNode() != nullptr, shown >= 0);
        if (shown >= 0) {
            EXPECT_EQ(displays->getCurrentDecorativeDisplay(), displays->getDecorativeDisplay(shown));
            EXPECT_EQ(displays->getDisplayNode(), displays->getDecorativeDisplay(shown)->getDisplay());
        }
        step(armature, 2);
        limb->switchDisplay(shown == 1 ? 0 : 1, true);
        step(armature, 2);
        drawFrame(armature);
    }
}

// A body attached to an armature that stands still (on the stage for a while,
// its bones at rest): its shapes lie on the skins from the next frame, as
// they do for an armature that moves.
TEST_F(ArmatureConformanceTest, ShapesMadeForAStandingArmatureLieOnItsSkins) {
    CCArmature* armature = CCArmature::create("rig");
    ASSERT_NE(armature, nullptr);
    armature->setPosition(ccp(30, 40));
    armature->nodeToParentTransform();
    step(armature, 3);
    cpSpace* space = cpSpaceNew();
    cpBody* body = cpSpaceAddBody(space, cpBodyNew(1, 1));
    CCBone* limb = armature->getBone("limb");
    // A second body takes the shapes over from the first, in place too.
    for (int attach = 0; attach < 2; ++attach) {
        SCOPED_TRACE(attach == 0 ? "first body" : "second body");
        cpBody* next = attach == 0 ? body : cpSpaceAddBody(space, cpBodyNew(1, 1));
        armature->setBody(next);
        step(armature, 1);
        expectColliderOnSkin(armature, limb);
    }
    cpBody* second = armature->getBody();
    armature->setBody(nullptr);
    for (cpBody* b : {body, second}) {
        cpSpaceRemoveBody(space, b);
        cpBodyFree(b);
    }
    cpSpaceFree(space);
}

// The key frames' colour is applied on top of the bone's at whatever display
// the bone shows: a display shown by a switch after the movement that dimmed
// the bone has ended is as dim as the one it replaces.
TEST_F(ArmatureConformanceTest, ADisplayShownAfterAColouredMovementEndedTakesItsColour) {
    load(R"({"armature_data":[{"name":"dim","version":0.3,"bone_data":[
        {"name":"g","display_data":[{"displayType":0,"name":"red.png"},{"displayType":0,"name":"red.png"}]}]}],
      "animation_data":[{"name":"dim","mov_data":[
        {"name":"out","dr":4,"to":0,"lp":false,"mov_bone_data":[{"name":"g","frame_data":[
          {"fi":0,"dI":0,"color":[{"a":255,"r":255,"g":255,"b":255}]},
          {"fi":4,"dI":0,"color":[{"a":64,"r":128,"g":255,"b":0}]}]}]}]}]})");
    CCArmature* armature = CCArmature::create("dim");
    ASSERT_NE(armature, nullptr);
    armature->setOpacity(200);
    CCBone* bone = armature->getBone("g");
    armature->getAnimation()->play("out");
    step(armature, 8);
    ASSERT_TRUE(armature->getAnimation()->isComplete());
    CCRGBAProtocol* before = dynamic_cast<CCRGBAProtocol*>(bone->getDisplayManager()->getDisplayNode());
    ASSERT_NE(before, nullptr);
    bone->switchDisplay(1, true);
    CCRGBAProtocol* after = dynamic_cast<CCRGBAProtocol*>(bone->getDisplayManager()->getDisplayNode());
    ASSERT_NE(after, nullptr);
    ASSERT_NE(after, before);
    // 200 x 64 / 255 = 50.2; 255 x 128 / 255 = 128.
    EXPECT_EQ(before->getOpacity(), 50);
    EXPECT_EQ(after->getOpacity(), before->getOpacity());
    EXPECT_EQ(after->getColor().r, 128);
    EXPECT_EQ(after->getColor().g, 255);
    EXPECT_EQ(after->getColor().b, 0);
}

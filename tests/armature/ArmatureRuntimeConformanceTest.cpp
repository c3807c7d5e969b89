// ArmatureRuntimeConformanceTest.cpp: the answers of the playback clock
// (play, pause, resume, stop, its step, frame index and percent), of the
// armature (bone z order, also when shown by a bone, bounding box and offset,
// node transform, blend function, colour and opacity when built again) and of
// background loading (progress against a growing total, targets let go by
// their callers, a sheet given with a file) to correct use, value by value.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ArmatureRuntimeFixture.h"
#include "armature/animation/CCProcessBase.h"
#include "armature/display/CCDisplayManager.h"
#include "base/CCArray.h"
#include "base/CCPointExtension.h"
#include "layers_scenes/CCLayer.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

namespace {

// A clock whose phase handler only counts its calls.
class CountingProcess : public CCProcessBase {
public:
    void updateHandler() override { ++handled; }
    void setCurrentFrame(float frame) { m_fCurrentFrame = frame; }
    int handled = 0;
};

// "stack": three top bones listed against their z order (3, 1, 2); only
// "mid" shows a sprite, 10 right of and 20 above the origin.
const char* kStack = R"({
 "armature_data":[{"name":"stack","version":0.3,"bone_data":[
   {"name":"top","z":3},
   {"name":"low","z":1},
   {"name":"mid","z":2,"display_data":[{"displayType":0,"name":"red.png","skin_data":[{"x":10,"y":20}]}]}]}],
 "animation_data":[{"name":"stack","mov_data":[
   {"name":"rest","dr":2,"mov_bone_data":[
     {"name":"top","frame_data":[{"fi":0,"dI":-1},{"fi":2,"dI":-1}]},
     {"name":"low","frame_data":[{"fi":0,"dI":-1},{"fi":2,"dI":-1}]},
     {"name":"mid","frame_data":[{"fi":0,"dI":0},{"fi":2,"dI":0}]}]}]}]
})";

std::vector<std::string> childBoneNames(CCArmature* armature) {
    std::vector<std::string> names;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(armature->getChildren(), object) {
        if (CCBone* bone = dynamic_cast<CCBone*>(object)) names.push_back(bone->getName());
    }
    return names;
}

}  // namespace

TEST(ProcessBaseClock, PlayPauseResumeStopAndGotoSetTheirFlags) {
    CountingProcess* process = new CountingProcess();
    // Constructed paused and complete: a step does nothing.
    process->setRawDuration(10);
    process->update(process->getAnimationInternal());
    EXPECT_EQ(process->handled, 0);
    EXPECT_TRUE(process->isPause());
    EXPECT_TRUE(process->isComplete());
    EXPECT_FALSE(process->isPlaying());
    EXPECT_EQ(process->getLoop(), 1);

    process->setCurrentPercent(0.25f);
    process->play(nullptr, 8, 20, 0, 3);
    EXPECT_FALSE(process->isPause());
    EXPECT_FALSE(process->isComplete());
    EXPECT_TRUE(process->isPlaying());
    EXPECT_EQ(process->getNextFrameIndex(), 8);
    EXPECT_EQ(process->getTweenEasing(), 3);
    EXPECT_EQ(process->getDurationTween(), 0);  // left to the subclass
    EXPECT_EQ(process->getLoop(), 1);           // left to the subclass
    EXPECT_FLOAT_EQ(process->getCurrentPercent(), 0.25f);

    process->setAnimationInternal(1.0f / 24);
    process->update(1.0f / 24);
    process->update(1.0f / 24);
    EXPECT_FLOAT_EQ(process->getCurrentFrame(), 2);
    EXPECT_FLOAT_EQ(process->getCurrentPercent(), 0.25f);

    process->pause();
    EXPECT_TRUE(process->isPause());
    EXPECT_FALSE(process->isPlaying());
    process->update(1.0f / 24);
    EXPECT_EQ(process->handled, 2);
    process->resume();
    EXPECT_FALSE(process->isPause());
    EXPECT_TRUE(process->isPlaying());
    process->update(1.0f / 24);
    EXPECT_FLOAT_EQ(process->getCurrentFrame(), 3);

    // gotoFrame records the index and pauses; the clock stays where it was.
    process->gotoFrame(6);
    EXPECT_TRUE(process->isPause());
    EXPECT_FALSE(process->isPlaying());
    EXPECT_FLOAT_EQ(process->getCurrentFrame(), 3);
    EXPECT_FLOAT_EQ(process->getCurrentPercent(), 0.375f);

    process->stop();
    EXPECT_TRUE(process->isComplete());
    EXPECT_FALSE(process->isPlaying());
    EXPECT_FLOAT_EQ(process->getCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(process->getCurrentPercent(), 0);
    process->release();
}

TEST(ProcessBaseClock, AStepAdvancesByTheScaledFramesAndTakesThePercentBeforeTheWrap) {
    struct Case {
        const char* name;
        float scale;
        float dt;
        int rawDuration;
        int phase;  // the next frame index
        float startFrame;
        float frame;    // after the step
        float percent;  // after the step; 0.5 when untouched
        int handled;
    };
    const float kFrame = 1.0f / 24;
    const Case kCases[] = {
        {"one frame", 1, kFrame, 10, 10, 0, 1, 0.1f, 1},
        {"twice the speed", 2, kFrame, 10, 10, 0, 2, 0.2f, 1},
        {"frozen", 0, kFrame, 10, 10, 3, 3, 0.3f, 1},
        {"a stalled frame is dropped", 1, 1.5f, 10, 10, 3, 3, 0.5f, 0},
        {"one second still counts", 1, 1.0f, 10, 10, 0, 4, 2.4f, 1},
        {"a phase of no frames ends at once", 1, kFrame, 10, 0, 3, 0, 1, 1},
        {"the overshoot stays in the frame", 1, kFrame, 10, 10, 9.5f, 0.5f, 1.05f, 1},
        {"nothing to play", 1, kFrame, 0, 10, 3, 3, 0.5f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CountingProcess* process = new CountingProcess();
        process->setAnimationInternal(kFrame);
        process->play(nullptr, c.phase, c.phase, 1, 0);
        process->setRawDuration(c.rawDuration);
        process->setProcessScale(c.scale);
        process->setCurrentFrame(c.startFrame);
        process->setCurrentPercent(0.5f);
        process->update(c.dt);
        EXPECT_NEAR(process->getCurrentFrame(), c.frame, 1e-4);
        EXPECT_NEAR(process->getCurrentPercent(), c.percent, 1e-5);
        EXPECT_EQ(process->handled, c.handled);
        process->release();
    }
}

TEST(ProcessBaseClock, FrameIndexIsTheRawDurationTimesThePercentTruncated) {
    struct Case {
        int rawDuration;
        float percent;
        int index;
    };
    // 0.7f lies just under 0.7: times 10 it is 7 in the clock's float, 6.99... in a double.
    const Case kCases[] = {{10, 0.7f, 7},  {10, 0.75f, 7}, {3, 0.5f, 1},   {10, 1.05f, 10},
                           {10, 0.0f, 0},  {4, -0.5f, -2}, {0, 0.9f, 0},   {100, 0.29f, 29},
                           {20, 0.35f, 7}, {10, 0.3f, 3},  {1000, 0.57f, 570}};
    CountingProcess* process = new CountingProcess();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.rawDuration << " x " << c.percent);
        process->setRawDuration(c.rawDuration);
        process->setCurrentPercent(c.percent);
        EXPECT_EQ(process->getCurrentFrameIndex(), c.index);
    }

    // The same from the clock itself: 7 frames into a phase of 10.
    process->setRawDuration(10);
    process->setAnimationInternal(1.0f / 24);
    process->play(nullptr, 10, 10, 1, 0);
    for (int frame = 0; frame < 7; ++frame) process->update(1.0f / 24);
    EXPECT_FLOAT_EQ(process->getCurrentPercent(), 0.7f);
    EXPECT_EQ(process->getCurrentFrameIndex(), 7);
    process->release();
}

class ArmatureRuntimeConformanceTest : public ArmatureRuntimeTest {
protected:
    void SetUp() override {
        ArmatureRuntimeTest::SetUp();
        addRedFrame();
        load(kStack);
    }
};

TEST_F(ArmatureRuntimeConformanceTest, BonesAreSortedByTheirZOrderAmongTheChildren) {
    CCArmature* armature = CCArmature::create("stack");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getBone("top")->getZOrder(), 3);
    EXPECT_EQ(armature->getBone("low")->getZOrder(), 1);
    armature->sortAllChildren();
    EXPECT_EQ(childBoneNames(armature), (std::vector<std::string>{"low", "mid", "top"}));

    // A new z order moves the bone among the children.
    armature->getBone("low")->setZOrder(5);
    armature->sortAllChildren();
    EXPECT_EQ(childBoneNames(armature), (std::vector<std::string>{"mid", "top", "low"}));
}

TEST_F(ArmatureRuntimeConformanceTest, ABoneWithoutADisplayPullsTheBoxToTheOrigin) {
    CCArmature* armature = CCArmature::create("stack");
    ASSERT_NE(armature, nullptr);
    // mid's 4 x 4 skin is centred on (10, 20); top and low show nothing.
    const CCRect box = armature->boundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 0);
    EXPECT_FLOAT_EQ(box.origin.y, 0);
    EXPECT_FLOAT_EQ(box.size.width, 12);
    EXPECT_FLOAT_EQ(box.size.height, 22);
    EXPECT_FLOAT_EQ(armature->getContentSize().width, 12);
    EXPECT_FLOAT_EQ(armature->getOffsetPoint().x, 0);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().x, 0);

    // Without the empty bones the box is the skin's own, and the anchor lands
    // on the armature's origin.
    armature->removeBone(armature->getBone("top"), false);
    armature->removeBone(armature->getBone("low"), false);
    armature->updateOffsetPoint();
    const CCRect skinBox = armature->boundingBox();
    EXPECT_FLOAT_EQ(skinBox.origin.x, 8);
    EXPECT_FLOAT_EQ(skinBox.origin.y, 18);
    EXPECT_FLOAT_EQ(skinBox.size.width, 4);
    EXPECT_FLOAT_EQ(armature->getOffsetPoint().x, -8);
    EXPECT_FLOAT_EQ(armature->getOffsetPoint().y, -18);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().x, -2);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().y, -4.5f);
}

TEST_F(ArmatureRuntimeConformanceTest, TheBlendFunctionIsReachedThroughTheProtocolAndResetByInit) {
    CCArmature* armature = CCArmature::create("stack");
    ASSERT_NE(armature, nullptr);
    CCBlendProtocol* protocol = armature;
    EXPECT_EQ(protocol->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(protocol->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    protocol->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE});
    EXPECT_EQ(armature->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(armature->getBlendFunc().dst, static_cast<GLenum>(GL_ONE));
    ASSERT_TRUE(armature->init("stack"));
    EXPECT_EQ(armature->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(armature->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
}

namespace {
// The armature's node transform written out: the engine node's rule with the
// offset point added to the translation.
CCAffineTransform expectedArmatureTransform(CCArmature* armature) {
    const CCPoint position = armature->getPosition();
    const CCPoint anchor = armature->getAnchorPointInPoints();
    const CCPoint offset = armature->getOffsetPoint();
    const float scaleX = armature->getScaleX();
    const float scaleY = armature->getScaleY();
    float x = position.x;
    float y = position.y;
    if (armature->isIgnoreAnchorPointForPosition()) {
        x += anchor.x;
        y += anchor.y;
    }
    float cx = 1, sx = 0, cy = 1, sy = 0;
    if (armature->getRotationX() != 0 || armature->getRotationY() != 0) {
        const float rx = -armature->getRotationX() * 0.017453292f;
        const float ry = -armature->getRotationY() * 0.017453292f;
        cx = std::cos(rx);
        sx = std::sin(rx);
        cy = std::cos(ry);
        sy = std::sin(ry);
    }
    x += cy * offset.x * scaleX - sx * offset.y * scaleY;
    y += sy * offset.x * scaleX + cx * offset.y * scaleY;
    const bool skewed = armature->getSkewX() != 0 || armature->getSkewY() != 0;
    if (!skewed && (anchor.x != 0 || anchor.y != 0)) {
        x += cy * -anchor.x * scaleX - sx * -anchor.y * scaleY;
        y += sy * -anchor.x * scaleX + cx * -anchor.y * scaleY;
    }
    CCAffineTransform t = CCAffineTransformMake(cy * scaleX, sy * scaleX, -sx * scaleY, cx * scaleY, x, y);
    if (skewed) {
        const CCAffineTransform skew =
            CCAffineTransformMake(1, std::tan(armature->getSkewY() * 0.017453292f),
                                  std::tan(armature->getSkewX() * 0.017453292f), 1, 0, 0);
        t = CCAffineTransformConcat(skew, t);
        if (anchor.x != 0 || anchor.y != 0) t = CCAffineTransformTranslate(t, -anchor.x, -anchor.y);
    }
    return t;
}
}  // namespace

TEST_F(ArmatureRuntimeConformanceTest, TheNodeTransformAddsTheOffsetPoint) {
    struct Case {
        const char* name;
        float rotationX, rotationY, scaleX, scaleY, skewX, skewY;
        CCPoint anchor;
        bool ignoreAnchor;
    };
    const Case kCases[] = {
        {"plain", 0, 0, 1, 1, 0, 0, ccp(0.5f, 0.5f), false},
        {"turned and scaled", 30, 30, 2, 0.5f, 0, 0, ccp(0.25f, 0.75f), false},
        {"turned apart", 10, -40, 1.5f, 1, 0, 0, ccp(0, 0), false},
        {"skewed", 0, 0, 1, 3, 20, -10, ccp(0.5f, 0.5f), false},
        {"anchor ignored", 45, 45, 1, 1, 0, 0, ccp(0.5f, 0.5f), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCArmature* armature = CCArmature::create("stack");
        ASSERT_NE(armature, nullptr);
        // Without the empty bones the box, and so the offset, lies off the origin.
        armature->removeBone(armature->getBone("top"), false);
        armature->removeBone(armature->getBone("low"), false);
        armature->updateOffsetPoint();
        ASSERT_FLOAT_EQ(armature->getOffsetPoint().x, -8);
        armature->setPosition(ccp(40, 30));
        armature->setRotationX(c.rotationX);
        armature->setRotationY(c.rotationY);
        armature->setScaleX(c.scaleX);
        armature->setScaleY(c.scaleY);
        armature->setSkewX(c.skewX);
        armature->setSkewY(c.skewY);
        armature->setAnchorPoint(c.anchor);
        armature->ignoreAnchorPointForPosition(c.ignoreAnchor);
        armature->update(0);
        EXPECT_FALSE(armature->isArmatureTransformDirty());
        const CCAffineTransform got = armature->nodeToParentTransform();
        EXPECT_TRUE(armature->isArmatureTransformDirty());  // rebuilt since the last update
        const CCAffineTransform want = expectedArmatureTransform(armature);
        EXPECT_NEAR(got.a, want.a, 1e-5);
        EXPECT_NEAR(got.b, want.b, 1e-5);
        EXPECT_NEAR(got.c, want.c, 1e-5);
        EXPECT_NEAR(got.d, want.d, 1e-5);
        EXPECT_NEAR(got.tx, want.tx, 1e-4);
        EXPECT_NEAR(got.ty, want.ty, 1e-4);
        // Asked again without a change: the stored transform, no rebuild.
        armature->update(0);
        armature->nodeToParentTransform();
        EXPECT_FALSE(armature->isArmatureTransformDirty());
    }
}

namespace {
std::string smallXmlExport(const std::string& name) {
    return R"(<skeleton version="2.0"><armatures><armature name=")" + name +
           R"("><b name="root"/></armature></armatures></skeleton>)";
}

class AsyncProgressTest : public ArmatureTest {
protected:
    void SetUp() override {
        ArmatureTest::SetUp();
        recorder = new armature_test::ProgressRecorder();
    }
    void TearDown() override {
        ArmatureTest::TearDown();
        recorder->release();
    }
    void loadAsync(const char* path) {
        reader()->addDataFromFileAsync(path, recorder,
                                       schedule_selector(armature_test::ProgressRecorder::onProgress));
    }
    armature_test::ProgressRecorder* recorder = nullptr;
};
}  // namespace

TEST_F(AsyncProgressTest, ARequestAddedWhileOthersArePendingRaisesTheTotal) {
    for (const char* name : {"one", "two", "three"}) write(std::string(name) + ".xml", smallXmlExport(name));
    loadAsync("one.xml");
    loadAsync("two.xml");
    ASSERT_NE(armature_test::stepUntil([this] { return recorder->values.size() == 1; }), -1);
    EXPECT_FLOAT_EQ(recorder->values[0], 0.5f);
    EXPECT_NE(manager()->getArmatureData("one"), nullptr);

    // One more while two is pending: the values after it count against three.
    loadAsync("three.xml");
    EXPECT_EQ(reader()->getPendingCount(), 2u);
    // one.xml again, delivered already: the current fraction at once.
    loadAsync("one.xml");
    ASSERT_EQ(recorder->values.size(), 2u);
    EXPECT_FLOAT_EQ(recorder->values[1], 1.0f / 3);

    CCDataReaderHelper* r = reader();
    ASSERT_NE(armature_test::stepUntil([r] { return r->getPendingCount() == 0; }), -1);
    ASSERT_EQ(recorder->values.size(), 4u);
    EXPECT_FLOAT_EQ(recorder->values[2], 2.0f / 3);
    EXPECT_FLOAT_EQ(recorder->values[3], 1.0f);
    EXPECT_NE(manager()->getArmatureData("three"), nullptr);
}

namespace {
// "cards": two bones at the origin, made against their z order: "afront"
// (z 2, green) comes first by listing and by name, "bback" (z 1, red) after,
// and green is on top. "table" shows cards through its bone "hand".
const char* kCards = R"({
 "armature_data":[
  {"name":"cards","version":0.3,"bone_data":[
   {"name":"afront","z":2,"display_data":[{"displayType":0,"name":"green.png"}]},
   {"name":"bback","z":1,"display_data":[{"displayType":0,"name":"red.png"}]}]},
  {"name":"table","version":0.3,"bone_data":[
   {"name":"hand","display_data":[{"displayType":1,"name":"cards"}]}]}],
 "animation_data":[
  {"name":"cards","mov_data":[{"name":"rest","dr":1,"mov_bone_data":[
     {"name":"afront","frame_data":[{"fi":0,"dI":0}]},{"name":"bback","frame_data":[{"fi":0,"dI":0}]}]}]},
  {"name":"table","mov_data":[{"name":"rest","dr":1,"mov_bone_data":[
     {"name":"hand","frame_data":[{"fi":0,"dI":0}]}]}]}]
})";
}  // namespace

TEST_F(ArmatureRuntimeConformanceTest, ANestedArmatureDrawsItsBonesInZOrder) {
    // green.png: the green quarter of the same texture as red.png.
    CCSpriteFrame* red = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("red.png");
    ASSERT_NE(red, nullptr);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(red->getTexture(), CCRect(4, 0, 4, 4)), "green.png");
    load(kCards);

    CCArmature* alone = CCArmature::create("cards");
    ASSERT_NE(alone, nullptr);
    alone->setPosition(ccp(32, 32));
    drawFrame(alone);
    EXPECT_TRUE(render_test::pixelNear(readPixel(32, 32), render_test::Pixel{0, 255, 0, 255}));

    CCArmature* table = CCArmature::create("table");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->getBone("hand")->getChildArmature(), nullptr);
    table->setPosition(ccp(32, 32));
    table->update(0);
    drawFrame(table);
    EXPECT_TRUE(render_test::pixelNear(readPixel(32, 32), render_test::Pixel{0, 255, 0, 255}));
}

namespace {
// A progress target that notes how many calls it had when it was freed.
class MortalTarget : public armature_test::ProgressRecorder {
public:
    ~MortalTarget() override { s_callsAtDeath = static_cast<int>(values.size()); }
    static int s_callsAtDeath;
};
int MortalTarget::s_callsAtDeath = -1;
}  // namespace

TEST_F(AsyncProgressTest, ATargetLetGoByItsCallerLivesUntilItsCallThenGoes) {
    write("one.xml", smallXmlExport("one"));
    write("two.xml", smallXmlExport("two"));
    MortalTarget::s_callsAtDeath = -1;
    MortalTarget* first = new MortalTarget();
    MortalTarget* second = new MortalTarget();
    const SEL_SCHEDULE selector = schedule_selector(armature_test::ProgressRecorder::onProgress);
    reader()->addDataFromFileAsync("one.xml", first, selector);
    reader()->addDataFromFileAsync("two.xml", second, selector);
    first->release();  // only the requests hold them now
    ASSERT_NE(armature_test::stepUntil([] { return MortalTarget::s_callsAtDeath != -1; }), -1);
    EXPECT_EQ(MortalTarget::s_callsAtDeath, 1);  // called (1/2), then let go
    EXPECT_EQ(second->retainCount(), 2u);        // still waiting for its file
    CCDataReaderHelper* r = reader();
    ASSERT_NE(armature_test::stepUntil([r] { return r->getPendingCount() == 0; }), -1);
    ASSERT_EQ(second->values.size(), 1u);
    EXPECT_FLOAT_EQ(second->values[0], 1.0f);
    EXPECT_EQ(second->retainCount(), 1u);
    second->release();
}

TEST_F(ArmatureRuntimeConformanceTest, ColourAndOpacitySetOnTheArmatureReachEveryShownDisplay) {
    CCArmature* armature = CCArmature::create("stack");
    ASSERT_NE(armature, nullptr);
    EXPECT_TRUE(armature->isCascadeColorEnabled());
    EXPECT_TRUE(armature->isCascadeOpacityEnabled());
    armature->setColor(ccc3(100, 200, 50));
    armature->setOpacity(128);
    CCRGBAProtocol* skin = dynamic_cast<CCRGBAProtocol*>(armature->getBone("mid")->getDisplayManager()->getDisplayNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getColor().r, 100);
    EXPECT_EQ(skin->getColor().g, 200);
    EXPECT_EQ(skin->getColor().b, 50);
    EXPECT_EQ(skin->getOpacity(), 128);

    // Built again from its data, the armature keeps its own colour and
    // opacity, and its new bones show them.
    ASSERT_TRUE(armature->init("stack"));
    EXPECT_EQ(armature->getColor().g, 200);
    EXPECT_EQ(armature->getOpacity(), 128);
    EXPECT_EQ(armature->getDisplayedOpacity(), 128);
    skin = dynamic_cast<CCRGBAProtocol*>(armature->getBone("mid")->getDisplayManager()->getDisplayNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getColor().r, 100);
    EXPECT_EQ(skin->getColor().g, 200);
    EXPECT_EQ(skin->getColor().b, 50);
    EXPECT_EQ(skin->getOpacity(), 128);

    // Inside a layer that passes on half its opacity, a rebuild keeps the
    // armature at what the layer gives it.
    CCLayerRGBA* layer = CCLayerRGBA::create();
    layer->setCascadeOpacityEnabled(true);
    layer->addChild(armature);
    layer->setOpacity(128);
    ASSERT_EQ(armature->getDisplayedOpacity(), 64);
    ASSERT_TRUE(armature->init("stack"));
    EXPECT_EQ(armature->getDisplayedOpacity(), 64);
    skin = dynamic_cast<CCRGBAProtocol*>(armature->getBone("mid")->getDisplayManager()->getDisplayNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getOpacity(), 64);
}

namespace {
std::string sheetWithFrame(const std::string& frame) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict><key>" + frame +
           "</key><dict><key>frame</key><string>{{0,0},{2,2}}</string><key>offset</key>"
           "<string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{2,2}</string>"
           "</dict></dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>";
}

// Notes, at each progress call, whether the sheet's frame is there to build with.
class SheetChecker : public CCObject {
public:
    void onProgress(float percent) {
        (void)percent;
        frameThere.push_back(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("s_frame") != nullptr);
    }
    std::vector<bool> frameThere;
};
}  // namespace

TEST_F(AsyncProgressTest, TheSheetGivenWithAFileIsLoadedBeforeItsProgressCall) {
    const render_test::Bytes image =
        render_test::encodePng(2, 2, 4, render_test::solidPixels(2, 2, ccc4(1, 2, 3, 255)));
    write("s.plist", sheetWithFrame("s_frame"));
    write("s.png", std::string(image.begin(), image.end()));
    write("hero.json", R"({"armature_data":[{"name":"hero","bone_data":[{"name":"b"}]}]})");
    SheetChecker* checker = new SheetChecker();
    const SEL_SCHEDULE selector = schedule_selector(SheetChecker::onProgress);
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();

    manager()->addArmatureFileInfoAsync("s.png", "s.plist", "hero.json", checker, selector);
    CCDataReaderHelper* r = reader();
    ASSERT_NE(armature_test::stepUntil([r] { return r->getPendingCount() == 0; }), -1);
    ASSERT_EQ(checker->frameThere.size(), 1u);
    EXPECT_TRUE(checker->frameThere[0]);

    // The frames were let go since (a scene change, say); asked again, the
    // file is answered at once, and the sheet is back for that answer.
    frames->removeSpriteFramesFromFile("s.plist");
    ASSERT_EQ(frames->spriteFrameByName("s_frame"), nullptr);
    manager()->addArmatureFileInfoAsync("s.png", "s.plist", "hero.json", checker, selector);
    ASSERT_EQ(checker->frameThere.size(), 2u);
    EXPECT_TRUE(checker->frameThere[1]);
    checker->release();
}

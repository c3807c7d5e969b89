// ArmatureNewViewTest.cpp: armatures drawn in a view made after an earlier one
// closed. The new view has a new GL context: texture and buffer names of the
// old one name nothing there, or objects somebody else made since.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "armature/CCArmature.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "base/CCAutoreleasePool.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/HeadlessView.h"
#include "support/ReopenedView.h"
#include "textures/CCTexture2D.h"

namespace {

// "hero": one bone showing the sprite frame "dot.png" from its first movement on.
const char* kRig = R"({"armature_data":[{"name":"hero","version":0.3,"bone_data":[
 {"name":"body","display_data":[{"displayType":0,"name":"dot.png","skin_data":[{"x":0,"y":0}]}]}]}],
 "animation_data":[{"name":"hero","mov_data":[{"name":"stand","dr":2,"to":0,"mov_bone_data":[
 {"name":"body","frame_data":[{"fi":0,"dI":0},{"fi":2,"dI":0}]}]}]}]})";

class ArmatureNewViewTest : public ReopenedViewTest {
protected:
    void TearDown() override {
        CCArmatureDataManager::purge();
        ReopenedViewTest::TearDown();
    }

    // "dot.png": a 4 x 4 texture of one colour.
    static void addDot(const ccColor3B& colour) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, 255});
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
            CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 4, 4)), "dot.png");
        texture->release();
    }

    // A new "hero" in the middle of the view, 32 x 32 pixels.
    static CCArmature* newHero() {
        CCDataReaderHelper::addDataFromJson(kRig, std::strlen(kRig));
        CCArmature* hero = CCArmature::create("hero");
        if (hero == nullptr) return nullptr;
        hero->setPosition(CCPoint(32, 48));
        hero->setScale(8);
        return hero;
    }

    // The colour drawn at the middle of the view.
    static std::vector<unsigned char> drawnCentre(CCNode* node) {
        return ReopenedViewTest::drawnCentre([node] { node->visit(); });
    }
};

}  // namespace

// The skins of one texture share an atlas the armature runtime keeps. Kept from
// the closed view, it held the old texture and buffers, and an armature in the
// new view drew through them (the driver crashed). Letting go of them deletes
// nothing of the new view's: neither the texture that took the old texture's
// name, nor buffers that took the old buffers' names.
TEST_F(ArmatureNewViewTest, AnArmatureDrawsItsOwnPictureInAViewMadeAfterAnotherClosed) {
    addDot(ccc3(255, 0, 0));
    CCArmature* red = newHero();
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(drawnCentre(red), (std::vector<unsigned char>{255, 0, 0}));
    drainPool();

    reopenView();
    // Buffers of somebody else's in the new context, made first.
    const std::array<GLuint, 8> others = takeBuffersOfSomebodyElse();
    addDot(ccc3(0, 255, 0));
    CCArmature* green = newHero();
    ASSERT_NE(green, nullptr);
    green->retain();
    EXPECT_EQ(drawnCentre(green), (std::vector<unsigned char>{0, 255, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    CCArmatureDataManager::purge();
    EXPECT_EQ(drawnCentre(green), (std::vector<unsigned char>{0, 255, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    green->release();
    for (GLuint name : others) EXPECT_TRUE(glIsBuffer(name)) << "buffer " << name;
    glDeleteBuffers(8, others.data());
}

// An armature kept from the closed view and drawn in the new one: its skins'
// atlas makes new buffers there instead of writing into and drawing from
// buffers that took the old names; the texture of the closed view has no
// pixels any more, so the skins draw black, never somebody else's green.
TEST_F(ArmatureNewViewTest, AnArmatureKeptFromAClosedViewDrawsWithNothingOfTheNewView) {
    addDot(ccc3(255, 0, 0));
    CCArmature* red = newHero();
    ASSERT_NE(red, nullptr);
    red->retain();
    EXPECT_EQ(drawnCentre(red), (std::vector<unsigned char>{255, 0, 0}));
    drainPool();

    reopenView();
    const std::array<GLuint, 8> others = takeBuffersOfSomebodyElse();
    addDot(ccc3(0, 255, 0));
    EXPECT_EQ(drawnCentre(red), (std::vector<unsigned char>{0, 0, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    red->release();
    for (GLuint name : others) {
        GLint size = 0;
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        EXPECT_EQ(size, 16) << "buffer " << name;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(8, others.data());
}

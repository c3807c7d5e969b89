// ShaderBadInputTest.cpp: programs, blend functions, clipping and atlas nodes
// given the values a careless or hostile script may give them. GL refuses
// such values with an error that stays until someone asks for it, so every
// case also checks that no GL error is left behind for an unrelated caller.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "armature/CCArmature.h"
#include "base/CCPointExtension.h"
#include "draw_nodes/CCDrawNode.h"
#include "label_nodes/CCLabelAtlas.h"
#include "layers_scenes/CCLayer.h"
#include "misc_nodes/CCAtlasNode.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCMotionStreak.h"
#include "misc_nodes/CCRenderTexture.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/RenderTestSupport.h"
#include "textures/CCTexture2D.h"

using namespace render_test;

namespace {

class ShaderBadInput : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        clearGlErrors();
    }
    static void clearGlErrors() {
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// A node that draws with a blend function of its own, and how a script sets
// and reads that function.
struct BlendNode {
    const char* what;
    std::function<CCNode*(CCTexture2D*)> make;
    std::function<void(CCNode*, ccBlendFunc)> set;
    std::function<ccBlendFunc(CCNode*)> get;
};

template <typename T>
BlendNode blendNode(const char* what, std::function<CCNode*(CCTexture2D*)> make) {
    return BlendNode{what, std::move(make),
                     [](CCNode* node, ccBlendFunc blend) { static_cast<T*>(node)->setBlendFunc(blend); },
                     [](CCNode* node) { return static_cast<T*>(node)->getBlendFunc(); }};
}

CCParticleSystemQuad* emittingSystem(CCTexture2D* texture) {
    CCParticleSystemQuad* system = CCParticleSystemQuad::create();
    system->setTexture(texture);
    system->setDuration(-1);
    system->setLife(10);
    system->setStartSize(8);
    system->setEmissionRate(100);
    system->setPosition(ccp(32, 32));
    return system;
}

std::vector<BlendNode> blendNodes() {
    return {
        blendNode<CCSprite>("sprite",
                            [](CCTexture2D* t) {
                                CCSprite* s = CCSprite::createWithTexture(t);
                                s->setPosition(ccp(32, 32));
                                return s;
                            }),
        blendNode<CCSpriteBatchNode>("sprite batch",
                                     [](CCTexture2D* t) {
                                         CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(t);
                                         CCSprite* s = CCSprite::createWithTexture(t);
                                         s->setPosition(ccp(32, 32));
                                         batch->addChild(s);
                                         return batch;
                                     }),
        blendNode<CCLayerColor>("colour layer",
                                [](CCTexture2D*) { return CCLayerColor::create(ccc4(255, 0, 0, 128), 16, 16); }),
        blendNode<CCDrawNode>("draw node",
                              [](CCTexture2D*) {
                                  CCDrawNode* node = CCDrawNode::create();
                                  node->drawDot(ccp(32, 32), 8, ccc4f(0, 1, 0, 1));
                                  return node;
                              }),
        blendNode<CCParticleSystemQuad>("particle system",
                                        [](CCTexture2D* t) {
                                            CCParticleSystemQuad* system = emittingSystem(t);
                                            system->update(0.1f);
                                            return system;
                                        }),
        blendNode<CCParticleBatchNode>("particle batch",
                                       [](CCTexture2D* t) {
                                           CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(t);
                                           CCParticleSystemQuad* system = emittingSystem(t);
                                           batch->addChild(system);
                                           system->update(0.1f);
                                           return batch;
                                       }),
        blendNode<CCMotionStreak>("motion streak",
                                  [](CCTexture2D* t) {
                                      CCMotionStreak* streak = CCMotionStreak::create(1, 1, 8, ccWHITE, t);
                                      for (int x = 8; x <= 56; x += 8) {
                                          streak->setPosition(ccp(static_cast<float>(x), 32));
                                          streak->update(0.01f);
                                      }
                                      return streak;
                                  }),
        blendNode<CCAtlasNode>("atlas node",
                               [](CCTexture2D* t) {
                                   CCAtlasNode* atlas = new CCAtlasNode();
                                   atlas->autorelease();
                                   atlas->initWithTexture(t, 4, 4, 1);
                                   return atlas;
                               }),
        blendNode<CCArmature>("armature", [](CCTexture2D*) { return CCArmature::create(); }),
    };
}

}  // namespace

// Blend factors arrive from scripts as bare numbers. One GL ES does not know
// is refused where it is set (the node keeps its blend function): handed to
// glBlendFunc at the next draw it left GL_INVALID_ENUM behind, and the next
// caller that checked for errors (a frame capture's read of the pixels)
// reported a failure of its own.
TEST_F(ShaderBadInput, UnknownBlendFactorsAreRefusedWhereTheyAreSet) {
    CCTexture2D* texture = makeQuadrantTexture(4);
    const ccBlendFunc kept = {GL_ONE, GL_ZERO};
    const ccBlendFunc bad[] = {
        {0x1234, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SRC_ALPHA, 0xFFFFFFFFu},
        {GL_ONE_MINUS_CONSTANT_ALPHA + 1, GL_ONE_MINUS_CONSTANT_ALPHA + 1},
        {GL_FUNC_ADD, GL_ONE},  // a GL enum, but no blend factor
    };
    for (const BlendNode& n : blendNodes()) {
        SCOPED_TRACE(n.what);
        CCNode* node = n.make(texture);
        ASSERT_NE(node, nullptr);
        n.set(node, kept);
        for (const ccBlendFunc& b : bad) {
            SCOPED_TRACE(testing::Message() << std::hex << b.src << ", " << b.dst);
            n.set(node, b);
            const ccBlendFunc now = n.get(node);
            EXPECT_EQ(now.src, kept.src);
            EXPECT_EQ(now.dst, kept.dst);
            drawFrame(node);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            clearGlErrors();
        }
        // Every factor GL ES takes stays accepted, on either side.
        const ccBlendFunc unusual = {GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_CONSTANT_ALPHA};
        n.set(node, unusual);
        EXPECT_EQ(n.get(node).src, unusual.src);
        EXPECT_EQ(n.get(node).dst, unusual.dst);
        drawFrame(node);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}


// A character-map label tints its glyphs through the u_color uniform of its
// program. A script can hand it another node's program (getShaderProgram of a
// sprite, a layer), and a clipping node with an alpha threshold gives its
// stencil the alpha-test program; the tint then goes to that program's
// u_color, or nowhere when it has none. The location found in the label's
// first program named another uniform there, or none, and GL refused the
// upload with GL_INVALID_OPERATION, left behind for the next caller to take
// as its own.
TEST_F(ShaderBadInput, CharMapLabelDrawsWithAnotherNodesProgram) {
    CCLabelAtlas* label = new CCLabelAtlas();
    label->autorelease();
    // Items of 4 x 4: '0' red, '1' green, '2' blue, '3' white.
    ASSERT_TRUE(label->initWithString("3333", makeQuadrantTexture(4), 4, 4, '0'));
    label->setScale(4);  // 64 x 16 pixels
    CCGLProgram* own = label->getShaderProgram();
    ASSERT_NE(own, nullptr);
    const char* const kOthers[] = {kCCShader_PositionTextureColor, kCCShader_PositionColor,
                                   kCCShader_PositionLengthTexureColor, kCCShader_PositionTextureA8Color};
    for (const char* key : kOthers) {
        SCOPED_TRACE(key);
        label->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(key));
        label->setColor(ccc3(255, 0, 255));
        drawFrame(label);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        clearGlErrors();
    }
    // Its own program back, the tint is the label's colour again.
    label->setShaderProgram(own);
    label->setColor(ccc3(0, 255, 0));
    drawFrame(label);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(pixelNear(readPixel(40, 8), Pixel{0, 255, 0, 255}));

    // The stencil of a clipping node with an alpha threshold.
    CCLabelAtlas* stencil = new CCLabelAtlas();
    stencil->autorelease();
    ASSERT_TRUE(stencil->initWithString("3333", makeQuadrantTexture(4), 4, 4, '0'));
    CCClippingNode* clipper = CCClippingNode::create(stencil);
    clipper->setAlphaThreshold(0.5f);
    clipper->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 64, 64));
    drawFrame(clipper);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(pixelNear(readPixel(2, 2), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(2, 20), Pixel{0, 0, 0, 0}));
}


// The depth buffer format of a render texture comes from scripts as a bare
// number. One the renderbuffer does not take gives no render texture, as a
// format it takes but cannot draw depth into does: GL refused it with
// GL_INVALID_ENUM left behind for the next caller to take as its own.
TEST_F(ShaderBadInput, RenderTextureRefusesUnknownDepthFormats) {
    struct Format {
        GLuint format;
        bool made;
    };
    const Format kFormats[] = {
        {0x1234, false},
        {GL_RGBA, false},  // a texture format, not a renderbuffer one
        {0xFFFFFFFFu, false},
        {GL_RGBA4, false},  // a colour buffer has no depth to attach
        {GL_STENCIL_INDEX8, false},
        {GL_DEPTH_COMPONENT16, true},
        {GL_DEPTH24_STENCIL8_OES, true},
    };
    for (const Format& f : kFormats) {
        SCOPED_TRACE(testing::Message() << std::hex << f.format);
        CCRenderTexture* rt = CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888, f.format);
        EXPECT_EQ(rt != nullptr, f.made);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        clearGlErrors();
    }
}

// NewViewNamesTest.cpp: engine objects kept from a view that closed, let go of
// or drawn in a view made after it. The new view has a new GL context, where
// the old objects' GL names name nothing, or objects somebody else made since.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/CCAutoreleasePool.h"
#include "draw_nodes/CCDrawNode.h"
#include "effects/CCGrid.h"
#include "label_nodes/CCLabelAtlas.h"
#include "misc_nodes/CCRenderTexture.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/HeadlessView.h"
#include "textures/CCTexture2D.h"

namespace {

// A 4 x 4 texture of one colour.
CCTexture2D* newTexture(const ccColor3B& colour) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, 255});
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    texture->autorelease();
    return texture;
}

// Eight GL objects of each kind somebody else made in the current context,
// each bound once so that GL counts it as made.
struct OthersObjects {
    std::array<GLuint, 8> buffers = takeBuffersOfSomebodyElse();
    std::array<GLuint, 8> textures = {};
    std::array<GLuint, 8> framebuffers = {};
    std::array<GLuint, 8> renderbuffers = {};
    std::array<GLuint, 8> vertexArrays = {};
    std::array<GLuint, 8> programs = {};

    OthersObjects() {
        glGenTextures(8, textures.data());
        for (GLuint name : textures) glBindTexture(GL_TEXTURE_2D, name);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(8, framebuffers.data());
        for (GLuint name : framebuffers) glBindFramebuffer(GL_FRAMEBUFFER, name);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGenRenderbuffers(8, renderbuffers.data());
        for (GLuint name : renderbuffers) glBindRenderbuffer(GL_RENDERBUFFER, name);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        if (ccGLVertexArraysLoaded()) {
            glGenVertexArraysOES(8, vertexArrays.data());
            for (GLuint name : vertexArrays) glBindVertexArrayOES(name);
            glBindVertexArrayOES(0);
        }
        for (GLuint& name : programs) name = glCreateProgram();
    }

    // The objects GL no longer knows.
    std::vector<std::string> gone() const {
        std::vector<std::string> lost;
        for (GLuint name : buffers)
            if (!glIsBuffer(name)) lost.push_back("buffer " + std::to_string(name));
        for (GLuint name : textures)
            if (!glIsTexture(name)) lost.push_back("texture " + std::to_string(name));
        for (GLuint name : framebuffers)
            if (!glIsFramebuffer(name)) lost.push_back("framebuffer " + std::to_string(name));
        for (GLuint name : renderbuffers)
            if (!glIsRenderbuffer(name)) lost.push_back("renderbuffer " + std::to_string(name));
        for (GLuint name : vertexArrays)
            if (name != 0 && !glIsVertexArrayOES(name)) lost.push_back("vertex array " + std::to_string(name));
        for (GLuint name : programs)
            if (!glIsProgram(name)) lost.push_back("program " + std::to_string(name));
        return lost;
    }

    ~OthersObjects() {
        glDeleteBuffers(8, buffers.data());
        glDeleteTextures(8, textures.data());
        glDeleteFramebuffers(8, framebuffers.data());
        glDeleteRenderbuffers(8, renderbuffers.data());
        if (ccGLVertexArraysLoaded()) glDeleteVertexArraysOES(8, vertexArrays.data());
        for (GLuint name : programs) glDeleteProgram(name);
    }
};

// The programs of the shader cache that GL no longer knows.
std::vector<std::string> cachedProgramsGone() {
    static const char* const kKeys[] = {
        kCCShader_PositionTextureColor, kCCShader_PositionTextureColorAlphaTest, kCCShader_PositionColor,
        kCCShader_PositionTexture,      kCCShader_PositionTexture_uColor,        kCCShader_PositionTextureA8Color,
        kCCShader_Position_uColor,      kCCShader_PositionLengthTexureColor,
    };
    std::vector<std::string> lost;
    for (const char* key : kKeys) {
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(key);
        if (program == nullptr || !glIsProgram(program->getProgram())) lost.push_back(key);
    }
    return lost;
}

// An engine object that holds GL names, made in the current view.
struct KeptKind {
    const char* name;
    std::function<CCNode*()> make;
};

const KeptKind kKeptKinds[] = {
    {"sprite", [] { return static_cast<CCNode*>(CCSprite::createWithTexture(newTexture(ccc3(255, 0, 0)))); }},
    {"draw node",
     [] {
         CCDrawNode* node = CCDrawNode::create();
         node->drawDot(CCPoint(32, 48), 8, ccc4f(1, 0, 0, 1));
         return static_cast<CCNode*>(node);
     }},
    {"particle system",
     [] {
         CCParticleSystemQuad* system = CCParticleSystemQuad::create();
         if (system != nullptr) system->setTexture(newTexture(ccc3(255, 0, 0)));
         return static_cast<CCNode*>(system);
     }},
    {"render texture",
     [] {
         return static_cast<CCNode*>(
             CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8_OES));
     }},
    {"grid",
     [] {
         CCNode* node = CCNode::create();
         CCGridBase* grid = CCGrid3D::create(CCSize(2, 2));
         if (grid == nullptr) return static_cast<CCNode*>(nullptr);
         node->setGrid(grid);
         // The grid's framebuffer takes its stencil buffer at its first picture.
         grid->beforeDraw();
         grid->afterDraw(node);
         return node;
     }},
    {"batch node",
     [] {
         CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(newTexture(ccc3(255, 0, 0)), 4);
         batch->addChild(CCSprite::createWithTexture(batch->getTexture()));
         batch->visit();
         return static_cast<CCNode*>(batch);
     }},
    {"label atlas",
     [] {
         CCLabelAtlas* label = new CCLabelAtlas();
         label->autorelease();
         if (!label->initWithString("0101", newTexture(ccc3(255, 0, 0)), 2, 2, '0')) {
             return static_cast<CCNode*>(nullptr);
         }
         label->visit();
         return static_cast<CCNode*>(label);
     }},
};

class NewViewNamesTest : public testing::TestWithParam<KeptKind> {
protected:
    void SetUp() override {
        CCPoolManager::sharedPoolManager()->push();
        openView();
    }
    void TearDown() override {
        closeHeadlessView(m_view);
        CCPoolManager::sharedPoolManager()->pop();
    }

    // A view, with a director that draws in it.
    void openView() {
        m_view = openHeadlessView(64, 96);
        ASSERT_NE(m_view, nullptr);
        CCDirector::sharedDirector()->setOpenGLView(CCEGLView::sharedOpenGLView());
    }

    // A new view in place of the current one, as after the game's view ended.
    void reopenView() {
        closeHeadlessView(m_view);
        openView();
    }

    static void drainPool() {
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }

    EAGLView* m_view = nullptr;
};

std::string kindName(const testing::TestParamInfo<KeptKind>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

}  // namespace

// Letting go, in a new view, of an object made in a closed one deletes none of
// the GL objects made in the new view: neither the engine's own programs nor
// anybody else's buffers, textures, framebuffers, renderbuffers, vertex arrays
// or programs that took the old names.
TEST_P(NewViewNamesTest, LettingGoOfAnObjectOfAClosedViewDeletesNothingOfTheNewView) {
    CCNode* kept = GetParam().make();
    ASSERT_NE(kept, nullptr);
    kept->retain();
    drainPool();

    reopenView();
    {
        OthersObjects others;
        EXPECT_TRUE(cachedProgramsGone().empty());
        kept->release();
        EXPECT_EQ(others.gone(), std::vector<std::string>());
        EXPECT_EQ(cachedProgramsGone(), std::vector<std::string>());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewViewNamesTest, testing::ValuesIn(kKeptKinds), kindName);

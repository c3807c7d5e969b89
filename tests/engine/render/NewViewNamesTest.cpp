// NewViewNamesTest.cpp: engine objects kept from a view that closed, let go of
// or drawn in a view made after it. The new view has a new GL context, where
// the old objects' GL names name nothing, or objects somebody else made since.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/CCAutoreleasePool.h"
#include "draw_nodes/CCDrawNode.h"
#include "effects/CCGrid.h"
#include "label_nodes/CCLabelAtlas.h"
#include "misc_nodes/CCRenderTexture.h"
#include "particle_nodes/CCParticlePresets.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccShaders.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/CapturedLog.h"
#include "support/HeadlessView.h"
#include "support/ReopenedView.h"
#include "support/ccLogOnce.h"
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

const unsigned char kGreen[4] = {0, 255, 0, 255};

// Eight GL objects of each kind somebody else made in the current context,
// each bound once so that GL counts it as made: buffers of 16 bytes, green
// 4 x 4 textures, each the colour of a framebuffer.
struct OthersObjects {
    std::array<GLuint, 8> buffers = takeBuffersOfSomebodyElse();
    std::array<GLuint, 8> textures = {};
    std::array<GLuint, 8> framebuffers = {};
    std::array<GLuint, 8> renderbuffers = {};
    std::array<GLuint, 8> vertexArrays = {};
    std::array<GLuint, 8> programs = {};

    OthersObjects() {
        std::vector<unsigned char> green;
        for (int i = 0; i < 16; ++i) green.insert(green.end(), kGreen, kGreen + 4);
        glGenTextures(8, textures.data());
        for (GLuint name : textures) {
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, green.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(8, framebuffers.data());
        for (size_t i = 0; i < framebuffers.size(); ++i) {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
        }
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

    // The objects whose contents somebody changed: buffers no longer of 16
    // bytes, framebuffers no longer green.
    std::vector<std::string> changed() const {
        std::vector<std::string> touched;
        for (GLuint name : buffers) {
            GLint size = 0;
            glBindBuffer(GL_ARRAY_BUFFER, name);
            glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
            if (size != 16) touched.push_back("buffer " + std::to_string(name));
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        for (GLuint name : framebuffers) {
            glBindFramebuffer(GL_FRAMEBUFFER, name);
            unsigned char rgba[4] = {0, 0, 0, 0};
            glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            if (std::memcmp(rgba, kGreen, 4) != 0) touched.push_back("framebuffer " + std::to_string(name));
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        return touched;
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

// An engine object that holds GL names, made in the current view, and what a
// game does with it in a later frame (it draws it, after changing what it shows).
struct KeptKind {
    const char* name;
    std::function<CCNode*()> make;
    std::function<void(CCNode*)> use;
    // Whether what it then draws at the middle of the view is red.
    bool drawsRed = false;
};

void drawIt(CCNode* node) { node->visit(); }

const KeptKind kKeptKinds[] = {
    {"sprite",
     [] {
         CCSprite* sprite = CCSprite::createWithTexture(newTexture(ccc3(255, 0, 0)));
         sprite->setPosition(CCPoint(32, 48));
         sprite->setScale(8);
         return static_cast<CCNode*>(sprite);
     },
     drawIt},
    {"draw node",
     [] {
         CCDrawNode* node = CCDrawNode::create();
         node->drawDot(CCPoint(32, 48), 8, ccc4f(1, 0, 0, 1));
         return static_cast<CCNode*>(node);
     },
     [](CCNode* node) {
         static_cast<CCDrawNode*>(node)->drawDot(CCPoint(32, 48), 12, ccc4f(1, 0, 0, 1));
         node->visit();
     },
     true},
    {"particle system",
     [] {
         CCParticleSystemQuad* system = CCParticleSun::create();
         if (system == nullptr) return static_cast<CCNode*>(nullptr);
         system->setTexture(newTexture(ccc3(255, 0, 0)));
         system->setPosition(CCPoint(32, 48));
         system->update(0.25f);
         return static_cast<CCNode*>(system);
     },
     [](CCNode* node) {
         static_cast<CCParticleSystemQuad*>(node)->update(0.25f);
         node->visit();
     }},
    {"render texture",
     [] {
         CCRenderTexture* target =
             CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8_OES);
         if (target != nullptr) target->setPosition(CCPoint(32, 48));
         return static_cast<CCNode*>(target);
     },
     [](CCNode* node) {
         CCRenderTexture* target = static_cast<CCRenderTexture*>(node);
         target->beginWithClear(1, 0, 0, 1);
         target->end();
         node->visit();
     },
     true},
    {"grid",
     [] {
         CCNode* node = CCNode::create();
         CCGridBase* grid = CCGrid3D::create(CCSize(2, 2));
         if (grid == nullptr) return static_cast<CCNode*>(nullptr);
         node->setGrid(grid);
         grid->setActive(true);
         CCDrawNode* dot = CCDrawNode::create();
         dot->drawDot(CCPoint(32, 48), 12, ccc4f(1, 0, 0, 1));
         node->addChild(dot);
         node->visit();
         return node;
     },
     drawIt,
     true},
    {"batch node",
     [] {
         CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(newTexture(ccc3(255, 0, 0)), 4);
         batch->addChild(CCSprite::createWithTexture(batch->getTexture()));
         batch->visit();
         return static_cast<CCNode*>(batch);
     },
     [](CCNode* node) {
         CCSpriteBatchNode* batch = static_cast<CCSpriteBatchNode*>(node);
         CCSprite* sprite = CCSprite::createWithTexture(batch->getTexture());
         sprite->setPosition(CCPoint(32, 48));
         sprite->setScale(8);
         batch->addChild(sprite);
         node->visit();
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
     },
     [](CCNode* node) {
         static_cast<CCLabelAtlas*>(node)->setString("10101010");
         node->visit();
     }},
};

using NewViewTest = ReopenedViewTest;

class NewViewNamesTest : public NewViewTest, public testing::WithParamInterface<KeptKind> {};

// A case's name for the test's name: its words joined by '_'.
template <class Param>
std::string caseName(const testing::TestParamInfo<Param>& info) {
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

// Drawn in a new view, an object made in a closed one neither writes into nor
// draws with the GL objects that took its old names there (somebody else's
// buffers and framebuffers, green textures), and GL reports no error.
TEST_P(NewViewNamesTest, AnObjectOfAClosedViewDrawsInTheNewViewWithNothingOfOthers) {
    CCNode* kept = GetParam().make();
    ASSERT_NE(kept, nullptr);
    kept->retain();
    drainPool();

    reopenView();
    {
        OthersObjects others;
        const std::vector<unsigned char> drawn = drawnCentre([this, kept] { GetParam().use(kept); });
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_NE(drawn, (std::vector<unsigned char>{0, 255, 0})) << "somebody else's texture drawn";
        if (GetParam().drawsRed) {
            EXPECT_EQ(drawn, (std::vector<unsigned char>{255, 0, 0}));
        }
        EXPECT_EQ(others.changed(), std::vector<std::string>());
        EXPECT_EQ(others.gone(), std::vector<std::string>());
        EXPECT_EQ(cachedProgramsGone(), std::vector<std::string>());
        kept->release();
        drainPool();
        EXPECT_EQ(others.gone(), std::vector<std::string>());
    }
}

// Kept through several views, an object is made again in each and draws in
// the last as in the second.
TEST_P(NewViewNamesTest, AnObjectKeptThroughSeveralViewsDrawsInTheLast) {
    CCNode* kept = GetParam().make();
    ASSERT_NE(kept, nullptr);
    kept->retain();
    drainPool();

    for (int view = 0; view < 3; ++view) {
        reopenView();
        // Drawn in each view but the last before it closes.
        if (view < 2) GetParam().use(kept);
    }
    {
        OthersObjects others;
        const std::vector<unsigned char> drawn = drawnCentre([this, kept] { GetParam().use(kept); });
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        if (GetParam().drawsRed) {
            EXPECT_EQ(drawn, (std::vector<unsigned char>{255, 0, 0}));
        }
        EXPECT_EQ(others.changed(), std::vector<std::string>());
        kept->release();
        drainPool();
        EXPECT_EQ(others.gone(), std::vector<std::string>());
        EXPECT_EQ(cachedProgramsGone(), std::vector<std::string>());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewViewNamesTest, testing::ValuesIn(kKeptKinds), caseName<KeptKind>);

// A program kept from a closed view (a sprite's) is made again in the new one:
// the sprite, given a texture there, draws it. Before, the program's old name
// named no program in the new view (GL refused it) or somebody else's.
TEST_F(NewViewTest, AProgramKeptFromAClosedViewIsMadeAgainInTheNewOne) {
    // Programs of somebody else's first: the sprite's program takes a name the
    // new view has not given out when it draws.
    GLuint earlier[8] = {};
    for (GLuint& name : earlier) name = glCreateProgram();
    CCGLProgram* program = new CCGLProgram();
    program->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccPositionTextureColor_frag);
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    CCSprite* sprite = CCSprite::createWithTexture(newTexture(ccc3(255, 0, 0)));
    sprite->setShaderProgram(program);
    program->release();
    sprite->setPosition(CCPoint(32, 48));
    sprite->setScale(8);
    sprite->retain();
    drainPool();

    reopenView();
    sprite->setTexture(newTexture(ccc3(0, 0, 255)));
    const std::vector<unsigned char> drawn = drawnCentre([sprite] { sprite->visit(); });
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(drawn, (std::vector<unsigned char>{0, 0, 255}));
    EXPECT_TRUE(glIsProgram(sprite->getShaderProgram()->getProgram()));
    sprite->release();
}

// A texture's pixels go with the view that closed and cannot be made again:
// kept, it lets go of its name in the new view (which may be somebody else's
// texture there) and the log says so, once, as the view opens.
TEST_F(NewViewTest, ATextureKeptFromAClosedViewLetsGoOfItsNameAndSaysSo) {
    CCTexture2D* texture = newTexture(ccc3(255, 0, 0));
    texture->retain();
    drainPool();
    CCLogOnceForgetAll();
    CapturedLog log;
    reopenView();
    EXPECT_TRUE(log.has("CCTexture2D: a texture (4 x 4) kept from a GL view that closed has no pixels in the new view"))
        << log;
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}

namespace {

// A vertex shader that covers the view with the quad it is given in clip space.
const char kClipSpaceVertex[] =
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = a_position; }\n";

// Draws the whole view with the program in use and reads its middle.
std::vector<unsigned char> drawWholeViewWith(CCGLProgram* program) {
    static const GLfloat kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glClearColor(0, 0, 0, 1);
    CCDirector::clearFrame();
    program->use();
    program->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
    unsigned char centre[4] = {0, 0, 0, 0};
    glReadPixels(32, 48, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    return std::vector<unsigned char>(centre, centre + 3);
}

const std::vector<unsigned char> kRed = {255, 0, 0};
const std::vector<unsigned char> kBlack = {0, 0, 0};

// A script's uniform of one type, and the setter that gives it the value that
// paints the view red (a uniform never set is zero: black).
struct ScriptUniform {
    const char* name;
    const char* declaration;  // of u_v
    const char* red;          // the red channel, 1 once u_v is set
    std::function<void(CCGLProgram*, GLint)> set;
};

const ScriptUniform kScriptUniforms[] = {
    {"int", "uniform int u_v;", "float(u_v)", [](CCGLProgram* p, GLint at) { p->setUniformLocationWith1i(at, 1); }},
    {"ivec2", "uniform ivec2 u_v;", "float(u_v.y)",
     [](CCGLProgram* p, GLint at) { p->setUniformLocationWith2i(at, 0, 1); }},
    {"ivec3", "uniform ivec3 u_v;", "float(u_v.z)",
     [](CCGLProgram* p, GLint at) { p->setUniformLocationWith3i(at, 0, 0, 1); }},
    {"ivec4", "uniform ivec4 u_v;", "float(u_v.w)",
     [](CCGLProgram* p, GLint at) { p->setUniformLocationWith4i(at, 0, 0, 0, 1); }},
    {"float", "uniform float u_v;", "u_v", [](CCGLProgram* p, GLint at) { p->setUniformLocationWith1f(at, 1); }},
    {"vec2", "uniform vec2 u_v;", "u_v.y", [](CCGLProgram* p, GLint at) { p->setUniformLocationWith2f(at, 0, 1); }},
    {"vec3", "uniform vec3 u_v;", "u_v.z",
     [](CCGLProgram* p, GLint at) { p->setUniformLocationWith3f(at, 0, 0, 1); }},
    {"vec4", "uniform vec4 u_v;", "u_v.w",
     [](CCGLProgram* p, GLint at) { p->setUniformLocationWith4f(at, 0, 0, 0, 1); }},
    {"vec2 array", "uniform vec2 u_v[2];", "u_v[1].y",
     [](CCGLProgram* p, GLint at) {
         GLfloat values[] = {0, 0, 0, 1};
         p->setUniformLocationWith2fv(at, values, 2);
     }},
    {"vec3 array", "uniform vec3 u_v[2];", "u_v[1].z",
     [](CCGLProgram* p, GLint at) {
         GLfloat values[] = {0, 0, 0, 0, 0, 1};
         p->setUniformLocationWith3fv(at, values, 2);
     }},
    {"vec4 array", "uniform vec4 u_v[2];", "u_v[1].w",
     [](CCGLProgram* p, GLint at) {
         GLfloat values[] = {0, 0, 0, 0, 0, 0, 0, 1};
         p->setUniformLocationWith4fv(at, values, 2);
     }},
    {"matrix", "uniform mat4 u_v;", "u_v[3][2]",
     [](CCGLProgram* p, GLint at) {
         GLfloat values[16] = {};
         values[14] = 1;
         p->setUniformLocationWithMatrix4fv(at, values, 1);
     }},
};

// A program a script built from its own sources, with a uniform it set.
CCGLProgram* newScriptProgram(const ScriptUniform& uniform) {
    const std::string fragment = std::string(uniform.declaration) + "\nvoid main() { gl_FragColor = vec4(" +
                                 uniform.red + ", 0.0, 0.0, 1.0); }\n";
    CCGLProgram* program = new CCGLProgram();
    program->initWithVertexShaderByteArray(kClipSpaceVertex, fragment.c_str());
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    EXPECT_TRUE(program->link());
    program->updateUniforms();
    program->use();
    uniform.set(program, program->getUniformLocationForName("u_v"));
    return program;
}

class ScriptProgramTest : public NewViewTest, public testing::WithParamInterface<ScriptUniform> {};


}  // namespace

// A script's program kept through several views is built again in each with
// the value its uniform was given, whatever setter gave it; and the same value
// set again afterwards still paints with it.
TEST_P(ScriptProgramTest, KeepsItsUniformThroughSeveralViews) {
    CCGLProgram* program = newScriptProgram(GetParam());
    ASSERT_EQ(drawWholeViewWith(program), kRed);
    for (int view = 0; view < 3; ++view) {
        reopenView();
        EXPECT_EQ(drawWholeViewWith(program), kRed) << "view " << view + 2;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    program->use();
    GetParam().set(program, program->getUniformLocationForName("u_v"));
    EXPECT_EQ(drawWholeViewWith(program), kRed);
    program->release();
}

INSTANTIATE_TEST_SUITE_P(Setters, ScriptProgramTest, testing::ValuesIn(kScriptUniforms), caseName<ScriptUniform>);

// A program given other sources before it was linked is built again from the
// later ones.
TEST_F(NewViewTest, AProgramInitialisedTwiceIsBuiltAgainFromItsLaterSources) {
    CCGLProgram* program = new CCGLProgram();
    program->initWithVertexShaderByteArray(kClipSpaceVertex, "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }");
    program->initWithVertexShaderByteArray(kClipSpaceVertex, "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }");
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    ASSERT_TRUE(program->link());
    ASSERT_EQ(drawWholeViewWith(program), kRed);
    reopenView();
    EXPECT_EQ(drawWholeViewWith(program), kRed);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    program->release();
}

// A program whose link failed is kept through a new view without a crash and
// without a GL error left for others; letting go of it there deletes nothing
// of the new view's.
TEST_F(NewViewTest, AProgramThatFailedToLinkIsKeptThroughANewView) {
    CCGLProgram* program = new CCGLProgram();
    // The fragment shader reads a varying the vertex shader never writes.
    program->initWithVertexShaderByteArray(kClipSpaceVertex,
                                           "varying vec4 v_missing;\nvoid main() { gl_FragColor = v_missing; }");
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    if (program->link()) {
        program->release();
        GTEST_SKIP() << "this driver links a fragment varying no vertex shader writes";
    }
    reopenView();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    OthersObjects others;
    program->release();
    EXPECT_EQ(others.gone(), std::vector<std::string>());
    EXPECT_EQ(cachedProgramsGone(), std::vector<std::string>());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// What was switched on around a render texture's begin in the view that
// closed: a scroll view's scissor box, a clipping node's stencil test (both
// switched off again after the begin, as those nodes do after their children).
struct AroundBegin {
    const char* name;
    std::function<void()> on;
    std::function<void()> off;
};

const AroundBegin kAroundBegins[] = {
    {"nothing", [] {}, [] {}},
    {"scissor box",
     [] {
         glEnable(GL_SCISSOR_TEST);
         glScissor(0, 0, 1, 1);
     },
     [] { glDisable(GL_SCISSOR_TEST); }},
    {"stencil test",
     [] {
         glEnable(GL_STENCIL_TEST);
         glStencilFunc(GL_EQUAL, 1, 0xFF);
     },
     [] {
         glDisable(GL_STENCIL_TEST);
         glStencilFunc(GL_ALWAYS, 0, 0xFF);
     }},
};

class OpenBeginTest : public NewViewTest, public testing::WithParamInterface<AroundBegin> {};

std::string aroundName(const testing::TestParamInfo<AroundBegin>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

// A render texture still being drawn into (begun, never ended) when the view
// closed is let go of as the new view opens, with a line in the log: nothing
// it set aside of the closed view (its matrices, scissor box, stencil test) is
// put back on the new view, whose frames draw on the whole screen; the render
// texture is drawn into and drawn as before.
TEST_P(OpenBeginTest, ARenderTextureBegunWhenTheViewClosedLeavesTheNewViewWhole) {
    CCRenderTexture* target = CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(target, nullptr);
    target->retain();
    target->setPosition(CCPoint(32, 48));
    drainPool();
    GetParam().on();
    target->begin();
    GetParam().off();

    CapturedLog log;
    reopenView();
    CCDirector::sharedDirector()->drawScene();
    EXPECT_TRUE(log.has("CCRenderTexture: a begin was still open when the GL view closed; dropped")) << log;
    EXPECT_FALSE(log.has("nothing to pop")) << log;
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    CCSprite* sprite = CCSprite::createWithTexture(newTexture(ccc3(0, 0, 255)));
    sprite->setPosition(CCPoint(32, 48));
    sprite->setScale(8);
    EXPECT_EQ(drawnCentre([sprite] { sprite->visit(); }), (std::vector<unsigned char>{0, 0, 255}));

    target->beginWithClear(1, 0, 0, 1);
    target->end();
    EXPECT_EQ(drawnCentre([target] { target->visit(); }), kRed);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    target->release();
}

INSTANTIATE_TEST_SUITE_P(Around, OpenBeginTest, testing::ValuesIn(kAroundBegins), aroundName);

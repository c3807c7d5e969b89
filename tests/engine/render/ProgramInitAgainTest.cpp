// ProgramInitAgainTest.cpp: a program given new sources after it already holds
// a GL program: the program is made anew and what the earlier one held (its GL
// program and shader objects, its uniform locations) goes with it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "support/RenderTestSupport.h"
#include "textures/ccVertexTypes.h"

namespace {

class ProgramInitAgainTest : public RenderTest {};

// Reads every built-in uniform, so the earlier program has locations for all.
const char kBuiltinsVertex[] =
    "attribute vec4 a_position;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * CC_PMatrix * CC_MVMatrix * a_position;\n"
    "    v_color = CC_Time + CC_SinTime + CC_CosTime + CC_Random01;\n"
    "}\n";
const char kBuiltinsFragment[] =
    "uniform sampler2D CC_Texture0;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color * texture2D(CC_Texture0, vec2(0.5)); }\n";

// Reads none of them.
const char kPlainVertex[] =
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = a_position; }\n";
const char kPlainFragment[] = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// Program and shader objects alive in the context, found by asking GL about
// every name up to a bound far above those the tests make.
const GLuint kNameBound = 16384;
int liveProgramsAndShaders() {
    int live = 0;
    for (GLuint name = 1; name < kNameBound; ++name) {
        if (glIsProgram(name) || glIsShader(name)) ++live;
    }
    return live;
}

void initWithBuiltins(CCGLProgram* program) {
    program->initWithVertexShaderByteArray(kBuiltinsVertex, kBuiltinsFragment);
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
}

// How far the earlier program got before it is given sources again.
struct Stage {
    const char* name;
    std::function<void(CCGLProgram*)> reach;
};

const Stage kStages[] = {
    {"compiled", [](CCGLProgram*) {}},
    {"linked", [](CCGLProgram* p) { ASSERT_TRUE(p->link()); }},
    {"linked, in use, with uniforms set",
     [](CCGLProgram* p) {
         ASSERT_TRUE(p->link());
         p->updateUniforms();
         p->use();
         p->setUniformsForBuiltins();
     }},
};

}  // namespace

// Initialised again and again, a program holds the GL objects of one program,
// not of every one it was made into.
TEST_F(ProgramInitAgainTest, LetsGoOfTheEarlierProgramAndShaders) {
    for (const Stage& stage : kStages) {
        SCOPED_TRACE(stage.name);
        CCGLProgram* program = new CCGLProgram();
        std::vector<int> live;
        for (int round = 0; round < 4; ++round) {
            initWithBuiltins(program);
            stage.reach(program);
            ASSERT_LT(program->getProgram(), kNameBound);
            live.push_back(liveProgramsAndShaders());
        }
        EXPECT_EQ(live, std::vector<int>(live.size(), live.front()));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const int withProgram = live.back();
        program->release();
        ccGLUseProgram(0);
        EXPECT_LT(liveProgramsAndShaders(), withProgram);
    }
}

// Given other sources, a program knows none of the earlier one's uniforms:
// until its own are looked up it uploads no built-in value (as a program made
// fresh), and drawing with it leaves no GL error.
TEST_F(ProgramInitAgainTest, ForgetsTheEarlierUniforms) {
    for (const Stage& stage : kStages) {
        SCOPED_TRACE(stage.name);
        CCGLProgram* program = new CCGLProgram();
        initWithBuiltins(program);
        stage.reach(program);
        program->initWithVertexShaderByteArray(kPlainVertex, kPlainFragment);
        program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
        EXPECT_EQ(program->cachedUniformCount(), 0u);
        for (int builtin = 0; builtin < kCCUniform_MAX; ++builtin) {
            EXPECT_EQ(program->getUniformLocation(builtin), -1) << "built-in uniform " << builtin;
        }
        ASSERT_TRUE(program->link());
        program->use();
        program->setUniformsForBuiltins();
        EXPECT_EQ(program->cachedUniformCount(), 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        program->release();
    }
}

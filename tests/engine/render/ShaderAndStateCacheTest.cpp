// ShaderAndStateCacheTest.cpp: the built-in programs, the uniform value cache and
// the GL state cache, checked against what GL itself reports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/RenderTestSupport.h"

namespace {

using render_test::boundTextureOnUnit;

class ShaderAndStateCacheTest : public RenderTest {};

GLint attributeEnabled(GLuint index) {
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled;
}

}  // namespace

TEST_F(ShaderAndStateCacheTest, BuiltInProgramsLinkWithFixedAttributes) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    struct Case {
        const char* key;
        const char* texCoordName;
        bool hasSampler;
    };
    const Case cases[] = {
        {kCCShader_PositionTextureColor, "a_texCoord", true},
        {kCCShader_PositionTextureColorAlphaTest, "a_texCoord", true},
        {kCCShader_PositionColor, nullptr, false},
        {kCCShader_PositionTexture, "a_texCoord", true},
        {kCCShader_PositionTexture_uColor, "a_texCoord", true},
        {kCCShader_PositionTextureA8Color, "a_texCoord", true},
        {kCCShader_Position_uColor, nullptr, false},
        {kCCShader_PositionLengthTexureColor, "a_texcoord", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CCGLProgram* program = cache->programForKey(c.key);
        ASSERT_NE(program, nullptr);
        GLint linked = 0;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_EQ(glGetAttribLocation(program->getProgram(), "a_position"), kCCVertexAttrib_Position);
        if (c.texCoordName != nullptr) {
            EXPECT_EQ(glGetAttribLocation(program->getProgram(), c.texCoordName),
                      kCCVertexAttrib_TexCoords);
        }
        EXPECT_NE(program->getUniformLocation(kCCUniformMVPMatrix), -1);
        EXPECT_EQ(program->getUniformLocation(kCCUniformSampler) != -1, c.hasSampler);
        // No built-in program reads the clock.
        EXPECT_EQ(program->getUniformLocation(kCCUniformTime), -1);
    }
    EXPECT_EQ(cache->programForKey("NoSuchProgram"), nullptr);
    EXPECT_EQ(cache->programForKey(nullptr), nullptr);
}

TEST_F(ShaderAndStateCacheTest, UniformCacheUploadsOnlyChanges) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint pointSize = program->getUniformLocationForName("u_pointSize");
    ASSERT_NE(pointSize, -1);

    const float one = 1.0f;
    const float two = 2.0f;
    EXPECT_TRUE(program->updateUniformLocation(pointSize, &one, sizeof(one)));
    EXPECT_FALSE(program->updateUniformLocation(pointSize, &one, sizeof(one)));
    EXPECT_TRUE(program->updateUniformLocation(pointSize, &two, sizeof(two)));

    const size_t entries = program->cachedUniformCount();
    EXPECT_FALSE(program->updateUniformLocation(-1, &one, sizeof(one)));
    EXPECT_EQ(program->cachedUniformCount(), entries);

    // A longer value after a shorter one on the same location is compared and
    // stored in full (under the address sanitizer an overflow would show here).
    const GLint color = program->getUniformLocationForName("u_color");
    float shortValue[4] = {1, 0, 0, 1};
    float longValue[8] = {1, 0, 0, 1, 0, 1, 0, 1};
    EXPECT_TRUE(program->updateUniformLocation(color, shortValue, sizeof(shortValue)));
    EXPECT_TRUE(program->updateUniformLocation(color, longValue, sizeof(longValue)));
    EXPECT_FALSE(program->updateUniformLocation(color, longValue, sizeof(longValue)));

    program->setUniformLocationWith4f(color, 0.25f, 0.5f, 0.75f, 1.0f);
    GLfloat read[4] = {0, 0, 0, 0};
    glGetUniformfv(program->getProgram(), color, read);
    EXPECT_FLOAT_EQ(read[1], 0.5f);
}

TEST_F(ShaderAndStateCacheTest, BlendFunctionAndAttributes) {
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glEnable(GL_BLEND);  // behind the cache's back: the same pair sends nothing
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    EXPECT_EQ(attributeEnabled(0), GL_TRUE);
    EXPECT_EQ(attributeEnabled(1), GL_TRUE);
    EXPECT_EQ(attributeEnabled(2), GL_TRUE);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    EXPECT_EQ(attributeEnabled(0), GL_TRUE);
    EXPECT_EQ(attributeEnabled(1), GL_FALSE);
    EXPECT_EQ(attributeEnabled(2), GL_TRUE);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_None);
}

// GL unbinds a deleted texture on every unit, so the cache forgets it everywhere:
// a new texture that gets the same name must really be bound.
TEST_F(ShaderAndStateCacheTest, DeletingATextureForgetsItOnEveryUnit) {
    GLuint first = 0;
    glGenTextures(1, &first);
    ccGLBindTexture2DN(1, first);
    EXPECT_EQ(boundTextureOnUnit(GL_TEXTURE1), first);
    ccGLDeleteTexture(first);
    EXPECT_EQ(boundTextureOnUnit(GL_TEXTURE1), 0u);

    GLuint second = 0;
    glGenTextures(1, &second);
    ccGLBindTexture2DN(1, second);
    EXPECT_EQ(boundTextureOnUnit(GL_TEXTURE1), second);
    ccGLDeleteTexture(second);

    ccGLBindTexture2DN(99, 5);  // no such unit: ignored
    ccGLInvalidateStateCache();
}

namespace {

// Programs GL knows of among the first names it hands out.
int livePrograms() {
    int count = 0;
    for (GLuint name = 1; name < 1024; ++name) count += glIsProgram(name) == GL_TRUE ? 1 : 0;
    return count;
}

}  // namespace

// Creating the cache builds all eight programs at once, so that no node's first
// draw pays for a compile in a running game; asking for one afterwards only
// looks it up and leaves the GL state as creation left it: the last program
// built is the current one, in GL and in the state cache.
TEST_F(ShaderAndStateCacheTest, CreatingTheCacheBuildsAllEightPrograms) {
    CCShaderCache::purgeSharedShaderCache();
    // A deleted program stays alive while it is current.
    ccGLUseProgram(0);
    const int before = livePrograms();
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(livePrograms(), before + 8);

    CCGLProgram* last = cache->programForKey(kCCShader_PositionLengthTexureColor);
    ASSERT_NE(last, nullptr);
    const char* const keys[] = {
        kCCShader_PositionTextureColor,   kCCShader_PositionTextureColorAlphaTest,
        kCCShader_PositionColor,          kCCShader_PositionTexture,
        kCCShader_PositionTexture_uColor, kCCShader_PositionTextureA8Color,
        kCCShader_Position_uColor,        kCCShader_PositionLengthTexureColor,
    };
    GLint current = 0;
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        EXPECT_NE(cache->programForKey(key), nullptr);
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, static_cast<GLint>(last->getProgram()));
    }
    EXPECT_EQ(cache->programForKey("no such program"), nullptr);
    EXPECT_EQ(livePrograms(), before + 8);

    // The state cache holds it as current: using it again calls no GL.
    glUseProgram(0);  // behind the cache's back
    last->use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    ccGLInvalidateStateCache();
}

TEST_F(ShaderAndStateCacheTest, ProgramIsSwitchedOnlyWhenItChanges) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* a = cache->programForKey(kCCShader_PositionColor);
    CCGLProgram* b = cache->programForKey(kCCShader_PositionTexture);
    a->use();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(a->getProgram()));
    glUseProgram(b->getProgram());  // behind the cache's back
    a->use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(b->getProgram()));
    ccGLInvalidateStateCache();
    a->use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(a->getProgram()));
}

// Each setter writes its own values to its own location, and records the very
// bytes it wrote: the same values again are no change.
TEST_F(ShaderAndStateCacheTest, EveryUniformSetterWritesAndRecordsItsValues) {
    static const GLchar kVertex[] = R"(
attribute vec4 a_position;
uniform int u_i1;
uniform ivec2 u_i2;
uniform ivec3 u_i3;
uniform ivec4 u_i4;
uniform float u_f1;
uniform vec2 u_f2;
uniform vec3 u_f3;
uniform vec4 u_f4;
uniform vec2 u_v2[2];
uniform vec3 u_v3[2];
uniform vec4 u_v4[2];
uniform mat4 u_m4[2];
varying float v_sum;
void main()
{
    v_sum = float(u_i1 + u_i2.y + u_i3.z + u_i4.w) + u_f1 + u_f2.y + u_f3.z + u_f4.w
          + u_v2[1].y + u_v3[1].z + u_v4[1].w + u_m4[1][3].w;
    gl_Position = CC_MVPMatrix * u_m4[0] * a_position;
}
)";
    static const GLchar kFragment[] = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying float v_sum;
void main()
{
    gl_FragColor = vec4(v_sum);
}
)";
    CCGLProgram* program = new CCGLProgram();
    ASSERT_TRUE(program->initWithVertexShaderByteArray(kVertex, kFragment));
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    program->use();

    GLfloat floats[32];
    for (int k = 0; k < 32; ++k) floats[k] = 0.5f + static_cast<float>(k);
    struct Case {
        const char* name;
        bool isInt;
        int count;     // values written
        int elements;  // 1, or the 2 of an array
        std::function<void(CCGLProgram*, GLint)> set;
    };
    const Case cases[] = {
        {"u_i1", true, 1, 1, [](CCGLProgram* p, GLint at) { p->setUniformLocationWith1i(at, 3); }},
        {"u_i2", true, 2, 1, [](CCGLProgram* p, GLint at) { p->setUniformLocationWith2i(at, 3, 4); }},
        {"u_i3", true, 3, 1, [](CCGLProgram* p, GLint at) { p->setUniformLocationWith3i(at, 3, 4, 5); }},
        {"u_i4", true, 4, 1, [](CCGLProgram* p, GLint at) { p->setUniformLocationWith4i(at, 3, 4, 5, 6); }},
        {"u_f1", false, 1, 1, [](CCGLProgram* p, GLint at) { p->setUniformLocationWith1f(at, 3.5f); }},
        {"u_f2", false, 2, 1, [](CCGLProgram* p, GLint at) { p->setUniformLocationWith2f(at, 3.5f, 4.5f); }},
        {"u_f3", false, 3, 1, [](CCGLProgram* p, GLint at) { p->setUniformLocationWith3f(at, 3.5f, 4.5f, 5.5f); }},
        {"u_f4", false, 4, 1,
         [](CCGLProgram* p, GLint at) { p->setUniformLocationWith4f(at, 3.5f, 4.5f, 5.5f, 6.5f); }},
        {"u_v2", false, 4, 2, [&](CCGLProgram* p, GLint at) { p->setUniformLocationWith2fv(at, floats, 2); }},
        {"u_v3", false, 6, 2, [&](CCGLProgram* p, GLint at) { p->setUniformLocationWith3fv(at, floats, 2); }},
        {"u_v4", false, 8, 2, [&](CCGLProgram* p, GLint at) { p->setUniformLocationWith4fv(at, floats, 2); }},
        {"u_m4", false, 32, 2, [&](CCGLProgram* p, GLint at) { p->setUniformLocationWithMatrix4fv(at, floats, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLint at = program->getUniformLocationForName(c.name);
        ASSERT_NE(at, -1);
        c.set(program, at);
        // What GL holds, element by element (an array's later elements have
        // their own locations).
        const bool scalarLike = c.elements == 1;
        const int each = c.count / c.elements;
        std::vector<unsigned char> written;
        for (int e = 0; e < c.elements; ++e) {
            std::string element = std::string(c.name) + (scalarLike ? "" : "[" + std::to_string(e) + "]");
            const GLint place = program->getUniformLocationForName(element.c_str());
            ASSERT_NE(place, -1);
            if (c.isInt) {
                GLint read[4] = {0, 0, 0, 0};
                glGetUniformiv(program->getProgram(), place, read);
                for (int k = 0; k < each; ++k) EXPECT_EQ(read[k], 3 + k);
                written.insert(written.end(), reinterpret_cast<unsigned char*>(read),
                               reinterpret_cast<unsigned char*>(read + each));
            } else {
                GLfloat read[16] = {};
                glGetUniformfv(program->getProgram(), place, read);
                const float first = scalarLike ? 3.5f : 0.5f + static_cast<float>(e * each);
                for (int k = 0; k < each; ++k) EXPECT_EQ(read[k], first + static_cast<float>(k));
                written.insert(written.end(), reinterpret_cast<unsigned char*>(read),
                               reinterpret_cast<unsigned char*>(read + each));
            }
        }
        EXPECT_EQ(written.size(), static_cast<size_t>(c.count) * 4u);
        EXPECT_FALSE(program->updateUniformLocation(at, written.data(), static_cast<unsigned int>(written.size())));
    }
    program->release();
}

// DrawConformanceTest.cpp: the answers the drawing classes give for correct use,
// checked in tables: the atlas's quad order and dirty flag after each edit and
// the ranges it draws, the built-in uniforms a program receives, the draw
// node's border on screen, nested and inverted clipping, and the motion
// streak's rule for appending points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DrawTestSupport.h"
#include "actions/CCActionProperty.h"
#include "director/CCDirector.h"
#include "draw_nodes/CCDrawNode.h"
#include "layers_scenes/CCLayer.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCMotionStreak.h"
#include "scheduler/CCScheduler.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace render_test;

namespace {

const Pixel kRed{255, 0, 0, 255};
// The value clearTarget leaves behind, so an untouched pixel compares equal to it, alpha included.
const Pixel kNone{0, 0, 0, 0};

class DrawConformanceTest : public DrawTest {};

// The clear colour is GL state that stays as last set, and
// EachBuiltInProgramGivesItsFragmentResult sets one that is not black. It is therefore set again
// before each clear.
void clearTarget() {
    glClearColor(0, 0, 0, 0);
    CCDirector::clearFrame();
}

// ---------------------------------------------------------------- atlas

// A quad whose top-left x names it (0 = 'A'), so an order reads as letters.
ccV3F_C4B_T2F_Quad namedQuad(int letter) {
    ccV3F_C4B_T2F_Quad q;
    // Zeroes the padding of the name: letters takes a y other than 0 as damage, and a zeroed quad
    // reads back as 'A'.
    std::memset(&q, 0, sizeof(q));
    q.tl.vertices.x = static_cast<float>(letter);
    return q;
}

// Spells the first count slots as letters by reversing namedQuad. It reads slots, not live quads,
// so count may exceed the atlas's total but must not exceed its capacity. Calling it marks the
// atlas dirty.
std::string letters(CCTextureAtlas* atlas, unsigned int count) {
    std::string out;
    const ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (unsigned int i = 0; i < count; ++i) {
        const float x = quads[i].tl.vertices.x;
        // The range test comes before the cast, so an x of 25 gives 'Z' and an x of 26 or -1, or a
        // y other than 0, gives '?' instead of a stray character.
        out += quads[i].tl.vertices.y != 0 || x < 0 || x > 25 ? '?' : static_cast<char>('A' + static_cast<int>(x));
    }
    return out;
}

TEST_F(DrawConformanceTest, AtlasEditsGiveTheQuadOrderTotalAndDirtyFlag) {
    // Each edit starts from ABCDEF in an atlas of 8 with the dirty flag clear.
    // "order" lists every slot of the capacity (zeroed slots read as 'A').
    struct Case {
        const char* name;
        void (*edit)(CCTextureAtlas*);
        // Compared with what letters returns for all 8 slots, so it also pins down what an edit
        // leaves behind the last live quad.
        const char* order;
        unsigned int total;
        bool dirty;
    };
    // Static so that the lambdas below can name it without a capture; a lambda with a capture does
    // not convert to the plain function pointer in Case.
    static ccV3F_C4B_T2F_Quad z = namedQuad(25);
    // Slots past the total keep what was there. removeQuadAtIndex(1) moves CDEF down one and
    // leaves the old F in slot 5: ACDEFF with a total of 5. removeQuadsStartingAt(1, 3) moves EF
    // to slots 1 and 2 and leaves DEF behind them. updateQuad at 7 raises the total to 8 although
    // slot 6 was never written. The two-argument moveQuadsFromIndex copies the tail and changes
    // neither total nor flag, while the three-argument one rotates a block: AB lands at slot 3 in
    // CDEABF.
    const Case cases[] = {
        {"updateQuad past the end", [](CCTextureAtlas* a) { a->updateQuad(&z, 7); }, "ABCDEFAZ", 8, true},
        {"insertQuad in the middle", [](CCTextureAtlas* a) { a->insertQuad(&z, 2); }, "ABZCDEFA", 7, true},
        {"insertQuad at the end", [](CCTextureAtlas* a) { a->insertQuad(&z, 6); }, "ABCDEFZA", 7, true},
        {"insertQuadFromIndex forwards", [](CCTextureAtlas* a) { a->insertQuadFromIndex(1, 4); }, "ACDEBFAA", 6,
         true},
        {"insertQuadFromIndex backwards", [](CCTextureAtlas* a) { a->insertQuadFromIndex(5, 0); }, "FABCDEAA", 6,
         true},
        {"insertQuadFromIndex to itself", [](CCTextureAtlas* a) { a->insertQuadFromIndex(3, 3); }, "ABCDEFAA", 6,
         false},
        {"removeQuadAtIndex", [](CCTextureAtlas* a) { a->removeQuadAtIndex(1); }, "ACDEFFAA", 5, true},
        {"removeQuadsStartingAt", [](CCTextureAtlas* a) { a->removeQuadsStartingAt(1, 3); }, "AEFDEFAA", 3, true},
        {"removeAllQuads", [](CCTextureAtlas* a) { a->removeAllQuads(); }, "ABCDEFAA", 0, false},
        {"moveQuadsFromIndex block forwards", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(0, 2, 3); },
         "CDEABFAA", 6, true},
        {"moveQuadsFromIndex block backwards", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(3, 2, 1); },
         "ADEBCFAA", 6, true},
        {"moveQuadsFromIndex to the same place", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(2, 2, 2); },
         "ABCDEFAA", 6, false},
        {"moveQuadsFromIndex tail up", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(4, 6); }, "ABCDEFEF", 6,
         false},
        {"moveQuadsFromIndex tail down", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(3, 1); }, "ADEFEFAA", 6,
         false},
        {"fillWithEmptyQuadsFromIndex", [](CCTextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(4, 2); },
         "ABCDAAAA", 6, false},
        {"increaseTotalQuadsWith", [](CCTextureAtlas* a) { a->increaseTotalQuadsWith(2); }, "ABCDEFAA", 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(makeQuadrantTexture(1), 8);
        ASSERT_NE(atlas, nullptr);
        // Each index equals the current total, so every insert appends and nothing has to shift.
        for (int i = 0; i < 6; ++i) {
            ccV3F_C4B_T2F_Quad q = namedQuad(i);
            atlas->insertQuad(&q, static_cast<unsigned int>(i));
        }
        // The inserts above set the flag, so without this the cases that expect false could not
        // tell the edit's effect from the setup's.
        atlas->setDirty(false);
        c.edit(atlas);
        EXPECT_EQ(atlas->getTotalQuads(), c.total);
        EXPECT_EQ(atlas->isDirty(), c.dirty);
        EXPECT_EQ(letters(atlas, 8), c.order);  // getQuads marks it dirty: read last
        EXPECT_TRUE(atlas->isDirty());
    }
}

// Four quads side by side, each a quarter of the target wide, textured red.
CCTextureAtlas* quarterColumns(unsigned int capacity) {
    // Built with updateQuad alone: writing at the index just past the end raises the total, so the
    // four writes leave four live quads. The capacity must be at least 4.
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(makeQuadrantTexture(2), capacity);
    for (int i = 0; i < 4; ++i) {
        const float x0 = i * kTargetWidth / 4.0f;
        ccV3F_C4B_T2F_Quad q = columnQuad(x0, x0 + kTargetWidth / 4.0f);
        atlas->updateQuad(&q, static_cast<unsigned int>(i));
    }
    return atlas;
}

TEST_F(DrawConformanceTest, AtlasDrawsTheRangeAskedForAndWhatAShrinkKept) {
    // The atlas is drawn here without a node around it, so the test itself must supply the
    // program, its uniforms and the blending before each draw.
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    // Which of the four columns each draw lights ('x' lit, '.' not).
    struct Case {
        const char* name;
        void (*draw)(CCTextureAtlas*);
        const char* columns;
    };
    // drawNumberOfQuads takes a count and then a starting quad, so (2, 1) lights the second and
    // third columns. The cases with several steps check that an earlier draw, resize or removal
    // does not leak into the next draw.
    const Case cases[] = {
        {"drawQuads", [](CCTextureAtlas* a) { a->drawQuads(); }, "xxxx"},
        {"the first two", [](CCTextureAtlas* a) { a->drawNumberOfQuads(2); }, "xx.."},
        {"two from the second", [](CCTextureAtlas* a) { a->drawNumberOfQuads(2, 1); }, ".xx."},
        {"the last alone", [](CCTextureAtlas* a) { a->drawNumberOfQuads(1, 3); }, "...x"},
        {"none", [](CCTextureAtlas* a) { a->drawNumberOfQuads(0, 1); }, "...."},
        {"a small draw, then all", [](CCTextureAtlas* a) {
             // The short draw comes first to show that it does not limit the full one after it to
             // a single quad.
             a->drawNumberOfQuads(1, 0);
             a->drawQuads();
         }, "xxxx"},
        {"shrunk below its count", [](CCTextureAtlas* a) {
             // Shrinking to 2 must also cut the total from 4 to 2, or drawQuads would ask for
             // quads that no longer have a slot. A failed ASSERT here leaves only this lambda; the
             // columns are still read and compared.
             ASSERT_TRUE(a->resizeCapacity(2));
             a->drawQuads();
         }, "xx.."},
        {"shrunk, grown and refilled at the end", [](CCTextureAtlas* a) {
             // Shrinking to 3 drops the fourth quad, and growing to 6 does not bring it back, so
             // the total stays 3 and index 3 is the next free slot.
             ASSERT_TRUE(a->resizeCapacity(3));
             ASSERT_TRUE(a->resizeCapacity(6));
             EXPECT_EQ(a->getTotalQuads(), 3u);
             ccV3F_C4B_T2F_Quad q = a->getQuads()[0];
             // Moves the copy of the first column three columns to the right, 48 units on a target
             // 64 wide, which is where the dropped fourth column was.
             for (ccV3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) v->vertices.x += 3 * kTargetWidth / 4.0f;
             a->insertQuad(&q, 3);
             a->drawQuads();
         }, "xxxx"},
        {"a quad removed from the middle", [](CCTextureAtlas* a) {
             // Draws all four before the removal, so the second draw has to show the edit and not
             // what was sent for the first.
             a->drawQuads();
             a->removeQuadAtIndex(1);
             // Wipes the first draw. Otherwise the removed second column would still be lit from
             // it and the result would read xxxx.
             clearTarget();
             a->drawQuads();
         }, "x.xx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new atlas for each case, since several of them change its capacity or its quads.
        CCTextureAtlas* atlas = quarterColumns(4);
        clearTarget();
        program->use();
        program->setUniformsForBuiltins();
        // Source times one plus target times zero: the quad's colour replaces the pixel, so the
        // exact comparison with kRed does not depend on what was there.
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        c.draw(atlas);
        glFinish();
        std::string got;
        // Probes the middle of each column: x = 8, 24, 40 and 56 for a target 64 wide, well away
        // from the shared edges.
        for (int i = 0; i < 4; ++i) got += readPixel(i * kTargetWidth / 4 + kTargetWidth / 8, 32) == kRed ? 'x' : '.';
        EXPECT_EQ(got, c.columns);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// ---------------------------------------------------------------- programs

const char* const kClockVertex =
    "attribute vec4 a_position;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_color = CC_Time + CC_SinTime + CC_CosTime + CC_Random01;\n"
    "}\n";
// Has to use v_color: a linker may drop a varying nobody reads together with the uniforms that
// feed it, and a dropped uniform has no location to read back. The vertex shader adds up all four
// for the same reason.
const char* const kClockFragment =
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color; }\n";

// Reads a vec4 back from the linked program, so nothing has to be drawn. A name that is not active
// has location -1, and the GL call then leaves out as it was.
void uniformValues(CCGLProgram* program, const char* name, float out[4]) {
    glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), name), out);
}

TEST_F(DrawConformanceTest, BuiltInUniformsCarryTheClockAndRandomValues) {
    CCGLProgram* program = new CCGLProgram();
    ASSERT_TRUE(program->initWithVertexShaderByteArray(kClockVertex, kClockFragment));
    // The order matters: an attribute's binding takes effect at the next link, and uniform
    // locations can be looked up only once the program is linked.
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    ASSERT_TRUE(program->link());
    program->updateUniforms();

    // A few frames on, so that the clock is not at 0.
    CCDirector* director = CCDirector::sharedDirector();
    for (int i = 0; i < 37; ++i) director->drawScene();
    // At least 37, not exactly: the director is shared, so its count may include frames drawn
    // before this test. The expected time is worked out from the real count for that reason.
    ASSERT_GE(director->getTotalFrames(), 37u);
    const double frames = director->getTotalFrames();
    // The expected clock is frames times the interval, not wall time: 37 frames at 1/60 s give
    // about 0.617. The product is formed in double and narrowed once at the end.
    const float t = static_cast<float>(frames * director->getAnimationInterval());
    // The generator is seeded twice with the same number: once to note the four values to expect,
    // and again so that setUniformsForBuiltins draws the same four. A call to rand between the
    // second seeding and that call would shift them all.
    std::srand(12345);
    // One over two to the 31st, which brings a 31-bit result of rand into the range 0 to 1.
    const float scale = 1.0f / 2147483648.0f;
    float random[4];
    for (float& r : random) r = static_cast<float>(std::rand()) * scale;
    std::srand(12345);
    program->use();
    program->setUniformsForBuiltins();

    struct Case {
        const char* name;
        float expected[4];
    };
    // Only the last component of CC_SinTime and CC_CosTime is a sine or cosine; the first three
    // are plain fractions of the time, the same in both. CC_Random01 takes the four values in the
    // order they were drawn.
    const Case cases[] = {
        {"CC_Time", {t / 10, t, t * 2, t * 4}},
        {"CC_SinTime", {t / 8, t / 4, t / 2, std::sin(t)}},
        {"CC_CosTime", {t / 8, t / 4, t / 2, std::cos(t)}},
        {"CC_Random01", {random[0], random[1], random[2], random[3]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // None of the expected values is negative, so a uniform that could not be read shows up as
        // a mismatch.
        float got[4] = {-1, -1, -1, -1};
        uniformValues(program, c.name, got);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "component " << i;
    }

    // The sampler of every built-in textured program reads unit 0.
    for (const char* key : {kCCShader_PositionTextureColor, kCCShader_PositionTextureColorAlphaTest,
                            kCCShader_PositionTexture, kCCShader_PositionTexture_uColor,
                            kCCShader_PositionTextureA8Color}) {
        SCOPED_TRACE(key);
        CCGLProgram* builtIn = CCShaderCache::sharedShaderCache()->programForKey(key);
        // Starts at -1 because 0 is the expected answer: a query that fails must not look like a
        // pass.
        GLint unit = -1;
        glGetUniformiv(builtIn->getProgram(), builtIn->getUniformLocation(kCCUniformSampler), &unit);
        EXPECT_EQ(unit, 0);
    }
    program->release();
}

// Draws the whole target with a built-in program from client arrays: every
// vertex has the colour and texture coordinate given, the texture is one pixel.
void fillWithProgram(CCGLProgram* program, GLuint texture, ccColor4B color, ccTex2F texCoord) {
    // Uniforms such as u_color or the alpha threshold are the caller's to set beforehand; they
    // belong to the program and keep their values until they are set again.
    program->use();
    program->setUniformsForBuiltins();
    // No blending, alpha included, so the pixel read back is the fragment shader's own result.
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    ccGLBindTexture2D(texture);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    const ccVertex2F positions[4] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
    const ccColor4B colors[4] = {color, color, color, color};
    const ccTex2F texCoords[4] = {texCoord, texCoord, texCoord, texCoord};
    // With a buffer bound, the pointers below would be taken as offsets into it and not as
    // addresses of these local arrays. The arrays need to live only until glDrawArrays returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    // GL_TRUE scales the bytes to 0..1, so 128 reaches the shader as 128/255; without it the
    // shader would see 128.0.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    // The corners go bottom left, bottom right, top left, top right, which as a strip makes two
    // triangles sharing the diagonal.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
}

TEST_F(DrawConformanceTest, EachBuiltInProgramGivesItsFragmentResult) {
    // Texel (200, 100, 50, 128); vertex colour (128, 255, 64, 192); uniform
    // colour (0.5, 0.25, 1, 1); alpha threshold 0.4 or 0.6 against the texel's
    // 0.5. Products are of the values as fractions of 255.
    const unsigned char texel[4] = {200, 100, 50, 128};
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithData(texel, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSize(1, 1)));
    const ccColor4B vertexColor = ccc4(128, 255, 64, 192);
    // Multiplies two bytes as fractions of 255 and rounds to the nearest: mul(200, 128) is 25727 /
    // 255, which is 100, and mul(128, 192) is 96.
    auto mul = [](int a, int b) { return (a * b + 127) / 255; };
    // What stays when a fragment is discarded. It has to differ from kNone by more than the
    // tolerance of 2, so that "discarded" and "drawn as transparent black" are told apart; blue 3
    // and alpha 4 do that.
    const Pixel cleared{1, 2, 3, 4};
    struct Case {
        const char* key;
        float alphaThreshold;  // below 0: not set
        ccTex2F texCoord;
        Pixel expected;
    };
    // The texel's alpha is 128/255, about 0.502, so a threshold of 0.4 lets it through and 0.6
    // discards it. With u_color the texel gives 200 x 0.5 = 100 and 100 x 0.25 = 25. The A8
    // program takes its colour from the vertex and only multiplies the alphas. For the length
    // program (0.6, 0) lies inside the unit circle, while (0.8, 0.8) has length 1.13 and lies
    // outside.
    const Case cases[] = {
        {kCCShader_PositionTextureColor, -1, {0.5f, 0.5f},
         {mul(200, 128), mul(100, 255), mul(50, 64), mul(128, 192)}},
        {kCCShader_PositionTextureColorAlphaTest, 0.4f, {0.5f, 0.5f},
         {mul(200, 128), mul(100, 255), mul(50, 64), mul(128, 192)}},
        {kCCShader_PositionTextureColorAlphaTest, 0.6f, {0.5f, 0.5f}, cleared},
        {kCCShader_PositionColor, -1, {0.5f, 0.5f}, {128, 255, 64, 192}},
        {kCCShader_PositionTexture, -1, {0.5f, 0.5f}, {200, 100, 50, 128}},
        {kCCShader_PositionTexture_uColor, -1, {0.5f, 0.5f}, {100, 25, 50, 128}},
        {kCCShader_PositionTextureA8Color, -1, {0.5f, 0.5f}, {128, 255, 64, mul(192, 128)}},
        {kCCShader_Position_uColor, -1, {0.5f, 0.5f}, {128, 64, 255, 255}},
        // Premultiplied by the vertex alpha, kept inside the unit circle of
        // texture coordinates.
        {kCCShader_PositionLengthTexureColor, -1, {0.6f, 0.0f}, {mul(128, 192), 192, mul(64, 192), 192}},
        {kCCShader_PositionLengthTexureColor, -1, {0.8f, 0.8f}, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.alphaThreshold);
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(c.key);
        ASSERT_NE(program, nullptr);
        // glUniform calls act on the program in use, so this must come before the uniforms are
        // set, although fillWithProgram calls use again.
        program->use();
        const GLint uColor = program->getUniformLocationForName("u_color");
        // A location of -1 means that this program has no such uniform, so one loop can serve them
        // all.
        if (uColor != -1) program->setUniformLocationWith4f(uColor, 0.5f, 0.25f, 1.0f, 1.0f);
        const GLint pointSize = program->getUniformLocationForName("u_pointSize");
        if (pointSize != -1) program->setUniformLocationWith1f(pointSize, 1.0f);
        if (c.alphaThreshold >= 0) {
            const GLint threshold = program->getUniformLocationForName(kCCUniformAlphaTestValue);
            // Unlike the two uniforms above, this one may not be missing: a case that gives a
            // threshold is meaningless without it.
            ASSERT_NE(threshold, -1);
            program->setUniformLocationWith1f(threshold, c.alphaThreshold);
        }
        // Written as fractions of 255 so that the target holds exactly the bytes of cleared.
        glClearColor(1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        fillWithProgram(program, texture->getName(), vertexColor, c.texCoord);
        // The programs compute at low precision: a step of 2 either way.
        EXPECT_TRUE(pixelNear(readPixel(32, 32), c.expected, 2));
    }
    texture->release();
}

// ---------------------------------------------------------------- primitives

TEST_F(DrawConformanceTest, CircleOfFourSegmentsIsItsFourCorners) {
    // Radius 20 around (32.5, 32.5): the corners lie on pixel centres, so the
    // edges between them pass through the centres of the probed pixels.
    struct Case {
        const char* name;
        float angle, scaleX, scaleY;
        bool lineToCentre;
        // Points in lit are looked for with a pixel of slack; points in dark must be exactly
        // empty.
        std::vector<std::pair<int, int>> lit, dark;
    };
    const float quarter = static_cast<float>(M_PI) / 2;
    // The diamond's corners are (52.5, 32.5), (32.5, 52.5), (12.5, 32.5) and (32.5, 12.5), so its
    // first edge passes through (42.5, 42.5). The spoke runs only from the centre to the starting
    // corner, which is why (42, 32) is lit and (26, 32) is not. A quarter turn maps the four
    // corners onto each other and leaves the outline unchanged. Twice as wide, the edge from
    // (62.5, 32.5) to (32.5, 47.5) passes through (42.5, 42.5) and (52.5, 37.5).
    const Case cases[] = {
        {"a diamond", 0, 1, 1, false, {{42, 42}, {22, 42}, {22, 22}, {42, 22}, {52, 32}}, {{42, 32}, {32, 32}}},
        {"with the spoke back to the centre", 0, 1, 1, true, {{42, 42}, {42, 32}, {35, 32}}, {{32, 42}, {26, 32}}},
        {"started a quarter turn on", quarter, 1, 1, false, {{42, 42}, {32, 52}}, {{42, 32}}},
        {"twice as wide", 0, 2, 1, false, {{3, 32}, {61, 32}, {42, 42}, {52, 37}}, {{42, 37}, {12, 32}, {32, 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearScreen();
        // With radius 20 the doubled width would reach x = 72.5, outside the 64 pixels; 15 puts
        // the corners at 2.5 and 62.5.
        const float r = c.scaleX == 2 ? 15.0f : 20.0f;
        ccDrawCircle(CCPoint(32.5f, 32.5f), r, c.angle, 4, c.lineToCentre, c.scaleX, c.scaleY);
        // Looks at the 3 x 3 block around the point, since a thin line may be rasterized one pixel
        // to either side.
        for (const auto& p : c.lit) EXPECT_GT(litPixels(p.first - 1, p.second - 1, p.first + 2, p.second + 2), 0)
            << p.first << "," << p.second;
        for (const auto& p : c.dark) EXPECT_EQ(readPixel(p.first, p.second), kNone) << p.first << "," << p.second;
    }
}

// ---------------------------------------------------------------- draw node

TEST_F(DrawConformanceTest, DrawNodeBorderStraddlesTheEdge) {
    // A square from 16 to 48, clockwise, with a blue border 4 units to each side
    // of its edges: the border runs from 12 to 20 and 44 to 52, the fill between.
    const CCPoint square[4] = {CCPoint(16, 16), CCPoint(16, 48), CCPoint(48, 48), CCPoint(48, 16)};
    CCDrawNode* node = CCDrawNode::create();
    ASSERT_NE(node, nullptr);
    node->drawPolygon(square, 4, ccc4f(1, 0, 0, 1), 4, ccc4f(0, 0, 1, 1));
    // The texture coordinates across the border run from -n inside to n outside
    // (n the edge's outward normal): the left edge's first triangle.
    const ccV2F_C4B_T2F* v = node->getVertices();
    // The fill's two triangles take vertices 0 to 5, so the border begins at 6. The left edge's
    // outward normal is (-1, 0): a u of 1 at vertices 6 and 7 marks the inner side, and -1 at
    // vertex 8 the outer.
    EXPECT_FLOAT_EQ(v[6].texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(v[7].texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(v[8].texCoords.u, -1.0f);
    EXPECT_FLOAT_EQ(v[8].texCoords.v, 0.0f);
    drawFrame(node);
    const Pixel blue{0, 0, 255, 255};
    struct Probe {
        int x;
        Pixel expected;
    };
    // Each probe keeps at least a pixel away from the borders' limits at 12, 20, 44 and 52, so
    // rounding at an edge cannot decide the result.
    const Probe row[] = {{10, kNone}, {13, blue}, {18, blue}, {22, kRed}, {32, kRed},
                         {42, kRed},  {46, blue}, {50, blue}, {54, kNone}};
    for (const Probe& p : row) {
        SCOPED_TRACE(p.x);
        EXPECT_EQ(readPixel(p.x, 32), p.expected);
        // The square is symmetric about its diagonal, so the same list holds for the column
        // through the middle and covers the top and bottom borders.
        EXPECT_EQ(readPixel(32, p.x), p.expected);
    }
}

// ---------------------------------------------------------------- clipping

// A filled rectangle, clockwise, for stencils.
CCDrawNode* box(float x0, float y0, float x1, float y1) {
    // The corners run clockwise only while x0 < x1 and y0 < y1. The border width is 0, so the
    // shape ends exactly at the given edges.
    CCDrawNode* node = CCDrawNode::create();
    const CCPoint v[4] = {CCPoint(x0, y0), CCPoint(x0, y1), CCPoint(x1, y1), CCPoint(x1, y0)};
    node->drawPolygon(v, 4, ccc4f(1, 1, 1, 1), 0, ccc4f(0, 0, 0, 0));
    return node;
}

TEST_F(DrawConformanceTest, NestedClippingCombinesInversion) {
    // Outer stencil: the left half; inner stencil: the bottom half. Probes at
    // the four quadrants' centres: bottom left, bottom right, top left, top right.
    struct Case {
        bool outerInverted, innerInverted;
        const char* lit;  // quadrants in that order
    };
    // A pixel is lit where both nodes let it through. With only the outer one inverted that is the
    // right half and the bottom half, so just the bottom right quadrant; with only the inner one
    // inverted, the left half and the top half.
    const Case cases[] = {
        {false, false, "x..."},
        {true, false, ".x.."},
        {false, true, "..x."},
        {true, true, "...x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outerInverted << c.innerInverted);
        CCClippingNode* outer = CCClippingNode::create(box(0, 0, 32, 64));
        outer->setInverted(c.outerInverted);
        CCClippingNode* inner = CCClippingNode::create(box(0, 0, 64, 32));
        inner->setInverted(c.innerInverted);
        // The layer covers the whole target, so a dark quadrant can come only from the clipping.
        inner->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 64, 64));
        outer->addChild(inner);
        drawFrame(outer);
        std::string got;
        for (const CCPoint& p : {CCPoint(16, 16), CCPoint(48, 16), CCPoint(16, 48), CCPoint(48, 48)}) {
            got += readPixel(static_cast<int>(p.x), static_cast<int>(p.y)) == kRed ? 'x' : '.';
        }
        EXPECT_EQ(got, c.lit);
    }
}

TEST_F(DrawConformanceTest, ClippingPastTheStencilBitsLeavesTheLayersToTheRest) {
    // Eight nested nodes clip to the left half; a ninth, whose stencil is the
    // bottom half, does not clip. A sibling drawn after the nest clips again.
    CCNode* root = CCNode::create();
    // Moves down one level with each clipper, so that they nest; after the loop it is the eighth,
    // which takes the ninth as its child.
    CCNode* parent = root;
    for (int i = 0; i < 8; ++i) {
        CCClippingNode* clipper = CCClippingNode::create(box(0, 0, 32, 64));
        parent->addChild(clipper);
        parent = clipper;
    }
    CCClippingNode* ninth = CCClippingNode::create(box(0, 0, 64, 32));
    ninth->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 64, 64));
    parent->addChild(ninth);
    // Hangs from the root, outside the nest, so it has the stencil bits to itself again once the
    // nest has been drawn.
    CCClippingNode* sibling = CCClippingNode::create(box(32, 0, 64, 32));
    sibling->addChild(CCLayerColor::create(ccc4(0, 255, 0, 255), 64, 64));
    root->addChild(sibling);
    drawFrame(root);
    EXPECT_EQ(readPixel(16, 48), kRed);                     // the ninth's content, unclipped
    // Lit whether or not the ninth clips; the probe in the top left above is the one that shows
    // its stencil is ignored.
    EXPECT_EQ(readPixel(16, 16), kRed);
    EXPECT_EQ(readPixel(48, 48), kNone);                    // the eight still clip
    EXPECT_EQ(readPixel(48, 16), (Pixel{0, 255, 0, 255}));  // the sibling's own stencil
}

TEST_F(DrawConformanceTest, InvertedClippingWithAnAlphaThreshold) {
    // 16 x 16, opaque in the middle 8 x 8, transparent around, drawn at 24..40.
    CCSprite* sprite = middleOpaqueSprite(0);
    ASSERT_NE(sprite, nullptr);
    CCClippingNode* clipper = CCClippingNode::create(sprite);
    clipper->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 64, 64));
    clipper->setInverted(true);
    clipper->setAlphaThreshold(0.5f);
    drawFrame(clipper);
    EXPECT_EQ(readPixel(32, 32), kNone);  // the opaque middle is cut out
    // This point tells the threshold's effect: it lies within the sprite's square but on its
    // transparent border, so it counts as outside the stencil, and the inversion shows the content
    // there.
    EXPECT_EQ(readPixel(25, 25), kRed);   // the transparent border is not
    EXPECT_EQ(readPixel(5, 5), kRed);
}

// A white square texture, 20 x 20.
CCTexture2D* whiteSquare() {
    // Each call makes a texture of its own. Sprites that must share one have to be given the same
    // pointer, as the batch below does.
    std::vector<unsigned char> pixels(20 * 20 * 4, 255);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 20, 20, CCSize(20, 20));
    texture->autorelease();
    return texture;
}

TEST_F(DrawConformanceTest, EveryKindOfStencilClipsAlike) {
    // Each stencil covers 10..30 on both axes; the content is sprites of one
    // texture and a colour layer, which share draws where they can.
    struct Case {
        const char* name;
        // Makes a new stencil for each scene, so the plain and the inverted round do not share a
        // node.
        CCNode* (*make)();
    };
    // Each lambda returns exactly CCNode*, hence the casts: the conversion to a function pointer
    // does not turn a derived return type into the base.
    const Case cases[] = {
        {"draw node", [] { return static_cast<CCNode*>(box(10, 10, 30, 30)); }},
        {"colour layer", [] {
             CCLayerColor* layer = CCLayerColor::create(ccc4(255, 255, 255, 255), 20, 20);
             // A layer is placed by its lower left corner, so (10, 10) covers 10..30; the sprites
             // are placed by their centre and need (20, 20) for the same square.
             layer->setPosition(CCPoint(10, 10));
             return static_cast<CCNode*>(layer);
         }},
        {"sprite", [] {
             CCSprite* sprite = CCSprite::createWithTexture(whiteSquare());
             sprite->setPosition(CCPoint(20, 20));
             return static_cast<CCNode*>(sprite);
         }},
        {"sprites in a batch", [] {
             // One texture for the batch and both halves: a batch node accepts only sprites that
             // use its own texture.
             CCTexture2D* texture = whiteSquare();
             CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 4);
             for (int i = 0; i < 2; ++i) {
                 CCSprite* half = CCSprite::createWithTexture(texture, CCRect(0, 0, 10, 20));
                 // Centres at 15 and 25 with a width of 10: the halves cover 10..20 and 20..30 and
                 // meet at 20 without a gap.
                 half->setPosition(CCPoint(15.0f + 10 * i, 20));
                 batch->addChild(half);
             }
             return static_cast<CCNode*>(batch);
         }},
        {"a node holding two halves", [] {
             CCNode* holder = CCNode::create();
             holder->addChild(box(10, 10, 20, 30));
             CCSprite* right = CCSprite::createWithTexture(whiteSquare(), CCRect(0, 0, 10, 20));
             // The right half only, 20..30, beside the draw node's 10..20: the stencil is complete
             // only if both children, of different kinds, are drawn into it.
             right->setPosition(CCPoint(25, 20));
             holder->addChild(right);
             return holder;
         }},
    };
    for (bool inverted : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (inverted ? ", inverted" : ""));
            CCNode* root = CCNode::create();
            // Stands at (60, 60), clear of the content and the stencil, to show that a draw still
            // waiting when the clipping starts is neither clipped nor lost.
            CCSprite* before = CCSprite::createWithTexture(makeQuadrantTexture(2));
            before->setPosition(CCPoint(60, 60));
            root->addChild(before);  // queued before the clipping node
            CCClippingNode* clipper = CCClippingNode::create(c.make());
            clipper->setInverted(inverted);
            for (int i = 0; i < 4; ++i) {
                CCSprite* content = CCSprite::createWithTexture(whiteSquare());
                content->setColor(ccc3(255, 0, 0));
                // i % 2 picks the column and i / 2 the row, so the centres are 10 and 30 on each
                // axis.
                content->setPosition(CCPoint(10.0f + 20 * (i % 2), 10.0f + 20 * (i / 2)));
                clipper->addChild(content);  // together they cover 0..40
            }
            root->addChild(clipper);
            drawFrame(root);
            const Pixel inside = inverted ? kNone : kRed;
            const Pixel outside = inverted ? kRed : kNone;
            EXPECT_EQ(readPixel(12, 12), inside);
            EXPECT_EQ(readPixel(27, 27), inside);
            EXPECT_EQ(readPixel(17, 25), inside);
            // These three lie outside the stencil but within the content's 0..40, so a dark pixel
            // here means clipped, not merely uncovered.
            EXPECT_EQ(readPixel(5, 20), outside);
            EXPECT_EQ(readPixel(35, 35), outside);
            EXPECT_EQ(readPixel(20, 33), outside);
            EXPECT_EQ(readPixel(60, 60).a, 255) << "the sprite drawn before";
        }
    }
}

TEST_F(DrawConformanceTest, RemovingAClippingNodeWithCleanupStopsItsStencil) {
    // The stencil runs an action and a per-frame update, as an animated
    // stencil does. Removed with cleanup, the clipping node takes them away
    // with its own; removed without, they are kept (paused) for its return.
    for (bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup ? "with cleanup" : "without cleanup");
        CCNode* stage = CCNode::create();
        // Makes the stage a running node without a scene, so that a child added to it is entered
        // as well and passes that on to its stencil.
        stage->onEnter();
        CCNode* stencil = box(10, 10, 30, 30);
        // The test keeps its own reference, because it still questions the stencil after the
        // clipping node that holds it has been removed.
        stencil->retain();
        CCClippingNode* clipper = CCClippingNode::create(stencil);
        stage->addChild(clipper);
        stencil->runAction(CCRotateBy::create(10, 360));
        stencil->scheduleUpdate();
        // Checked before the removal: a stencil that was never entered would satisfy the first
        // check after it for the wrong reason.
        ASSERT_TRUE(stencil->isRunning());
        ASSERT_EQ(stencil->numberOfRunningActions(), 1u);

        stage->removeChild(clipper, cleanup);
        EXPECT_FALSE(stencil->isRunning());
        EXPECT_EQ(stencil->numberOfRunningActions(), cleanup ? 0u : 1u);
        // With cleanup the answer is false because the scheduler no longer knows the stencil, not
        // because its update still runs; without cleanup the entry is there and paused.
        EXPECT_EQ(CCDirector::sharedDirector()->getScheduler()->isTargetPaused(stencil), !cleanup);
        // The paused action and update would otherwise stay registered for the stencil after this
        // round, so they are taken away by hand.
        if (!cleanup) {
            stencil->stopAllActions();
            stencil->unscheduleUpdate();
        }
        stage->onExit();
        stencil->release();
    }
}

// ---------------------------------------------------------------- streak

TEST_F(DrawConformanceTest, StreakAppendsOnlyPastTheMinimumFromTheLastTwoPoints) {
    // Stroke 10 and minimum segment -1: 2 units, squared 4; from the
    // second-to-last point the squared distance must reach 8.
    struct Case {
        const char* name;
        CCPoint next;
        unsigned int points;
    };
    // The points before are (0, 0) and (3, 0). (3, 2) is 4 from the last and 13 from the first,
    // both squared, and is appended. (1.5, 2) is 6.25 from each: enough for the limit of 4 but not
    // for 8. (5, 0) gives exactly 4, which counts, and (4.9, 0) gives 3.61, which does not.
    const Case cases[] = {
        {"far from both", CCPoint(6, 0), 3},
        {"2 units from the last, 3 from the one before", CCPoint(3, 2), 3},
        {"far from the last, near the one before", CCPoint(1.5f, 2.0f), 2},
        {"exactly the minimum from the last", CCPoint(5, 0), 3},
        {"just short of the minimum", CCPoint(4.9f, 0), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCMotionStreak* streak = CCMotionStreak::create(1, -1, 10, ccc3(255, 255, 255), makeQuadrantTexture(2));
        ASSERT_NE(streak, nullptr);
        for (const CCPoint& p : {CCPoint(0, 0), CCPoint(3, 0), c.next}) {
            streak->setPosition(p);
            // The step is tiny against the fade of one second: three updates take 0.003 s, so no
            // point fades away and the count shows the appending rule alone.
            streak->update(0.001f);
        }
        EXPECT_EQ(streak->getNumberOfPoints(), c.points);
        // The streak schedules its own update when it is made, so it is taken off the scheduler
        // here and later steps do not run it.
        streak->unscheduleUpdate();
    }
}

}  // namespace

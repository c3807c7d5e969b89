// SupportConformanceTest.cpp: the answers the support services give for the
// inputs resource files and the GPU hand them: the configuration's keys before
// and after the GPU facts are read, the brace notation with numbers in every
// spelling the C library reads, the XML event walk over character data,
// entities and markup-like text, and an image's pixels as scripts read them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/CCAutoreleasePool.h"
#include "base/CCBool.h"
#include "base/CCDictionary.h"
#include "base/CCDouble.h"
#include "base/CCFloat.h"
#include "base/CCInteger.h"
#include "base/CCNS.h"
#include "base/CCString.h"
#include "platform/CCConfiguration.h"
#include "platform/CCGL.h"
#include "platform/CCSAXParser.h"
#include "support/HeadlessView.h"
#include "support/LuaTestFixture.h"

namespace {

// A configuration of its own per test, and a pool for what it creates.
class ConfigurationKeys : public ::testing::Test {
protected:
    void SetUp() override {
        CCPoolManager::sharedPoolManager()->push();
        CCConfiguration::purgeConfiguration();
        config = CCConfiguration::sharedConfiguration();
    }
    void TearDown() override {
        CCConfiguration::purgeConfiguration();
        CCPoolManager::sharedPoolManager()->pop();
    }

    CCConfiguration* config = nullptr;
};

// Each typed read takes only the value kinds it knows and otherwise answers
// the caller's default.
TEST_F(ConfigurationKeys, TypedReadsTakeTheirOwnKindsAndDefaultTheRest) {
    config->setObject("text.30", CCString::create("30"));
    config->setObject("text.false", CCString::create("false"));
    config->setObject("text.word", CCString::create("yes"));
    config->setObject("double", CCDouble::create(2.5));
    config->setObject("integer", CCInteger::create(-4));
    config->setObject("float", CCFloat::create(1.5f));

    const struct {
        const char* key;
        const char* text;  // getCString with the default "d"
        bool flag;         // getBool with the default true
        double number;     // getNumber with the default 99
    } kCases[] = {
        {"engine.version", "2.2.0", true, 2.2},
        {"engine.compiled_with_profiler", "d", false, 99},
        {"engine.compiled_with_gl_state_cache", "d", true, 99},
        {"engine.fps", "d", true, 99},
        {"text.30", "30", true, 30},
        {"text.false", "false", false, 0},
        {"text.word", "yes", true, 0},
        {"double", "d", true, 2.5},
        {"integer", "d", true, -4},
        {"float", "d", true, 99},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(config->getCString(c.key, "d"), c.text);
        EXPECT_EQ(config->getBool(c.key, true), c.flag);
        EXPECT_DOUBLE_EQ(config->getNumber(c.key, 99), c.number);
    }
    EXPECT_DOUBLE_EQ(config->getNumber("engine.fps", 60), 60);
    EXPECT_FALSE(config->getBool("engine.display_fps", false));
    EXPECT_STREQ(config->getCString("engine.gl.projection", "3d"), "3d");
}

TEST_F(ConfigurationKeys, NothingIsSupportedBeforeTheGpuIsAsked) {
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsBGRA8888());
    for (const char* name : {"GL_", "vertex_array_object", "GL_QCOM", "GL_EXT_discard_framebuffer"}) {
        EXPECT_FALSE(config->checkForGLExtension(name)) << name;
    }
    EXPECT_EQ(config->getObject("gl.vendor"), nullptr);
}

// The facts read from a real context: every "gl." key holds what GL reports,
// the extension flags are substring tests of the extensions string, and a
// second view replaces the values rather than adding keys.
TEST_F(ConfigurationKeys, GatheredFactsAreWhatTheContextReports) {
    EAGLView* view = openHeadlessView(32, 32);
    ASSERT_NE(view, nullptr);
    config->gatherGPUInfo();

    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    auto has = [&extensions](const char* name) { return extensions.find(name) != std::string::npos; };
    auto text = [](GLenum name) { return std::string(reinterpret_cast<const char*>(glGetString(name))); };
    auto integer = [](GLenum name) {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    };

    EXPECT_EQ(config->getCString("gl.vendor", "?"), text(GL_VENDOR));
    EXPECT_EQ(config->getCString("gl.renderer", "?"), text(GL_RENDERER));
    EXPECT_EQ(config->getCString("gl.version", "?"), text(GL_VERSION));
    EXPECT_EQ(config->getMaxTextureSize(), integer(GL_MAX_TEXTURE_SIZE));
    EXPECT_DOUBLE_EQ(config->getNumber("gl.max_texture_size", -1), integer(GL_MAX_TEXTURE_SIZE));
    EXPECT_DOUBLE_EQ(config->getNumber("gl.max_texture_units", -1),
                     integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    EXPECT_GE(config->getNumber("gl.max_samples_allowed", -1), 0);

    const struct {
        const char* key;
        bool expected;
    } kFlags[] = {
        {"gl.supports_PVRTC", has("GL_IMG_texture_compression_pvrtc")},
        {"gl.supports_NPOT", true},
        {"gl.supports_BGRA8888", has("GL_IMG_texture_format_BGRA888")},
        {"gl.supports_discard_framebuffer", has("GL_EXT_discard_framebuffer")},
        {"gl.supports_vertex_array_object", has("vertex_array_object")},
    };
    for (const auto& f : kFlags) {
        SCOPED_TRACE(f.key);
        CCBool* flag = dynamic_cast<CCBool*>(config->getObject(f.key));
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->getValue(), f.expected);
    }
    EXPECT_TRUE(config->supportsNPOT());
    EXPECT_EQ(config->supportsPVRTC(), has("GL_IMG_texture_compression_pvrtc"));
    EXPECT_EQ(config->checkForGLExtension("vertex_array_object"), has("vertex_array_object"));
    EXPECT_EQ(config->checkForGLExtension("GL_QCOM"), has("GL_QCOM"));
    EXPECT_FALSE(config->checkForGLExtension("GL_NO_SUCH_EXTENSION_ANYWHERE"));

    // A second view: the values are stored again, the keys stay as many.
    CCDictionary* before = CCDictionary::create();
    before->setObject(config->getObject("gl.vendor"), "vendor");
    config->setObject("gl.max_texture_size", CCInteger::create(1));
    config->gatherGPUInfo();
    EXPECT_DOUBLE_EQ(config->getNumber("gl.max_texture_size", -1), integer(GL_MAX_TEXTURE_SIZE));
    EXPECT_NE(config->getObject("gl.vendor"), before->objectForKey("vendor"));
    EXPECT_EQ(config->getCString("gl.vendor", "?"), text(GL_VENDOR));
    const std::string info = config->getInfo();
    std::size_t entries = 0;
    for (std::size_t at = 0; (at = info.find("\n\t", at)) != std::string::npos; ++at) ++entries;
    EXPECT_EQ(entries, 3u + 11u) << info;  // the engine's keys and the GPU's

    closeHeadlessView(view);
}

// Property-list geometry: the pieces are read by atof, so every spelling it
// takes works, and only the brace layout decides between a value and zero.
TEST(BraceNotation, NumbersInEverySpellingAndTheLayoutOfTheBraces) {
    const struct {
        const char* text;
        float x, y;
    } kPairs[] = {
        {"{0x10, 1e1}", 16, 10},
        {"{ 1 , 2 }", 1, 2},
        {"{\t3\t,\n4}", 3, 4},
        {"{+1,-2}", 1, -2},
        {"{1.,.5}", 1, 0.5f},
        {"{1e-1,2E+1}", 0.1f, 20},
        {"{12px,3;}", 12, 3},
        {"{1,2}{3,4}", 1, 2},
        {"{1,2}}", 1, 2},
        {"{1 2}", 0, 0},
        {"{1;2}", 0, 0},
        {"{ , }", 0, 0},
        {"{{1,2}", 0, 0},
    };
    for (const auto& c : kPairs) {
        SCOPED_TRACE(c.text);
        const CCPoint p = CCPointFromString(c.text);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        const CCSize s = CCSizeFromString(c.text);
        EXPECT_EQ(s.width, c.x);
        EXPECT_EQ(s.height, c.y);
    }

    // The rectangle runs from the first "{" to the third "}"; its size part
    // is whatever follows the comma after the point's "}".
    const struct {
        const char* text;
        float x, y, w, h;
    } kRects[] = {
        {"{ {1,2} , {3,4} }", 1, 2, 3, 4},
        {"frame{{1,2},{3,4}}trailing", 1, 2, 3, 4},
        {"{{1e1,0x10},{-3,+4}}", 10, 16, -3, 4},
        {"{{1,2},{3,4}}}", 1, 2, 3, 4},
        {"{{1,2},{3,4},{5,6}}", 1, 2, 3, 4},
        {"{{1,2},,{3,4}}", 1, 2, 3, 4},
        {"{{1,2},x{3,4}}", 1, 2, 3, 4},
        {"{{1,2}}{3,4}}", 0, 0, 0, 0},
        {"{{1,2},{3;4}}", 0, 0, 0, 0},
        {"}}}{", 0, 0, 0, 0},
    };
    for (const auto& c : kRects) {
        SCOPED_TRACE(c.text);
        const CCRect r = CCRectFromString(c.text);
        EXPECT_EQ(r.origin.x, c.x);
        EXPECT_EQ(r.origin.y, c.y);
        EXPECT_EQ(r.size.width, c.w);
        EXPECT_EQ(r.size.height, c.h);
    }
}

// Records each event as one line.
class EventLines : public CCSAXDelegator {
public:
    std::vector<std::string> lines;
    void startElement(void*, const char* name, const char** atts) override {
        std::string line = std::string("<") + name;
        for (const char** a = atts; *a != nullptr; ++a) line += std::string(" ") + *a;
        lines.push_back(line);
    }
    void endElement(void*, const char* name) override { lines.push_back(std::string("/") + name); }
    void textHandler(void*, const char* s, int len) override {
        lines.push_back("text " + std::string(s, static_cast<std::size_t>(len)));
    }
};

using Lines = std::vector<std::string>;

// Character data comes through as it is written, entities and character
// references are replaced in texts and attribute values, and text that looks
// like markup inside character data, comments or attribute values neither
// ends the document nor counts as a second root.
TEST(SaxMarkup, CharacterDataEntitiesAndMarkupInsideText) {
    const struct {
        const char* xml;
        Lines events;
    } kCases[] = {
        {"<a><![CDATA[<x>&amp;</a>]]></a>", {"<a", "text <x>&amp;</a>", "/a"}},
        {"<a>&#65;&#x42;&lt;&gt;&quot;&apos;&amp;</a>", {"<a", "text AB<>\"'&", "/a"}},
        {"<a b='x&amp;y' c=\"&#x263A;\"/>", {"<a b x&y c \xE2\x98\xBA", "/a"}},
        {"<a><!-- </a><b> --></a>", {"<a", "/a"}},
        {"<a x=\"</b>\" y='/>'>t</a>", {"<a x </b> y />", "text t", "/a"}},
        {"<a><b x=\"p>q\"/></a>", {"<a", "<b x p>q", "/b", "/a"}},
        {"<?xml version=\"1.0\"?>\n<!-- 1 > 0 -->\n<a\n x=\"1\"\n/>\n<!-- after -->\n",
         {"<a x 1", "/a"}},
        {"\xEF\xBB\xBF<a >x</a >", {"<a", "text x", "/a"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.xml);
        CCSAXParser parser;
        EventLines recorder;
        parser.setDelegator(&recorder);
        EXPECT_TRUE(parser.parse(c.xml, static_cast<unsigned int>(std::strlen(c.xml))));
        EXPECT_FALSE(parser.hasError()) << parser.getError();
        EXPECT_EQ(recorder.lines, c.events);
    }
}

// An image's pixels reach a script as text: the bytes of its buffer (4 per
// pixel) up to the first zero byte, and never more than the buffer holds.
using ImagePixelsFromScripts = LuaHostTest;

TEST_F(ImagePixelsFromScripts, TheTextRunsToTheFirstZeroByteOfTheWholeBuffer) {
    EXPECT_EQ(runLuaChunk(L, R"(
        local pixels = {
            { "\1\2\3\4\5\6\7\8\9\10\0\12\13\14\15\16", 10 },
            { "\255\0\0\255" .. ("\1"):rep(12), 1 },
            { ("\7"):rep(15) .. "\0", 15 },
            { ("\9"):rep(16), 16 },
            { "\0" .. ("\9"):rep(15), 0 },
        }
        for i, case in ipairs(pixels) do
            local image = CCImage:new_local()
            assert(image:initWithImageData(case[1], 16, CCImage.kFmtRawData, 2, 2, 8), i)
            local text = image:getData()
            assert(text == case[1]:sub(1, case[2]),
                   "case " .. i .. ": " .. #text .. " bytes, not " .. case[2])
        end
        local wide = CCImage:new_local()
        assert(wide:initWithImageData(("\200"):rep(4 * 64 * 3), 4 * 64 * 3, CCImage.kFmtRawData, 64, 3, 8))
        assert(#wide:getData() == 4 * 64 * 3, #wide:getData())
    )"),
              "");
}

}  // namespace

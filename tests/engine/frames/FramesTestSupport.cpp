// FramesTestSupport.cpp: the resource folder fixture and the property-list writers.
#include "FramesTestSupport.h"

#include <sys/stat.h>

#include <vector>

#include "director/CCDirector.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTextureCache.h"

namespace frames_test {

// The body is pasted in unescaped and must be whole key and value pairs, as entry, dict and array
// return them; joining their results with + puts several in one dictionary.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

// Neither argument is escaped, so a bare & or < in one would break the XML.
std::string entry(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

std::string dict(const std::string& key, const std::string& body) {
    return "<key>" + key + "</key><dict>" + body + "</dict>";
}

std::string array(const std::string& key, const std::string& items) {
    return "<key>" + key + "</key><array>" + items + "</array>";
}

}  // namespace frames_test

void FramesTest::SetUp() {
    RenderTest::SetUp();
    m_dir = render_test::makeTempDir("frames");
    CCFileUtils::sharedFileUtils()->setSearchPaths(std::vector<std::string>{m_dir});
}

// The caches and the director are shared by the whole process, so frames, animations, search paths
// or a scale factor left by one test would reach the next.
void FramesTest::TearDown() {
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCFileUtils::sharedFileUtils()->setSearchPaths(std::vector<std::string>());
    CCDirector::sharedDirector()->setContentScaleFactor(1.0f);
    RenderTest::TearDown();
}

void FramesTest::writeText(const std::string& relative, const std::string& text) {
    // Parents come before children: "a/b/c.plist" makes "a", then "a/b"; a name without a slash
    // makes none.
    for (size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        // The result is ignored, so a directory that already exists does no harm.
        mkdir(fullPath(relative.substr(0, slash)).c_str(), 0755);
    }
    render_test::writeFile(fullPath(relative), render_test::Bytes(text.begin(), text.end()));
}

void FramesTest::writeImage(const std::string& relative, int width, int height) {
    // Four channels per pixel, with alpha 255.
    const render_test::Bytes png = render_test::encodePng(
        width, height, 4, render_test::solidPixels(width, height, ccc4(200, 100, 50, 255)));
    // Building the string from a range keeps the zero bytes of the PNG, where a C string would end
    // at the first.
    writeText(relative, std::string(png.begin(), png.end()));
}

CCTexture2D* FramesTest::texture(const std::string& relative) {
    return CCTextureCache::sharedTextureCache()->addImage(fullPath(relative).c_str());
}

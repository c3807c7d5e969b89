// FramesTestSupport.h: a fixture with a temporary resource folder first in the
// search paths, where tests write sprite sheets, animation files and images.
#ifndef TESTS_ENGINE_FRAMES_FRAMESTESTSUPPORT_H
#define TESTS_ENGINE_FRAMES_FRAMESTESTSUPPORT_H

#include <string>

#include "support/RenderTestSupport.h"

class CCTexture2D;

namespace frames_test {

// A property list whose root dictionary holds the given XML body.
std::string plist(const std::string& body);
// <key>k</key><string>v</string>, and the same with a nested dictionary body.
std::string entry(const std::string& key, const std::string& value);
std::string dict(const std::string& key, const std::string& body);
std::string array(const std::string& key, const std::string& items);

}  // namespace frames_test

class FramesTest : public RenderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Paths relative to the resource folder; directories are made as needed.
    void writeText(const std::string& relative, const std::string& text);
    // A solid opaque image of width x height pixels.
    void writeImage(const std::string& relative, int width, int height);
    std::string fullPath(const std::string& relative) const { return m_dir + "/" + relative; }
    // The texture the texture cache holds for an image of the folder.
    CCTexture2D* texture(const std::string& relative);

    std::string m_dir;
};

#endif  // TESTS_ENGINE_FRAMES_FRAMESTESTSUPPORT_H

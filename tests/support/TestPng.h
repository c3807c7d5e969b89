// TestPng.h: a PNG file the game wrote (a screenshot), read back as RGBA for
// the tests that look at its pixels.
#ifndef TESTS_SUPPORT_TESTPNG_H
#define TESTS_SUPPORT_TESTPNG_H

#include <png.h>

#include <string>
#include <vector>

// RGBA, top row first; false when the file is missing or no PNG.
inline bool readTestPng(const std::string& path, int* width, int* height, std::vector<unsigned char>* rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGBA;
    rgba->resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) == 0) return false;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

#endif  // TESTS_SUPPORT_TESTPNG_H

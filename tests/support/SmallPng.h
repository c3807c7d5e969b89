// SmallPng.h: a PNG small enough to write from a test (an icon, a sprite), and the size
// a PNG file's header gives (a screenshot's).
#ifndef TESTS_SUPPORT_SMALLPNG_H
#define TESTS_SUPPORT_SMALLPNG_H

#include <filesystem>
#include <fstream>
#include <string>

// A 2x1 RGBA PNG: one opaque red pixel, one white one of alpha 128.
inline constexpr unsigned char kTwoPixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f,
    0x8a, 0x00, 0x00, 0x00, 0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x08, 0x1a, 0x00, 0x16, 0x73, 0x05, 0x7c, 0x9f, 0xec, 0xbd, 0x95, 0x00, 0x00, 0x00, 0x00,
    0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

inline void writeTwoPixelPng(const std::filesystem::path& file) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(kTwoPixelPng), sizeof(kTwoPixelPng));
}

// "WxH" from the PNG file's header; "" when the file is no PNG.
inline std::string pngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof(header)) || header[1] != 'P') return "";
    const auto at = [&](int i) {
        return (static_cast<unsigned>(header[i]) << 24) | (header[i + 1] << 16) | (header[i + 2] << 8) | header[i + 3];
    };
    return std::to_string(at(16)) + "x" + std::to_string(at(20));
}

#endif

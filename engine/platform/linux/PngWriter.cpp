// PngWriter.cpp: writes the frame the GL surface read back as a PNG file.
#include "platform/PlatformWindow.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct FileCloser {
    FILE* file;
    ~FileCloser() {
        if (file != nullptr) std::fclose(file);
    }
};

}  // namespace

bool platformWritePng(const std::string& path, int width, int height,
                      const unsigned char* rgbaBottomUp, std::string& error) {
    if (width <= 0 || height <= 0 || rgbaBottomUp == nullptr) {
        error = "nothing to write";
        return false;
    }
    FileCloser out{std::fopen(path.c_str(), "wb")};
    if (out.file == nullptr) {
        // Why, as the system says it: a folder of that name, no permission, a full disk.
        error = "cannot open " + path + " for writing (" + std::strerror(errno) + ")";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "cannot start the PNG writer";
        return false;
    }
    // The rows are gathered before setjmp so that nothing with a destructor is made
    // between setjmp and a longjmp from libpng.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(
            rgbaBottomUp + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4);
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write " + path;
        return false;
    }
    png_init_io(png, out.file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A small PNG sits whole in the stdio buffer: a full disk shows only when
    // the buffer is flushed, at the close.
    FILE* const file = out.file;
    out.file = nullptr;
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
        error = "cannot write " + path + ": " + std::strerror(flushed ? errno : flushError);
        return false;
    }
    return true;
}

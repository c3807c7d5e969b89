// PngWriter.cpp: writes the frame the GL surface read back as a PNG file.
#include "platform/PlatformWindow.h"

#include "platform/CCImageCodecs.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct FileCloser {
    FILE* file;
    ~FileCloser() {
        if (file != nullptr) std::fclose(file);
    }
};

// Writes the PNG into the open file, which it closes; false with why.
bool writePngTo(FILE* file, const std::string& path, int width, int height, const unsigned char* rgbaBottomUp,
                std::string& error) {
    FileCloser out{file};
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

// Writes the PNG over the file at target itself (or a new file there); false with why.
bool writeInPlace(const std::string& target, const std::string& path, int width, int height,
                  const unsigned char* rgbaBottomUp, std::string& error) {
    FILE* file = std::fopen(target.c_str(), "wb");
    if (file == nullptr) {
        // Why, as the system says it: a missing folder, no permission, a full disk.
        error = "cannot open " + path + " for writing (" + std::strerror(errno) + ")";
        return false;
    }
    return writePngTo(file, path, width, height, rgbaBottomUp, error);
}

}  // namespace

bool platformWritePng(const std::string& path, int width, int height,
                      const unsigned char* rgbaBottomUp, std::string& error) {
    if (width <= 0 || height <= 0 || rgbaBottomUp == nullptr) {
        error = "nothing to write";
        return false;
    }
    const std::string target = image_codecs::followLinks(path);
    // Something other than a file (a terminal, /dev/stdout, /dev/full) is written as it
    // is: no file may be put in its place. A folder is refused by the open.
    struct stat status {};
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) return writeInPlace(target, path, width, height, rgbaBottomUp, error);
    // The picture is written beside its name and put there whole: a run that stops
    // in the middle (a full disk, a file size limit, a CI job's time-out) leaves no
    // half a picture at the name, which a later check would read, and a file that was
    // there stays as it was until the new one is complete.
    std::string temporary;
    FILE* file = image_codecs::openTemporaryBeside(target.c_str(), temporary);
    // Where no new file can be made beside it (a folder one may not add files to that
    // holds a file one may write), the picture is written in place, as it always was; a
    // missing folder or no permission at all fails there alike.
    if (file == nullptr) return writeInPlace(target, path, width, height, rgbaBottomUp, error);
    // A file that was there keeps its permissions (a private picture stays private);
    // a new one has those the umask gives, as any file the run makes.
    if (exists) ::fchmod(::fileno(file), status.st_mode & 07777);
    if (!writePngTo(file, path, width, height, rgbaBottomUp, error)) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        // A folder put at the name meanwhile, say.
        error = "cannot write " + path + " (" + std::strerror(errno) + ")";
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

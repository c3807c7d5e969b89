// CCImageCodecs.cpp: what the image codecs share: size limits, format sniffing and
// the atomic file replacement the encoders write through.
#include "platform/CCImageCodecs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/CCConfiguration.h"
#include "platform/CCImage.h"

namespace image_codecs {

bool acceptableSize(unsigned long width, unsigned long height) {
    if (width == 0 || height == 0) return false;
    if (width > CCImage::kMaxImageSide || height > CCImage::kMaxImageSide) return false;
    return width * height <= CCImage::kMaxImagePixels;
}

namespace {
thread_local bool t_sizeRefused = false;
}  // namespace

bool decodableSize(unsigned long width, unsigned long height) {
    const int maxSide = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    const bool fits = acceptableSize(width, height) &&
                      (maxSide <= 0 || (width <= static_cast<unsigned long>(maxSide) &&
                                        height <= static_cast<unsigned long>(maxSide)));
    if (!fits) t_sizeRefused = true;
    return fits;
}

bool sizeRefused() { return t_sizeRefused; }

void clearSizeRefused() { t_sizeRefused = false; }

unsigned char* allocatePixels(unsigned int width, unsigned int height) {
    if (!decodableSize(width, height)) return nullptr;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    return new (std::nothrow) unsigned char[bytes];
}

bool isPng(const unsigned char* data, size_t length) {
    static const unsigned char kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return length >= 8 && std::memcmp(data, kMagic, 8) == 0;
}

bool isJpeg(const unsigned char* data, size_t length) {
    return length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool isTiff(const unsigned char* data, size_t length) {
    if (length < 4) return false;
    return (data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
           (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42);
}

bool isWebp(const unsigned char* data, size_t length) {
    return length >= 12 && std::memcmp(data, "RIFF", 4) == 0 &&
           std::memcmp(data + 8, "WEBP", 4) == 0;
}

namespace {

// A temporary name beside target is the file's name and seven characters more (a dot
// and six of mkstemp's); for the longest file names it keeps only as much of the name
// as a folder entry can hold (NAME_MAX bytes). This is what comes before the six.
std::string temporaryStem(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t kSuffix = 7;  // ".XXXXXX"
    const std::size_t nameLength = std::min<std::size_t>(target.size() - nameStart, NAME_MAX - kSuffix);
    return target.substr(0, nameStart + nameLength) + ".";
}

}  // namespace

std::string followLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path name = path;
    // As many links as the system follows in one path.
    for (int links = 0; links < 40; ++links) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(name, ec))) break;
        const fs::path target = fs::read_symlink(name, ec);
        if (ec) break;
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    return name.string();
}

FILE* openTemporaryBeside(const char* path, std::string& temporaryPath) {
    if (path == nullptr || *path == '\0') return nullptr;
    temporaryPath = temporaryStem(path) + "XXXXXX";
    const int fd = mkstemp(&temporaryPath[0]);
    if (fd < 0) return nullptr;
    // mkstemp makes the file private; a saved image should look like any other.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(temporaryPath.c_str());
    }
    return file;
}

bool isTemporaryBeside(const std::string& name, const std::string& path) {
    if (path.empty()) return false;
    const std::string stem = temporaryStem(path);
    if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0) return false;
    return std::all_of(name.end() - 6, name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

bool commitTemporary(FILE* file, const std::string& temporaryPath, const char* path,
                     bool written) {
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporaryPath.c_str(), path) != 0) {
        unlink(temporaryPath.c_str());
        return false;
    }
    return true;
}

}  // namespace image_codecs

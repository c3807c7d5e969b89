// CCImageCodecs.h: the image file decoders and encoders behind CCImage. Each one
// wraps one library; none of them logs, exits or throws: a bad file is a false.
#ifndef ENGINE_PLATFORM_CCIMAGECODECS_H
#define ENGINE_PLATFORM_CCIMAGECODECS_H

#include <cstddef>
#include <cstdio>
#include <string>

namespace image_codecs {

// Pixels of a decoded image: width x height x 4 bytes (R, G, B, A), rows top to
// bottom, allocated with new[]. An image without an alpha channel has A = 255
// everywhere; one with alpha is premultiplied when `premultiplied` says so.
struct Decoded {
    unsigned char* pixels = nullptr;
    unsigned int width = 0;
    unsigned int height = 0;
    bool premultiplied = false;
};

// Whether a picture of this size may be held in memory.
bool acceptableSize(unsigned long width, unsigned long height);
// Whether a decoder may decode a picture of this size: acceptable, and no side
// longer than GL takes (once a GL context has said), since every decoded image is
// there to become a texture. Decoders ask before they allocate; a refusal is
// remembered for sizeRefused.
bool decodableSize(unsigned long width, unsigned long height);
// Whether decodableSize refused a size on this thread since the last clear.
bool sizeRefused();
void clearSizeRefused();
// new[] that answers null instead of throwing; null too for a size that is not
// decodable.
unsigned char* allocatePixels(unsigned int width, unsigned int height);

bool isPng(const unsigned char* data, size_t length);
bool isJpeg(const unsigned char* data, size_t length);
bool isTiff(const unsigned char* data, size_t length);
bool isWebp(const unsigned char* data, size_t length);
// TGA has no signature: true when every header field is plausible.
bool isTga(const unsigned char* data, size_t length);

// On success `out` owns new pixels; on failure it is left empty. A PNG's alpha is
// premultiplied, unless straightAlpha asks for the bytes of the file (to compare a
// frame read back with one written before).
bool decodePng(const unsigned char* data, size_t length, Decoded& out, bool straightAlpha = false);
bool decodeJpeg(const unsigned char* data, size_t length, Decoded& out);
bool decodeTiff(const unsigned char* data, size_t length, Decoded& out);
bool decodeWebp(const unsigned char* data, size_t length, Decoded& out);
bool decodeTga(const unsigned char* data, size_t length, Decoded& out);

// The file a write at `path` goes to: where a symbolic link at path leads, also when
// nothing is there yet (the link stays), else path itself.
std::string followLinks(const std::string& path);
// A new file beside `path` to write into; null when it cannot be made.
FILE* openTemporaryBeside(const char* path, std::string& temporaryPath);
// Whether name (a path as path is written) is such a file beside path: one being
// written, or left by a process that ended while it wrote.
bool isTemporaryBeside(const std::string& name, const std::string& path);
// Closes the file and, when everything was written, renames it over `path`;
// otherwise removes it. Returns whether `path` now holds the new contents.
bool commitTemporary(FILE* file, const std::string& temporaryPath, const char* path,
                     bool written);

// `pixels` holds 3 (RGB) or 4 (RGBA, straight alpha) bytes per pixel. Both write
// to a temporary file next to `path` and rename it into place.
bool encodePng(const char* path, const unsigned char* pixels, unsigned int width,
               unsigned int height, bool withAlpha);
bool encodeJpeg(const char* path, const unsigned char* rgb, unsigned int width,
                unsigned int height);

}  // namespace image_codecs

#endif  // ENGINE_PLATFORM_CCIMAGECODECS_H

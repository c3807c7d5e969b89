// CCImageTga.cpp: TGA images through the engine's TGA loader. TGA has no magic
// number, so only a header that is plausible in every field is taken for one.
#include <cstring>

#include "platform/CCImageCodecs.h"
#include "support/TGAlib.h"

namespace image_codecs {

bool isTga(const unsigned char* data, size_t length) {
    if (length < 18) return false;
    const unsigned int colorMapType = data[1];
    const unsigned int type = data[2];
    const unsigned int width = data[12] | (data[13] << 8);
    const unsigned int height = data[14] | (data[15] << 8);
    const unsigned int depth = data[16];
    if (colorMapType != 0 || width == 0 || height == 0) return false;
    if (type == 3) {
        if (depth != 8) return false;
    } else if (type == 2 || type == 10) {
        if (depth != 24 && depth != 32) return false;
    } else {
        return false;
    }
    if (type == 10) return true;
    const size_t needed = 18 + static_cast<size_t>(width) * height * (depth / 8);
    return length >= needed;
}

namespace {

// Whether the run-length packets in the file reach every pixel. The loader
// leaves pixels past the end of the data black and calls that a picture; as
// an image file that is a damaged one, and a header of a few bytes could make
// it allocate and swizzle hundreds of megabytes first.
bool runLengthCoversImage(const unsigned char* data, size_t length) {
    const size_t width = data[12] | (data[13] << 8);
    const size_t height = data[14] | (data[15] << 8);
    const size_t bytesPerPixel = data[16] / 8u;
    // isTga refuses colour maps, so only the identification field comes first.
    size_t position = 18 + static_cast<size_t>(data[0]);
    size_t covered = 0;
    const size_t pixels = width * height;
    while (covered < pixels) {
        if (position >= length) return false;
        const unsigned char packet = data[position++];
        const size_t count = (packet & 0x7Fu) + 1u;
        position += (packet & 0x80u) != 0 ? bytesPerPixel : count * bytesPerPixel;
        if (position > length) return false;
        covered += count;
    }
    return true;
}

}  // namespace

bool decodeTga(const unsigned char* data, size_t length, Decoded& out) {
    out = Decoded();
    if (!isTga(data, length)) return false;
    // Before the loader allocates and unpacks it: a run-length file of a few
    // megabytes can describe hundreds of megapixels.
    if (!decodableSize(data[12] | (data[13] << 8), data[14] | (data[15] << 8))) return false;
    if (data[2] == 10 && !runLengthCoversImage(data, length)) return false;
    ccTGAImage* tga = tgaLoadFromData(data, static_cast<unsigned long>(length));
    if (tga == nullptr) return false;
    const bool loaded = tga->status == TGA_OK && tga->imageData != nullptr && tga->width > 0 &&
                        tga->height > 0;
    const unsigned int width = loaded ? static_cast<unsigned int>(tga->width) : 0;
    const unsigned int height = loaded ? static_cast<unsigned int>(tga->height) : 0;
    unsigned char* pixels = loaded ? allocatePixels(width, height) : nullptr;
    if (pixels == nullptr) {
        tgaDestroy(tga);
        return false;
    }
    const unsigned int bytesPerPixel = tga->pixelDepth / 8u;
    const bool alpha = bytesPerPixel == 4;
    for (unsigned int row = 0; row < height; ++row) {
        // The loader leaves the rows bottom to top unless it could not flip them.
        const unsigned int sourceRow = tga->flipped ? row : height - 1 - row;
        const unsigned char* source =
            tga->imageData + static_cast<size_t>(sourceRow) * width * bytesPerPixel;
        unsigned char* target = pixels + static_cast<size_t>(row) * width * 4;
        for (unsigned int x = 0; x < width; ++x) {
            const unsigned char* s = source + static_cast<size_t>(x) * bytesPerPixel;
            unsigned char* d = target + static_cast<size_t>(x) * 4;
            if (bytesPerPixel == 1) {
                d[0] = d[1] = d[2] = s[0];
                d[3] = 255;
            } else {
                const unsigned int a = alpha ? s[3] : 255u;
                // Premultiplied like every other picture with alpha.
                d[0] = static_cast<unsigned char>((s[0] * a + 127) / 255);
                d[1] = static_cast<unsigned char>((s[1] * a + 127) / 255);
                d[2] = static_cast<unsigned char>((s[2] * a + 127) / 255);
                d[3] = static_cast<unsigned char>(a);
            }
        }
    }
    tgaDestroy(tga);
    out.pixels = pixels;
    out.width = width;
    out.height = height;
    out.premultiplied = alpha;
    return true;
}

}  // namespace image_codecs

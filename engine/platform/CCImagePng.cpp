// CCImagePng.cpp: PNG through libpng's simplified interface, which reports every
// error through its return value (it installs its own longjmp handler).
#include <png.h>

#include <string>

#include "platform/CCImageCodecs.h"

namespace image_codecs {

namespace {

void premultiply(unsigned char* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * 4;
        const unsigned int a = p[3];
        if (a == 255) continue;
        // Rounded, so that a full channel under alpha a stays exactly a.
        p[0] = static_cast<unsigned char>((p[0] * a + 127) / 255);
        p[1] = static_cast<unsigned char>((p[1] * a + 127) / 255);
        p[2] = static_cast<unsigned char>((p[2] * a + 127) / 255);
    }
}

}  // namespace

bool decodePng(const unsigned char* data, size_t length, Decoded& out, bool straightAlpha) {
    out = Decoded();
    if (!isPng(data, length)) return false;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length)) return false;
    // A tRNS chunk counts as alpha here, as it should for drawing.
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    if (!decodableSize(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // Without this, 16-bit samples of a file that names no gamma are taken as
    // linear light and brightened on the way to 8 bits (0x8080 became 186);
    // every other picture, and every other decoder, keeps the stored values.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    unsigned char* pixels = allocatePixels(image.width, image.height);
    if (pixels == nullptr) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
        delete[] pixels;
        png_image_free(&image);
        return false;
    }
    const bool premultiplied = hasAlpha && !straightAlpha;
    if (premultiplied) premultiply(pixels, static_cast<size_t>(image.width) * image.height);
    out.pixels = pixels;
    out.width = image.width;
    out.height = image.height;
    out.premultiplied = premultiplied;
    return true;
}

bool encodePng(const char* path, const unsigned char* pixels, unsigned int width,
               unsigned int height, bool withAlpha) {
    if (path == nullptr || pixels == nullptr || width == 0 || height == 0) return false;
    std::string temp;
    FILE* file = openTemporaryBeside(path, temp);
    if (file == nullptr) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const bool written = png_image_write_to_stdio(&image, file, 0, pixels, 0, nullptr) != 0;
    png_image_free(&image);
    return commitTemporary(file, temp, path, written);
}

}  // namespace image_codecs

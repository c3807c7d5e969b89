// CCImageWebp.cpp: WebP through libwebp's advanced decoding interface, straight
// (not premultiplied) RGBA into our own buffer.
#include <webp/decode.h>

#include "platform/CCImageCodecs.h"

namespace image_codecs {

// Clears out first, so every false return leaves it without pixels. On success the buffer from
// allocatePixels is handed over in out and is not freed here.
bool decodeWebp(const unsigned char* data, size_t length, Decoded& out) {
    out = Decoded();
    if (data == nullptr || length == 0) return false;

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    // Reads only the features, not the picture, because the buffer has to be sized before decoding
    // starts.
    if (WebPGetFeatures(data, length, &config.input) != VP8_STATUS_OK) return false;
    const unsigned int width = static_cast<unsigned int>(config.input.width);
    const unsigned int height = static_cast<unsigned int>(config.input.height);
    unsigned char* pixels = allocatePixels(width, height);
    if (pixels == nullptr) return false;

    config.output.colorspace = MODE_RGBA;
    // libwebp writes straight into pixels and does not own it: WebPFreeDecBuffer leaves that
    // buffer alone, so the failure path deletes it.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = static_cast<int>(width * 4);
    config.output.u.RGBA.size = static_cast<size_t>(width) * height * 4;
    const bool decoded = WebPDecode(data, length, &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    if (!decoded) {
        delete[] pixels;
        return false;
    }
    out.pixels = pixels;
    out.width = width;
    out.height = height;
    out.premultiplied = false;
    return true;
}

}  // namespace image_codecs

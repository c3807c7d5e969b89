// CCImageTiff.cpp: TIFF through libtiff, read from memory (particle files embed
// their TIFF images). libtiff's RGBA reader premultiplies any alpha it finds.
#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/CCImageCodecs.h"

namespace image_codecs {

namespace {

struct MemoryFile {
    const unsigned char* data;
    toff_t length;
    toff_t position;
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->position >= file->length) return 0;
    toff_t count = static_cast<toff_t>(size);
    if (count > file->length - file->position) count = file->length - file->position;
    std::memcpy(buffer, file->data + file->position, static_cast<size_t>(count));
    file->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeMemory(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    else if (whence == SEEK_END) base = file->length;
    // Offsets arrive unsigned; a negative relative move wraps around on purpose.
    const toff_t target = base + offset;
    if (target > file->length) return static_cast<toff_t>(-1);
    file->position = target;
    return target;
}

int closeMemory(thandle_t) { return 0; }
toff_t sizeMemory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->length; }
int mapMemory(thandle_t, void**, toff_t*) { return 0; }
void unmapMemory(thandle_t, void*, toff_t) {}

// Silent, and marked handled so that libtiff's global handlers print nothing.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

bool decodeTiff(const unsigned char* data, size_t length, Decoded& out) {
    out = Decoded();
    if (!isTiff(data, length)) return false;

    MemoryFile file{data, static_cast<toff_t>(length), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
    // Bounds any one allocation of the library itself (strip buffers and such).
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 256 * 1024 * 1024);
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", &file, readMemory, writeMemory, seekMemory,
                                   closeMemory, sizeMemory, mapMemory, unmapMemory, options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) return false;

    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    uint16_t photometric = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    // The RGBA reader premultiplies straight alpha for colour pictures only: a
    // grey one comes back with its grey as stored, which is done here.
    const bool straightGrey = extraCount > 0 && extraTypes != nullptr &&
                              extraTypes[0] == EXTRASAMPLE_UNASSALPHA &&
                              (photometric == PHOTOMETRIC_MINISBLACK ||
                               photometric == PHOTOMETRIC_MINISWHITE);
    char message[1024];
    if (!decodableSize(width, height) || !TIFFRGBAImageOK(tiff, message)) {
        TIFFClose(tiff);
        return false;
    }
    uint32_t* raster = new (std::nothrow) uint32_t[static_cast<size_t>(width) * height];
    unsigned char* pixels = allocatePixels(width, height);
    if (raster == nullptr || pixels == nullptr ||
        !TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 1)) {
        delete[] raster;
        delete[] pixels;
        TIFFClose(tiff);
        return false;
    }
    TIFFClose(tiff);

    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t abgr = raster[i];
        pixels[i * 4] = static_cast<unsigned char>(TIFFGetR(abgr));
        pixels[i * 4 + 1] = static_cast<unsigned char>(TIFFGetG(abgr));
        pixels[i * 4 + 2] = static_cast<unsigned char>(TIFFGetB(abgr));
        pixels[i * 4 + 3] = static_cast<unsigned char>(TIFFGetA(abgr));
        if (straightGrey) {
            const unsigned int a = pixels[i * 4 + 3];
            for (int c = 0; c < 3; ++c) {
                pixels[i * 4 + c] = static_cast<unsigned char>((pixels[i * 4 + c] * a + 127) / 255);
            }
        }
    }
    delete[] raster;

    out.pixels = pixels;
    out.width = width;
    out.height = height;
    out.premultiplied = extraCount > 0;
    return true;
}

}  // namespace image_codecs

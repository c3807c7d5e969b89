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

// The RGBA reader drops the alpha of 16-bit grey pictures: read it from the
// rows themselves, the high byte of each alpha sample, one byte per pixel.
// Null when the picture is laid out any other way, or a row cannot be read.
unsigned char* readSixteenBitGreyAlpha(TIFF* tiff, uint32_t width, uint32_t height) {
    uint16_t samples = 0, bits = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    if (samples != 2 || bits != 16 || planar != PLANARCONFIG_CONTIG ||
        orientation != ORIENTATION_TOPLEFT || TIFFIsTiled(tiff)) {
        return nullptr;
    }
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    if (rowBytes < static_cast<tmsize_t>(width) * 4) return nullptr;
    uint16_t* row = new (std::nothrow) uint16_t[static_cast<size_t>(rowBytes) / 2 + 1];
    unsigned char* alpha = new (std::nothrow) unsigned char[static_cast<size_t>(width) * height];
    bool ok = row != nullptr && alpha != nullptr;
    for (uint32_t y = 0; ok && y < height; ++y) {
        ok = TIFFReadScanline(tiff, row, y, 0) == 1;
        for (uint32_t x = 0; ok && x < width; ++x) {
            alpha[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(row[x * 2 + 1] >> 8);
        }
    }
    delete[] row;
    if (!ok) {
        delete[] alpha;
        return nullptr;
    }
    return alpha;
}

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
    // grey one comes back with its grey as stored, which is done below.
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool greyAlpha = grey && extraCount > 0 && extraTypes != nullptr &&
                           (extraTypes[0] == EXTRASAMPLE_UNASSALPHA ||
                            extraTypes[0] == EXTRASAMPLE_ASSOCALPHA);
    const bool straightGrey = greyAlpha && extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
    char message[1024];
    if (!decodableSize(width, height) || !TIFFRGBAImageOK(tiff, message)) {
        TIFFClose(tiff);
        return false;
    }
    // The rows are read first: the RGBA reader leaves the file where rows can
    // no longer be read in order.
    const size_t count = static_cast<size_t>(width) * height;
    unsigned char* greyAlphaBytes = greyAlpha ? readSixteenBitGreyAlpha(tiff, width, height) : nullptr;
    uint32_t* raster = new (std::nothrow) uint32_t[count];
    unsigned char* pixels = allocatePixels(width, height);
    if (raster == nullptr || pixels == nullptr ||
        !TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 1)) {
        delete[] raster;
        delete[] pixels;
        delete[] greyAlphaBytes;
        TIFFClose(tiff);
        return false;
    }
    TIFFClose(tiff);

    for (size_t i = 0; i < count; ++i) {
        const uint32_t abgr = raster[i];
        pixels[i * 4] = static_cast<unsigned char>(TIFFGetR(abgr));
        pixels[i * 4 + 1] = static_cast<unsigned char>(TIFFGetG(abgr));
        pixels[i * 4 + 2] = static_cast<unsigned char>(TIFFGetB(abgr));
        pixels[i * 4 + 3] =
            greyAlphaBytes != nullptr ? greyAlphaBytes[i] : static_cast<unsigned char>(TIFFGetA(abgr));
        if (straightGrey) {
            const unsigned int a = pixels[i * 4 + 3];
            for (int c = 0; c < 3; ++c) {
                pixels[i * 4 + c] = static_cast<unsigned char>((pixels[i * 4 + c] * a + 127) / 255);
            }
        }
    }
    delete[] raster;
    delete[] greyAlphaBytes;

    out.pixels = pixels;
    out.width = width;
    out.height = height;
    out.premultiplied = extraCount > 0;
    return true;
}

}  // namespace image_codecs

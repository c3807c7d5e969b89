// TGAlib.cpp: TGA decoding.
#include "support/TGAlib.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/CCFileUtils.h"

namespace {

// Turns TGA bytes into a heap record holding red-first pixels with the bottom row first. tgaLoad
// fetches the file and passes it to tgaLoadFromData, which checks the header, allocates the
// pixels, copies or unpacks them, swaps blue with red and finally turns the rows over if the file
// runs top to bottom. Failures after the record is allocated are told by its status, so the caller
// must check that and release the record with tgaDestroy either way.
const unsigned long kHeaderSize = 18;

std::uint16_t readLittleEndian16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Run-length packets: a byte whose bit 7 says "repeat one pixel" and whose low
// seven bits count the further pixels, then one pixel (repeat) or that many
// pixels (literal). Pixels the stream does not reach stay zero.
void decodeRunLength(const unsigned char* data, unsigned long size, unsigned long offset,
                     unsigned char* pixels, unsigned long pixelCount, unsigned int bpp) {
    unsigned long pos = offset;
    unsigned long written = 0;
    while (written < pixelCount) {
        if (pos >= size) return;
        const unsigned char packet = data[pos++];
        // The count is stored less one: 0x83 repeats one pixel 4 times, 0x02 is followed by 3
        // literal pixels.
        const unsigned long runLength = (packet & 0x7F) + 1ul;
        const bool repeat = (packet & 0x80) != 0;
        if (repeat) {
            if (pos + bpp > size) return;
            // The test on written cuts off a packet that runs past the last pixel, which would
            // otherwise write beyond the buffer.
            for (unsigned long k = 0; k < runLength && written < pixelCount; ++k, ++written) {
                std::memcpy(pixels + written * bpp, data + pos, bpp);
            }
            pos += bpp;
        } else {
            for (unsigned long k = 0; k < runLength && written < pixelCount; ++k, ++written) {
                if (pos + bpp > size) return;
                std::memcpy(pixels + written * bpp, data + pos, bpp);
                pos += bpp;
            }
        }
    }
}

// Swaps rows from the outside in, using one spare row. The spare is allocated before anything
// moves, so a false return leaves the pixels untouched.
bool flipRows(ccTGAImage* image, unsigned int bpp) {
    const std::size_t rowSize = std::size_t(image->width) * bpp;
    unsigned char* row = static_cast<unsigned char*>(std::malloc(rowSize));
    if (row == nullptr) return false;
    // An odd middle row stays put: with height 5, rows 0 and 4 then 1 and 3 are swapped.
    for (int y = 0; y < image->height / 2; ++y) {
        unsigned char* top = image->imageData + std::size_t(y) * rowSize;
        unsigned char* bottom = image->imageData + std::size_t(image->height - 1 - y) * rowSize;
        std::memcpy(row, top, rowSize);
        std::memcpy(top, bottom, rowSize);
        std::memcpy(bottom, row, rowSize);
    }
    std::free(row);
    return true;
}

}  // namespace

ccTGAImage* tgaLoadFromData(const unsigned char* data, unsigned long size) {
    // Zeroed memory leaves imageData null, so tgaDestroy works on a record returned early.
    ccTGAImage* image = static_cast<ccTGAImage*>(std::calloc(1, sizeof(ccTGAImage)));
    if (image == nullptr) return nullptr;

    if (data == nullptr || size < kHeaderSize) {
        image->status = TGA_ERROR_MEMORY;
        return image;
    }
    const unsigned char idLength = data[0];
    const unsigned char colorMapType = data[1];
    image->type = data[2];
    const std::uint16_t colorMapLength = readLittleEndian16(data + 5);
    const unsigned char colorMapEntryBits = data[7];
    // Sizes above 32767 turn negative here and are refused by the size check below.
    image->width = static_cast<signed short>(readLittleEndian16(data + 12));
    image->height = static_cast<signed short>(readLittleEndian16(data + 14));
    image->pixelDepth = data[16];
    const bool topToBottom = (data[17] & 0x20) != 0;

    if (image->type == 1) {
        image->status = TGA_ERROR_INDEXED_COLOR;
        return image;
    }
    if (image->type != 2 && image->type != 3 && image->type != 10) {
        image->status = TGA_ERROR_COMPRESSED_FILE;
        return image;
    }

    // The division rounds down, so a depth of 15 gives 1; the check for whole bytes below catches
    // that.
    const unsigned int bpp = image->pixelDepth / 8u;
    // Negative sizes count as zero, since converting them to an unsigned type would give enormous
    // values.
    const std::uint64_t pixelCount = std::uint64_t(image->width > 0 ? image->width : 0) *
                                     std::uint64_t(image->height > 0 ? image->height : 0);
    const std::uint64_t imageSize = pixelCount * bpp;
    // The sizes are signed in the record: a negative or empty size, a depth
    // that is not whole bytes, or a huge buffer is refused before allocating.
    if (image->width <= 0 || image->height <= 0 || bpp == 0 || bpp > 4 ||
        image->pixelDepth % 8 != 0 || imageSize > kTGAMaxImageBytes) {
        image->status = TGA_ERROR_MEMORY;
        return image;
    }
    // Zeroed because decodeRunLength may stop before the last pixel.
    image->imageData = static_cast<unsigned char*>(std::calloc(imageSize, 1));
    if (image->imageData == nullptr) {
        image->status = TGA_ERROR_MEMORY;
        return image;
    }

    // The pixels follow the image identification field and the colour map.
    const unsigned long colorMapBytes =
        colorMapType != 0 ? colorMapLength * ((colorMapEntryBits + 7ul) / 8ul) : 0;
    // A colour map can be present even in an image that does not use it, and must be skipped. With
    // 256 entries of 24 bits and no identification field the pixels start at 18 + 768 = 786.
    const unsigned long pixelOffset = kHeaderSize + idLength + colorMapBytes;

    if (image->type == 10) {
        decodeRunLength(data, size, pixelOffset, image->imageData, pixelCount, bpp);
    } else {
        // The offset is compared first so that the unsigned subtraction cannot wrap round.
        if (pixelOffset > size || size - pixelOffset < imageSize) {
            image->status = TGA_ERROR_READING_FILE;
            return image;
        }
        std::memcpy(image->imageData, data + pixelOffset, imageSize);
    }

    // The file stores blue first. A fourth byte keeps its place, and pixels of one or two bytes
    // are left as they are.
    if (bpp >= 3) {
        for (std::uint64_t i = 0; i < imageSize; i += bpp) {
            const unsigned char blue = image->imageData[i];
            image->imageData[i] = image->imageData[i + 2];
            image->imageData[i + 2] = blue;
        }
    }

    image->status = TGA_OK;
    if (topToBottom) {
        // Set before the attempt and cleared only on success, so a failed flip leaves the flag
        // telling the real row order.
        image->flipped = 1;
        if (flipRows(image, bpp)) {
            image->flipped = 0;
        } else {
            image->status = TGA_ERROR_MEMORY;
        }
    }
    return image;
}

ccTGAImage* tgaLoad(const char* pszFilename) {
    if (pszFilename == nullptr) return nullptr;
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(pszFilename, "rb", &size);
    if (data == nullptr) return nullptr;
    ccTGAImage* image = tgaLoadFromData(data, size);
    // The pixels were copied into the record, so the file's bytes are no longer needed.
    delete[] data;
    return image;
}

void tgaDestroy(ccTGAImage* psInfo) {
    if (psInfo == nullptr) return;
    // imageData is null when loading failed early, which free accepts.
    std::free(psInfo->imageData);
    std::free(psInfo);
}

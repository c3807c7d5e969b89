// CCTexturePVR.cpp: reading PVR v2/v3 containers, cutting mipmap levels and
// uploading them; the refused ETC1 loader.
#include "textures/CCTexturePVR.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "base/CCCreateHelpers.h"
#include "platform/CCCommon.h"
#include "platform/CCConfiguration.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "shaders/ccGLStateCache.h"
#include "support/zip_support/ZipUtils.h"

namespace {

#ifndef GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
// Only the first name is tested, so the four are taken to be defined together or not at all.
#define GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif

// GL ES has no BGRA upload here: these rows are swizzled to RGBA on the CPU and
// uploaded as RGBA.
const GLenum kBGRAMarker = 0xFFFF0001u;

// The values are positions in kPixelFormats, so both lists must keep the same order. rowOf turns a
// table pointer back into one of these.
enum FormatRow {
    kRowBGRA8888,
    kRowRGBA8888,
    kRowRGBA4444,
    kRowRGBA5551,
    kRowRGB565,
    kRowRGB888,
    kRowA8,
    kRowI8,
    kRowAI88,
    kRowPVRTC2RGB,
    kRowPVRTC2RGBA,
    kRowPVRTC4RGB,
    kRowPVRTC4RGBA,
};

// One row for each FormatRow, in that order. The PVRTC rows hold 0xFFFFFFFF for format and type
// because createGLTexture reads neither for a compressed row. The first two rows differ only in
// the BGRA marker, which asks for the swizzle before upload.
const ccPVRTexturePixelFormatInfo kPixelFormats[] = {
    {GL_RGBA, kBGRAMarker, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kCCTexture2DPixelFormat_RGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kCCTexture2DPixelFormat_RGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kCCTexture2DPixelFormat_RGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kCCTexture2DPixelFormat_RGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_A8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_I8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true,
     kCCTexture2DPixelFormat_AI88},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0xFFFFFFFFu, 0xFFFFFFFFu, 2, true, false,
     kCCTexture2DPixelFormat_PVRTC2},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0xFFFFFFFFu, 0xFFFFFFFFu, 2, true, true,
     kCCTexture2DPixelFormat_PVRTC2},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0xFFFFFFFFu, 0xFFFFFFFFu, 4, true, false,
     kCCTexture2DPixelFormat_PVRTC4},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0xFFFFFFFFu, 0xFFFFFFFFu, 4, true, true,
     kCCTexture2DPixelFormat_PVRTC4},
};

// Pairs the low byte of a v2 header's format word with its row in kPixelFormats.
struct V2Format {
    unsigned int code;
    FormatRow row;
};
// Searched in this order; the PVRTC ones only with PVRTC support.
const V2Format kV2Formats[] = {
    {0x1A, kRowBGRA8888}, {0x12, kRowRGBA8888}, {0x10, kRowRGBA4444}, {0x11, kRowRGBA5551},
    {0x13, kRowRGB565},   {0x15, kRowRGB888},   {0x1B, kRowA8},       {0x16, kRowI8},
    {0x17, kRowAI88},     {0x18, kRowPVRTC2RGBA}, {0x19, kRowPVRTC4RGBA},
};
// The count of entries before the PVRTC ones, where findV2Format stops without PVRTC support. A
// new uncompressed format must go in front of those entries, and this number must grow with it.
const unsigned int kV2PlainFormats = 9;

// Pairs the 64-bit format of a v3 header, built from two header words, with its row in
// kPixelFormats.
struct V3Format {
    std::uint64_t format;
    FormatRow row;
};
// Widens before shifting, since moving a 32-bit value by 32 is undefined. v3(0x8, 0x61) gives
// 0x0000000800000061.
constexpr std::uint64_t v3(std::uint32_t high, std::uint32_t low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}
// The PVRTC entries, the ones with a zero high word, must stay last: findV3Format leaves them out
// by ending its search early.
const V3Format kV3Formats[] = {
    {v3(0x08080808, 0x61726762), kRowBGRA8888}, {v3(0x08080808, 0x61626772), kRowRGBA8888},
    {v3(0x04040404, 0x61626772), kRowRGBA4444}, {v3(0x01050505, 0x61626772), kRowRGBA5551},
    {v3(0x00050605, 0x00626772), kRowRGB565},   {v3(0x00080808, 0x00626772), kRowRGB888},
    {v3(0x8, 0x61), kRowA8},                    {v3(0x8, 0x6C), kRowI8},
    {v3(0x0808, 0x616C), kRowAI88},             {v3(0, 0), kRowPVRTC2RGB},
    {v3(0, 1), kRowPVRTC2RGBA},                 {v3(0, 2), kRowPVRTC4RGB},
    {v3(0, 3), kRowPVRTC4RGBA},
};
// Has to match the number of uncompressed entries at the head of kV3Formats, as kV2PlainFormats
// does for the v2 table.
const unsigned int kV3PlainFormats = 9;

// Both versions have a fixed header of this length, so it can be read before the version is known.
// The last field used starts at byte 48.
const unsigned int kHeaderLength = 52;
// The two marks sit at different offsets: this one at byte 44, the v3 version at byte 0. The v2
// mark is tested first, both in usefulLength and when unpacking.
const std::uint32_t kV2Tag = 0x21525650u;      // "PVR!"
const std::uint32_t kV3Version = 0x03525650u;  // "PVR" 3

// Puts the value together byte by byte, so neither the host's byte order nor the pointer's
// alignment matters. The bytes 01 02 00 00 give 0x0201, which is 513.
std::uint32_t readLE32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// v & (v - 1) clears the lowest set bit, which leaves nothing of a power of two: 64 & 63 is 0, but
// 96 & 95 is 64. Zero would pass that test, so it is excluded first.
bool isPowerOfTwo(unsigned int v) { return v != 0 && (v & (v - 1)) == 0; }

bool supportsPVRTC() { return CCConfiguration::sharedConfiguration()->supportsPVRTC(); }

// Bytes of one level of w x h, counted in blocks of at least 2 x 2.
std::uint64_t levelSize(const ccPVRTexturePixelFormatInfo& info, FormatRow row, unsigned int w,
                        unsigned int h) {
    // For an uncompressed format a block is one pixel, so the byte count below is bpp / 8 for each
    // pixel.
    unsigned int blockSize = 1;
    unsigned int widthBlocks = w;
    unsigned int heightBlocks = h;
    if (row == kRowPVRTC4RGB || row == kRowPVRTC4RGBA) {
        // A 4-bit block covers 4 x 4 pixels in 16 * 4 / 8 = 8 bytes. A 16 x 16 level is 4 x 4
        // blocks, or 128 bytes.
        blockSize = 4 * 4;
        widthBlocks = w / 4;
        heightBlocks = h / 4;
    } else if (row == kRowPVRTC2RGB || row == kRowPVRTC2RGBA) {
        // A 2-bit block covers 8 x 4 pixels, also in 8 bytes. A 16 x 16 level is 2 x 4 blocks, or
        // 64 bytes.
        blockSize = 8 * 4;
        widthBlocks = w / 8;
        heightBlocks = h / 4;
    }
    // Small PVRTC levels still take two blocks each way: a 4 x 4 level at 4 bits divides down to 1
    // x 1 block but is counted as 2 x 2, which is 32 bytes.
    widthBlocks = std::max(widthBlocks, 2u);
    heightBlocks = std::max(heightBlocks, 2u);
    // The cast comes first so that the whole product is worked out in 64 bits.
    return static_cast<std::uint64_t>(widthBlocks) * heightBlocks * (blockSize * info.bpp / 8);
}

// The pointer must point into kPixelFormats itself, as those from findV2Format and findV3Format
// do. The difference of a copy's address would mean nothing.
FormatRow rowOf(const ccPVRTexturePixelFormatInfo* info) {
    return static_cast<FormatRow>(info - kPixelFormats);
}

// Null both for an unknown code and for a PVRTC code when the device lacks PVRTC, so callers treat
// the two alike.
const ccPVRTexturePixelFormatInfo* findV2Format(unsigned int code) {
    const unsigned int searched = supportsPVRTC() ? sizeof(kV2Formats) / sizeof(kV2Formats[0])
                                                  : kV2PlainFormats;
    for (unsigned int i = 0; i < searched; ++i) {
        if (kV2Formats[i].code == code) return &kPixelFormats[kV2Formats[i].row];
    }
    return nullptr;
}

// Works as findV2Format does. For example, v3(0, 2) is at index 11, past the nine plain entries,
// so it is found only with PVRTC support.
const ccPVRTexturePixelFormatInfo* findV3Format(std::uint64_t format) {
    const unsigned int searched = supportsPVRTC() ? sizeof(kV3Formats) / sizeof(kV3Formats[0])
                                                  : kV3PlainFormats;
    for (unsigned int i = 0; i < searched; ++i) {
        if (kV3Formats[i].format == format) return &kPixelFormats[kV3Formats[i].row];
    }
    return nullptr;
}

// The same limits a decoded image meets: no side past what GL takes, no more
// pixels than an image may hold.
bool acceptableSize(unsigned int width, unsigned int height) {
    if (width == 0 || height == 0) return false;
    // A limit of zero or less counts as unknown and skips the side check; the pixel limit below
    // still holds.
    const int maxSide = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (maxSide > 0 && (width > static_cast<unsigned int>(maxSide) ||
                        height > static_cast<unsigned int>(maxSide))) {
        return false;
    }
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass.
    return static_cast<std::uint64_t>(width) * height <= CCImage::kMaxImagePixels;
}

// Bytes of `levels` mipmap levels from width x height down.
std::uint64_t levelsSize(const ccPVRTexturePixelFormatInfo* info, unsigned int width,
                         unsigned int height, unsigned int levels) {
    // Each side is halved and stops at 1, the same walk the unpackers make. Three levels of
    // RGBA8888 from 8 x 8 give 256 + 64 + 16 = 336 bytes.
    std::uint64_t total = 0;
    for (unsigned int i = 0; i < levels; ++i) {
        total += levelSize(*info, rowOf(info), width, height);
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
    }
    return total;
}

// PVR metadata holds a few small blocks (orientation, borders, cube-map order).
const std::uint32_t kMaxMetadataLength = 1024 * 1024;

// From the fixed header alone: how many bytes of the file can be used (header,
// metadata and every level it declares), or 0 with the reason the file is
// refused. Compressed files are inflated only this far, so a header that claims
// a huge texture, or a stream far longer than its texture, costs nothing.
std::uint64_t usefulLength(const unsigned char* header, const char** error) {
    // The offsets and the v2-before-v3 order must agree with unpackPVRv2Data and unpackPVRv3Data,
    // which read the same header again once the file is in memory.
    if (readLE32(header + 44) == kV2Tag) {
        const ccPVRTexturePixelFormatInfo* info = findV2Format(readLE32(header + 16) & 0xFFu);
        if (info == nullptr) {
            *error = "unsupported format";
            return 0;
        }
        // Height is stored before width, here and in the v3 header.
        const unsigned int height = readLE32(header + 4);
        const unsigned int width = readLE32(header + 8);
        if (!acceptableSize(width, height)) {
            *error = "too large";
            return 0;
        }
        // A v2 header is measured by its total of image bytes, not by a level count, so the total
        // is held against what the longest chain that m_asMipmaps can take would need.
        const std::uint32_t dataLength = readLE32(header + 20);
        if (dataLength == 0) {
            *error = "no image data";
            return 0;
        }
        if (dataLength > levelsSize(info, width, height, CC_PVRMIPMAP_MAX)) {
            *error = "damaged (more mipmap levels than can be held)";
            return 0;
        }
        // Header and image data are adjacent in a v2 file, with no metadata between them.
        return kHeaderLength + static_cast<std::uint64_t>(dataLength);
    }
    if (readLE32(header) == kV3Version) {
        const ccPVRTexturePixelFormatInfo* info =
            findV3Format(v3(readLE32(header + 12), readLE32(header + 8)));
        if (info == nullptr) {
            *error = "unsupported format";
            return 0;
        }
        const unsigned int height = readLE32(header + 24);
        const unsigned int width = readLE32(header + 28);
        if (!acceptableSize(width, height)) {
            *error = "too large";
            return 0;
        }
        // The count is checked before levelsSize uses it as its loop bound.
        const unsigned int mipmaps = readLE32(header + 44);
        const std::uint32_t metadata = readLE32(header + 48);
        if (mipmaps == 0) {
            *error = "no image data";
            return 0;
        }
        if (mipmaps > CC_PVRMIPMAP_MAX || metadata > kMaxMetadataLength) {
            *error = "damaged";
            return 0;
        }
        // The metadata limit just tested keeps the 32-bit part of this sum from wrapping. An 8 x 8
        // RGBA8888 file with one level and 15 bytes of metadata gives 52 + 15 + 256 = 323.
        return kHeaderLength + metadata + levelsSize(info, width, height, mipmaps);
    }
    *error = "not an image";
    return 0;
}

// Gives null instead of throwing when memory runs out, so the readers can refuse the file with a
// reason. The buffer is released with delete[].
unsigned char* allocateFile(std::uint64_t length) {
    return new (std::nothrow) unsigned char[static_cast<std::size_t>(length)];
}

// A gzip file, inflated no further than its header says is useful. The length
// read (short when the stream ends early), or -1 with the reason.
long long readGZipFile(const char* path, unsigned char** out, const char** error) {
    // gzdopen takes over the descriptor only when it succeeds, and gzclose then closes it. When
    // gzdopen fails, the descriptor has to be closed by hand.
    const int fd = CCFileUtils::openRegularFile(path);
    gzFile file = fd < 0 ? nullptr : gzdopen(fd, "rb");
    if (file == nullptr) {
        if (fd >= 0) close(fd);
        *error = "not found";
        return -1;
    }
    unsigned char header[kHeaderLength];
    // gzread hands over data that is not gzip unchanged, so a plain PVR file with ".gz" in its
    // name is read too.
    const int got = gzread(file, header, kHeaderLength);
    if (got != static_cast<int>(kHeaderLength)) {
        gzclose(file);
        *error = got < 0 ? "damaged" : "not an image";
        return -1;
    }
    // On 0 the reason has already been set by usefulLength.
    const std::uint64_t wanted = usefulLength(header, error);
    if (wanted == 0) {
        gzclose(file);
        return -1;
    }
    unsigned char* data = allocateFile(wanted);
    if (data == nullptr) {
        gzclose(file);
        *error = "too large";
        return -1;
    }
    // These bytes have already been taken from the stream, so they are copied and reading goes on
    // after them.
    std::memcpy(data, header, kHeaderLength);
    std::uint64_t length = kHeaderLength;
    while (length < wanted) {
        // gzread returns an int, so one request must stay within what an int can report; 1 << 30
        // does.
        const unsigned int chunk =
            static_cast<unsigned int>(std::min<std::uint64_t>(wanted - length, 1u << 30));
        const int n = gzread(file, data + length, chunk);
        // Both the end of the stream (0) and an error (-1) stop the loop. The error code read
        // below tells them apart.
        if (n <= 0) break;
        length += static_cast<unsigned int>(n);
    }
    if (length == wanted) {
        // One byte more: past the useful length a file may go on (that is not
        // read), or end, and then its end must be sound.
        unsigned char next = 0;
        // The byte is dropped and the result ignored: what counts is the error state this read
        // leaves for gzerror.
        gzread(file, &next, 1);
    }
    int errnum = Z_OK;
    // Has to come before gzclose, which frees the state the error is kept in.
    gzerror(file, &errnum);
    gzclose(file);
    // A stream that ends cleanly but early is cut into fewer or shorter levels,
    // as a short plain file is; a truncated or corrupt one is refused.
    if (errnum != Z_OK && errnum != Z_STREAM_END) {
        delete[] data;
        *error = "damaged";
        return -1;
    }
    *out = data;
    return static_cast<long long>(length);
}

// The container's own fields are big-endian, unlike the PVR header inside it. The bytes 00 01 00
// 00 give 65536.
std::uint32_t readBE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// A ".ccz" file, inflated no further than the PVR header inside says is useful
// (nor than the container's own length). The length or -1 with the reason.
long long readCCZFile(const char* path, unsigned char** out, const char** error) {
    // The whole compressed file is held in memory, and each return below frees it first.
    unsigned long fileLength = 0;
    unsigned char* compressed = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &fileLength);
    if (compressed == nullptr) {
        *error = "not found";
        return -1;
    }
    const unsigned long kCCZHeader = 16;
    // The length is tested first, so the bytes after it are looked at only when they exist. Bytes
    // 4 and 5 must be zero, and bytes 6 and 7 at most 2 as a big-endian number.
    if (fileLength < kCCZHeader || std::memcmp(compressed, "CCZ!", 4) != 0 ||
        ((compressed[4] << 8) | compressed[5]) != 0 || ((compressed[6] << 8) | compressed[7]) > 2) {
        delete[] compressed;
        *error = "not an image";
        return -1;
    }
    // zlib's deflate cannot do better than about 1032:1, so a longer claim is
    // a lie; and no PVR file needs more than a quarter gigabyte.
    const std::uint32_t declared = readBE32(compressed + 12);
    // A file of 1016 bytes has 1000 compressed ones and may claim at most 1000 * 1032 + 64 =
    // 1032064. The cast keeps the product in 64 bits.
    if (declared > kCCZMaxUncompressedLength ||
        declared > static_cast<std::uint64_t>(fileLength - kCCZHeader) * 1032 + 64) {
        delete[] compressed;
        *error = "damaged";
        return -1;
    }
    z_stream stream;
    // Zeroed allocator fields make zlib use its own default allocation.
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = compressed + kCCZHeader;
    stream.avail_in = static_cast<uInt>(std::min<unsigned long>(fileLength - kCCZHeader, 0xFFFFFFFFul));
    if (inflateInit(&stream) != Z_OK) {
        delete[] compressed;
        *error = "damaged";
        return -1;
    }
    unsigned char header[kHeaderLength];
    // The first inflate call may fill only the header buffer. The stream remembers its place, so
    // the second call goes on at byte 52 of the output.
    stream.next_out = header;
    stream.avail_out = kHeaderLength;
    int err = inflate(&stream, Z_SYNC_FLUSH);
    unsigned char* data = nullptr;
    std::uint64_t wanted = 0;
    // Room left in the header buffer means that fewer than 52 bytes came out.
    if (stream.avail_out != 0) {
        *error = (err == Z_OK || err == Z_STREAM_END || err == Z_BUF_ERROR) ? "not an image" : "damaged";
    } else {
        wanted = usefulLength(header, error);
        if (wanted > declared) wanted = declared;
        // A container that ends with the header has no image data: nothing is allocated and it is
        // reported as damaged. When wanted is 0, the reason from usefulLength stands.
        if (wanted > kHeaderLength) data = allocateFile(wanted);
        if (wanted != 0 && data == nullptr) *error = wanted <= kHeaderLength ? "damaged" : "too large";
    }
    long long result = -1;
    if (data != nullptr) {
        std::memcpy(data, header, kHeaderLength);
        stream.next_out = data + kHeaderLength;
        stream.avail_out = static_cast<uInt>(wanted - kHeaderLength);
        // If the stream ended with the header, inflate is not called again. The output then still
        // has room, so the check below refuses the file.
        if (err != Z_STREAM_END) err = inflate(&stream, Z_SYNC_FLUSH);
        bool sound = false;
        if (err == Z_STREAM_END) {
            // The container says how long its contents are.
            sound = stream.avail_out == 0 && wanted == declared;
        } else if (stream.avail_out == 0) {
            // Every useful byte arrived. The rest is inflated into a scratch
            // buffer and dropped: the stream must still end where the
            // container says, its checksum included.
            unsigned char scratch[16 * 1024];
            // Starts at wanted because that many bytes, the header included, are already out. With
            // 1000 declared and 900 wanted, the scratch passes must yield exactly 100 more.
            std::uint64_t total = wanted;
            // Runs at least once even when nothing is left to output, because the stream's end and
            // checksum may still be unread. Passing the declared length stops it, so a stream that
            // goes on and on is not followed.
            do {
                stream.next_out = scratch;
                stream.avail_out = sizeof(scratch);
                err = inflate(&stream, Z_SYNC_FLUSH);
                total += sizeof(scratch) - stream.avail_out;
            } while (err == Z_OK && total <= declared);
            sound = err == Z_STREAM_END && total == declared;
        }
        if (sound) {
            // The buffer passes to the caller only here. On the other paths the result stays -1
            // and *out is not touched.
            result = static_cast<long long>(wanted);
            *out = data;
        } else {
            delete[] data;
            *error = "damaged";
        }
    }
    inflateEnd(&stream);
    delete[] compressed;
    return result;
}

}  // namespace

CCTexturePVR::CCTexturePVR()
    : m_uNumberOfMipmaps(0),
      m_uWidth(0),
      m_uHeight(0),
      m_uName(0),
      m_bHasAlpha(false),
      m_bHasPremultipliedAlpha(false),
      m_bForcePremultipliedAlpha(false),
      m_bRetainName(false),
      m_eFormat(kCCTexture2DPixelFormat_Default),
      m_pPixelFormatInfo(nullptr),
      m_pszLoadError(nullptr) {
    // addMipmap fills these entries during a load, and they are zeroed again when it ends.
    std::memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
}

// With m_bRetainName set, the GL name outlives this object and is not deleted here.
CCTexturePVR::~CCTexturePVR() {
    if (m_uName != 0 && !m_bRetainName) ccGLDeleteTexture(m_uName);
}

CCTexturePVR* CCTexturePVR::create(const char* path) {
    CCTexturePVR* pvr = new CCTexturePVR();
    return autoreleasedOrDeleted(pvr, pvr->initWithContentsOfFile(path));
}

// Keeps the pointer without copying the bytes, so an entry is valid only while the loaded file
// buffer lives. False means the table is full.
bool CCTexturePVR::addMipmap(unsigned char* address, unsigned int len) {
    if (m_uNumberOfMipmaps >= CC_PVRMIPMAP_MAX) return false;
    m_asMipmaps[m_uNumberOfMipmaps].address = address;
    m_asMipmaps[m_uNumberOfMipmaps].len = len;
    ++m_uNumberOfMipmaps;
    return true;
}

// Returns 0 when the data is not taken as v2, so that the caller tries v3; -1 when it is v2 but
// unusable, with m_pszLoadError set; and 1 when the levels are listed. No member is changed before
// a return of 0.
int CCTexturePVR::unpackPVRv2Data(unsigned char* data, unsigned int len) {
    if (len < kHeaderLength || readLE32(data + 44) != kV2Tag) return 0;
    const unsigned int height = readLE32(data + 4);
    const unsigned int width = readLE32(data + 8);
    const unsigned int code = readLE32(data + 16) & 0xFFu;
    CCConfiguration* config = CCConfiguration::sharedConfiguration();
    if (!config->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) return 0;

    const ccPVRTexturePixelFormatInfo* info = findV2Format(code);
    if (info == nullptr) return 0;

    m_pPixelFormatInfo = info;
    m_uNumberOfMipmaps = 0;
    m_uWidth = width;
    m_uHeight = height;
    // For v2 the header decides about alpha; for v3 the format table does.
    m_bHasAlpha = readLE32(data + 40) != 0;
    m_eFormat = info->ccPixelFormat;

    // The header's data length may not reach past the file.
    const unsigned int dataLength = std::min(readLE32(data + 20), len - kHeaderLength);
    unsigned int dataOffset = 0;
    unsigned int w = width;
    unsigned int h = height;
    // Cuts levels until the bytes run out. For 4 x 4 RGBA8888 with 84 bytes, the levels are 64, 16
    // and 4: levelSize counts 16 for the last one, but only 4 bytes remain.
    while (dataOffset < dataLength) {
        const std::uint64_t size = levelSize(*info, rowOf(info), w, h);
        const unsigned int packetLength =
            static_cast<unsigned int>(std::min<std::uint64_t>(size, dataLength - dataOffset));
        if (!addMipmap(data + kHeaderLength + dataOffset, packetLength)) {
            m_pszLoadError = "damaged (more mipmap levels than can be held)";
            return -1;
        }
        dataOffset += packetLength;
        w = std::max(w >> 1, 1u);
        h = std::max(h >> 1, 1u);
    }
    return 1;
}

// Returns the same three values as unpackPVRv2Data. The level count comes from the header here
// instead of from the data length.
int CCTexturePVR::unpackPVRv3Data(unsigned char* data, unsigned int len) {
    if (len < kHeaderLength || readLE32(data) != kV3Version) return 0;
    const std::uint64_t format = v3(readLE32(data + 12), readLE32(data + 8));
    const ccPVRTexturePixelFormatInfo* info = findV3Format(format);
    if (info == nullptr) return 0;

    m_pPixelFormatInfo = info;
    m_eFormat = info->ccPixelFormat;
    m_bHasAlpha = info->alpha;
    m_bForcePremultipliedAlpha = true;
    // The flags word of the v3 header tells whether the colours are premultiplied. After a v2
    // load, this flag and the force flag both stay false.
    m_bHasPremultipliedAlpha = (readLE32(data + 4) & 2u) != 0;
    const unsigned int height = readLE32(data + 24);
    const unsigned int width = readLE32(data + 28);
    const unsigned int mipmaps = readLE32(data + 44);
    const unsigned int metadata = readLE32(data + 48);
    m_uWidth = width;
    m_uHeight = height;
    m_uNumberOfMipmaps = 0;
    // The length test at the top keeps the subtraction from wrapping, and this test keeps the
    // first level's offset inside the buffer.
    if (mipmaps > CC_PVRMIPMAP_MAX || metadata > len - kHeaderLength) {
        m_pszLoadError = "damaged";
        return -1;
    }

    unsigned int dataOffset = kHeaderLength + metadata;
    unsigned int w = width;
    unsigned int h = height;
    // Once the data runs out, the remaining levels are still listed with length 0, so the count
    // matches the header. addMipmap cannot fail here, as the count was checked above.
    for (unsigned int i = 0; i < mipmaps; ++i) {
        const std::uint64_t size = levelSize(*info, rowOf(info), w, h);
        const unsigned int packetLength =
            static_cast<unsigned int>(std::min<std::uint64_t>(size, len - dataOffset));
        addMipmap(data + dataOffset, packetLength);
        dataOffset += packetLength;
        w = std::max(w >> 1, 1u);
        h = std::max(h >> 1, 1u);
    }
    return 1;
}

// Tells whether the levels reach down to 1 x 1. A 8 x 2 texture needs four: 8 x 2, 4 x 1, 2 x 1
// and 1 x 1; with three of them the answer is false. A single level is never a chain.
bool CCTexturePVR::hasMipmapChain() const {
    if (m_uNumberOfMipmaps < 2) return false;
    unsigned int levels = 1;
    for (unsigned int w = m_uWidth, h = m_uHeight; w > 1 || h > 1; ++levels) {
        w = std::max(w >> 1, 1u);
        h = std::max(h >> 1, 1u);
    }
    return m_uNumberOfMipmaps >= levels;
}

// Must run after an unpacker returned 1 and before the file buffer is freed, since the level
// addresses point into it.
bool CCTexturePVR::createGLTexture() {
    // A file without image data would leave a texture of any claimed size with
    // no GL texture behind it.
    if (m_uNumberOfMipmaps == 0) {
        m_pszLoadError = "no image data";
        return false;
    }
    // Levels are listed only after the format has been set, so the pointer is not null past the
    // check above.
    const ccPVRTexturePixelFormatInfo& info = *m_pPixelFormatInfo;
    if (info.compressed && !supportsPVRTC()) {
        m_pszLoadError = "unsupported format";
        return false;
    }
    if (!acceptableSize(m_uWidth, m_uHeight)) {
        m_pszLoadError = "too large";
        return false;
    }
    // Uncompressed levels are read whole by GL: a level cut short by the end of
    // the file would be read past it.
    {
        unsigned int w = m_uWidth;
        unsigned int h = m_uHeight;
        for (unsigned int i = 0; i < m_uNumberOfMipmaps; ++i) {
            // The exact size GL reads, without the two-block minimum of levelSize: a 1 x 1
            // RGBA8888 level needs 4 bytes, not 16.
            const std::uint64_t needed = static_cast<std::uint64_t>(w) * h * info.bpp / 8;
            if (!info.compressed && m_asMipmaps[i].len < needed) {
                m_pszLoadError = "damaged (a mipmap level is cut short)";
                return false;
            }
            w = std::max(w >> 1, 1u);
            h = std::max(h >> 1, 1u);
        }
    }

    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    // Rows in the file are packed without padding. With GL's default alignment of 4, an RGB888 row
    // of 3 pixels would be read as 12 bytes instead of 9.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_uName);
    // Through the state cache, so that its record of the bound name stays true.
    ccGLBindTexture2D(m_uName);
    // A mipmapped filter over levels that stop short of 1 x 1 makes GL take the
    // texture as incomplete and draw it black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    hasMipmapChain() ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Empties GL's error queue, so that an error found after an upload below belongs to that
    // upload.
    while (glGetError() != GL_NO_ERROR) {
    }

    unsigned int w = m_uWidth;
    unsigned int h = m_uHeight;
    m_uUploadedBytes = 0;
    for (unsigned int i = 0; i < m_uNumberOfMipmaps; ++i) {
        unsigned char* bytes = m_asMipmaps[i].address;
        const GLsizei datalen = static_cast<GLsizei>(m_asMipmaps[i].len);
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), info.internalFormat,
                                   static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, datalen,
                                   bytes);
        } else {
            GLenum format = info.format;
            if (format == kBGRAMarker) {
                const std::size_t count = static_cast<std::size_t>(w) * h;
                // Swaps the first and third byte of each pixel in the file buffer itself: 1 2 3 4
                // becomes 3 2 1 4. The length check above ensures that all these bytes are there.
                for (std::size_t p = 0; p < count; ++p) std::swap(bytes[p * 4], bytes[p * 4 + 2]);
                format = GL_RGBA;
            }
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i),
                         static_cast<GLint>(info.internalFormat), static_cast<GLsizei>(w),
                         static_cast<GLsizei>(h), 0, format, info.type, bytes);
        }
        const GLenum err = glGetError();
        // The GL name is left in m_uName on failure, and initWithContentsOfFile deletes it.
        if (err != GL_NO_ERROR) {
            m_pszLoadError = "refused by GL";
            m_uUploadedBytes = 0;
            return false;
        }
        m_uUploadedBytes += info.compressed ? static_cast<std::size_t>(datalen)
                                            : static_cast<std::size_t>(w) * h * info.bpp / 8;
        w = std::max(w >> 1, 1u);
        h = std::max(h >> 1, 1u);
    }
    return true;
}

bool CCTexturePVR::initWithContentsOfFile(const char* path) {
    // The reason that stands when the path is empty or getFileData returns null; the later steps
    // replace it.
    m_pszLoadError = "not found";
    if (path == nullptr || *path == '\0') return false;
    // The wrapping comes from the file's own name: a folder called "maps.ccz"
    // or "levels.gz" says nothing about the files in it.
    const char* slash = std::strrchr(path, '/');
    std::string lower(slash != nullptr ? slash + 1 : path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    unsigned char* data = nullptr;
    long long length = -1;
    // The mark may stand anywhere in the file name, and ".ccz" wins if ".gz" appears as well.
    if (lower.find(".ccz") != std::string::npos) {
        length = readCCZFile(path, &data, &m_pszLoadError);
    } else if (lower.find(".gz") != std::string::npos) {
        length = readGZipFile(path, &data, &m_pszLoadError);
    } else {
        unsigned long size = 0;
        data = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
        if (data != nullptr) {
            length = static_cast<long long>(size);
            // The header is checked here too, so that every wrapping refuses
            // the same files for the same reasons.
            if (size < kHeaderLength) {
                m_pszLoadError = "not an image";
                length = -1;
            } else if (usefulLength(data, &m_pszLoadError) == 0) {
                length = -1;
            }
        }
    }
    // A plain file refused by its header still has its buffer here, so it is freed; delete[] on
    // null does nothing. A failure up to this point leaves an earlier texture and its fields as
    // they were.
    if (length < 0 || data == nullptr) {
        delete[] data;
        return false;
    }

    m_uNumberOfMipmaps = 0;
    m_uWidth = 0;
    m_uHeight = 0;
    // The old m_bRetainName decides whether the old name is deleted, so it must be read before it
    // is cleared below.
    if (m_uName != 0 && !m_bRetainName) ccGLDeleteTexture(m_uName);
    m_uName = 0;
    m_bHasAlpha = false;
    m_bHasPremultipliedAlpha = false;
    m_bForcePremultipliedAlpha = false;
    m_bRetainName = false;
    m_pPixelFormatInfo = nullptr;
    m_pszLoadError = nullptr;

    const unsigned int len =
        static_cast<unsigned int>(std::min<long long>(length, 0xFFFFFFFFll));
    // An unpacker that returns -1 has recognised the file, so v3 is tried only after a 0.
    int unpacked = unpackPVRv2Data(data, len);
    if (unpacked == 0) unpacked = unpackPVRv3Data(data, len);
    bool ok = false;
    if (unpacked == 0) {
        m_pszLoadError = "not an image";
    } else if (unpacked > 0) {
        ok = createGLTexture();
    }
    // Only now may the buffer go: the uploads read from it, and GL has made its own copy by the
    // time they return.
    delete[] data;
    if (!ok) {
        // An upload refused halfway leaves a texture with some of its levels, which is deleted so
        // that the object ends up holding none.
        if (m_uName != 0) ccGLDeleteTexture(m_uName);
        m_uName = 0;
        m_uNumberOfMipmaps = 0;
        if (m_pszLoadError == nullptr) m_pszLoadError = "damaged";
    }
    // The levels pointed into the freed buffer.
    std::memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
    return ok;
}

bool CCTextureETC::initWithFile(const char* file) { return loadPKMFile(file); }

// The path is never opened, so a present file and a missing one get the same answer.
bool CCTextureETC::loadPKMFile(const char* file) {
    (void)file;
    return false;
}

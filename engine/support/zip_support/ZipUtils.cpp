// ZipUtils.cpp: zlib, gzip and zstd decompression, gzip files and the ".ccz" container.
#include "support/zip_support/ZipUtils.h"

#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/CCFileUtils.h"

namespace {

// Growth stops here: a stream that inflates past it is refused rather than
// allowed to exhaust memory.
const std::uint64_t kMaxInflatedLength = 1ull << 30;

// zlib's deflate cannot do better than about 1032:1, so a CCZ header that
// claims more than this per compressed byte is lying.
const std::uint64_t kMaxDeflateRatio = 1032;

unsigned char* allocate(std::uint64_t size) {
    return new (std::nothrow) unsigned char[size == 0 ? 1 : size];
}

std::uint32_t readBigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

std::uint16_t readBigEndian16(const unsigned char* p) {
    return std::uint16_t((p[0] << 8) | p[1]);
}

// A stream from in to out; false when zlib cannot start one.
bool startInflate(z_stream* stream, const unsigned char* in, unsigned int inLength, unsigned char* out,
                  unsigned int outLength) {
    std::memset(stream, 0, sizeof(*stream));
    stream->next_in = const_cast<Bytef*>(in);
    stream->avail_in = inLength;
    stream->next_out = out;
    stream->avail_out = outLength;
    // 15 + 32: the largest window, and a zlib or gzip header recognised.
    return inflateInit2(stream, 15 + 32) == Z_OK;
}

// Decodes into one buffer of limit + 1 bytes: a decoder that fills it has more
// than the limit to give and is refused, so data from outside never grows
// past the size it must have. `decode` writes into (buffer, capacity) and
// returns the bytes written, or -1 when the data is bad or cut short.
template <typename Decode>
unsigned int decodeWithLimit(unsigned char** out, unsigned int limit, Decode decode) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (limit == 0 || limit == 0xFFFFFFFFu) return 0;
    const unsigned int capacity = limit + 1;
    unsigned char* buffer = allocate(capacity);
    if (buffer == nullptr) return 0;
    const long long produced = decode(buffer, capacity);
    if (produced < 0 || produced > static_cast<long long>(limit)) {
        delete[] buffer;
        return 0;
    }
    *out = buffer;
    return static_cast<unsigned int>(produced);
}

}  // namespace

unsigned int ccInflateMemoryWithHint(const unsigned char* in, unsigned int inLength,
                                     unsigned char** out, unsigned int outLengthHint) {
    return ccInflateMemoryWithHintAndLimit(in, inLength, out, outLengthHint,
                                           static_cast<unsigned int>(kMaxInflatedLength));
}

unsigned int ccInflateMemoryWithHintAndLimit(const unsigned char* in, unsigned int inLength,
                                             unsigned char** out, unsigned int outLengthHint,
                                             unsigned int maxLength) {
    if (out == nullptr) return 0;
    *out = nullptr;
    // A zero hint can never grow by doubling.
    if (in == nullptr || outLengthHint == 0) return 0;
    const std::uint64_t limit = std::min<std::uint64_t>(maxLength, kMaxInflatedLength);
    if (outLengthHint > limit) outLengthHint = static_cast<unsigned int>(limit);
    if (outLengthHint == 0) return 0;

    std::uint64_t bufferSize = outLengthHint;
    unsigned char* buffer = allocate(bufferSize);
    if (buffer == nullptr) return 0;

    z_stream stream;
    if (!startInflate(&stream, in, inLength, buffer, outLengthHint)) {
        delete[] buffer;
        return 0;
    }

    for (;;) {
        const int err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) break;
        const bool bufferFull = stream.avail_out == 0;
        if (err == Z_NEED_DICT || err == Z_DATA_ERROR || err == Z_MEM_ERROR ||
            err == Z_STREAM_ERROR || !bufferFull) {
            // Not full yet no progress: the input is truncated, and doubling
            // would loop for ever.
            inflateEnd(&stream);
            delete[] buffer;
            return 0;
        }
        // Doubling stops at the limit; a buffer already that large means the
        // stream is longer than allowed.
        const std::uint64_t grown = std::min<std::uint64_t>(bufferSize * 2, limit);
        unsigned char* larger = grown > bufferSize ? allocate(grown) : nullptr;
        if (larger == nullptr) {
            inflateEnd(&stream);
            delete[] buffer;
            return 0;
        }
        std::memcpy(larger, buffer, bufferSize);
        delete[] buffer;
        buffer = larger;
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(grown - bufferSize);
        bufferSize = grown;
    }

    const unsigned int length = static_cast<unsigned int>(bufferSize - stream.avail_out);
    inflateEnd(&stream);
    *out = buffer;
    return length;
}

unsigned int ccInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    return ccInflateMemoryWithHint(in, inLength, out, 256 * 1024);
}

int ccInflateGZipFile(const char* path, unsigned char** out) {
    if (out == nullptr) return -1;
    *out = nullptr;
    if (path == nullptr) return -1;

    const int fd = CCFileUtils::openRegularFile(path);
    if (fd < 0) return -1;
    gzFile file = gzdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return -1;
    }

    std::uint64_t chunk = 512 * 1024;
    std::vector<unsigned char> data;
    bool failed = false;
    try {
        data.resize(chunk);
    } catch (const std::bad_alloc&) {
        gzclose(file);
        return -1;
    }
    std::uint64_t total = 0;
    for (;;) {
        const int got = gzread(file, data.data() + total, static_cast<unsigned>(chunk));
        if (got < 0) {
            failed = true;
            break;
        }
        total += static_cast<std::uint64_t>(got);
        if (got == 0 || static_cast<std::uint64_t>(got) < chunk) break;
        chunk *= 2;
        if (total + chunk > kMaxInflatedLength) {
            failed = true;
            break;
        }
        try {
            data.resize(total + chunk);
        } catch (const std::bad_alloc&) {
            failed = true;
            break;
        }
    }
    // A truncated or corrupted stream ends early with its error kept in the
    // reader, not returned by gzread.
    int errnum = Z_OK;
    gzerror(file, &errnum);
    if (errnum != Z_OK && errnum != Z_STREAM_END) failed = true;
    gzclose(file);
    if (failed) return -1;

    unsigned char* buffer = allocate(total);
    if (buffer == nullptr) return -1;
    if (total > 0) std::memcpy(buffer, data.data(), total);
    *out = buffer;
    return static_cast<int>(total);
}

int ccInflateCCZData(const unsigned char* data, unsigned long length, unsigned char** out) {
    if (out == nullptr) return -1;
    *out = nullptr;
    const unsigned long kHeaderSize = 16;
    if (data == nullptr || length < kHeaderSize) return -1;

    const std::uint16_t compressionType = readBigEndian16(data + 4);
    const std::uint16_t version = readBigEndian16(data + 6);
    if (std::memcmp(data, "CCZ!", 4) == 0) {
        if (version > 2 || compressionType != 0) return -1;
    } else {
        // "CCZp" needs a key nobody sets; anything else is not a CCZ file.
        return -1;
    }

    const std::uint32_t uncompressedLength = readBigEndian32(data + 12);
    const std::uint64_t payloadLength = length - kHeaderSize;
    if (uncompressedLength > kCCZMaxUncompressedLength ||
        uncompressedLength > payloadLength * kMaxDeflateRatio + 64) {
        return -1;
    }

    unsigned char* buffer = allocate(uncompressedLength);
    if (buffer == nullptr) return -1;
    uLongf destLength = uncompressedLength;
    const int err = uncompress(buffer, &destLength, data + kHeaderSize,
                               static_cast<uLong>(payloadLength));
    // A payload that inflates to less than the header says would leave the
    // tail of the buffer undefined.
    if (err != Z_OK || destLength != uncompressedLength) {
        delete[] buffer;
        return -1;
    }
    *out = buffer;
    return static_cast<int>(uncompressedLength);
}

int ccInflateCCZFile(const char* filename, unsigned char** out) {
    if (out == nullptr) return -1;
    *out = nullptr;
    if (filename == nullptr) return -1;
    unsigned long fileLength = 0;
    unsigned char* compressed =
        CCFileUtils::sharedFileUtils()->getFileData(filename, "rb", &fileLength);
    if (compressed == nullptr) return -1;
    const int result = ccInflateCCZData(compressed, fileLength, out);
    delete[] compressed;
    return result;
}

unsigned int ccInflateMemoryWithLimit(const unsigned char* in, unsigned int inLength,
                                      unsigned char** out, unsigned int limit) {
    const unsigned int allowed = in != nullptr ? limit : 0;
    return decodeWithLimit(out, allowed, [&](unsigned char* buffer, unsigned int capacity) -> long long {
        z_stream stream;
        if (!startInflate(&stream, in, inLength, buffer, capacity)) return -1;
        const int err = inflate(&stream, Z_FINISH);
        const unsigned long produced = stream.total_out;
        inflateEnd(&stream);
        return err == Z_STREAM_END ? static_cast<long long>(produced) : -1;
    });
}

unsigned int ccZstdDecompressMemoryWithLimit(const unsigned char* in, unsigned int inLength,
                                             unsigned char** out, unsigned int limit) {
    const unsigned int allowed = in != nullptr ? limit : 0;
    return decodeWithLimit(out, allowed, [&](unsigned char* buffer, unsigned int capacity) -> long long {
        ZSTD_DCtx* context = ZSTD_createDCtx();
        if (context == nullptr) return -1;
        // The window a frame asks for is memory taken before any byte comes
        // out: no more than the output may hold, or the 8 MB that the
        // compressor's own levels use when it did not know the size.
        int windowLog = 23;
        while (windowLog < 31 && (1ull << windowLog) < capacity) ++windowLog;
        ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, windowLog);
        ZSTD_inBuffer input = {in, inLength, 0};
        ZSTD_outBuffer output = {buffer, capacity, 0};
        long long produced = -1;
        for (;;) {
            const std::size_t inBefore = input.pos;
            const std::size_t outBefore = output.pos;
            const std::size_t result = ZSTD_decompressStream(context, &output, &input);
            if (ZSTD_isError(result)) break;
            // 0: a frame ended; more input may hold another one.
            if (result == 0 && input.pos == input.size) {
                produced = static_cast<long long>(output.pos);
                break;
            }
            // A full buffer is more than the limit; input used up inside a
            // frame is a frame cut short; no progress would loop for ever.
            if (output.pos == output.size || (input.pos == input.size && result != 0) ||
                (input.pos == inBefore && output.pos == outBefore)) {
                break;
            }
        }
        ZSTD_freeDCtx(context);
        return produced;
    });
}

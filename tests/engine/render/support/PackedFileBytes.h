// PackedFileBytes.h: byte builders for the packed files textures and maps
// arrive in: little-endian words, zlib and gzip streams and the engine's ".ccz"
// container around zlib data.
#ifndef TESTS_ENGINE_RENDER_SUPPORT_PACKEDFILEBYTES_H
#define TESTS_ENGINE_RENDER_SUPPORT_PACKEDFILEBYTES_H

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/RenderTestSupport.h"

namespace render_test {

inline void put32(Bytes& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

inline Bytes le32(const std::vector<uint32_t>& values) {
    Bytes out;
    for (uint32_t v : values) put32(out, v);
    return out;
}

// A version 2 PVR header and its tag, for one surface: `code` the pixel
// format, 32 bits a pixel written in the header, alphaMask 0xFF or 0.
inline void putPvrV2Header(Bytes& out, uint32_t code, uint32_t width, uint32_t height, uint32_t mipmaps,
                           uint32_t dataLength, uint32_t alphaMask) {
    for (uint32_t v : {52u, height, width, mipmaps, code, dataLength, 32u, 0u, 0u, 0u, alphaMask}) put32(out, v);
    out.insert(out.end(), {'P', 'V', 'R', '!'});
    put32(out, 1);
}

// A version 3 PVR header: the pixel format's two words, one surface, face and
// slice, `mipmaps` levels and `metadata` bytes of metadata said to follow.
inline void putPvrV3Header(Bytes& out, uint32_t flags, uint32_t low, uint32_t high, uint32_t width, uint32_t height,
                           uint32_t mipmaps, uint32_t metadata) {
    for (uint32_t v : {0x03525650u, flags, low, high, 0u, 0u, height, width, 1u, 1u, 1u, mipmaps, metadata}) {
        put32(out, v);
    }
}

// windowBits 15: zlib; 31: gzip. The fastest level, since some callers pack
// megabytes of filler.
inline Bytes deflateBytes(const Bytes& in, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, in.size()) + 32);
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline Bytes gzipBytes(const Bytes& in) { return deflateBytes(in, 31); }

// Header: magic, format version 2, a zero word, then the unpacked length big-endian.
inline Bytes cczBytes(const Bytes& in) {
    Bytes out = {'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    const uint32_t n = static_cast<uint32_t>(in.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(n >> shift));
    const Bytes z = deflateBytes(in, 15);
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

// The standard base64 text of `in`, padded with "=" (as maps store their data).
inline std::string base64(const Bytes& in) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == in.size()) {
        const unsigned v = in[i] << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += "=";
    }
    return out;
}

}  // namespace render_test

#endif  // TESTS_ENGINE_RENDER_SUPPORT_PACKEDFILEBYTES_H

// base64.cpp: base64 decoding.
#include "support/base64.h"

#include <cstdint>
#include <new>

namespace {

// Turns base64 text into bytes by gathering 6 bits per character and writing 3 bytes for every 4
// characters. alphabetValue gives -1 for a character outside the alphabet, which base64Decode
// skips, so line breaks may fall inside a group.
int alphabetValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

unsigned int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (in == nullptr) return 0;

    // Integer arithmetic: a single-precision product under-allocates for
    // long inputs.
    const std::uint64_t capacity = std::uint64_t(inLength) * 3 / 4 + 1;
    unsigned char* buffer = new (std::nothrow) unsigned char[capacity];
    if (buffer == nullptr) return 0;

    std::uint64_t written = 0;
    std::uint32_t accumulator = 0;
    int pending = 0;
    bool sawPad = false;
    for (unsigned int i = 0; i < inLength; ++i) {
        const unsigned char c = in[i];
        if (c == '=') {
            sawPad = true;
            break;
        }
        const int value = alphabetValue(c);
        if (value < 0) continue;
        accumulator = (accumulator << 6) | std::uint32_t(value);
        // "TWFu" has the values 19, 22, 5 and 46, which together give the bytes 77, 97 and 110.
        if (++pending == 4) {
            buffer[written++] = static_cast<unsigned char>(accumulator >> 16);
            buffer[written++] = static_cast<unsigned char>(accumulator >> 8);
            buffer[written++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            pending = 0;
        }
    }

    if (sawPad) {
        // One character carries only 6 bits, too few for a byte; *out is still null here.
        if (pending == 1) {
            delete[] buffer;
            return 0;
        }
        if (pending == 2) {
            // "TQ==" leaves 12 bits: the upper 8 are the byte 77 and the lower 4 are filler.
            buffer[written++] = static_cast<unsigned char>(accumulator >> 4);
        } else if (pending == 3) {
            // Three characters hold 18 bits, of which the last 2 are filler.
            buffer[written++] = static_cast<unsigned char>(accumulator >> 10);
            buffer[written++] = static_cast<unsigned char>(accumulator >> 2);
        }
    }
    *out = buffer;
    // Empty input also returns 0 but with a buffer set, which the caller must still delete.
    return static_cast<unsigned int>(written);
}

// ByteOrder.cpp: the byte-order helpers of the game server protocol.
#include "network/ByteOrder.h"

#include <cstdint>
#include <cstring>

// Converts 16- and 32-bit integers between host and big-endian order by probing the host at run
// time; a swap undoes itself, so the same calls serve writing and reading.
bool isLittleEndian() {
    const std::uint32_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

short swap16(short value) {
    // Unsigned bits keep a negative value's sign out of the right shift: 0x8001 becomes 0x0180.
    const auto bits = static_cast<std::uint16_t>(value);
    return static_cast<short>(static_cast<std::uint16_t>((bits << 8) | (bits >> 8)));
}

int swap32(int value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<int>(((bits & 0x000000FFu) << 24) | ((bits & 0x0000FF00u) << 8) |
                            ((bits & 0x00FF0000u) >> 8) | ((bits & 0xFF000000u) >> 24));
}

short toBigEndian16(short value) {
    return isLittleEndian() ? swap16(value) : value;
}

int toBigEndian32(int value) {
    return isLittleEndian() ? swap32(value) : value;
}

// DamagedOggFile.h: damaged Ogg Vorbis files: one cut off after its first page,
// as a broken download leaves one, and one whose second header is broken. The
// sound-file library reads the stream's first header, fails on the rest, and
// on that failure leaks the decoder's set-up block (about 5.8 KB) every time
// such a file is opened; the engine must never hand it one.
#ifndef TESTS_SUPPORT_DAMAGEDOGGFILE_H
#define TESTS_SUPPORT_DAMAGEDOGGFILE_H

#include <cstdint>
#include <vector>

namespace damaged_ogg {

// The page checksum of the Ogg container: CRC-32, polynomial 0x04C11DB7, not
// reflected, starting at 0, taken with the checksum field zeroed.
inline std::uint32_t pageChecksum(const std::vector<unsigned char>& page) {
    std::uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// An Ogg page of stream 1 holding one packet.
inline std::vector<unsigned char> page(unsigned char flags, unsigned char sequence,
                                       const std::vector<unsigned char>& packet) {
    std::vector<unsigned char> bytes = {'O', 'g', 'g', 'S', 0, flags,   // version 0, flags
                                        0, 0, 0, 0, 0, 0, 0, 0,         // granule position
                                        1, 0, 0, 0,                     // stream serial number
                                        sequence, 0, 0, 0,              // page sequence number
                                        0, 0, 0, 0,                     // checksum, set below
                                        1, static_cast<unsigned char>(packet.size())};  // one segment
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    const std::uint32_t crc = pageChecksum(bytes);
    for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    return bytes;
}

// The first page of a mono 8000 Hz Vorbis stream (its identification header)
// and nothing after it.
inline std::vector<unsigned char> vorbisFirstPageOnly() {
    const unsigned char identification[30] = {
        0x01, 'v', 'o', 'r', 'b', 'i', 's',
        0, 0, 0, 0,              // version
        1,                       // channels
        0x40, 0x1F, 0, 0,        // 8000 Hz
        0, 0, 0, 0,              // maximum bit rate: none given
        0x70, 0x62, 0, 0,        // nominal bit rate
        0, 0, 0, 0,              // minimum bit rate: none given
        0x99,                    // block sizes 512 and 512
        0x01};                   // framing bit
    return page(0x02, 0, std::vector<unsigned char>(identification, identification + sizeof(identification)));
}

// The same first page, then a comment header whose vendor length runs past
// its packet: the stream is all there, the second header does not decode.
inline std::vector<unsigned char> vorbisBrokenComments() {
    std::vector<unsigned char> bytes = vorbisFirstPageOnly();
    const std::vector<unsigned char> comments = {0x03, 'v', 'o', 'r', 'b', 'i', 's', 0xFF, 0xFF, 0xFF, 0x7F, 'x', 1};
    const std::vector<unsigned char> second = page(0, 1, comments);
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

}  // namespace damaged_ogg

#endif  // TESTS_SUPPORT_DAMAGEDOGGFILE_H

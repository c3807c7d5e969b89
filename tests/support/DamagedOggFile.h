// DamagedOggFile.h: an Ogg Vorbis file cut off after its first page, as a
// broken download leaves one. The sound-file library reads the stream's first
// header, fails on the missing rest, and on that failure leaks the decoder's
// set-up block (about 5.8 KB) every time such a file is opened.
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
    std::vector<unsigned char> page = {'O', 'g', 'g', 'S', 0, 0x02,  // version 0, first page
                                       0, 0, 0, 0, 0, 0, 0, 0,       // granule position
                                       1, 0, 0, 0,                   // stream serial number
                                       0, 0, 0, 0,                   // page sequence number
                                       0, 0, 0, 0,                   // checksum, set below
                                       1, sizeof(identification)};   // one segment
    page.insert(page.end(), identification, identification + sizeof(identification));
    const std::uint32_t crc = pageChecksum(page);
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    return page;
}

}  // namespace damaged_ogg

#endif  // TESTS_SUPPORT_DAMAGEDOGGFILE_H

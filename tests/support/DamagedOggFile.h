// DamagedOggFile.h: Ogg files laid out by the tests. Damaged Ogg Vorbis files:
// one cut off after its first page, as a broken download leaves one, and one
// whose second header is broken. The sound-file library reads the stream's
// first header, fails on the rest, and on that failure leaks the decoder's
// set-up block (about 5.8 KB) every time such a file is opened; the engine must
// never hand it one. Then the pages of a whole file, taken apart and laid out
// again, and a writer that lays out files of hundreds of megabytes page by
// page, never holding them.
#ifndef TESTS_SUPPORT_DAMAGEDOGGFILE_H
#define TESTS_SUPPORT_DAMAGEDOGGFILE_H

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace damaged_ogg {

// The page checksum of the Ogg container: CRC-32, polynomial 0x04C11DB7, not
// reflected, starting at 0, taken with the checksum field zeroed; a byte at a
// time, so that hundreds of megabytes of pages take seconds.
inline std::uint32_t pageChecksum(const std::vector<unsigned char>& page) {
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> t(256);
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t crc = i << 24;
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            t[i] = crc;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (unsigned char byte : page) crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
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

// An Ogg page as its fields and segments.
struct OggPage {
    unsigned char flags = 0;  // 1: goes on with a packet, 2: first page, 4: last page
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    std::vector<unsigned char> lacing;
    std::vector<unsigned char> body;
};

inline std::vector<OggPage> splitPages(const std::vector<unsigned char>& bytes) {
    auto le32 = [&](std::size_t at) {
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
               (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    std::vector<OggPage> pages;
    for (std::size_t at = 0; at + 27 <= bytes.size();) {
        OggPage page;
        page.flags = bytes[at + 5];
        for (int i = 0; i < 8; ++i) page.granule |= static_cast<std::uint64_t>(bytes[at + 6 + i]) << (8 * i);
        page.serial = le32(at + 14);
        page.sequence = le32(at + 18);
        const std::size_t segments = bytes[at + 26];
        page.lacing.assign(bytes.begin() + at + 27, bytes.begin() + at + 27 + segments);
        std::size_t length = 0;
        for (unsigned char l : page.lacing) length += l;
        const std::size_t body = at + 27 + segments;
        page.body.assign(bytes.begin() + body, bytes.begin() + body + length);
        pages.push_back(page);
        at = body + length;
    }
    return pages;
}

// The page's bytes, its checksum made right.
inline std::vector<unsigned char> pageBytes(const OggPage& page) {
    std::vector<unsigned char> raw = {'O', 'g', 'g', 'S', 0, page.flags};
    for (int i = 0; i < 8; ++i) raw.push_back(static_cast<unsigned char>(page.granule >> (8 * i)));
    for (std::uint32_t value : {page.serial, page.sequence, 0u}) {
        for (int i = 0; i < 4; ++i) raw.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
    raw.push_back(static_cast<unsigned char>(page.lacing.size()));
    raw.insert(raw.end(), page.lacing.begin(), page.lacing.end());
    raw.insert(raw.end(), page.body.begin(), page.body.end());
    const std::uint32_t crc = pageChecksum(raw);
    for (int i = 0; i < 4; ++i) raw[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    return raw;
}

inline std::vector<unsigned char> joinPages(const std::vector<OggPage>& pages) {
    std::vector<unsigned char> bytes;
    for (const OggPage& page : pages) {
        const std::vector<unsigned char> raw = pageBytes(page);
        bytes.insert(bytes.end(), raw.begin(), raw.end());
    }
    return bytes;
}

// Packets laid out on pages of at most 255 segments, a packet going on from
// page to page, numbered from sequence on.
inline std::vector<OggPage> paginate(const std::vector<std::vector<unsigned char>>& packets, std::uint32_t serial,
                                     std::uint32_t sequence) {
    std::vector<OggPage> pages;
    OggPage page;
    bool continued = false;
    auto flush = [&] {
        page.serial = serial;
        page.sequence = sequence++;
        pages.push_back(page);
        page = OggPage();
        page.flags = continued ? 1 : 0;
    };
    for (const std::vector<unsigned char>& packet : packets) {
        std::size_t at = 0;
        for (;;) {
            if (page.lacing.size() == 255) flush();
            const std::size_t take = std::min<std::size_t>(255, packet.size() - at);
            page.lacing.push_back(static_cast<unsigned char>(take));
            page.body.insert(page.body.end(), packet.begin() + at, packet.begin() + at + take);
            at += take;
            continued = take == 255;
            if (take < 255) break;
        }
    }
    if (!page.lacing.empty()) flush();
    return pages;
}

// A whole Ogg Vorbis file taken apart: its pages, its three header packets,
// and where the audio pages begin (the set-up header ends the page before).
struct VorbisFile {
    std::vector<OggPage> pages;
    std::vector<std::vector<unsigned char>> headers;
    std::size_t audio = 0;
    std::uint32_t serial = 0;

    // False when the file is not laid out so.
    bool read(const std::vector<unsigned char>& bytes) {
        pages = splitPages(bytes);
        headers.assign(1, {});
        for (audio = 0; audio < pages.size() && headers.size() <= 3; ++audio) {
            std::size_t at = 0;
            for (unsigned char l : pages[audio].lacing) {
                headers.back().insert(headers.back().end(), pages[audio].body.begin() + at,
                                      pages[audio].body.begin() + at + l);
                at += l;
                if (l < 255) headers.emplace_back();
            }
        }
        if (headers.size() != 4 || !headers[3].empty()) return false;
        headers.pop_back();
        serial = pages[0].serial;
        return headers[0][0] == 1 && headers[1][0] == 3 && headers[2][0] == 5;
    }

    // The file with these pages in place of its header pages, the audio pages
    // numbered on after them.
    std::vector<unsigned char> withHeaderPages(std::vector<OggPage> out) const {
        const std::uint32_t first = static_cast<std::uint32_t>(out.size());
        for (std::size_t i = audio; i < pages.size(); ++i) {
            out.push_back(pages[i]);
            out.back().sequence = static_cast<std::uint32_t>(first + i - audio);
        }
        return joinPages(out);
    }

    // The file with this comment header, laid out with the set-up header on
    // pages of their own after the first.
    std::vector<unsigned char> withComments(const std::vector<unsigned char>& comments) const {
        std::vector<OggPage> out = {pages[0]};
        const std::vector<OggPage> middle = paginate({comments, headers[2]}, serial, 1);
        out.insert(out.end(), middle.begin(), middle.end());
        return withHeaderPages(out);
    }
};

// Writes the pages of one logical stream to a file as its packets come, so
// that a file of hundreds of megabytes is never held whole.
class PageWriter {
public:
    PageWriter(const std::string& path, std::uint32_t serial)
        : out_(path, std::ios::binary | std::ios::trunc), serial_(serial) {}

    // A page as it is, numbered on.
    void write(OggPage page) {
        flush(false);
        page.sequence = sequence_++;
        const std::vector<unsigned char> raw = pageBytes(page);
        out_.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    }

    void append(const std::vector<unsigned char>& bytes) {
        for (unsigned char byte : bytes) appendRepeated(byte, 1);
    }

    void appendRepeated(unsigned char byte, std::uint64_t count) {
        while (count > 0) {
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, 255 - open_));
            page_.body.insert(page_.body.end(), take, byte);
            open_ += take;
            count -= take;
            if (open_ == 255) endSegment(255);
        }
    }

    // Ends the packet (a segment shorter than 255 bytes, maybe empty).
    void endPacket() { endSegment(static_cast<unsigned char>(open_)); }

    // Writes the last page: a packet left unfinished goes on past the file's
    // end, as in a file cut there.
    void close() {
        page_.body.resize(page_.body.size() - open_);
        open_ = 0;
        flush(packetOpen_);
        out_.close();
    }

    bool good() const { return out_.good(); }

private:
    void endSegment(unsigned char length) {
        page_.lacing.push_back(length);
        open_ = 0;
        packetOpen_ = length == 255;
        if (page_.lacing.size() == 255) flush(packetOpen_);
    }

    void flush(bool packetGoesOn) {
        if (page_.lacing.empty()) return;
        page_.serial = serial_;
        page_.sequence = sequence_++;
        if (page_.sequence == 0) page_.flags |= 2;
        const std::vector<unsigned char> raw = pageBytes(page_);
        out_.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
        page_ = OggPage();
        page_.flags = packetGoesOn ? 1 : 0;
    }

    std::ofstream out_;
    std::uint32_t serial_;
    std::uint32_t sequence_ = 0;
    OggPage page_;
    std::size_t open_ = 0;  // bytes of the segment being filled
    bool packetOpen_ = false;
};

}  // namespace damaged_ogg

#endif  // TESTS_SUPPORT_DAMAGEDOGGFILE_H

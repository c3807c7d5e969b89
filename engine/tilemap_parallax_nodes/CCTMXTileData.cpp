// CCTMXTileData.cpp: reading a layer's tile numbers from CSV text, tile
// elements or base64 text (plain, zlib, gzip, zstd), and saying why not.
#include "tilemap_parallax_nodes/CCTMXTileData.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "support/base64.h"
#include "support/zip_support/ZipUtils.h"

namespace {

// Turns the content of one data element into a new[] array of tile numbers, or into a reason why
// it cannot. An element is opened with its encoding, which picks the form and may already record a
// refusal; tile elements are collected as they come, while CSV and base64 text is handed over
// whole at the end. Finishing reports an earlier refusal first, otherwise runs the reader for the
// form, and closes the element in each case. Each reader checks the number of tiles before it
// gives out an array, which the caller then owns.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A piece of the file for a log line: quoted, short, on one line.
std::string shown(const char* begin, const char* end) {
    const std::size_t kLongest = 16;
    std::string text = "\"";
    // The opening quote counts in text.size(), so the loop stops after 16 characters of the piece:
    // one of 20 characters shows its first 16 and then "...".
    for (const char* p = begin; p < end && text.size() <= kLongest; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        text += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    if (static_cast<std::size_t>(end - begin) > kLongest) text += "...";
    return text + "\"";
}

std::string countText(unsigned long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string tileCountMismatch(unsigned long long count, unsigned int tiles) {
    return "it holds " + countText(count, "tile", "tiles") + " where the layer's size holds " +
           std::to_string(tiles);
}

// Gives null instead of throwing when memory runs out, so that readers can report it as a reason.
// A layer of 0 tiles still gets one element. The values are not initialised: a reader must fill
// them all before returning the array.
unsigned int* newTiles(unsigned int tiles) { return new (std::nothrow) unsigned int[tiles == 0 ? 1 : tiles]; }

}  // namespace

CCTMXTileData::CCTMXTileData()
    : m_bOpen(false), m_eForm(kFormElements), m_uElementCount(0), m_uTiles(0) {}

void CCTMXTileData::start(const std::string& encoding, const std::string& compression, unsigned int tiles) {
    m_bOpen = true;
    // Everything kept from the element before is dropped here, since close leaves the refusal, the
    // count and the compression as they were.
    m_sCompression.clear();
    m_sRefusal.clear();
    m_elements.clear();
    m_uElementCount = 0;
    m_uTiles = tiles;
    if (encoding.empty()) {
        m_eForm = kFormElements;
    } else if (encoding == "csv") {
        m_eForm = kFormCsv;
    } else if (encoding == "base64") {
        m_eForm = kFormBase64;
        m_sCompression = compression;
        if (!compression.empty() && compression != "zlib" && compression != "gzip" && compression != "zstd") {
            refuse("its compression " + shown(compression.data(), compression.data() + compression.size()) +
                   " is not read (zlib, gzip and zstd are)");
        }
    } else {
        // With the elements form, takesText stays false for an encoding that is not read. The
        // element remains open, so finish gives the refusal as its reason.
        m_eForm = kFormElements;
        refuse("its encoding " + shown(encoding.data(), encoding.data() + encoding.size()) +
               " is not read (csv, base64 and tile elements are)");
    }
}

bool CCTMXTileData::takesText() const { return m_bOpen && m_eForm != kFormElements; }

void CCTMXTileData::refuse(const std::string& why) {
    if (m_sRefusal.empty()) m_sRefusal = why;
}

void CCTMXTileData::addTileElement(const std::string* gid) {
    if (!m_bOpen || m_eForm != kFormElements) return;
    // Counted even when the value is not kept below, so that the reason can name the true number
    // of tiles.
    ++m_uElementCount;
    unsigned int value = 0;
    // A tile without a gid skips the parse and counts as 0, the empty tile. One with a bad gid is
    // refused but still counted, which keeps the tile numbers in later reasons right.
    if (gid != nullptr && !parseTileNumber(gid->data(), gid->data() + gid->size(), &value)) {
        refuse("tile " + std::to_string(m_uElementCount) + " has gid " +
               shown(gid->data(), gid->data() + gid->size()) + ", which is no tile number");
    }
    // One more than the layer holds is enough to tell that there are too many.
    if (m_elements.size() <= m_uTiles) m_elements.push_back(value);
}

bool CCTMXTileData::parseTileNumber(const char* begin, const char* end, unsigned int* gid) {
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    if (begin == end) return false;
    std::uint64_t value = 0;
    for (const char* p = begin; p < end; ++p) {
        // Signs, hex digits and blanks between digits all end here; only the blanks around the
        // number were trimmed.
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<unsigned int>(*p - '0');
        // Checked after each digit, so value is below 2^32 before the next multiplication and
        // cannot overflow its 64 bits. 4294967295 passes; 4294967296 is refused at its last digit,
        // with *gid untouched.
        if (value > 0xFFFFFFFFull) return false;
    }
    *gid = static_cast<unsigned int>(value);
    return true;
}

void CCTMXTileData::close() {
    m_bOpen = false;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity
    // for as long as this object lives.
    std::vector<unsigned int>().swap(m_elements);
}

unsigned int* CCTMXTileData::finish(const std::string& text, bool base64, bool inflate, unsigned int tiles,
                                    std::string* why) {
    const bool wasOpen = m_bOpen;
    m_bOpen = false;
    unsigned int* result = nullptr;
    std::string reason;
    // A refusal outlives close, so it counts only for an element that was open; otherwise one from
    // an earlier element would spoil base64 text that came without a start.
    if (!m_sRefusal.empty() && wasOpen) {
        reason = m_sRefusal;
    } else if (base64) {
        // A reader driven by a script may end a data element it never started.
        if (!wasOpen) m_sCompression = inflate ? "zlib" : "";
        result = fromBase64(text, inflate, tiles, &reason);
    } else if (wasOpen && m_eForm == kFormCsv) {
        result = fromCsv(text, tiles, &reason);
    } else if (wasOpen) {
        result = fromElements(tiles, &reason);
    }
    close();
    if (why != nullptr) *why = reason;
    return result;
}

unsigned int* CCTMXTileData::fromElements(unsigned int tiles, std::string* why) const {
    if (m_uElementCount != tiles) {
        *why = tileCountMismatch(m_uElementCount, tiles);
        return nullptr;
    }
    unsigned int* gids = newTiles(tiles);
    if (gids == nullptr) {
        *why = "no memory for its tiles";
        return nullptr;
    }
    std::memcpy(gids, m_elements.data(), static_cast<std::size_t>(tiles) * sizeof(unsigned int));
    return gids;
}

unsigned int* CCTMXTileData::fromCsv(const std::string& text, unsigned int tiles, std::string* why) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* firstText = p;
    while (firstText < end && isBlank(*firstText)) ++firstText;
    unsigned long long count = 0;
    unsigned int* gids = nullptr;
    // Text of blanks alone is 0 tiles, not one unreadable field, and leaves gids null.
    if (firstText < end) {
        gids = newTiles(tiles);
        if (gids == nullptr) {
            *why = "no memory for its tiles";
            return nullptr;
        }
        for (;;) {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
            const char* fieldEnd = comma != nullptr ? comma : end;
            unsigned int gid = 0;
            ++count;
            // A comma at the end opens one more, empty field, which does not parse: "1,2," is
            // refused at tile 3.
            if (!parseTileNumber(p, fieldEnd, &gid)) {
                *why = "tile " + std::to_string(count) + " is " + shown(p, fieldEnd) + ", which is no tile number";
                delete[] gids;
                return nullptr;
            }
            // Numbers past the layer's size are still parsed and counted, but never written:
            // "7,8,9" for 2 tiles stores 7 and 8, then is refused below as holding 3.
            if (count <= tiles) gids[count - 1] = gid;
            if (comma == nullptr) break;
            p = comma + 1;
        }
    }
    if (count != tiles) {
        *why = tileCountMismatch(count, tiles);
        delete[] gids;
        return nullptr;
    }
    return gids;
}

unsigned int* CCTMXTileData::fromBase64(const std::string& text, bool inflate, unsigned int tiles,
                                        std::string* why) const {
    // The decoder skips what is not base64; here such text is a damaged layer.
    bool padding = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        if (c == '=') padding = true;
        // After the first '=' only blanks and more '=' may follow: "AQAA=A" is refused at
        // character 6.
        if (isBlank(c) || c == '=' || (alphabet && !padding)) continue;
        *why = "its base64 text holds " + shown(text.data() + i, text.data() + i + 1) + " at character " +
               std::to_string(i + 1) + ", which is no base64";
        return nullptr;
    }
    unsigned char* decoded = nullptr;
    const unsigned int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                                    static_cast<unsigned int>(text.size()), &decoded);
    if (decoded == nullptr) {
        *why = "its base64 text does not decode";
        return nullptr;
    }
    const unsigned int expected = tiles * 4u;
    unsigned char* bytes = decoded;
    unsigned int length = decodedLength;
    const bool zstd = m_sCompression == "zstd";
    // zstd is known by the compression name alone, whatever the flag says; zlib and gzip are
    // unpacked only when the caller sets inflate.
    if (zstd || inflate) {
        unsigned char* unpacked = nullptr;
        length = zstd ? ccZstdDecompressMemoryWithLimit(decoded, decodedLength, &unpacked, expected)
                      : ccInflateMemoryWithLimit(decoded, decodedLength, &unpacked, expected);
        // The packed bytes are done with whether or not unpacking worked. From here on bytes is
        // the one buffer to free, be it the decoded or the unpacked one.
        delete[] decoded;
        if (unpacked == nullptr) {
            const std::string name = m_sCompression.empty() ? std::string("zlib") : m_sCompression;
            *why = "its " + name + " data does not decompress to the " + std::to_string(expected) +
                   " bytes of its " + std::to_string(tiles) + " tiles (it is damaged, cut short or longer)";
            return nullptr;
        }
        bytes = unpacked;
    }
    // Plain base64 has had no size check until now; a layer of 100 tiles must give exactly 400
    // bytes, or the loop below would read past the buffer or leave tiles out.
    if (length != expected) {
        *why = "it holds " + countText(length, "byte", "bytes") + " of tiles where the layer's size needs " +
               std::to_string(expected) + " (4 a tile)";
        delete[] bytes;
        return nullptr;
    }
    unsigned int* gids = newTiles(tiles);
    if (gids != nullptr) {
        for (unsigned int i = 0; i < tiles; ++i) {
            const unsigned char* b = bytes + i * 4u;
            // The lowest byte comes first, and shifting gives the same number on any machine:
            // bytes 05 01 00 80 become 0x80000105. Each byte is made unsigned before its shift, so
            // the top bit is kept without signed overflow.
            gids[i] = static_cast<unsigned int>(b[0]) | (static_cast<unsigned int>(b[1]) << 8) |
                      (static_cast<unsigned int>(b[2]) << 16) | (static_cast<unsigned int>(b[3]) << 24);
        }
    } else {
        *why = "no memory for its tiles";
    }
    // Reached with or without an array, so the bytes are freed even when no memory was left for
    // the tiles; gids is then null.
    delete[] bytes;
    return gids;
}

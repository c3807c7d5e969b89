// CCTMXTileData.h: the tile numbers of one layer's <data> element, in every
// form the map editor saves them: CSV text, <tile gid="..."/> elements, and
// base64 text, plain or compressed with zlib, gzip or zstd.
#ifndef ENGINE_TILEMAP_PARALLAX_NODES_CCTMXTILEDATA_H
#define ENGINE_TILEMAP_PARALLAX_NODES_CCTMXTILEDATA_H

#include <string>
#include <vector>

// Reads one data element at a time, as the map reader meets it: its start
// (the encoding and compression), its tile elements, its end (the text).
// Every form gives the same numbers, flip bits included, or none at all with
// the reason: a number that does not parse, more or fewer tiles than the
// layer's size holds, data that does not decompress to exactly that.
class CCTMXTileData {
public:
    CCTMXTileData();

    // A data element starts, in a layer that holds `tiles` tiles (0 when its
    // size holds none): the attribute values as written, empty when absent.
    void start(const std::string& encoding, const std::string& compression, unsigned int tiles);
    bool isOpen() const { return m_bOpen; }
    // Whether the element's text holds its tiles (CSV and base64).
    bool takesText() const;
    // A <tile> element inside the data; gid null when it has none (an empty tile).
    void addTileElement(const std::string* gid);
    // Something inside the data that is not read; the first reason is kept.
    void refuse(const std::string& why);
    // The element ends without its tiles being wanted.
    void close();

    // The element ends with `text`. base64 (and inflate, for zlib or gzip)
    // come from the reader's layer attributes, which scripts may set; the
    // other forms from start. Returns the `tiles` numbers as a new[] array,
    // or null with *why set. The element is closed either way.
    unsigned int* finish(const std::string& text, bool base64, bool inflate, unsigned int tiles,
                         std::string* why);

    // Whether text is one tile number (decimal digits up to 4294967295,
    // blanks around them allowed); *gid gets it.
    static bool parseTileNumber(const char* begin, const char* end, unsigned int* gid);

private:
    enum Form { kFormElements, kFormCsv, kFormBase64 };

    unsigned int* fromElements(unsigned int tiles, std::string* why) const;
    static unsigned int* fromCsv(const std::string& text, unsigned int tiles, std::string* why);
    unsigned int* fromBase64(const std::string& text, bool inflate, unsigned int tiles, std::string* why) const;

    bool m_bOpen;
    Form m_eForm;
    std::string m_sCompression;
    // Why the element cannot be read, found before its end.
    std::string m_sRefusal;
    // Tile elements up to one more than the layer holds, and how many came.
    std::vector<unsigned int> m_elements;
    unsigned long long m_uElementCount;
    unsigned int m_uTiles;
};

#endif  // ENGINE_TILEMAP_PARALLAX_NODES_CCTMXTILEDATA_H

// OggVorbisCheck.cpp: reads an Ogg Vorbis stream's header packets with the
// container and codec libraries, which free all they hold on every path.
#include "OggVorbisCheck.h"

#include <ogg/ogg.h>
#include <sys/stat.h>
#include <vorbis/codec.h>

#include <cstdio>
#include <cstring>

namespace {

// Headers come first in the stream; a setup header is rarely more than a few
// tens of kilobytes. A stream whose headers are not complete within this many
// bytes is taken as damaged.
constexpr long kMaxHeaderBytes = 4L * 1024 * 1024;
constexpr long kChunk = 4096;

class HeaderReader {
public:
    explicit HeaderReader(const char* path) : file_(std::fopen(path, "rb")) {
        ogg_sync_init(&sync_);
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }
    ~HeaderReader() {
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
        if (streamOpen_) ogg_stream_clear(&stream_);
        ogg_sync_clear(&sync_);
        if (file_ != nullptr) std::fclose(file_);
    }
    HeaderReader(const HeaderReader&) = delete;
    HeaderReader& operator=(const HeaderReader&) = delete;

    bool opened() const { return file_ != nullptr; }

    // Whether the file starts like an Ogg page.
    bool startsAsOgg() {
        unsigned char magic[4] = {};
        const bool ogg = std::fread(magic, 1, 4, file_) == 4 && std::memcmp(magic, "OggS", 4) == 0;
        std::rewind(file_);
        return ogg;
    }

    // The next page of the stream, false at the end of the file or the limit.
    bool nextPage(ogg_page* page) {
        for (;;) {
            const int got = ogg_sync_pageout(&sync_, page);
            if (got == 1) return true;
            if (got < 0) continue;  // bytes skipped to the next page
            if (read_ >= kMaxHeaderBytes) return false;
            char* buffer = ogg_sync_buffer(&sync_, kChunk);
            if (buffer == nullptr) return false;
            const size_t n = std::fread(buffer, 1, static_cast<size_t>(kChunk), file_);
            if (n == 0) return false;
            ogg_sync_wrote(&sync_, static_cast<long>(n));
            read_ += static_cast<long>(n);
        }
    }

    // The next packet of the first logical stream, false when none can be had.
    bool nextPacket(ogg_packet* packet) {
        for (;;) {
            if (streamOpen_) {
                const int got = ogg_stream_packetout(&stream_, packet);
                if (got == 1) return true;
                if (got < 0) return false;  // a gap inside the headers
            }
            ogg_page page;
            if (!nextPage(&page)) return false;
            if (!streamOpen_) {
                if (!ogg_page_bos(&page)) return false;
                if (ogg_stream_init(&stream_, ogg_page_serialno(&page)) != 0) return false;
                streamOpen_ = true;
            }
            // Pages of other logical streams are skipped (the stream takes only its own).
            if (ogg_page_serialno(&page) != stream_.serialno) continue;
            if (ogg_stream_pagein(&stream_, &page) != 0) return false;
        }
    }

    // Whether the stream is damaged: its first packet cannot be had (nothing
    // could tell its codec), or it is Vorbis and its three headers do not all
    // decode. Another codec's stream is not looked into.
    bool damaged() {
        ogg_packet packet;
        if (!nextPacket(&packet)) return true;
        if (vorbis_synthesis_idheader(&packet) != 1) return false;
        for (int header = 0; header < 3; ++header) {
            if (header > 0 && !nextPacket(&packet)) return true;
            if (vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) return true;
        }
        return false;
    }

private:
    std::FILE* file_;
    ogg_sync_state sync_{};
    ogg_stream_state stream_{};
    bool streamOpen_ = false;
    vorbis_info info_{};
    vorbis_comment comment_{};
    long read_ = 0;
};

}  // namespace

bool CDIsRegularSoundFile(const char* path) {
    struct stat st {};
    return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool CDOggVorbisHeadersDamaged(const char* path) {
    if (!CDIsRegularSoundFile(path)) return false;
    HeaderReader reader(path);
    if (!reader.opened() || !reader.startsAsOgg()) return false;
    return reader.damaged();
}

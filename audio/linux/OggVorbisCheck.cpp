// OggVorbisCheck.cpp: reads an Ogg Vorbis stream's header packets with the
// container and codec libraries, which free all they hold on every path. The
// comment header is checked here as it streams past: it has no length limit.
#include "OggVorbisCheck.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/CCFileUtils.h"

namespace {

constexpr long kChunk = 4096;

// The comment header, checked as its bytes go past, as the codec reads it: the
// packet type and "vorbis", a vendor string, a count of comments, each a
// length and its bytes (lengths are 32 bits, at most 2^31 - 1), then a byte
// whose lowest bit is set; bytes after that are ignored. Nothing of it is kept,
// so a header of any length costs no memory.
class CommentHeaderCheck {
public:
    // Takes the packet's next bytes; false once they cannot belong to a
    // comment header.
    bool feed(const unsigned char* data, std::size_t size) {
        for (std::size_t i = 0; i < size && !failed_ && step_ != Step::Done;) {
            switch (step_) {
            case Step::Signature:
                if (data[i++] != kSignature[got_]) {
                    failed_ = true;
                } else if (++got_ == sizeof kSignature) {
                    startNumber(Step::VendorLength);
                }
                break;
            case Step::VendorLength:
            case Step::Count:
            case Step::CommentLength:
                number_ |= static_cast<std::uint32_t>(data[i++]) << (8 * got_);
                if (++got_ == 4) numberRead();
                break;
            case Step::Vendor:
            case Step::Comment: {
                const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, size - i));
                i += take;
                skip_ -= take;
                if (skip_ == 0) afterString();
                break;
            }
            case Step::Framing:
                if ((data[i++] & 1) == 0) failed_ = true;
                step_ = Step::Done;
                break;
            case Step::Done:
                break;
            }
        }
        return !failed_;
    }

    // Whether the whole header went past (the packet may have ended).
    bool complete() const { return !failed_ && step_ == Step::Done; }

private:
    enum class Step { Signature, VendorLength, Vendor, Count, CommentLength, Comment, Framing, Done };
    static constexpr unsigned char kSignature[7] = {0x03, 'v', 'o', 'r', 'b', 'i', 's'};

    void startNumber(Step step) {
        step_ = step;
        got_ = 0;
        number_ = 0;
    }

    void numberRead() {
        // The codec reads these as signed 32-bit numbers and refuses negative ones.
        if (number_ > 0x7FFFFFFFu) {
            failed_ = true;
            return;
        }
        switch (step_) {
        case Step::VendorLength:
            step_ = Step::Vendor;
            skip_ = number_;
            if (skip_ == 0) afterString();
            break;
        case Step::Count:
            comments_ = number_;
            afterComment();
            break;
        default:
            step_ = Step::Comment;
            skip_ = number_;
            if (skip_ == 0) afterString();
            break;
        }
    }

    void afterString() {
        if (step_ == Step::Vendor) {
            startNumber(Step::Count);
        } else {
            --comments_;
            afterComment();
        }
    }

    void afterComment() {
        if (comments_ == 0) {
            step_ = Step::Framing;
        } else {
            startNumber(Step::CommentLength);
        }
    }

    Step step_ = Step::Signature;
    bool failed_ = false;
    std::size_t got_ = 0;
    std::uint32_t number_ = 0;
    std::uint64_t skip_ = 0;
    std::uint32_t comments_ = 0;
};

// Reads the header packets of the file's first logical stream, page by page. A
// packet's bytes are handed on as each page brings them, so the comment header,
// which may be of any length (cover art, long tags), is never held whole.
class HeaderReader {
public:
    explicit HeaderReader(const char* path) : file_(CCFileUtils::openRegularFileStream(path, false)) {
        ogg_sync_init(&sync_);
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }
    ~HeaderReader() {
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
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

    // Whether the stream is damaged: its first packet cannot be had (nothing
    // could tell its codec), or it is Vorbis and its three headers do not all
    // decode. Another codec's stream is not looked into.
    bool damaged() {
        std::vector<unsigned char> first;
        if (!nextPacket([&](const unsigned char* data, std::size_t size) {
                first.insert(first.end(), data, data + size);
                return true;
            })) {
            return true;
        }
        ogg_packet packet = packetOf(first, 0);
        if (vorbis_synthesis_idheader(&packet) != 1) return false;
        if (vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) return true;

        CommentHeaderCheck comments;
        if (!nextPacket([&](const unsigned char* data, std::size_t size) { return comments.feed(data, size); }) ||
            !comments.complete()) {
            return true;
        }
        // The codec reads the set-up header only after a comment header: it is
        // given an empty one, the real one having been checked above.
        std::vector<unsigned char> empty = {0x03, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
        packet = packetOf(empty, 1);
        if (vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) return true;

        std::vector<unsigned char> setup;
        if (!nextPacket([&](const unsigned char* data, std::size_t size) {
                setup.insert(setup.end(), data, data + size);
                return true;
            })) {
            return true;
        }
        packet = packetOf(setup, 2);
        return vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0;
    }

private:
    using Sink = std::function<bool(const unsigned char*, std::size_t)>;

    static ogg_packet packetOf(std::vector<unsigned char>& bytes, long number) {
        ogg_packet packet{};
        packet.packet = bytes.data();
        packet.bytes = static_cast<long>(bytes.size());
        packet.b_o_s = number == 0 ? 1 : 0;
        packet.packetno = number;
        return packet;
    }

    // The next page of the file, false at its end.
    bool nextPage(ogg_page* page) {
        for (;;) {
            const int got = ogg_sync_pageout(&sync_, page);
            if (got == 1) return true;
            if (got < 0) continue;  // bytes skipped to the next page
            char* buffer = ogg_sync_buffer(&sync_, kChunk);
            if (buffer == nullptr) return false;
            const size_t n = std::fread(buffer, 1, static_cast<size_t>(kChunk), file_);
            if (n == 0) return false;
            ogg_sync_wrote(&sync_, static_cast<long>(n));
        }
    }

    // Hands the bytes of the first logical stream's next packet to sink, as
    // they come; false when the packet cannot be had whole (the stream ends or
    // has a gap first) or the sink refuses its bytes. Pages of other logical
    // streams are skipped.
    bool nextPacket(const Sink& sink) {
        bool started = false;
        for (;;) {
            if (segment_ >= segments_) {
                ogg_page page;
                if (!nextPage(&page)) return false;
                if (!streamKnown_) {
                    if (!ogg_page_bos(&page)) return false;
                    serial_ = ogg_page_serialno(&page);
                    sequence_ = ogg_page_pageno(&page);
                    streamKnown_ = true;
                } else {
                    if (ogg_page_serialno(&page) != serial_) continue;
                    // A page missing, or a packet cut where the next page does
                    // not go on with it: the headers have a gap.
                    if (ogg_page_pageno(&page) != ++sequence_) return false;
                }
                // A page goes on with a packet exactly when one is unfinished.
                if ((ogg_page_continued(&page) != 0) != started) return false;
                page_ = page;
                segments_ = page.header[26];
                segment_ = 0;
                offset_ = 0;
            }
            while (segment_ < segments_) {
                const unsigned char lacing = page_.header[27 + segment_++];
                started = true;
                if (lacing > 0 && !sink(page_.body + offset_, lacing)) return false;
                offset_ += lacing;
                if (lacing < 255) return true;
            }
        }
    }

    std::FILE* file_;
    ogg_sync_state sync_{};
    vorbis_info info_{};
    vorbis_comment comment_{};
    // The first logical stream and where its packets stand: the page being read
    // (its bytes stay in sync_ until the next page is asked for) and its next
    // segment.
    bool streamKnown_ = false;
    int serial_ = 0;
    long sequence_ = 0;
    ogg_page page_{};
    int segments_ = 0;
    int segment_ = 0;
    long offset_ = 0;
};

}  // namespace

bool CDIsRegularSoundFile(const char* path) {
    // Quiet: a load asks this more than once; CDSoundFileProblem says it once.
    return path != nullptr && CCFileUtils::isRegularFile(path, false);
}

bool CDOggVorbisHeadersDamaged(const char* path) {
    if (!CDIsRegularSoundFile(path)) return false;
    HeaderReader reader(path);
    if (!reader.opened() || !reader.startsAsOgg()) return false;
    return reader.damaged();
}

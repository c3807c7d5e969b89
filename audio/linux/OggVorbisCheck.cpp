// OggVorbisCheck.cpp: reads an Ogg Vorbis stream's header packets with the
// container and codec libraries, which free all they hold on every path, from
// no more than the file's first kCDMaxOggVorbisHeaderBytes. The comment header
// is checked as it streams past; only the other two are held.
#include "OggVorbisCheck.h"

#include <ogg/ogg.h>
#include <sndfile.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "CDPcmLoader.h"
#include "platform/CCFileUtils.h"

namespace {

constexpr long kChunk = 4096;
constexpr char kDamaged[] = "damaged Ogg Vorbis data";
constexpr char kTooLong[] = "Ogg Vorbis headers over 8 MiB";
static_assert(kCDMaxOggVorbisHeaderBytes == 8L * 1024 * 1024, "the refusal names the bound");
static_assert(kCDMaxOggVorbisHeaderBytes % kChunk == 0, "the bound is read in whole chunks");

// The comment header, checked as the codec reads it: the packet type and
// "vorbis", a vendor string, a count of comments, each a length and its bytes
// (lengths are 32 bits, at most 2^31 - 1), then a byte whose lowest bit is set;
// bytes after that are ignored. The codec would copy every comment into a
// block of its own (millions of them fit in the bound); this keeps nothing.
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

// Reads the header packets of the file's first logical stream, page by page,
// as the container library assembles them for the sound-file library: a page
// flagged as going on with a packet when none is unfinished drops its leading
// segments up to the end of that packet, and a packet unfinished at a page's
// end goes on in the next page whether or not that page is flagged so. A
// packet's bytes are handed on as each page brings them, so the comment header
// is never held.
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

    const char* problem() {
        if (!nextPage(&page_) || !ogg_page_bos(&page_)) return kDamaged;
        // The sound-file library tells the codec by the first page's first
        // bytes, not by its first packet: an empty or one-byte packet before
        // the identification header still makes the stream Vorbis to it.
        static const unsigned char kIdSignature[7] = {0x01, 'v', 'o', 'r', 'b', 'i', 's'};
        if (page_.body_len < 7 || std::memcmp(page_.body, kIdSignature, 7) != 0) return nullptr;
        serial_ = ogg_page_serialno(&page_);
        sequence_ = ogg_page_pageno(&page_);
        startPage();

        // A packet held is read within the bound, so its room is grown to the
        // bound at most: the check holds twice the bound at worst.
        std::vector<unsigned char> bytes;
        auto keep = [&](const unsigned char* data, std::size_t size) {
            if (bytes.size() + size > bytes.capacity()) {
                const std::size_t bound = static_cast<std::size_t>(kCDMaxOggVorbisHeaderBytes);
                bytes.reserve(std::max(bytes.size() + size, std::min(2 * bytes.capacity() + size, bound)));
            }
            bytes.insert(bytes.end(), data, data + size);
            return true;
        };
        if (const char* failed = nextPacket(keep)) return failed;
        ogg_packet packet = packetOf(bytes, 0);
        if (vorbis_synthesis_idheader(&packet) != 1 || vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) {
            return kDamaged;
        }

        CommentHeaderCheck comments;
        if (const char* failed = nextPacket([&](const unsigned char* data, std::size_t size) {
                return comments.feed(data, size);
            })) {
            return failed;
        }
        if (!comments.complete()) return kDamaged;
        // The codec reads the set-up header only after a comment header: it is
        // given an empty one, the real one having been checked above.
        bytes = {0x03, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
        packet = packetOf(bytes, 1);
        if (vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) return kDamaged;

        bytes.clear();
        if (const char* failed = nextPacket(keep)) return failed;
        packet = packetOf(bytes, 2);
        return vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0 ? kDamaged : nullptr;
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

    // The next page of the file, false at its end or at the bound.
    bool nextPage(ogg_page* page) {
        for (;;) {
            const int got = ogg_sync_pageout(&sync_, page);
            if (got == 1) return true;
            if (got < 0) continue;  // bytes skipped to the next page
            if (read_ >= kCDMaxOggVorbisHeaderBytes) {
                atBound_ = true;
                return false;
            }
            char* buffer = ogg_sync_buffer(&sync_, kChunk);
            if (buffer == nullptr) return false;
            const size_t n = std::fread(buffer, 1, static_cast<size_t>(kChunk), file_);
            if (n == 0) return false;
            ogg_sync_wrote(&sync_, static_cast<long>(n));
            read_ += static_cast<long>(n);
        }
    }

    // Takes page_ as the one whose segments come next. A page flagged as going
    // on with a packet while none is unfinished starts with the end of a packet
    // whose beginning is not in the stream: those segments are dropped.
    void startPage() {
        segments_ = page_.header[26];
        segment_ = 0;
        offset_ = 0;
        if (ogg_page_continued(&page_) == 0 || unfinished_) return;
        while (segment_ < segments_) {
            const unsigned char lacing = page_.header[27 + segment_++];
            offset_ += lacing;
            if (lacing < 255) break;
        }
    }

    // Hands the bytes of the first logical stream's next packet to sink as
    // they come; null once the packet ended, else why it cannot be had: the
    // stream ends or has a gap first, or the sink refuses its bytes (damaged),
    // or the bound comes first. Pages of other logical streams are skipped.
    const char* nextPacket(const Sink& sink) {
        for (;;) {
            while (segment_ < segments_) {
                const unsigned char lacing = page_.header[27 + segment_++];
                if (lacing > 0 && !sink(page_.body + offset_, lacing)) return kDamaged;
                offset_ += lacing;
                unfinished_ = lacing == 255;
                if (!unfinished_) return nullptr;
            }
            if (!nextPage(&page_)) return atBound_ ? kTooLong : kDamaged;
            if (ogg_page_serialno(&page_) != serial_) {
                segments_ = 0;
                continue;
            }
            // A page missing: the headers have a gap.
            if (ogg_page_pageno(&page_) != ++sequence_) return kDamaged;
            startPage();
        }
    }

    std::FILE* file_;
    ogg_sync_state sync_{};
    vorbis_info info_{};
    vorbis_comment comment_{};
    long read_ = 0;
    bool atBound_ = false;
    // The first logical stream and where its packets stand: the page being read
    // (its bytes stay in sync_ until the next page is asked for), its next
    // segment, and whether the last packet went on past the last page.
    int serial_ = 0;
    long sequence_ = 0;
    ogg_page page_{};
    int segments_ = 0;
    int segment_ = 0;
    long offset_ = 0;
    bool unfinished_ = false;
};

}  // namespace

bool CDIsRegularSoundFile(const char* path) {
    // Quiet: a load asks this more than once; CDSoundFileProblem says it once.
    return path != nullptr && CCFileUtils::isRegularFile(path, false);
}

const char* CDOggVorbisHeaderProblem(const char* path) {
    if (!CDIsRegularSoundFile(path)) return nullptr;
    HeaderReader reader(path);
    if (!reader.opened() || !reader.startsAsOgg()) return nullptr;
    return reader.problem();
}

const char* CDOggVorbisLengthProblem(int format, long long frames) {
    const bool oggVorbis = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG &&
                           (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS;
    return oggVorbis && frames == SF_COUNT_MAX ? kDamaged : nullptr;
}

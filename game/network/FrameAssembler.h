// FrameAssembler.h: cuts the byte stream from the game server into frames (a
// 4-byte big-endian length L, then L bytes), however the reads split it.
#ifndef GAME_NETWORK_FRAMEASSEMBLER_H
#define GAME_NETWORK_FRAMEASSEMBLER_H

#include <cstddef>
#include <vector>

class FrameAssembler {
public:
    typedef std::vector<char> Frame;

    // Frames larger than this, prefix included, are refused.
    explicit FrameAssembler(size_t maxFrameSize);

    // Appends every frame the bytes complete, prefix included, to out (in
    // order). False when a length prefix is negative or announces a frame
    // above the maximum: the stream can no longer be trusted and the
    // assembler stays failed until reset.
    bool feed(const char* bytes, size_t n, std::vector<Frame>& out);

    // True while part of a frame (or of its prefix) is buffered.
    bool midFrame() const { return !m_frame.empty(); }
    bool failed() const { return m_failed; }
    // The prefix that was refused, for the log.
    int refusedLength() const { return m_refusedLength; }

    void reset();

private:
    static constexpr size_t kPrefixSize = 4;

    size_t m_maxFrameSize;
    Frame m_frame;
    // The full size of the frame being collected; 0 until its prefix is known.
    size_t m_expected;
    bool m_failed;
    int m_refusedLength;
};

#endif

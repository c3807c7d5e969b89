// FrameAssembler.cpp: cuts the game server's byte stream into frames.
#include "network/FrameAssembler.h"

#include <algorithm>
#include <cstdint>

// Collects bytes in m_frame in two stages: first the four prefix bytes, which fix m_expected, then
// the rest of the frame behind them. feed loops over both until its input runs out, so one call
// may complete several frames or none, and a remainder waits in m_frame for the next call. A
// refused length drops the partial frame, and feed then returns false until reset.
FrameAssembler::FrameAssembler(size_t maxFrameSize)
    : m_maxFrameSize(maxFrameSize), m_expected(0), m_failed(false), m_refusedLength(0) {
    m_frame.reserve(kPrefixSize);
}

void FrameAssembler::reset() {
    m_frame.clear();
    m_expected = 0;
    m_failed = false;
    m_refusedLength = 0;
}

bool FrameAssembler::feed(const char* bytes, size_t n, std::vector<Frame>& out) {
    if (m_failed) {
        return false;
    }
    while (n > 0) {
        if (m_expected == 0) {
            // A prefix split across reads is completed from the next bytes.
            const size_t take = std::min(n, kPrefixSize - m_frame.size());
            m_frame.insert(m_frame.end(), bytes, bytes + take);
            bytes += take;
            n -= take;
            if (m_frame.size() < kPrefixSize) {
                break;
            }
            const auto* p = reinterpret_cast<const unsigned char*>(m_frame.data());
            const std::uint32_t length = (std::uint32_t(p[0]) << 24) |
                                         (std::uint32_t(p[1]) << 16) |
                                         (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
            // With a maximum of 20480, a length of 20476 passes and 20477 is refused.
            if (length > 0x7FFFFFFFu || length > m_maxFrameSize - kPrefixSize) {
                m_refusedLength = static_cast<int>(length);
                m_failed = true;
                m_frame.clear();
                return false;
            }
            m_expected = kPrefixSize + length;
            m_frame.reserve(m_expected);
        }
        // For a length of 0 the prefix alone already fills the frame, so nothing is taken and it
        // completes at once.
        const size_t take = std::min(n, m_expected - m_frame.size());
        m_frame.insert(m_frame.end(), bytes, bytes + take);
        bytes += take;
        n -= take;
        if (m_frame.size() == m_expected) {
            out.push_back(std::move(m_frame));
            // A moved-from vector has no promised content; midFrame and the next prefix both need
            // an empty one.
            m_frame = Frame();
            m_frame.reserve(kPrefixSize);
            m_expected = 0;
        }
    }
    return true;
}

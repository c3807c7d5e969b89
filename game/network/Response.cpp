// Response.cpp: an incoming message of the game server protocol.
#include "network/Response.h"

#include <cstring>
#include <string>

#include "base/CCString.h"
#include "network/ByteOrder.h"
#include "platform/CCCommon.h"

// Holds one frame as a growing byte buffer with a single position shared by writing and reading.
// Whoever fills it must call setPosition(0) before reading, since write leaves the position behind
// the last byte. The typed reads go through read, which checks the remaining length, and the
// integers are then turned to host order.
Response::Response() : m_iPosition(0), m_iLength(0) {}

Response::~Response() = default;

bool Response::write(const char* bytes, int n) {
    CCLog("len=%d,m_iPosition=%d", n, m_iPosition);
    // Comparing with the room left avoids the overflow that position plus a huge n could cause.
    if (n < 0 || (n > 0 && bytes == nullptr) || n > kCapacity - m_iPosition) {
        CCLog("Response overflow: %d bytes at position %d (capacity %d)", n, m_iPosition,
              kCapacity);
        return false;
    }
    // Bytes written over received ones don't lengthen the frame: at position 4 of 10, 8 more bytes
    // make the length 12.
    if (m_iPosition + n > m_iLength) {
        m_iLength = m_iPosition + n;
        m_buffer.resize(static_cast<size_t>(m_iLength));
    }
    if (n > 0) {
        std::memcpy(m_buffer.data() + m_iPosition, bytes, static_cast<size_t>(n));
    }
    m_iPosition += n;
    return true;
}

bool Response::read(char* out, int n) {
    if (n < 0 || (n > 0 && out == nullptr) || n > m_iLength - m_iPosition) {
        return false;
    }
    if (n > 0) {
        std::memcpy(out, m_buffer.data() + m_iPosition, static_cast<size_t>(n));
    }
    m_iPosition += n;
    return true;
}

namespace {

// The next sizeof(T) bytes as they lie in the frame, or 0 when fewer are left.
template <typename T>
T readRaw(Response& response) {
    char bytes[sizeof(T)];
    if (!response.read(bytes, sizeof bytes)) return T{};
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

signed char Response::readByte() { return readRaw<signed char>(*this); }

short Response::readShort() { return toBigEndian16(readRaw<short>(*this)); }

int Response::readInt() { return toBigEndian32(readRaw<int>(*this)); }

double Response::readDouble() { return readRaw<double>(*this); }

const char* Response::readUtf8() {
    if (m_iLength - m_iPosition < 2) {
        return nullptr;
    }
    const int n = readShort();
    // readShort has already moved past the count, so the bytes left are those after it.
    if (n < 1 || n > m_iLength - m_iPosition) {
        return nullptr;
    }
    const char* text = m_buffer.data() + m_iPosition;
    // The text need not end in a zero byte, so the search is bounded by n; of five bytes "ab",
    // zero, "cd" only "ab" is returned.
    const size_t visible = strnlen(text, static_cast<size_t>(n));
    m_iPosition += n;
    return CCString::create(std::string(text, visible))->getCString();
}

bool Response::setPosition(int position) {
    if (position < 0 || position > m_iLength) {
        CCLog("Response position %d refused (length %d)", position, m_iLength);
        return false;
    }
    m_iPosition = position;
    return true;
}

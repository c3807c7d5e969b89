// Request.cpp: an outgoing message of the game server protocol.
#include "network/Request.h"

#include <cstring>

#include "network/ByteOrder.h"
#include "platform/CCCommon.h"

Request::Request() : m_iPosition(0), m_buffer(), m_pGuard(nullptr) {}

Request::~Request() = default;

std::unique_lock<std::mutex> Request::lockGuard() const {
    return m_pGuard ? std::unique_lock<std::mutex>(*m_pGuard) : std::unique_lock<std::mutex>();
}

bool Request::writeLocked(const char* bytes, int n) {
    if (n < 0 || (n > 0 && bytes == nullptr) || m_iPosition < 0 ||
        n > kCapacity - m_iPosition) {
        CCLog("Request overflow: %d bytes at position %d (capacity %d)", n, m_iPosition,
              kCapacity);
        return false;
    }
    if (n > 0) {
        std::memcpy(m_buffer + m_iPosition, bytes, static_cast<size_t>(n));
    }
    m_iPosition += n;
    // Before setPosition(4) the prefix lands on the fields just written; that
    // is how the protocol has always behaved and scripts rely on the order.
    const int prefix = toBigEndian32(m_iPosition - kPrefixSize);
    std::memcpy(m_buffer, &prefix, kPrefixSize);
    return true;
}

bool Request::write(const char* bytes, int n) {
    auto lock = lockGuard();
    return writeLocked(bytes, n);
}

bool Request::writeByte(char value) {
    return write(&value, 1);
}

namespace {

// Appends the bytes of value as they lie in memory.
template <typename T>
bool writeRaw(Request& request, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    return request.write(bytes, sizeof bytes);
}

}  // namespace

bool Request::writeShort(short value) { return writeRaw(*this, toBigEndian16(value)); }

bool Request::writeInt(int value) { return writeRaw(*this, toBigEndian32(value)); }

bool Request::writeDouble(double value) { return writeRaw(*this, value); }

bool Request::writeUtf8(const char* text, int n) {
    auto lock = lockGuard();
    // The count is a signed 16-bit field; a longer text cannot be described.
    if (n < 0 || n > 0x7FFF || (n > 0 && text == nullptr) || m_iPosition < 0 ||
        n > kCapacity - m_iPosition - 2) {
        CCLog("Request overflow: text of %d bytes at position %d (capacity %d)", n, m_iPosition,
              kCapacity);
        return false;
    }
    const short wire = toBigEndian16(static_cast<short>(n));
    char count[sizeof wire];
    std::memcpy(count, &wire, sizeof wire);
    return writeLocked(count, sizeof count) && writeLocked(text, n);
}

void Request::writeRequest(Request* other) {
    if (other == nullptr) {
        CCLogCall("Request::writeRequest: the other request is null; nothing is copied");
        return;
    }
    if (other == this) {
        return;
    }
    // Copy the source first so that no two guards are ever held together.
    const std::vector<char> bytes = other->copyFrame();
    auto lock = lockGuard();
    if (!bytes.empty()) {
        std::memcpy(m_buffer, bytes.data(), bytes.size());
    }
}

bool Request::setPosition(int position) {
    if (position < 0 || position > kCapacity) {
        CCLog("Request position %d refused (capacity %d)", position, kCapacity);
        return false;
    }
    auto lock = lockGuard();
    m_iPosition = position;
    return true;
}

int Request::getPosition() const {
    auto lock = lockGuard();
    return m_iPosition;
}

std::vector<char> Request::copyFrame() const {
    auto lock = lockGuard();
    return std::vector<char>(m_buffer, m_buffer + m_iPosition);
}

// Response.cpp: an incoming message of the game server protocol.
#include "network/Response.h"

#include <cstring>
#include <string>

#include "base/CCString.h"
#include "network/ByteOrder.h"
#include "platform/CCCommon.h"

Response::Response() : m_iPosition(0), m_iLength(0), m_buffer() {}

Response::~Response() = default;

bool Response::write(const char* bytes, int n) {
    CCLog("len=%d,m_iPosition=%d", n, m_iPosition);
    if (n < 0 || (n > 0 && bytes == nullptr) || n > kCapacity - m_iPosition) {
        CCLog("Response overflow: %d bytes at position %d (capacity %d)", n, m_iPosition,
              kCapacity);
        return false;
    }
    if (n > 0) {
        std::memcpy(m_buffer + m_iPosition, bytes, static_cast<size_t>(n));
    }
    m_iPosition += n;
    if (m_iPosition > m_iLength) {
        m_iLength = m_iPosition;
    }
    return true;
}

bool Response::read(char* out, int n) {
    if (n < 0 || (n > 0 && out == nullptr) || n > m_iLength - m_iPosition) {
        return false;
    }
    if (n > 0) {
        std::memcpy(out, m_buffer + m_iPosition, static_cast<size_t>(n));
    }
    m_iPosition += n;
    return true;
}

signed char Response::readByte() {
    char value = 0;
    return read(&value, 1) ? static_cast<signed char>(value) : 0;
}

short Response::readShort() {
    short wire = 0;
    char bytes[sizeof wire];
    if (!read(bytes, sizeof bytes)) {
        return 0;
    }
    std::memcpy(&wire, bytes, sizeof wire);
    return toBigEndian16(wire);
}

int Response::readInt() {
    int wire = 0;
    char bytes[sizeof wire];
    if (!read(bytes, sizeof bytes)) {
        return 0;
    }
    std::memcpy(&wire, bytes, sizeof wire);
    return toBigEndian32(wire);
}

double Response::readDouble() {
    double value = 0.0;
    char bytes[sizeof value];
    if (!read(bytes, sizeof bytes)) {
        return 0.0;
    }
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

const char* Response::readUtf8() {
    if (m_iLength - m_iPosition < 2) {
        return nullptr;
    }
    const int n = readShort();
    if (n < 1 || n > m_iLength - m_iPosition) {
        return nullptr;
    }
    const char* text = m_buffer + m_iPosition;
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

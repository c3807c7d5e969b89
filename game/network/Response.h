// Response.h: an incoming message of the game server protocol, one whole frame
// (length prefix included) that the scripts read field by field.
#ifndef GAME_NETWORK_RESPONSE_H
#define GAME_NETWORK_RESPONSE_H

#include <vector>

#include "base/CCObject.h"

// The frame comes from the network: every read is checked against the bytes
// actually received. A read past them returns the empty value (0, 0.0 or null),
// leaves the position where it was and never touches memory past the frame.
class Response : public CCObject {
public:
    // The largest frame, prefix included.
    static constexpr int kCapacity = 20480;

    Response();
    ~Response() override;

    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    // Appends at the position; a write that would not fit is refused.
    bool write(const char* bytes, int n);
    // Copies n bytes from the position and advances past them.
    bool read(char* out, int n);

    signed char readByte();
    short readShort();
    int readInt();
    // 8 bytes in host order (the protocol does not swap doubles).
    double readDouble();
    // A signed 16-bit big-endian byte count, then the text. Null for a count
    // below 1 or a text that runs past the frame (in both only the count is
    // consumed).
    // The text ends at its first zero byte; the position moves past all of it.
    // Valid until the current autorelease pool drains.
    const char* readUtf8();

    // 0 to the end of the received bytes.
    bool setPosition(int position);
    int getPosition() const { return m_iPosition; }
    // The number of bytes received: the end of what reads may reach.
    int getLength() const { return m_iLength; }

private:
    int m_iPosition;
    int m_iLength;
    // The bytes received (m_iLength of them); it grows with the writes, up to
    // kCapacity, so that a short frame costs its own size.
    std::vector<char> m_buffer;
};

#endif

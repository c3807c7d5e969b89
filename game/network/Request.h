// Request.h: an outgoing message of the game server protocol, built field by
// field by the scripts: a 4-byte big-endian length prefix followed by the
// fields.
#ifndef GAME_NETWORK_REQUEST_H
#define GAME_NETWORK_REQUEST_H

#include <mutex>
#include <vector>

#include "base/CCObject.h"

// The prefix is rewritten after every write, so scripts call setPosition(4) on
// a new Request before the first field.
//
// Scripts are outside input: a write that would run past the buffer, a
// negative length or a position outside the buffer is refused (logged, false)
// and leaves the request unchanged.
class Request : public CCObject {
public:
    // The whole frame, prefix included.
    static constexpr int kCapacity = 2048;
    static constexpr int kPrefixSize = 4;

    // Position 0; the buffer is zeroed.
    Request();
    ~Request() override;

    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Appends n bytes at the position and rewrites the prefix as position - 4.
    bool write(const char* bytes, int n);
    // The low 8 bits.
    bool writeByte(char value);
    bool writeShort(short value);
    bool writeInt(int value);
    // The 8 bytes as they lie in memory (not swapped).
    bool writeDouble(double value);
    // A signed 16-bit big-endian byte count, then the bytes; all or nothing.
    bool writeUtf8(const char* text, int n);
    // Copies the other request's bytes up to its position over the start of
    // this buffer; this position is left alone. Null copies nothing and is
    // logged.
    void writeRequest(Request* other);

    // 0 to kCapacity.
    bool setPosition(int position);
    int getPosition() const;

    // The buffer start, for inspection; kCapacity bytes.
    const char* getBuffer() const { return m_buffer; }

    // The bytes that a send puts on the wire: the first getPosition() bytes.
    std::vector<char> copyFrame() const;

    // A request shared with another thread (the connection's heartbeat) takes
    // this mutex around every change and every copyFrame. Null: no locking.
    void setGuard(std::mutex* guard) { m_pGuard = guard; }

private:
    std::unique_lock<std::mutex> lockGuard() const;
    bool writeLocked(const char* bytes, int n);

    int m_iPosition;
    char m_buffer[kCapacity];
    std::mutex* m_pGuard;
};

#endif

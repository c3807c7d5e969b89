#include "support/ccUtf8Check.h"

std::size_t ccUtf8SequenceLength(const unsigned char* s, std::size_t n, char32_t* codePoint) {
    const unsigned char c = s[0];
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (c < 0x80) {
        len = 1, cp = c;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (n < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (codePoint != nullptr) *codePoint = cp;
    return len;
}

bool ccIsUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = ccUtf8SequenceLength(p + i, text.size() - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::size_t ccUtf8DrawnCharacters(const char* text, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++count) {
        const std::size_t len = ccUtf8SequenceLength(p + i, n - i);
        i += len != 0 ? len : 1;
    }
    return count;
}

std::size_t ccUtf8LastDrawnCharacter(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    // A valid sequence is at most 4 bytes: only the tail needs reading, but a byte
    // there may be the end of a sequence that starts before it, so read from the
    // first place a character can start that still reaches the end.
    for (std::size_t back = n < 4 ? n : 4; back > 1; --back) {
        if (ccUtf8SequenceLength(p + n - back, back) == back) return n - back;
    }
    return n == 0 ? 0 : n - 1;
}

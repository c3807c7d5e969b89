// ccUTF8.cpp: UTF-8 to one-unit-per-character UTF-16, and white-space helpers.
#include "support/ccUTF8.h"

#include <new>

namespace {

struct LeadByte {
    int length;      // bytes of the character, from its first byte
    int bits;        // value bits carried by the first byte
    bool valid;
};

LeadByte classify(unsigned char c) {
    if (c < 0x80) return {1, 7, true};
    if (c < 0xC0) return {1, 0, false};
    if (c < 0xE0) return {2, 5, true};
    if (c < 0xF0) return {3, 4, true};
    if (c < 0xF8) return {4, 3, true};
    if (c < 0xFC) return {5, 2, true};
    if (c < 0xFE) return {6, 1, true};
    return {1, 0, false};
}

// Walks one character starting at p[i]. Stops at the text's zero byte and at
// the byte limit (max < 0: none). Returns false when the walk is over before
// this character; otherwise sets the unit and whether the text ends with it.
bool decodeCharacter(const unsigned char* p, long i, long max, unsigned short* unit, long* next,
                     bool* last) {
    if (max >= 0 && i >= max) return false;
    const unsigned char first = p[i];
    if (first == 0) return false;
    const LeadByte lead = classify(first);
    bool valid = lead.valid;
    unsigned long code = valid ? (first & ((1u << lead.bits) - 1)) : 0;
    *last = false;
    for (int k = 1; k < lead.length; ++k) {
        if (max >= 0 && i + k >= max) return false;  // runs past the limit: not counted
        const unsigned char c = p[i + k];
        if (c == 0) {
            // Cut short by the end of the text: an invalid character, and the
            // walk must not step over the terminator.
            *unit = 0xFFFF;
            *last = true;
            *next = i + k;
            return true;
        }
        if ((c & 0xC0) != 0x80) valid = false;
        code = (code << 6) | (c & 0x3F);
    }
    *unit = valid ? static_cast<unsigned short>(code & 0xFFFF) : 0xFFFF;
    *next = i + lead.length;
    return true;
}

}  // namespace

int cc_wcslen(const unsigned short* str) {
    if (str == nullptr) return 0;
    int i = 0;
    while (str[i] != 0) ++i;
    return i;
}

int cc_utf8_strlen(const char* p, int max) {
    if (p == nullptr || max == 0) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(p);
    const long limit = max < 0 ? -1 : max;
    int count = 0;
    long i = 0;
    unsigned short unit = 0;
    long next = 0;
    bool last = false;
    while (decodeCharacter(s, i, limit, &unit, &next, &last)) {
        ++count;
        if (last) break;
        i = next;
    }
    return count;
}

unsigned short* cc_utf8_to_utf16(const char* str_old, int length, int* rUtf16Size) {
    if (str_old == nullptr) return nullptr;
    const int count = cc_utf8_strlen(str_old, length);
    unsigned short* out = new (std::nothrow) unsigned short[count + 1];
    if (out == nullptr) return nullptr;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(str_old);
    const long limit = length < 0 ? -1 : length;
    long i = 0;
    long next = 0;
    bool last = false;
    for (int n = 0; n < count; ++n) {
        decodeCharacter(s, i, limit, &out[n], &next, &last);
        i = next;
    }
    out[count] = 0;
    if (rUtf16Size != nullptr) *rUtf16Size = count;
    return out;
}

std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str) {
    std::vector<unsigned short> units;
    if (str == nullptr) return units;
    for (int i = 0; str[i] != 0; ++i) units.push_back(str[i]);
    return units;
}

bool isspace_unicode(unsigned short ch) {
    return (ch >= 9 && ch <= 13) || ch == 32 || ch == 133 || ch == 160 || ch == 5760 ||
           (ch >= 8192 && ch <= 8202) || ch == 8232 || ch == 8233 || ch == 8239 || ch == 8287 ||
           ch == 12288;
}

int cc_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c) {
    for (int i = static_cast<int>(str.size()) - 1; i >= 0; --i) {
        if (str[i] != c) return i;
    }
    return -1;
}

void cc_utf8_trim_ws(std::vector<unsigned short>* str) {
    if (str == nullptr || str->empty() || !isspace_unicode(str->back())) return;
    std::size_t keep = str->size();
    while (keep > 0 && isspace_unicode((*str)[keep - 1])) --keep;
    str->resize(keep);
}

// ccUTF8.h: the UTF-8 and UTF-16 helpers of the bitmap-font label. UTF-16
// here holds one 16-bit unit per character: code points above 0xFFFF keep
// their low 16 bits, and malformed characters become 0xFFFF.
#pragma once

#include <vector>

// Units before the first zero unit (0 for null).
int cc_wcslen(const unsigned short* str);

// Characters in a UTF-8 text. max is a byte limit, or -1 for a zero-ended
// text; a character running past the limit or the zero byte is not counted.
int cc_utf8_strlen(const char* p, int max);

// A new[] array of UTF-16 units ending with a zero unit, owned by the caller;
// *rUtf16Size (when given) receives the count without the terminator.
unsigned short* cc_utf8_to_utf16(const char* str_old, int length = -1, int* rUtf16Size = nullptr);

std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str);

bool isspace_unicode(unsigned short ch);

// Index of the last unit that differs from c, or -1.
int cc_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c);

// Removes the trailing run of white space, if the last unit is white space.
void cc_utf8_trim_ws(std::vector<unsigned short>* str);

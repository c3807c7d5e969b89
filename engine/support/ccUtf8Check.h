// ccUtf8Check.h: strict UTF-8, the one reading of text that comes from outside
// (input files, font text, JSON written out): overlong forms, surrogates and
// values past U+10FFFF are not UTF-8.
#ifndef ENGINE_SUPPORT_CCUTF8CHECK_H
#define ENGINE_SUPPORT_CCUTF8CHECK_H

#include <cstddef>
#include <string>

// The length of the valid sequence at s (at most n bytes, n above 0), with its
// code point in *codePoint when given; 0 when no valid sequence starts there.
std::size_t ccUtf8SequenceLength(const unsigned char* s, std::size_t n, char32_t* codePoint = nullptr);

// Whether the whole text is valid UTF-8.
bool ccIsUtf8(const std::string& text);

// The characters of a text as the system font draws them: each valid sequence is
// one, and so is each byte that starts none (drawn as U+FFFD). For valid UTF-8 this
// is the count of bytes that are not continuation bytes.
std::size_t ccUtf8DrawnCharacters(const char* text, std::size_t n);

// Where the last of those characters starts (0 for an empty text).
std::size_t ccUtf8LastDrawnCharacter(const std::string& text);

#endif  // ENGINE_SUPPORT_CCUTF8CHECK_H

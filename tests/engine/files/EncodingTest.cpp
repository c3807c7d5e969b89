// EncodingTest.cpp: base64 decoding and the UTF-8 / UTF-16 helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "support/base64.h"
#include "support/ccUTF8.h"
#include "support/ccUtf8Check.h"

namespace {

using Units = std::vector<unsigned short>;

TEST(Base64, DecodesPaddingAndSkipsForeignBytes) {
    // Four characters carry three bytes. One character before the padding holds only 6 bits, less
    // than a byte, so "T=" is an error. "TW" without padding is not an error, but its unfinished
    // group yields nothing. Decoding ends at the first padding, so the last group of
    // "TWFuTWE=TWFu" is ignored.
    const struct {
        const char* in;
        const char* out;  // null: an error
    } kCases[] = {{"TWFu", "Man"},       {"TWE=", "Ma"},        {"TQ==", "M"},
                  {"T=", nullptr},       {"TW", ""},            {"TW\r\nFu", "Man"},
                  {" T W F u ", "Man"},  {"TWFuTWE=TWFu", "ManMa"}, {"", ""},
                  {"SGVsbG8sIHdvcmxkIQ==", "Hello, world!"},     {"====", ""}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        // Starts as a value other than null, so the error cases prove that the decoder itself
        // clears the pointer.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        const unsigned int n =
            base64Decode(reinterpret_cast<const unsigned char*>(c.in), std::strlen(c.in), &out);
        if (c.out == nullptr) {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(out, nullptr);
        } else {
            // An empty result still comes with a buffer. The length is 0 both here and on an
            // error, so only the pointer tells the two apart.
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.out);
        }
        delete[] out;
    }
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(base64Decode(nullptr, 4, &out), 0u);
    EXPECT_EQ(out, nullptr);
}

TEST(Base64, OutputFitsForEveryLength) {
    // Every length with every padding: the buffer must hold what is written
    // (the sanitizer checks the bound).
    std::string text;
    // The text grows by one character per round, from 1 to 70, and each length is tried with no,
    // one and two padding signs.
    for (int n = 0; n < 70; ++n) {
        text += "QUJD"[n % 4];
        for (const std::string& tail : {std::string(), std::string("="), std::string("==")}) {
            const std::string in = text + tail;
            unsigned char* out = nullptr;
            const unsigned int len =
                base64Decode(reinterpret_cast<const unsigned char*>(in.data()), in.size(), &out);
            // For 4 characters the limit is 3 + 1 = 4, and for a single one 0 + 1 = 1. The
            // division rounds down, and the extra byte covers what it drops.
            EXPECT_LE(len, in.size() * 3 / 4 + 1);
            delete[] out;
        }
    }
}

// Converts and copies the units so that tests can compare them as a vector. A length of -1 reads
// up to the terminator. The text must not be null, because the result is read without a check; the
// null case is tested on the function directly.
Units toUtf16(const char* text, int length = -1) {
    int count = -1;
    unsigned short* units = cc_utf8_to_utf16(text, length, &count);
    Units result(units, units + count);
    // The terminator lies just past the counted units, so count leaves it out.
    EXPECT_EQ(units[count], 0);
    delete[] units;
    return result;
}

// The strict reading every outside text goes through: one table for the
// sequence at the start and for whole texts.
TEST(Utf8, StrictSequencesAndTexts) {
    // The refused rows each break one rule. F4 90 80 80 would be 0x110000, one past the last code
    // point. C0 AF spells 0x2F in two bytes although one is enough. ED A0 80 would be 0xD800, a
    // surrogate. The last row shows that a good first sequence doesn't make the whole text valid.
    const struct {
        const char* name;
        std::string text;
        std::size_t length;  // of the sequence at the start; 0: none is valid
        char32_t codePoint;
        bool wholeTextValid;
    } kCases[] = {
        {"ascii", "a", 1, U'a', true},
        {"two bytes", "\xC3\xA9", 2, 0xE9, true},
        {"three bytes", "\xE4\xB8\xAD", 3, 0x4E2D, true},
        {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600, true},
        {"last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, true},
        {"past the last code point", "\xF4\x90\x80\x80", 0, 0, false},
        {"overlong two bytes", "\xC0\xAF", 0, 0, false},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 0, false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0, false},
        {"surrogate", "\xED\xA0\x80", 0, 0, false},
        {"cut short", "\xE4\xB8", 0, 0, false},
        {"stray continuation", "\x80", 0, 0, false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0, false},
        {"continuation missing", "\xC3" "a", 0, 0, false},
        {"valid, then cut short", "a\xC3", 1, U'a', false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        char32_t cp = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.text.data());
        EXPECT_EQ(ccUtf8SequenceLength(bytes, c.text.size(), &cp), c.length);
        // The code point is compared only when a sequence was found, so the test doesn't fix what
        // the variable holds after a failure.
        if (c.length != 0) {
            EXPECT_EQ(cp, c.codePoint);
        }
        EXPECT_EQ(ccIsUtf8(c.text), c.wholeTextValid);
    }
    EXPECT_TRUE(ccIsUtf8(""));
}

TEST(Utf8, DecodesToOneUnitPerCharacter) {
    // Unlike the strict reading above, this one accepts damaged text and puts one 0xFFFF for each
    // bad sequence. E2 41 AC is used up as a whole, so the next unit is the z. Code points above
    // 16 bits are cut, not split into surrogates: 0x1F600 becomes 0xF600.
    const struct {
        const char* what;
        const char* text;
        Units units;
    } kCases[] = {
        {"ascii", "ab", {'a', 'b'}},
        {"euro", "\xE2\x82\xAC", {0x20AC}},
        {"lone continuation", "\x80", {0xFFFF}},
        {"four bytes keep the low 16 bits", "\xF0\x9F\x98\x80", {0xF600}},
        {"bad continuation", "\xE2\x41\xAC" "z", {0xFFFF, 'z'}},
        {"cut by the end of the text", "a\xE2\x82", {'a', 0xFFFF}},
        {"lead byte last", "a\xF0", {'a', 0xFFFF}},
        {"0xFE and 0xFF", "\xFE\xFF", {0xFFFF, 0xFFFF}},
        {"cjk", "\xE4\xB8\xAD\xE6\x96\x87", {0x4E2D, 0x6587}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toUtf16(c.text), c.units);
        // The length function must agree with the converter on damaged text too, since both count
        // a bad sequence as one character.
        EXPECT_EQ(cc_utf8_strlen(c.text, -1), static_cast<int>(c.units.size()));
    }
    EXPECT_EQ(cc_utf8_to_utf16(nullptr), nullptr);
}

TEST(Utf8, ByteLimitsCountOnlyWholeCharacters) {
    // Heap copies so that the sanitizer sees any read past the limit.
    const char source[] = "a\xE2\x82\xAC" "b";  // 5 bytes, 3 characters
    std::unique_ptr<char[]> exact(new char[5]);
    std::memcpy(exact.get(), source, 5);  // no terminator
    // The euro sign fills bytes 2 to 4, so a limit of 2 or 3 leaves only the a. A character cut by
    // the limit is dropped, whereas one cut by the end of the text counts as 0xFFFF in the test
    // above.
    const struct {
        int max;
        int count;
    } kCases[] = {{5, 3}, {4, 2}, {3, 1}, {2, 1}, {1, 1}, {0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(cc_utf8_strlen(exact.get(), c.max), c.count);
        EXPECT_EQ(toUtf16(exact.get(), c.max).size(), static_cast<std::size_t>(c.count));
    }
    EXPECT_EQ(toUtf16(exact.get(), 5), (Units{'a', 0x20AC, 'b'}));

    // A zero byte ends the text even when the limit allows more, so a limit of 5 still counts 2.
    const char withZero[] = "ab\0cd";
    EXPECT_EQ(cc_utf8_strlen(withZero, 5), 2);
    EXPECT_EQ(cc_utf8_strlen(withZero, 2), 2);
    EXPECT_EQ(cc_utf8_strlen("", -1), 0);
    EXPECT_EQ(cc_utf8_strlen(nullptr, -1), 0);
}

TEST(Utf16, VectorsTrimmingAndSpaces) {
    const unsigned short text[] = {'x', 'y', 'y', 0};
    EXPECT_EQ(cc_wcslen(text), 3);
    EXPECT_EQ(cc_wcslen(nullptr), 0);
    Units units = cc_utf16_vec_from_utf16_str(text);
    EXPECT_EQ(units, (Units{'x', 'y', 'y'}));
    // The result is the index of the last unit that differs from the given one. With y that is the
    // x at 0, with x the final y at 2, and -1 when no unit differs.
    EXPECT_EQ(cc_utf8_find_last_not_char(units, 'y'), 0);
    EXPECT_EQ(cc_utf8_find_last_not_char(units, 'x'), 2);
    EXPECT_EQ(cc_utf8_find_last_not_char(Units{'y', 'y'}, 'y'), -1);
    EXPECT_EQ(cc_utf8_find_last_not_char(Units{}, 'y'), -1);

    // Only the end is trimmed: leading and inner spaces stay, and a text made of spaces alone
    // becomes empty.
    const struct {
        Units in;
        Units out;
    } kTrim[] = {{{'a', ' ', 'b', ' ', 0x3000}, {'a', ' ', 'b'}},
                 {{' ', 'a'}, {' ', 'a'}},
                 {{' ', '\t', 0x00A0}, {}},
                 {{}, {}}};
    for (const auto& c : kTrim) {
        // Trimming works in place and the table is const, so each case needs its own copy.
        Units u = c.in;
        cc_utf8_trim_ws(&u);
        EXPECT_EQ(u, c.out);
    }

    const unsigned short kSpaces[] = {9,    10,   11,   12,   13,   32,   133,  160,  5760,
                                      8192, 8202, 8232, 8233, 8239, 8287, 12288};
    for (unsigned short ch : kSpaces) EXPECT_TRUE(isspace_unicode(ch)) << ch;
    // Mostly the direct neighbours of the spaces above, such as 8 and 14 around 9 to 13, and 8191
    // and 8203 around 8192 to 8202, so a range that is off by one fails.
    for (int ch : {0, 8, 14, 31, 33, 97, 8191, 8203, 12289, 0xFEFF}) {
        EXPECT_FALSE(isspace_unicode(static_cast<unsigned short>(ch))) << ch;
    }
}

}  // namespace

// ccNumberText.cpp: plain decimal text of doubles, and telling number text.
#include "support/ccNumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <system_error>

std::string ccPlainRealText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // The shortest round-trip digits, "d.ddde+XX", moved to where the point is.
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer) - 1, value, std::chars_format::scientific);
    if (result.ec != std::errc()) return "0";
    // to_chars writes no terminator, and the exponent is read with strtol: without
    // one, whatever digits the stack held after it would join the exponent.
    *result.ptr = '\0';
    const char* p = buffer;
    std::string out;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    std::string digits;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    const long exponent = p < result.ptr ? std::strtol(p + 1, nullptr, 10) : 0;
    // Digits before the decimal point (0 or fewer: the number is below 1).
    const long whole = exponent + 1;
    const long count = static_cast<long>(digits.size());
    if (whole <= 0) {
        out += "0.";
        out.append(static_cast<std::string::size_type>(-whole), '0');
        out += digits;
    } else if (whole >= count) {
        out += digits;
        out.append(static_cast<std::string::size_type>(whole - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::string::size_type>(whole));
        out += '.';
        out.append(digits, static_cast<std::string::size_type>(whole), std::string::npos);
    }
    return out;
}

bool ccIsNumberText(const char* text, bool whole) {
    if (text == nullptr) return false;
    char* end = nullptr;
    if (whole) {
        std::strtol(text, &end, 10);
    } else {
        ccReadReal(text, &end);
    }
    if (end == nullptr || end == text) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    return *end == '\0';
}

namespace {

locale_t cLocale() {
    static const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return made;
}

}  // namespace

double ccReadReal(const char* text, char** end) {
    const locale_t c = cLocale();
    return c != static_cast<locale_t>(nullptr) ? strtod_l(text, end, c) : std::strtod(text, end);
}

float ccReadFloat(const char* text, char** end) {
    const locale_t c = cLocale();
    return c != static_cast<locale_t>(nullptr) ? strtof_l(text, end, c) : std::strtof(text, end);
}

ccCNumbersScope::ccCNumbersScope() : m_previous(static_cast<locale_t>(nullptr)) {
    const locale_t c = cLocale();
    if (c != static_cast<locale_t>(nullptr)) m_previous = uselocale(c);
}

ccCNumbersScope::~ccCNumbersScope() {
    if (m_previous != static_cast<locale_t>(nullptr)) uselocale(m_previous);
}

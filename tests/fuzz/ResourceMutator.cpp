// ResourceMutator.cpp: the mutations.
#include "ResourceMutator.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace resource_fuzz {

namespace {

// What a number of a text file becomes.
const char* const kExtremeNumbers[] = {
    "-1",         "0",          "1",           "2147483647", "2147483648", "-2147483648", "-2147483649",
    "4294967295", "4294967296", "-4294967296", "65535",      "65536",      "255",         "256",
    "1e308",      "-1e308",     "1e309",       "1e-308",     "NaN",        "nan",         "-nan",
    "inf",        "-inf",       "Infinity",    "0x7fffffff", "99999999999999999999999",   "-0",
    "0.5",        "1e10",       "3.4e38",      "-3.4e39",    "",
    // Another type where a number was: JSON readers must check what they get.
    "null",       "true",       "[]",          "{}",         "\"7\"",      "[1,2]",       "{\"a\":1}",
};

bool isNumberByte(unsigned char c) {
    return std::isdigit(c) != 0 || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

}  // namespace

Bytes ResourceMutator::mutate(const Bytes& input, int maxSteps) {
    Bytes data = input;
    const int steps = 1 + static_cast<int>(below(static_cast<std::size_t>(std::max(1, maxSteps))));
    // Half the mutants only have numbers replaced: most of them still parse.
    const bool numbersOnly = below(2) == 0;
    for (int i = 0; i < steps; ++i) {
        if (numbersOnly) {
            if (below(4) == 0) {
                replaceStringValue(data);
            } else {
                replaceNumber(data);
            }
        } else {
            step(data);
        }
    }
    return data;
}

void ResourceMutator::step(Bytes& data) {
    const std::size_t size = data.size();
    // Numbers are replaced most often: such mutants still parse, and reach
    // what the readers do with the values.
    switch (below(16)) {
    case 0:  // a bit flipped
        if (size > 0) data[below(size)] ^= static_cast<unsigned char>(1u << below(8));
        break;
    case 1:  // a byte set
        if (size > 0) data[below(size)] = static_cast<unsigned char>(m_rng());
        break;
    case 2: {  // bytes inserted
        const std::size_t at = below(size + 1);
        const std::size_t count = 1 + below(8);
        Bytes bytes(count);
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(m_rng());
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
        break;
    }
    case 3: {  // a range deleted
        if (size == 0) break;
        const std::size_t at = below(size);
        const std::size_t count = 1 + below(std::min<std::size_t>(size - at, 64));
        data.erase(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + count));
        break;
    }
    case 4: {  // a chunk duplicated somewhere, now and then many times
        if (size == 0) break;
        const std::size_t from = below(size);
        const std::size_t count = 1 + below(std::min<std::size_t>(size - from, 512));
        const Bytes chunk(data.begin() + static_cast<std::ptrdiff_t>(from),
                          data.begin() + static_cast<std::ptrdiff_t>(from + count));
        const std::size_t times = below(4) == 0 ? 1 + below(64) : 1;
        const std::size_t at = below(size + 1);
        for (std::size_t i = 0; i < times; ++i) {
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
        }
        break;
    }
    case 5:  // the tail cut
        if (size > 0) data.resize(below(size));
        break;
    case 6:
    case 7:
        setBinaryField(data);
        break;
    case 8:
        insertLongRun(data);
        break;
    case 9:
        insertNesting(data);
        break;
    default:
        replaceNumber(data);
        break;
    }
}

// A run of digits (with sign, point, exponent) replaced by an extreme; a
// binary file without such runs gets a field set instead.
void ResourceMutator::replaceNumber(Bytes& data) {
    if (data.empty()) return;
    const std::size_t start = below(data.size());
    std::size_t at = start;
    while (at < data.size() && std::isdigit(data[at]) == 0) ++at;
    if (at == data.size()) {
        at = 0;
        while (at < start && std::isdigit(data[at]) == 0) ++at;
        if (at == start) {
            setBinaryField(data);
            return;
        }
    }
    std::size_t first = at;
    while (first > 0 && isNumberByte(data[first - 1])) --first;
    std::size_t end = at;
    while (end < data.size() && isNumberByte(data[end])) ++end;
    const char* number = kExtremeNumbers[below(sizeof kExtremeNumbers / sizeof kExtremeNumbers[0])];
    data.erase(data.begin() + static_cast<std::ptrdiff_t>(first), data.begin() + static_cast<std::ptrdiff_t>(end));
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(first), number, number + std::strlen(number));
}

// A JSON string value (after a colon) replaced by another type, nothing or
// an empty string; a file without one gets a number replaced instead.
void ResourceMutator::replaceStringValue(Bytes& data) {
    const char* const kValues[] = {"0", "-1", "null", "true", "[]", "{}", "\"\"", "1e308", "[\"a\"]", "{\"\":\"\"}"};
    const std::size_t start = data.empty() ? 0 : below(data.size());
    for (std::size_t pass = 0; pass < 2; ++pass) {
        for (std::size_t at = pass == 0 ? start : 0; at < (pass == 0 ? data.size() : start); ++at) {
            if (data[at] != ':') continue;
            std::size_t open = at + 1;
            while (open < data.size() && (data[open] == ' ' || data[open] == '\n' || data[open] == '\t')) ++open;
            if (open >= data.size() || data[open] != '"') continue;
            std::size_t close = open + 1;
            while (close < data.size() && data[close] != '"') close += data[close] == '\\' ? 2 : 1;
            if (close >= data.size()) return;
            const char* value = kValues[below(sizeof kValues / sizeof kValues[0])];
            data.erase(data.begin() + static_cast<std::ptrdiff_t>(open),
                       data.begin() + static_cast<std::ptrdiff_t>(close + 1));
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(open), value, value + std::strlen(value));
            return;
        }
    }
    replaceNumber(data);
}

// 1, 2 or 4 bytes (little-endian) at a random place set to an extreme of
// their width, or 4 bytes to a float extreme.
void ResourceMutator::setBinaryField(Bytes& data) {
    if (data.size() < 4) return;
    const std::size_t at = below(data.size() - 3);
    std::uint32_t value = 0;
    std::size_t width = 4;
    switch (below(7)) {
    case 0:
        width = 1;
        value = below(2) == 0 ? 0xFFu : (below(2) == 0 ? 0u : 0x80u);
        break;
    case 1:
        width = 2;
        value = below(2) == 0 ? 0xFFFFu : 0x8000u;
        break;
    case 2:
        value = below(2) == 0 ? 0xFFFFFFFFu : 0x80000000u;
        break;
    case 3:
        value = 0x7FFFFFFFu;
        break;
    case 4: {
        const float floats[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                                -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
        std::memcpy(&value, &floats[below(6)], 4);
        break;
    }
    case 5:
        value = 0;
        break;
    default:
        width = 1 + below(4);
        value = static_cast<std::uint32_t>(m_rng());
        break;
    }
    for (std::size_t i = 0; i < width; ++i) data[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A long run of one character, often inside a quoted string or a name.
void ResourceMutator::insertLongRun(Bytes& data) {
    const std::size_t lengths[] = {255, 256, 257, 1000, 65535, 65536, 100000};
    const std::size_t count = lengths[below(sizeof lengths / sizeof lengths[0])];
    const unsigned char fills[] = {'A', '9', ' ', '"', '\\', '<', 0, 0xFF, 0xC3};
    const unsigned char fill = fills[below(sizeof fills)];
    std::size_t at = below(data.size() + 1);
    // After a quote most of the time, so that names and strings grow.
    for (std::size_t i = at; i < data.size() && i < at + 200; ++i) {
        if (data[i] == '"' && below(4) != 0) {
            at = i + 1;
            break;
        }
    }
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), count, fill);
}

// An opening token repeated thousands of times.
void ResourceMutator::insertNesting(Bytes& data) {
    if (m_nesting.empty()) {
        insertLongRun(data);
        return;
    }
    const std::string& token = m_nesting[below(m_nesting.size())];
    const std::size_t depths[] = {100, 1000, 10000, 50000};
    const std::size_t depth = depths[below(sizeof depths / sizeof depths[0])];
    std::string run;
    run.reserve(token.size() * depth);
    for (std::size_t i = 0; i < depth; ++i) run += token;
    const std::size_t at = below(data.size() + 1);
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
}

}  // namespace resource_fuzz

// JsonText.cpp: command type reading and string quoting for the utility API.
#include "JsonText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include <json/json.h>

int jsonCommandType(const char* json) {
    if (json == nullptr) return 0;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    const char* end = json + std::strlen(json);
    // Nesting past the reader's depth limit is reported by an exception,
    // which must not reach the script that sent the command.
    try {
        if (!reader->parse(json, end, &root, &errors)) return 0;
    } catch (const std::exception&) {
        return 0;
    }
    if (!root.isObject() || !root.isMember("type")) return 0;
    const Json::Value& type = root["type"];
    // jsoncpp's asInt converts booleans and throws on strings and on numbers
    // out of range; neither may escape into the frame loop.
    if (type.isInt()) return type.asInt();
    if (type.isDouble()) {
        const double d = std::trunc(type.asDouble());
        if (d >= -2147483648.0 && d <= 2147483647.0) return static_cast<int>(d);
    }
    return 0;
}

namespace {

// Length of the valid UTF-8 sequence at s (at most n bytes), 0 when invalid.
std::size_t utf8SequenceLength(const unsigned char* s, std::size_t n) {
    const unsigned char c = s[0];
    std::size_t len;
    unsigned int cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (n < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return len;
}

}  // namespace

std::string jsonQuoted(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            }
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            const std::size_t len = utf8SequenceLength(s + i, n - i);
            if (len == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text, i, len);
                i += len;
            }
        }
    }
    out += '"';
    return out;
}

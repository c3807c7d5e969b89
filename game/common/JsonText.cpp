// JsonText.cpp: command type reading and string quoting for the utility API.
#include "JsonText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include <json/json.h>

#include "support/ccUtf8Check.h"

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
            const std::size_t len = ccUtf8SequenceLength(s + i, n - i);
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

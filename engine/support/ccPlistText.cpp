// ccPlistText.cpp: property-list texts kept as they are through the XML parser and printer.
#include "support/ccPlistText.h"

#include <tinyxml2.h>

#include <cstring>

namespace {

// What the XML parser takes for white space (isspace): a vertical tab and a
// form feed too.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool startsWith(const char* p, const char* end, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, prefix, n) == 0;
}

// Past the first `close` from p, or end.
const char* skipPast(const char* p, const char* end, const char* close) {
    const std::size_t n = std::strlen(close);
    for (; p < end; ++p) {
        if (startsWith(p, end, close)) return p + n;
    }
    return end;
}

// Every "\r" of a document we print is text we put there (markup has none): it
// is written as a character reference, which the reader turns back into "\r".
class ReturnKeepingPrinter : public tinyxml2::XMLPrinter {
protected:
    void Write(const char* data, size_t size) override {
        size_t start = 0;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] != '\r') continue;
            XMLPrinter::Write(data + start, i - start);
            XMLPrinter::Write("&#13;", 5);
            start = i + 1;
        }
        XMLPrinter::Write(data + start, size - start);
    }
    void Putc(char ch) override {
        if (ch == '\r') Write(&ch, 1);
        else XMLPrinter::Putc(ch);
    }
};

}  // namespace

std::string ccKeepBlankPlistTexts(const char* xml, std::size_t length) {
    std::string out;
    if (xml == nullptr) return out;
    out.reserve(length);
    const char* p = xml;
    const char* const end = xml + length;
    static const char* const kOpen[] = {"<string>", "<key>"};
    static const char* const kClose[] = {"</string>", "</key>"};
    while (p < end) {
        if (*p != '<') {
            // Text and blanks between markup go over in one piece: a byte at a
            // time was a fifth of the work of loading a large property list.
            const void* tag = std::memchr(p, '<', static_cast<std::size_t>(end - p));
            const char* next = tag != nullptr ? static_cast<const char*>(tag) : end;
            out.append(p, next);
            p = next;
            continue;
        }
        const char* next = nullptr;
        if (startsWith(p, end, "<!--")) {
            next = skipPast(p, end, "-->");
        } else if (startsWith(p, end, "<![CDATA[")) {
            next = skipPast(p, end, "]]>");
        }
        if (next != nullptr) {
            out.append(p, next);
            p = next;
            continue;
        }
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            if (!startsWith(p, end, kOpen[i])) continue;
            const char* text = p + std::strlen(kOpen[i]);
            const char* blanks = text;
            while (blanks < end && isBlank(*blanks)) ++blanks;
            if (blanks == text || !startsWith(blanks, end, kClose[i])) break;
            // The blanks as the parser takes them: "\r\n" and a lone "\r" are "\n".
            std::string run;
            for (const char* q = text; q < blanks; ++q) {
                if (*q != '\r') {
                    run += *q;
                    continue;
                }
                run += '\n';
                if (q + 1 < blanks && q[1] == '\n') ++q;
            }
            // A space or a tab, where there is one, becomes the reference.
            std::size_t pick = run.find_first_of(" \t");
            if (pick == std::string::npos) pick = 0;
            out.append(p, text);
            out.append(run, 0, pick);
            out += "&#" + std::to_string(static_cast<int>(run[pick])) + ";";
            out.append(run, pick + 1, std::string::npos);
            const std::size_t closeLength = std::strlen(kClose[i]);
            out.append(blanks, closeLength);
            // A line break written as a reference is no line to the parser:
            // it follows the end tag, so the lines it reports stay right.
            if (run[pick] == '\n') out += '\n';
            p = blanks + closeLength;
            done = true;
        }
        if (!done) out += *p++;
    }
    return out;
}

std::string ccPrintPlistDocument(const tinyxml2::XMLDocument& document) {
    ReturnKeepingPrinter printer;
    document.Print(&printer);
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

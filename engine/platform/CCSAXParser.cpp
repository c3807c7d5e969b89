// CCSAXParser.cpp: the XML event walk over a tinyxml2 document.
#include "platform/CCSAXParser.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

#include "platform/CCFileUtils.h"

namespace {

// Visits the document in order and forwards elements and text only.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(CCSAXParser* parser) : m_parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* firstAttribute) override {
        std::vector<const char*> attributes;
        for (const tinyxml2::XMLAttribute* a = firstAttribute; a != nullptr; a = a->Next()) {
            attributes.push_back(a->Name());
            attributes.push_back(a->Value());
        }
        attributes.push_back(nullptr);
        if (CCSAXDelegator* delegator = m_parser->getDelegator()) {
            delegator->startElement(m_parser, element.Value(), attributes.data());
        }
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        if (CCSAXDelegator* delegator = m_parser->getDelegator()) {
            delegator->endElement(m_parser, element.Value());
        }
        return true;
    }

    bool Visit(const tinyxml2::XMLText& text) override {
        if (CCSAXDelegator* delegator = m_parser->getDelegator()) {
            const char* value = text.Value();
            int length = 0;
            while (value[length] != '\0') ++length;
            delegator->textHandler(m_parser, value, length);
        }
        return true;
    }

    bool VisitEnter(const tinyxml2::XMLDocument&) override { return true; }
    bool VisitExit(const tinyxml2::XMLDocument&) override { return true; }
    bool Visit(const tinyxml2::XMLDeclaration&) override { return true; }
    bool Visit(const tinyxml2::XMLComment&) override { return true; }
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    CCSAXParser* m_parser;
};

// The XML parser stops at an end tag that closes no element and drops the rest
// of the text without an error, and it takes a second root element as well:
// either would load a file that is no map. It has read the text well-formed up
// to there, so a walk over the tags alone finds both. Returns the line of the
// first such tag (0: none) and its name in *what.
int findTagPastTheRoot(const char* text, unsigned int length, const char** what) {
    const char* p = text;
    const char* const end = text + length;
    int line = 1;
    int depth = 0;
    bool rootSeen = false;
    // Moves p past the first `close` from p, counting lines; false at the end.
    auto skipPast = [&](const char* close) {
        const std::size_t closeLength = std::strlen(close);
        for (; p < end; ++p) {
            if (static_cast<std::size_t>(end - p) >= closeLength && std::memcmp(p, close, closeLength) == 0) {
                p += closeLength;
                return true;
            }
            if (*p == '\n') ++line;
        }
        return false;
    };
    auto startsWith = [&](const char* prefix) {
        const std::size_t n = std::strlen(prefix);
        return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, prefix, n) == 0;
    };
    while (p < end) {
        if (*p != '<') {
            if (*p == '\n') ++line;
            ++p;
            continue;
        }
        const int tagLine = line;
        bool found = true;
        if (startsWith("<!--")) {
            found = skipPast("-->");
        } else if (startsWith("<![CDATA[")) {
            found = skipPast("]]>");
        } else if (startsWith("<?")) {
            found = skipPast("?>");
        } else if (startsWith("<!")) {
            found = skipPast(">");
        } else if (startsWith("</")) {
            if (depth == 0) {
                *what = "an end tag after the root element";
                return tagLine;
            }
            --depth;
            found = skipPast(">");
        } else {
            if (depth == 0 && rootSeen) {
                *what = "a second root element";
                return tagLine;
            }
            rootSeen = true;
            // Up to the tag's '>', quoted attribute values aside.
            char quote = '\0';
            char last = '\0';
            for (++p; p < end && (quote != '\0' || *p != '>'); ++p) {
                if (*p == '\n') ++line;
                if (quote != '\0') {
                    if (*p == quote) quote = '\0';
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
                    last = *p;
                }
            }
            if (p < end) ++p;
            if (last != '/') ++depth;
        }
        if (!found) break;
    }
    return 0;
}

}  // namespace

CCSAXParser::CCSAXParser() : m_pDelegator(nullptr) {}

CCSAXParser::~CCSAXParser() {}

bool CCSAXParser::init(const char* /*pszEncoding*/) {
    return true;
}

void CCSAXParser::setDelegator(CCSAXDelegator* pDelegator) {
    m_pDelegator = pDelegator;
}

bool CCSAXParser::parse(const char* pXMLData, unsigned int uDataLength) {
    m_errorLine = 0;
    m_error.clear();
    if (pXMLData == nullptr || uDataLength == 0) return false;
    tinyxml2::XMLDocument document;  // entities processed
    // The XML parser keeps nothing of a text it gives up on: a document cut
    // short would walk as an empty one and pass for a valid, empty result.
    if (document.Parse(pXMLData, uDataLength) != tinyxml2::XML_SUCCESS) {
        m_errorLine = document.ErrorLineNum();
        m_error = document.ErrorName();
        return false;
    }
    const char* pastTheRoot = nullptr;
    if (const int line = findTagPastTheRoot(pXMLData, uDataLength, &pastTheRoot)) {
        m_errorLine = line;
        m_error = pastTheRoot;
        return false;
    }
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

bool CCSAXParser::parse(const char* pszFile) {
    m_errorLine = 0;
    m_error.clear();
    if (pszFile == nullptr) return false;
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(pszFile, "rt", &size);
    if (data == nullptr) return false;
    bool result = false;
    if (size > 0) {
        result = parse(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
    }
    delete[] data;
    return result;
}

// CCSAXParser.cpp: the XML event walk over a tinyxml2 document.
#include "platform/CCSAXParser.h"

#include <tinyxml2.h>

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

// CCSAXParser.h: an event-style view of an XML document for the tile-map
// reader. The document is parsed whole and then walked in order, raising
// element starts, element ends and text on a delegator.
#pragma once

#include <string>

// Receives the events. ctx is the CCSAXParser that raised the event; every
// string belongs to the parsed document and lives only during the call.
class CCSAXDelegator {
public:
    virtual ~CCSAXDelegator() {}
    // atts: name, value, name, value, ..., then a null entry.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class CCSAXParser {
public:
    CCSAXParser();
    ~CCSAXParser();

    // The encoding is ignored; always true.
    bool init(const char* pszEncoding);

    // Not owned.
    void setDelegator(CCSAXDelegator* pDelegator);
    CCSAXDelegator* getDelegator() const { return m_pDelegator; }

    // False for null or empty input, and for a text that is not well-formed
    // XML (nothing of it is walked; see hasError).
    bool parse(const char* pXMLData, unsigned int uDataLength);
    // Reads the file through the file utilities; false when it cannot be read,
    // is empty or does not parse.
    bool parse(const char* pszFile);

    // Whether the last parse stopped at an XML error, its line (1 for the
    // first) and the XML parser's name for it.
    bool hasError() const { return !m_error.empty(); }
    int getErrorLine() const { return m_errorLine; }
    const std::string& getError() const { return m_error; }

private:
    CCSAXDelegator* m_pDelegator;
    int m_errorLine = 0;
    std::string m_error;
};

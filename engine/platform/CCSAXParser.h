// CCSAXParser.h: an event-style view of an XML document for the tile-map
// reader. The document is parsed whole and then walked in order, raising
// element starts, element ends and text on a delegator.
#pragma once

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

    // A malformed text is not reported: whatever the XML parser built before
    // the error is walked. False only for null or empty input.
    bool parse(const char* pXMLData, unsigned int uDataLength);
    // Reads the file through the file utilities; false when it cannot be read
    // or is empty.
    bool parse(const char* pszFile);

private:
    CCSAXDelegator* m_pDelegator;
};

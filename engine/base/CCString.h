// CCString.h: boxed text, with the number and truth conversions that property
// lists rely on.
#ifndef ENGINE_BASE_CCSTRING_H
#define ENGINE_BASE_CCSTRING_H

#include <cstdarg>
#include <string>

#include "base/CCObject.h"

class CCString : public CCObject {
public:
    CCString();
    CCString(const char* str);  // null reads as empty
    CCString(const std::string& str);
    CCString(const CCString& str);
    ~CCString() override;

    CCString& operator=(const CCString& other);

    // Replaces the text; false (text unchanged) when the format cannot be applied.
    bool initWithFormatAndValist(const char* format, va_list ap) __attribute__((format(printf, 2, 0)));
    bool initWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // 0 for the empty text, else the C library's atoi / atof of it (atof as it
    // reads in the "C" locale, whatever locale a script set).
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False only for "", "0" and "false" (exact, case-sensitive).
    bool boolValue() const;

    // Valid while the object lives and the text is unchanged.
    const char* getCString() const;
    // In bytes.
    unsigned int length() const;
    // strcmp of the text with str.
    int compare(const char* str) const;

    // The copy ends at the first zero byte of the text.
    CCObject* copyWithZone(CCZone* pZone) override;
    // True for another CCString with the same bytes.
    bool isEqual(const CCObject* pObject) override;
    void acceptVisitor(CCDataVisitor& visitor) override;

    // Each autoreleased.
    static CCString* create(const std::string& str);
    // Output past 102399 characters is cut.
    static CCString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Null for null bytes; the text stops at the first zero byte.
    static CCString* createWithData(const unsigned char* pData, unsigned long nLen);
    // Null when the file cannot be read.
    static CCString* createWithContentsOfFile(const char* pszFileName);

    std::string m_sString;
};

// An autoreleased string holding a copy of the text.
#define CCStringMake(str) CCString::create(str)

#endif

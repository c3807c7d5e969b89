// CCString.cpp: boxed text and its conversions.
#include "base/CCString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "base/CCDataVisitor.h"
#include "platform/CCFileUtils.h"
#include "support/ccNumberText.h"

namespace {
// The longest formatted text kept, terminator included.
const size_t kMaxStringLen = 100 * 1024;
}  // namespace

CCString::CCString() {}

CCString::CCString(const char* str) : m_sString(str != nullptr ? str : "") {}

CCString::CCString(const std::string& str) : m_sString(str) {}

// The text is copied through the C string, so the copy ends at the first zero byte; assignment
// with operator= keeps every byte.
CCString::CCString(const CCString& str) : CCObject(str), m_sString(str.getCString()) {}

CCString::~CCString() {
    m_sString.clear();
}

// Only the text is assigned; the CCObject part of this object stays as it was.
CCString& CCString::operator=(const CCString& other) {
    m_sString = other.m_sString;
    return *this;
}

// Formats into a temporary heap buffer and assigns the text only afterwards, so a null format or a
// failed allocation leaves the old text in place, and an argument may point into this string's own
// text.
bool CCString::initWithFormatAndValist(const char* format, va_list ap) {
    if (format == nullptr) {
        return false;
    }
    char* pBuf = static_cast<char*>(malloc(kMaxStringLen));
    if (pBuf == nullptr) {
        return false;
    }
    // Keeps the buffer a valid, empty C string even if vsnprintf writes nothing.
    pBuf[0] = '\0';
    vsnprintf(pBuf, kMaxStringLen, format, ap);
    m_sString = pBuf;
    free(pBuf);
    return true;
}

bool CCString::initWithFormat(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // The result is kept in a variable because va_end has to run before returning.
    const bool bRet = initWithFormatAndValist(format, ap);
    va_end(ap);
    return bRet;
}

// atoi stops at the first character that does not fit: "12abc" gives 12, "3.7" gives 3 and "abc"
// gives 0.
int CCString::intValue() const {
    return m_sString.empty() ? 0 : atoi(m_sString.c_str());
}

unsigned int CCString::uintValue() const {
    // A negative number wraps around: "-1" gives 4294967295 with a 32-bit unsigned int.
    return static_cast<unsigned int>(intValue());
}

float CCString::floatValue() const {
    return m_sString.empty() ? 0.0f : static_cast<float>(ccReadReal(m_sString.c_str()));
}

double CCString::doubleValue() const {
    return m_sString.empty() ? 0.0 : ccReadReal(m_sString.c_str());
}

bool CCString::boolValue() const {
    if (m_sString.empty()) {
        return false;
    }
    // Everything else counts as true, including "False", "00" and a single space.
    return !(m_sString == "0" || m_sString == "false");
}

const char* CCString::getCString() const {
    return m_sString.c_str();
}

unsigned int CCString::length() const {
    return static_cast<unsigned int>(m_sString.length());
}

int CCString::compare(const char* str) const {
    // A null str compares as the empty text, so the result is 0 when this text is empty too.
    return strcmp(getCString(), str != nullptr ? str : "");
}

CCObject* CCString::copyWithZone(CCZone* pZone) {
    CC_UNUSED_PARAM(pZone);
    // Not autoreleased, unlike the results of the create functions: the caller owns the copy and
    // must release it.
    return new CCString(m_sString.c_str());
}

bool CCString::isEqual(const CCObject* pObject) {
    if (pObject == nullptr) {
        return false;
    }
    // The cast gives null for an object of another class, which then compares as unequal.
    const CCString* pStr = dynamic_cast<const CCString*>(pObject);
    return pStr != nullptr && m_sString == pStr->m_sString;
}

void CCString::acceptVisitor(CCDataVisitor& visitor) {
    visitor.visit(this);
}

CCString* CCString::create(const std::string& str) {
    CCString* pRet = new CCString(str);
    pRet->autorelease();
    return pRet;
}

CCString* CCString::createWithFormat(const char* format, ...) {
    // Starts from the empty text, so a null format yields an empty string object and not null.
    CCString* pRet = create("");
    va_list ap;
    va_start(ap, format);
    pRet->initWithFormatAndValist(format, ap);
    va_end(ap);
    return pRet;
}

CCString* CCString::createWithData(const unsigned char* pData, unsigned long nLen) {
    if (pData == nullptr) {
        return nullptr;
    }
    // The text ends at the first zero byte of the data, as a C string would.
    const void* pZero = memchr(pData, 0, nLen);
    // The data needs no terminator, since memchr looks at nLen bytes at most. The five bytes a, b,
    // 0, c, d give n = 2 and the text "ab"; without a zero byte all nLen bytes are taken.
    const size_t n = pZero != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(pZero) - pData) : nLen;
    return create(std::string(reinterpret_cast<const char*>(pData), n));
}

CCString* CCString::createWithContentsOfFile(const char* pszFileName) {
    if (pszFileName == nullptr) {
        return nullptr;
    }
    unsigned long size = 0;
    unsigned char* pData = CCFileUtils::sharedFileUtils()->getFileData(pszFileName, "rb", &size);
    if (pData == nullptr) {
        return nullptr;
    }
    CCString* pRet = createWithData(pData, size);
    // createWithData has copied the bytes, so the file buffer can go, whatever it returned.
    delete[] pData;
    return pRet;
}

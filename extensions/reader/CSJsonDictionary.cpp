// CSJsonDictionary.cpp: the typed lookups over jsoncpp. jsoncpp throws on deep
// nesting, on out-of-range conversions and on member access of non-objects: every
// path here checks the kind and range first and catches what the parser throws.
#include "reader/CSJsonDictionary.h"

#include <json/json.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>
#include <vector>

namespace cs {

namespace {

// Holds one jsoncpp value per dictionary and reads it by key. Text enters through
// initWithDescription, which records where parsing failed or where stray text follows the
// document, while nested dictionaries receive their value by copy or by swap. The typed getters go
// through member(), and the array getters add validateArrayItem(), so a missing key, a wrong kind
// or a bad index ends in the caller's default, zero or null. Strings come back as pointers into
// the held value, but sub-dictionaries are new objects with a value of their own.
bool isNumeric(const Json::Value& v) { return v.isInt() || v.isUInt() || v.isDouble() || v.isBool(); }

// The line and column of a byte offset, counted as the parser counts them.
CSJsonTextPlace placeOf(const char* text, std::ptrdiff_t offset, const std::string& what) {
    CSJsonTextPlace place;
    place.line = 1;
    const char* lineStart = text;
    for (const char* p = text; p < text + offset; ++p) {
        if (*p == '\n') {
            ++place.line;
            lineStart = p + 1;
        }
    }
    place.column = static_cast<int>(text + offset - lineStart) + 1;
    place.what = what;
    return place;
}

// The first byte after p that is neither blank nor inside a comment.
const char* skipBlanksAndComments(const char* p, const char* end) {
    while (p < end) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
        } else if (end - p >= 2 && p[0] == '/' && p[1] == '/') {
            while (p < end && *p != '\n') ++p;
        } else if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
            const char* close = p + 2;
            while (end - close >= 2 && !(close[0] == '*' && close[1] == '/')) ++close;
            // Returning the comment's opening, not the end, makes the caller see text left over
            // and report it there.
            if (end - close < 2) return p;  // an unclosed comment is text
            p = close + 2;
        } else {
            break;
        }
    }
    return p;
}

}  // namespace

CSJsonDictionary::CSJsonDictionary() : m_cValue(new Json::Value()) {}

CSJsonDictionary::~CSJsonDictionary() {}

// The old value and both places are cleared first, so nothing from an earlier text survives. Null
// or empty text leaves a null value and records no error.
void CSJsonDictionary::initWithDescription(const char* pszDescription) {
    *m_cValue = Json::Value();
    m_parseError = CSJsonTextPlace();
    m_ignoredText = CSJsonTextPlace();
    if (pszDescription == nullptr || pszDescription[0] == '\0') return;
    const char* end = pszDescription + std::strlen(pszDescription);
    try {
        Json::Reader reader;
        Json::Value parsed;
        if (reader.parse(pszDescription, end, parsed, false)) {
            // Parsing goes into a local, so a failed parse leaves the held value null. The swap
            // also carries over the parsed value's offsets, which getOffsetLimit reads next.
            m_cValue->swap(parsed);
            // The parser stops after one value and says nothing of what follows.
            const std::ptrdiff_t limit = m_cValue->getOffsetLimit();
            const char* rest = limit > 0 && limit <= end - pszDescription
                                   ? skipBlanksAndComments(pszDescription + limit, end)
                                   : end;
            if (rest < end) {
                m_ignoredText = placeOf(pszDescription, rest - pszDescription, "text after the end of the document");
            }
            return;
        }
        const std::vector<Json::Reader::StructuredError> errors = reader.getStructuredErrors();
        const std::ptrdiff_t at = errors.empty() ? 0 : errors.front().offset_start;
        const std::ptrdiff_t length = end - pszDescription;
        const std::string what = errors.empty() ? "not JSON" : errors.front().message;
        // Only the first error is kept. Its offset is clamped to the text, because placeOf reads
        // each byte before it.
        m_parseError = placeOf(pszDescription, std::min(std::max<std::ptrdiff_t>(at, 0), length), what);
    } catch (const std::exception&) {
        // The parser gives up past its nesting limit without saying where.
        *m_cValue = Json::Value();
        m_parseError = placeOf(pszDescription, 0, "the values nest deeper than the parser allows");
    }
}

// Copies the whole subtree, so later changes to either side don't reach the other.
void CSJsonDictionary::initWithValue(const Json::Value& value) { *m_cValue = value; }

bool CSJsonDictionary::isKeyExist(const char* pszKey) const {
    if (pszKey == nullptr || !m_cValue->isObject()) return false;
    return m_cValue->isMember(pszKey);
}

bool CSJsonDictionary::isKeyValidate(const char* pszKey, const Json::Value& root) const {
    if (pszKey == nullptr || root.isNull() || !root.isObject()) return false;
    return root.isMember(pszKey);
}

// The pointer refers into m_cValue and is good only until that value is replaced or changed. The
// const reference selects the operator[] that cannot insert a missing key.
const Json::Value* CSJsonDictionary::member(const char* pszKey) const {
    if (!isKeyValidate(pszKey, *m_cValue)) return nullptr;
    const Json::Value& root = *m_cValue;
    return &root[pszKey];
}

// Booleans give 1 or 0, and fractions drop toward zero: -2.7 becomes -2. Whatever doesn't fit an
// int, such as 3000000000, gives the default instead of being clamped.
int CSJsonDictionary::getItemIntValue(const char* pszKey, int nDefaultValue) const {
    const Json::Value* v = member(pszKey);
    if (v == nullptr || !isNumeric(*v)) return nDefaultValue;
    if (v->isBool()) return v->asBool() ? 1 : 0;
    if (v->isDouble() && !v->isIntegral()) {
        const double d = std::trunc(v->asDouble());
        // The range is tested before the cast, since converting an out-of-range double to int is
        // undefined behaviour.
        if (!std::isfinite(d) || d < static_cast<double>(INT_MIN) || d > static_cast<double>(INT_MAX)) {
            return nDefaultValue;
        }
        return static_cast<int>(d);
    }
    if (!v->isInt()) return nDefaultValue;
    return v->asInt();
}

double CSJsonDictionary::getItemFloatValue(const char* pszKey, double fDefaultValue) const {
    const Json::Value* v = member(pszKey);
    if (v == nullptr || !isNumeric(*v)) return fDefaultValue;
    if (v->isBool()) return v->asBool() ? 1.0 : 0.0;
    const double d = v->asDouble();
    return std::isfinite(d) ? d : fDefaultValue;
}

// The text belongs to the held value, so a caller that outlives or reinitialises this dictionary
// must copy it.
const char* CSJsonDictionary::getItemStringValue(const char* pszKey) const {
    const Json::Value* v = member(pszKey);
    if (v == nullptr || !v->isString()) return nullptr;
    return v->asCString();
}

// Stricter than the number getters: a member holding 1 is no boolean here and gives the default.
bool CSJsonDictionary::getItemBoolValue(const char* pszKey, bool bDefaultValue) const {
    const Json::Value* v = member(pszKey);
    if (v == nullptr || !v->isBool()) return bDefaultValue;
    return v->asBool();
}

// The caller owns the result. A member that is JSON null still gives a dictionary, an empty one; a
// null pointer means a missing key or a plain value.
CSJsonDictionary* CSJsonDictionary::getSubDictionary(const char* pszKey) const {
    const Json::Value* v = member(pszKey);
    if (v == nullptr || !(v->isObject() || v->isArray() || v->isNull())) return nullptr;
    CSJsonDictionary* dictionary = new CSJsonDictionary();
    dictionary->initWithValue(*v);
    return dictionary;
}

// An object reports its number of members, though validateArrayItem accepts arrays only.
int CSJsonDictionary::getArrayItemCount(const char* pszKey) const {
    const Json::Value* v = member(pszKey);
    if (v == nullptr || !(v->isArray() || v->isObject() || v->isNull())) return 0;
    const Json::ArrayIndex size = v->size();
    return size > static_cast<Json::ArrayIndex>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

// Returns the array itself, not the element, once the index is known to lie within it.
const Json::Value* CSJsonDictionary::validateArrayItem(const char* pszArrayKey, int nIndex) const {
    const Json::Value* v = member(pszArrayKey);
    if (v == nullptr || !v->isArray()) return nullptr;
    if (nIndex < 0 || static_cast<Json::ArrayIndex>(nIndex) >= v->size()) return nullptr;
    return v;
}

const char* CSJsonDictionary::getStringValueFromArray(const char* pszArrayKey, int nIndex) const {
    const Json::Value* array = validateArrayItem(pszArrayKey, nIndex);
    if (array == nullptr) return nullptr;
    const Json::Value& element = (*array)[static_cast<Json::ArrayIndex>(nIndex)];
    return element.isString() ? element.asCString() : nullptr;
}

// The element is deep-copied, so this dictionary stays intact; takeSubItemFromArray avoids that
// cost by emptying the slot.
CSJsonDictionary* CSJsonDictionary::getSubItemFromArray(const char* pszArrayKey, int nIndex) const {
    const Json::Value* array = validateArrayItem(pszArrayKey, nIndex);
    if (array == nullptr) return nullptr;
    const Json::Value& element = (*array)[static_cast<Json::ArrayIndex>(nIndex)];
    if (!(element.isObject() || element.isArray() || element.isNull())) return nullptr;
    CSJsonDictionary* dictionary = new CSJsonDictionary();
    dictionary->initWithValue(element);
    return dictionary;
}

// Moves the element out instead of copying it. The slot stays in the array as null, so the count
// and the other indexes hold, but taking the same index again gives an empty dictionary.
CSJsonDictionary* CSJsonDictionary::takeSubItemFromArray(const char* pszArrayKey, int nIndex) {
    if (validateArrayItem(pszArrayKey, nIndex) == nullptr) return nullptr;
    // Checked above: the member exists and holds an array that long.
    Json::Value& element = (*m_cValue)[pszArrayKey][static_cast<Json::ArrayIndex>(nIndex)];
    // Tested before the swap, so a refused element, such as a number or a string, stays in the
    // array.
    if (!(element.isObject() || element.isArray() || element.isNull())) return nullptr;
    CSJsonDictionary* dictionary = new CSJsonDictionary();
    dictionary->m_cValue->swap(element);
    return dictionary;
}

}  // namespace cs

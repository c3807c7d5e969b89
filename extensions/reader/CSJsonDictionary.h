// CSJsonDictionary.h: one parsed JSON value with typed lookups by key, each with a
// default for a key that is missing or of the wrong kind. Editor exports may omit
// any key and may arrive by hot update: no lookup fails, throws or reports.
#ifndef EXTENSIONS_READER_CSJSONDICTIONARY_H
#define EXTENSIONS_READER_CSJSONDICTIONARY_H

#include <memory>
#include <string>

namespace Json {
class Value;
}

namespace cs {

// A place in a JSON text and what is there; line 0 when there is nothing to say.
struct CSJsonTextPlace {
    int line = 0;    // 1 for the first
    int column = 0;  // in bytes, 1 for the first
    std::string what;
};

class CSJsonDictionary {
public:
    CSJsonDictionary();
    ~CSJsonDictionary();

    // Text that does not parse (or nests too deeply) leaves the dictionary empty;
    // getParseError then says where and why.
    void initWithDescription(const char* pszDescription);
    void initWithValue(const Json::Value& value);

    bool isKeyExist(const char* pszKey) const;
    bool isKeyValidate(const char* pszKey, const Json::Value& root) const;

    // A real is truncated toward zero, a boolean gives 1 or 0; a number outside
    // the 32-bit range gives the default.
    int getItemIntValue(const char* pszKey, int nDefaultValue) const;
    double getItemFloatValue(const char* pszKey, double fDefaultValue) const;
    // Points into this dictionary; null unless the member is a string.
    const char* getItemStringValue(const char* pszKey) const;
    bool getItemBoolValue(const char* pszKey, bool bDefaultValue) const;
    // New dictionaries the caller deletes; null unless an object, array or null.
    CSJsonDictionary* getSubDictionary(const char* pszKey) const;
    int getArrayItemCount(const char* pszKey) const;
    const Json::Value* validateArrayItem(const char* pszArrayKey, int nIndex) const;
    const char* getStringValueFromArray(const char* pszArrayKey, int nIndex) const;
    CSJsonDictionary* getSubItemFromArray(const char* pszArrayKey, int nIndex) const;
    // As getSubItemFromArray, but the element is moved into the new dictionary
    // rather than copied, and null is left in its place: for a reader that is
    // done with it, where copying would copy each subtree once per level above it.
    CSJsonDictionary* takeSubItemFromArray(const char* pszArrayKey, int nIndex);

    const Json::Value& value() const { return *m_cValue; }

    // For a reader that names the place of a mistake: where the last
    // initWithDescription's text stopped being JSON and the parser's words
    // (line 0 when it parsed, or no text was given); and where text follows the
    // end of a document that parsed, which the parser ignores.
    const CSJsonTextPlace& getParseError() const { return m_parseError; }
    const CSJsonTextPlace& getIgnoredText() const { return m_ignoredText; }

    CSJsonDictionary(const CSJsonDictionary&) = delete;
    CSJsonDictionary& operator=(const CSJsonDictionary&) = delete;

private:
    // The member of that name when the key is valid; null otherwise.
    const Json::Value* member(const char* pszKey) const;

    std::unique_ptr<Json::Value> m_cValue;
    CSJsonTextPlace m_parseError;
    CSJsonTextPlace m_ignoredText;
};

}  // namespace cs

#endif  // EXTENSIONS_READER_CSJSONDICTIONARY_H

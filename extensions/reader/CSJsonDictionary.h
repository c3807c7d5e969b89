// CSJsonDictionary.h: one parsed JSON value with typed lookups by key, each with a
// default for a key that is missing or of the wrong kind. Editor exports may omit
// any key and may arrive by hot update: no lookup fails, throws or reports.
#ifndef EXTENSIONS_READER_CSJSONDICTIONARY_H
#define EXTENSIONS_READER_CSJSONDICTIONARY_H

#include <memory>

namespace Json {
class Value;
}

namespace cs {

class CSJsonDictionary {
public:
    CSJsonDictionary();
    ~CSJsonDictionary();

    // Text that does not parse (or nests too deeply) leaves the dictionary empty.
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

    const Json::Value& value() const { return *m_cValue; }

    CSJsonDictionary(const CSJsonDictionary&) = delete;
    CSJsonDictionary& operator=(const CSJsonDictionary&) = delete;

private:
    // The member of that name when the key is valid; null otherwise.
    const Json::Value* member(const char* pszKey) const;

    std::unique_ptr<Json::Value> m_cValue;
};

}  // namespace cs

#endif  // EXTENSIONS_READER_CSJSONDICTIONARY_H

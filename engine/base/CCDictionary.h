// CCDictionary.h: the keyed container of retained objects, under string keys
// or under integer keys (one kind per dictionary), iterated in insertion order.
#ifndef ENGINE_BASE_CCDICTIONARY_H
#define ENGINE_BASE_CCDICTIONARY_H

#include <string>

#include <uthash.h>

#include "base/CCArray.h"
#include "base/CCString.h"

class CCDictionary;

enum ccDictType { kCCDictUnknown = 0, kCCDictStr = 1, kCCDictInt = 2 };

class CCDictElement {
public:
    // The whole key is kept, however long.
    const char* getStrKey() const { return m_strKey.c_str(); }
    int getIntKey() const { return m_iKey; }
    CCObject* getObject() const { return m_pObject; }

private:
    CCDictElement(const std::string& key, CCObject* pObject);
    CCDictElement(int iKey, CCObject* pObject);
    ~CCDictElement();

    std::string m_strKey;  // empty in an integer element
    int m_iKey;            // 0 in a string element
    CCObject* m_pObject;   // the dictionary holds one reference

public:
    UT_hash_handle hh;

    friend class CCDictionary;
};

class CCDictionary : public CCObject {
public:
    CCDictionary();
    ~CCDictionary() override;

    unsigned int count();
    // Null when there is no element; else autoreleased CCString or CCInteger keys.
    CCArray* allKeys();
    // Null when there is no element; else the (possibly empty) keys holding object.
    CCArray* allKeysForObject(CCObject* object);

    // Null when absent.
    CCObject* objectForKey(const std::string& key);
    CCObject* objectForKey(int key);
    // The value when it is a CCString, else a new autoreleased empty CCString.
    const CCString* valueForKey(const std::string& key);
    const CCString* valueForKey(int key);

    // Replacing a key's object moves the key last in the order. Null objects are refused.
    void setObject(CCObject* pObject, const std::string& key);
    void setObject(CCObject* pObject, int key);

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(int key);
    // Keys are CCStrings; the walk stops at a null element.
    void removeObjectsForKeys(CCArray* pKeyArray);
    void removeObjectForElement(CCDictElement* pElement);
    // The key kind stays.
    void removeAllObjects();

    // A dictionary of copies of the values (a value that does not copy is shared).
    CCObject* copyWithZone(CCZone* pZone) override;
    void acceptVisitor(CCDataVisitor& visitor) override;

    // Each autoreleased.
    static CCDictionary* create();
    static CCDictionary* createWithDictionary(CCDictionary* srcDict);
    // Null when the file cannot be read.
    static CCDictionary* createWithContentsOfFile(const char* pFileName);
    // The same, owned by the caller and never autoreleased, for loader threads.
    static CCDictionary* createWithContentsOfFileThreadSafe(const char* pFileName);

    // First element in insertion order and head of the hash table; public for
    // CCDICT_FOREACH.
    CCDictElement* m_pElements;
    // Set by the first setObject and never reset.
    ccDictType m_eDictType;

private:
    void setObjectUnSafe(CCObject* pObject, const std::string& key);
    void setObjectUnSafe(CCObject* pObject, const int key);
    // The element under the key, or null (always null while the dictionary is
    // empty or has no key kind yet).
    CCDictElement* elementForKey(const std::string& key);
    CCDictElement* elementForKey(int key);
    // setObject under either kind of key; `kind` is the one a first key gives
    // the dictionary.
    template <class Key>
    void setObjectOfKind(CCObject* pObject, const Key& key, ccDictType kind);
};

#endif

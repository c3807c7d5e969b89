// CCDictionary.cpp: the keyed container, on a uthash table whose link record
// lives in each element.
#include "base/CCDictionary.h"

#include <cstring>
#include <typeinfo>

#include "base/CCContainerCopy.h"
#include "base/CCDataVisitor.h"
#include "base/CCInteger.h"
#include "base/ccHeldRelease.h"
#include "platform/CCFileUtils.h"

// Maps string or integer keys to retained objects; each element carries its key, its object and
// its uthash link. The first object stored fixes the key kind, which decides how keys are listed
// and copied and which survives emptying the dictionary. Storing looks the key up first, then adds
// an element or replaces the old one; removal unlinks and deletes the element before releasing its
// object. That order matters throughout, because a release can run destructors that come back to
// this dictionary.
CCDictElement::CCDictElement(const std::string& key, CCObject* pObject)
    : m_strKey(key), m_iKey(0), m_pObject(pObject) {
    memset(&hh, 0, sizeof(hh));
}

CCDictElement::CCDictElement(int iKey, CCObject* pObject) : m_iKey(iKey), m_pObject(pObject) {
    memset(&hh, 0, sizeof(hh));
}

// Does not release m_pObject: whoever deletes an element reads the object out first and releases
// it afterwards.
CCDictElement::~CCDictElement() {}

// uthash takes a null head as an empty table, so no table exists until the first add.
CCDictionary::CCDictionary() : m_pElements(nullptr), m_eDictType(kCCDictUnknown) {}

CCDictionary::~CCDictionary() {
    removeAllObjects();
}

unsigned int CCDictionary::count() {
    return HASH_COUNT(m_pElements);
}

CCArray* CCDictionary::allKeys() {
    const unsigned int iKeyCount = count();
    // An empty dictionary answers null, not an empty array, so callers must test the result before
    // walking it.
    if (iKeyCount == 0) {
        return nullptr;
    }
    CCArray* pArray = CCArray::createWithCapacity(iKeyCount);
    CCDictElement* pElement = nullptr;
    CCDICT_FOREACH(this, pElement) {
        if (m_eDictType == kCCDictStr) {
            pArray->addObject(CCString::create(pElement->m_strKey));
        } else if (m_eDictType == kCCDictInt) {
            pArray->addObject(CCInteger::create(pElement->m_iKey));
        }
    }
    return pArray;
}

CCArray* CCDictionary::allKeysForObject(CCObject* object) {
    if (count() == 0) {
        return nullptr;
    }
    CCArray* pArray = CCArray::create();
    CCDictElement* pElement = nullptr;
    CCDICT_FOREACH(this, pElement) {
        // Matches by pointer, not by isEqual. An object stored under several keys yields each of
        // them; when nothing matches in a non-empty dictionary, the answer is an empty array
        // rather than null.
        if (pElement->m_pObject != object) {
            continue;
        }
        if (m_eDictType == kCCDictStr) {
            pArray->addObject(CCString::create(pElement->m_strKey));
        } else if (m_eDictType == kCCDictInt) {
            pArray->addObject(CCInteger::create(pElement->m_iKey));
        }
    }
    return pArray;
}

// Lookups hash and compare the whole key, as stored. The key kind is not
// checked against the dictionary's: lookups compare key length and bytes only.
CCDictElement* CCDictionary::elementForKey(const std::string& key) {
    if (m_eDictType == kCCDictUnknown || m_pElements == nullptr) {
        return nullptr;
    }
    CCDictElement* pElement = nullptr;
    HASH_FIND(hh, m_pElements, key.data(), static_cast<unsigned>(key.size()), pElement);
    return pElement;
}

CCDictElement* CCDictionary::elementForKey(int key) {
    if (m_eDictType == kCCDictUnknown || m_pElements == nullptr) {
        return nullptr;
    }
    CCDictElement* pElement = nullptr;
    HASH_FIND_INT(m_pElements, &key, pElement);
    return pElement;
}

// The object is returned without a retain; a caller that keeps it past its removal from the
// dictionary must retain it.
CCObject* CCDictionary::objectForKey(const std::string& key) {
    CCDictElement* pElement = elementForKey(key);
    return pElement != nullptr ? pElement->m_pObject : nullptr;
}

CCObject* CCDictionary::objectForKey(int key) {
    CCDictElement* pElement = elementForKey(key);
    return pElement != nullptr ? pElement->m_pObject : nullptr;
}

const CCString* CCDictionary::valueForKey(const std::string& key) {
    CCString* pStr = dynamic_cast<CCString*>(objectForKey(key));
    // A missing key and a value of another type both answer a newly created string instead of
    // null. Use objectForKey to tell whether the key is present.
    return pStr != nullptr ? pStr : CCString::create("");
}

const CCString* CCDictionary::valueForKey(int key) {
    CCString* pStr = dynamic_cast<CCString*>(objectForKey(key));
    return pStr != nullptr ? pStr : CCString::create("");
}

template <class Key>
void CCDictionary::setObjectOfKind(CCObject* pObject, const Key& key, ccDictType kind) {
    if (pObject == nullptr) {
        CCLogCall("CCDictionary::setObject: null object ignored");
        return;
    }
    // Set before the lookup and never changed by a later store, even one with the other kind of
    // key.
    if (m_eDictType == kCCDictUnknown) {
        m_eDictType = kind;
    }

    CCDictElement* pElement = elementForKey(key);
    if (pElement == nullptr) {
        setObjectUnSafe(pObject, key);
    } else if (pElement->m_pObject != pObject) {
        CCObject* pOldObj = pElement->m_pObject;
        // Keeps the old object alive until the new one is in place. With the dictionary as sole
        // owner its count goes 1, 2, 1 on removal, and reaches 0 only at the last release.
        // Otherwise its destructor could run while the key is absent, or destroy pObject before it
        // has been retained here.
        pOldObj->retain();
        removeObjectForElement(pElement);
        setObjectUnSafe(pObject, key);
        pOldObj->release();
    }
}

void CCDictionary::setObject(CCObject* pObject, const std::string& key) { setObjectOfKind(pObject, key, kCCDictStr); }

void CCDictionary::setObject(CCObject* pObject, int key) { setObjectOfKind(pObject, key, kCCDictInt); }

void CCDictionary::removeObjectForKey(const std::string& key) { removeObjectForElement(elementForKey(key)); }

void CCDictionary::removeObjectForKey(int key) { removeObjectForElement(elementForKey(key)); }

// Expects a non-null object and a key that is not in the table: uthash does not check for
// duplicates, so a second element with the same key would simply be added beside the first.
void CCDictionary::setObjectUnSafe(CCObject* pObject, const std::string& key) {
    pObject->retain();
    CCDictElement* pElement = new CCDictElement(key, pObject);
    // The key bytes point into the element's own string, which never changes.
    HASH_ADD_KEYPTR(hh, m_pElements, pElement->m_strKey.data(),
                    static_cast<unsigned>(pElement->m_strKey.size()), pElement);
}

void CCDictionary::setObjectUnSafe(CCObject* pObject, const int key) {
    pObject->retain();
    CCDictElement* pElement = new CCDictElement(key, pObject);
    // uthash keeps a pointer to m_iKey inside the element, so the field must not change while the
    // element is linked.
    HASH_ADD_INT(m_pElements, m_iKey, pElement);
}

void CCDictionary::removeObjectsForKeys(CCArray* pKeyArray) {
    // A released object may be the last owner of this dictionary or of the
    // key list (a container holding the other): both live until the walk ends.
    retain();
    CC_SAFE_RETAIN(pKeyArray);
    CCObject* pObj = nullptr;
    CCARRAY_FOREACH(pKeyArray, pObj) {
        // Entries that are not CCString, boxed integers included, are skipped, so this removes
        // string keys only.
        CCString* pStr = dynamic_cast<CCString*>(pObj);
        if (pStr != nullptr) {
            removeObjectForKey(pStr->m_sString);
        }
    }
    CC_SAFE_RELEASE(pKeyArray);
    // May destroy this dictionary, so no member can be touched after it.
    release();
}

void CCDictionary::removeObjectForElement(CCDictElement* pElement) {
    // Lets removeObjectForKey pass on a failed lookup directly: removing an absent key does
    // nothing.
    if (pElement == nullptr) {
        return;
    }
    HASH_DEL(m_pElements, pElement);
    CCObject* pObject = pElement->m_pObject;
    delete pElement;
    // After the unlink: a destructor that looks at this dictionary finds a
    // consistent table.
    pObject->release();
}

void CCDictionary::removeAllObjects() {
    // The elements leave the dictionary before the first release: a released
    // object may be this dictionary's last owner, and the walk then goes on
    // over elements that no longer belong to it.
    CCDictElement* elements = m_pElements;
    // Destructors that look in here during the walk find an empty dictionary.
    m_pElements = nullptr;
    CCDictElement* pElement = nullptr;
    CCDictElement* pTmp = nullptr;
    // HASH_ITER fetches the next element into pTmp before the body runs, which is what allows the
    // current one to be deleted.
    HASH_ITER(hh, elements, pElement, pTmp) {
        HASH_DEL(elements, pElement);
        CCObject* pObject = pElement->m_pObject;
        delete pElement;
        ccReleaseHeld(pObject);
    }
}

// Builds a deep copy that the caller owns, with one reference and no autorelease. An empty source
// gives a copy whose key kind is still unknown.
CCObject* CCDictionary::copyWithZone(CCZone* pZone) {
    CCAssert(pZone == nullptr, "CCDictionary should not be inherited.");
    CC_UNUSED_PARAM(pZone);
    CCDictionary* pNewDict = new CCDictionary();
    // Marks this dictionary as being copied. If A holds dictionary B and B holds A, copying A
    // copies B, but the new B points to the original A instead of recursing.
    CCContainerCopyScope scope(this);
    CCDictElement* pElement = nullptr;
    CCDICT_FOREACH(this, pElement) {
        CCObject* pValue = pElement->m_pObject;
        CCObject* pCopy = CCContainerCopyScope::shares(pValue) ? nullptr : pValue->copy();
        // Boxed numbers and plain objects do not copy: share them.
        CCObject* pStored = pCopy != nullptr ? pCopy : pValue;
        if (m_eDictType == kCCDictStr) {
            pNewDict->setObject(pStored, pElement->m_strKey);
        } else if (m_eDictType == kCCDictInt) {
            pNewDict->setObject(pStored, pElement->m_iKey);
        }
        // setObject has retained the copy, so dropping the reference from copy() leaves the new
        // dictionary as its owner. For a shared value pCopy is null and there is nothing to give
        // back.
        CC_SAFE_RELEASE(pCopy);
    }
    return pNewDict;
}

void CCDictionary::acceptVisitor(CCDataVisitor& visitor) {
    // The static type of this selects the CCDictionary overload of visit.
    visitor.visit(this);
}

CCDictionary* CCDictionary::create() {
    CCDictionary* pRet = new CCDictionary();
    pRet->autorelease();
    return pRet;
}

CCDictionary* CCDictionary::createWithDictionary(CCDictionary* srcDict) {
    if (srcDict == nullptr) {
        return nullptr;
    }
    CCDictionary* pNewDict = static_cast<CCDictionary*>(srcDict->copy());
    pNewDict->autorelease();
    return pNewDict;
}

// Leaves the autorelease pool alone, since pools belong to the main thread; the caller must
// release the result.
CCDictionary* CCDictionary::createWithContentsOfFileThreadSafe(const char* pFileName) {
    if (pFileName == nullptr) {
        return nullptr;
    }
    return CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(pFileName);
}

CCDictionary* CCDictionary::createWithContentsOfFile(const char* pFileName) {
    CCDictionary* pRet = createWithContentsOfFileThreadSafe(pFileName);
    // Null when the name is null or the file yields no dictionary; there is then nothing to
    // autorelease.
    if (pRet != nullptr) {
        pRet->autorelease();
    }
    return pRet;
}

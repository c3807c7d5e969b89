// CCLuaValue.cpp: construction, copying and release of tagged values.
#include "CCLuaValue.h"

#include "base/CCObject.h"

// Builds, copies and frees tagged values whose type tag says which union member holds the payload.
// The factories start from a default int 0, set tag and payload, and return by value. Copying goes
// through copy(), destruction through release(), and assignment through release() and then copy().
// Strings, dictionaries and lists sit behind heap pointers that the value owns, so copying a
// nested dictionary copies the whole tree, while an engine object is shared by reference count.
CCLuaValue::CCLuaValue() : m_type(CCLuaValueTypeInt), m_ccobjectType(nullptr) { m_field.intValue = 0; }

CCLuaValue::CCLuaValue(const CCLuaValue& rhs) : m_type(CCLuaValueTypeInt), m_ccobjectType(nullptr) {
    m_field.intValue = 0;
    copy(rhs);
}

CCLuaValue& CCLuaValue::operator=(const CCLuaValue& rhs) {
    // Without this test a self-assignment would free the payload in release() and then read it in
    // copy().
    if (this != &rhs) {
        release();
        copy(rhs);
    }
    return *this;
}

CCLuaValue::~CCLuaValue() { release(); }

CCLuaValue CCLuaValue::intValue(int intValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeInt;
    value.m_field.intValue = intValue;
    return value;
}

CCLuaValue CCLuaValue::floatValue(float floatValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeFloat;
    value.m_field.floatValue = floatValue;
    return value;
}

CCLuaValue CCLuaValue::booleanValue(bool booleanValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeBoolean;
    value.m_field.booleanValue = booleanValue;
    return value;
}

CCLuaValue CCLuaValue::stringValue(const char* stringValue) {
    // Wrapping the text in std::string selects the overload below; a bare char pointer would call
    // this one again without end.
    return CCLuaValue::stringValue(std::string(stringValue != nullptr ? stringValue : ""));
}

CCLuaValue CCLuaValue::stringValue(const std::string& stringValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeString;
    value.m_field.stringValue = new std::string(stringValue);
    return value;
}

CCLuaValue CCLuaValue::dictValue(const CCLuaValueDict& dictValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeDict;
    value.m_field.dictValue = new CCLuaValueDict(dictValue);
    return value;
}

CCLuaValue CCLuaValue::arrayValue(const CCLuaValueArray& arrayValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeArray;
    value.m_field.arrayValue = new CCLuaValueArray(arrayValue);
    return value;
}

CCLuaValue CCLuaValue::ccobjectValue(CCObject* ccobjectValue, const char* typeName) {
    return CCLuaValue::ccobjectValue(ccobjectValue, std::string(typeName != nullptr ? typeName : "CCObject"));
}

CCLuaValue CCLuaValue::ccobjectValue(CCObject* ccobjectValue, const std::string& typeName) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeCCObject;
    value.m_field.ccobjectValue = ccobjectValue;
    if (ccobjectValue != nullptr) ccobjectValue->retain();
    // Allocated even when the object is null, because copy() and getCCObjectTypename() dereference
    // it for this tag without a check.
    value.m_ccobjectType = new std::string(typeName);
    return value;
}

// Overwrites the fields without freeing them, so the value must own nothing on entry: a fresh one,
// or one just released.
void CCLuaValue::copy(const CCLuaValue& rhs) {
    m_type = rhs.m_type;
    // Enough for numbers and booleans. For an owning tag both values share one pointer until the
    // switch puts a separate copy in its place.
    m_field = rhs.m_field;
    m_ccobjectType = nullptr;
    switch (m_type) {
        case CCLuaValueTypeString:
            m_field.stringValue = new std::string(*rhs.m_field.stringValue);
            break;
        case CCLuaValueTypeDict:
            m_field.dictValue = new CCLuaValueDict(*rhs.m_field.dictValue);
            break;
        case CCLuaValueTypeArray:
            m_field.arrayValue = new CCLuaValueArray(*rhs.m_field.arrayValue);
            break;
        case CCLuaValueTypeCCObject:
            if (m_field.ccobjectValue != nullptr) m_field.ccobjectValue->retain();
            m_ccobjectType = new std::string(*rhs.m_ccobjectType);
            break;
        default:
            break;
    }
}

void CCLuaValue::release() {
    switch (m_type) {
        case CCLuaValueTypeString:
            delete m_field.stringValue;
            break;
        case CCLuaValueTypeDict:
            delete m_field.dictValue;
            break;
        case CCLuaValueTypeArray:
            delete m_field.arrayValue;
            break;
        case CCLuaValueTypeCCObject:
            if (m_field.ccobjectValue != nullptr) m_field.ccobjectValue->release();
            delete m_ccobjectType;
            break;
        default:
            break;
    }
    // Back to int 0, which owns nothing, so a further release() frees nothing twice.
    m_type = CCLuaValueTypeInt;
    m_field.intValue = 0;
    m_ccobjectType = nullptr;
}

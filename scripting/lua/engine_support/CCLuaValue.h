// CCLuaValue.h: a tagged value that the Lua stack can push: a number, boolean,
// string, engine object, or a dictionary or list of such values.
#ifndef SCRIPTING_LUA_CCLUAVALUE_H
#define SCRIPTING_LUA_CCLUAVALUE_H

#include <list>
#include <map>
#include <string>

class CCObject;
class CCLuaValue;

typedef std::map<std::string, CCLuaValue> CCLuaValueDict;
typedef std::list<CCLuaValue> CCLuaValueArray;

enum CCLuaValueType {
    CCLuaValueTypeInt = 0,
    CCLuaValueTypeFloat,
    CCLuaValueTypeBoolean,
    CCLuaValueTypeString,
    CCLuaValueTypeDict,
    CCLuaValueTypeArray,
    CCLuaValueTypeCCObject
};

union CCLuaValueField {
    int intValue;
    float floatValue;
    bool booleanValue;
    std::string* stringValue;
    CCLuaValueDict* dictValue;
    CCLuaValueArray* arrayValue;
    CCObject* ccobjectValue;
};

// A value owns its string, dictionary and list (copies copy them) and holds a
// reference to its engine object.
class CCLuaValue {
public:
    static CCLuaValue intValue(int intValue);
    static CCLuaValue floatValue(float floatValue);
    static CCLuaValue booleanValue(bool booleanValue);
    static CCLuaValue stringValue(const char* stringValue);
    static CCLuaValue stringValue(const std::string& stringValue);
    static CCLuaValue dictValue(const CCLuaValueDict& dictValue);
    static CCLuaValue arrayValue(const CCLuaValueArray& arrayValue);
    // typeName: the Lua type the object is pushed under.
    static CCLuaValue ccobjectValue(CCObject* ccobjectValue, const char* typeName);
    static CCLuaValue ccobjectValue(CCObject* ccobjectValue, const std::string& typeName);

    CCLuaValue();
    CCLuaValue(const CCLuaValue& rhs);
    CCLuaValue& operator=(const CCLuaValue& rhs);
    ~CCLuaValue();

    CCLuaValueType getType() const { return m_type; }
    const std::string& getCCObjectTypename() const { return *m_ccobjectType; }

    int intValue() const { return m_field.intValue; }
    float floatValue() const { return m_field.floatValue; }
    bool booleanValue() const { return m_field.booleanValue; }
    const std::string& stringValue() const { return *m_field.stringValue; }
    const CCLuaValueDict& dictValue() const { return *m_field.dictValue; }
    const CCLuaValueArray& arrayValue() const { return *m_field.arrayValue; }
    CCObject* ccobjectValue() const { return m_field.ccobjectValue; }

private:
    void copy(const CCLuaValue& rhs);
    void release();

    CCLuaValueField m_field;
    CCLuaValueType m_type;
    std::string* m_ccobjectType;
};

#endif

// ArmatureJsonValue.h: forgiving typed lookups into a parsed JSON export. A key
// that is missing or of the wrong kind gives the caller's default; numbers out
// of range are clamped rather than trusted, since exports arrive with hot updates.
#ifndef EXTENSIONS_ARMATURE_UTILS_ARMATUREJSONVALUE_H
#define EXTENSIONS_ARMATURE_UTILS_ARMATUREJSONVALUE_H

#include <cstddef>
#include <string>

#include <json/value.h>

namespace armature_json {

// Parses exactly length bytes into root. False for a document that does not
// parse (cut short, say): root is then null and error says where the parser
// stopped and why ("line 3, column 7: ..."). An empty text gives false with an
// empty error.
bool parse(const char* text, std::size_t length, Json::Value& root, std::string& error);

// The member, or null when value is no object or has no such member.
const Json::Value* member(const Json::Value& value, const char* key);

// Numbers (truncated toward zero, clamped to 32 bits) and booleans (1 or 0).
int intValue(const Json::Value& value, const char* key, int defaultValue);
// Numbers (clamped to the float range) and booleans.
float floatValue(const Json::Value& value, const char* key, float defaultValue);
// JSON booleans only.
bool boolValue(const Json::Value& value, const char* key, bool defaultValue);
// Strings only; false leaves out untouched.
bool stringValue(const Json::Value& value, const char* key, std::string& out);

// Elements of an array, members of an object, 0 for anything else.
unsigned int arrayCount(const Json::Value& value, const char* key);
// Element index of the array under key when it is an object, an array or
// null; else null.
const Json::Value* arrayItem(const Json::Value& value, const char* key, unsigned int index);
// Element index of the array under key when it is a string.
bool arrayString(const Json::Value& value, const char* key, unsigned int index, std::string& out);

}  // namespace armature_json

#endif

// ArmatureJsonValue.cpp: typed lookups with defaults over jsoncpp values.
#include "armature/utils/ArmatureJsonValue.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include <json/reader.h>

namespace armature_json {

namespace {
// The parser's first complaint, "* Line 3, Column 7\n  Missing ',' ...\n",
// as one line: "line 3, column 7: Missing ',' ...".
std::string firstError(const std::string& errors) {
    // The loop ends at the first line that is neither blank nor the position, so only one reason
    // is kept and later errors are left out. If the text does not open with a position, its first
    // line becomes the reason and place stays empty.
    std::string place;
    std::string what;
    std::size_t start = 0;
    while (start < errors.size() && what.empty()) {
        std::size_t end = errors.find('\n', start);
        if (end == std::string::npos) end = errors.size();
        std::string line = errors.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" *");
        if (first == std::string::npos) continue;
        line = line.substr(first);
        if (place.empty() && line.compare(0, 5, "Line ") == 0) {
            // Lowers the first letter by replacing it; the 9 below is the length of ", Column "
            // with both its spaces.
            place = "l" + line.substr(1);
            const std::size_t column = place.find(", Column ");
            if (column != std::string::npos) place.replace(column, 9, ", column ");
        } else {
            what = line;
        }
    }
    if (place.empty()) return what.empty() ? std::string("no reason given") : what;
    return what.empty() ? place : place + ": " + what;
}
}  // namespace

bool parse(const char* text, std::size_t length, Json::Value& root, std::string& error) {
    // Reset before the checks, so that an early return does not leave an earlier document in root.
    root = Json::Value();
    error.clear();
    if (text == nullptr || length == 0) return false;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // What the parser read before an error is dropped: half a document would
    // load as a smaller one that is not what was written.
    try {
        if (reader->parse(text, text + length, &root, &errors)) return true;
        error = firstError(errors);
    } catch (const std::exception&) {
        // The parser's one throw: its depth limit.
        error = "nested deeper than the parser allows";
    }
    root = Json::Value();
    return false;
}

const Json::Value* member(const Json::Value& value, const char* key) {
    // The kind is checked first because find() is not meant for numbers, strings or arrays. A
    // member whose value is JSON null is still found: the result is then a pointer to a null
    // value, which the typed lookups below reject by its type. The pointer refers into value and
    // lasts only as long as that tree is unchanged.
    if (!value.isObject() || key == nullptr) return nullptr;
    return value.find(key, key + std::strlen(key));
}

namespace {
// A number written as a string, such as "5", does not count, so the callers fall back to their
// default.
bool isNumeric(const Json::Value& v) {
    switch (v.type()) {
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
        case Json::booleanValue:
            return true;
        default:
            return false;
    }
}

// Reads integers at their widest, so a 64-bit number does not fail jsoncpp's range check for int;
// beyond 2 to the 53rd the double is rounded, which the clamping callers can bear.
double asDouble(const Json::Value& v) {
    switch (v.type()) {
        case Json::intValue:
            return static_cast<double>(v.asLargestInt());
        case Json::uintValue:
            return static_cast<double>(v.asLargestUInt());
        case Json::realValue:
            return v.asDouble();
        case Json::booleanValue:
            return v.asBool() ? 1.0 : 0.0;
        default:
            return 0.0;
    }
}
}  // namespace

int intValue(const Json::Value& value, const char* key, int defaultValue) {
    const Json::Value* m = member(value, key);
    if (m == nullptr || !isNumeric(*m)) return defaultValue;
    // 2.9 gives 2, -2.9 gives -2 and 3000000000 gives INT_MAX. A double holds both int limits
    // exactly, so the comparisons are precise; the negated one also catches NaN, which would fail
    // a plain less-than test and reach the cast.
    const double d = std::trunc(asDouble(*m));
    if (!(d >= static_cast<double>(INT_MIN))) return INT_MIN;
    if (d > static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(d);
}

float floatValue(const Json::Value& value, const char* key, float defaultValue) {
    const Json::Value* m = member(value, key);
    if (m == nullptr || !isNumeric(*m)) return defaultValue;
    const double d = asDouble(*m);
    // Clamped before the cast, since converting a double beyond the float range is undefined:
    // 1e300 gives FLT_MAX.
    if (d > static_cast<double>(FLT_MAX)) return FLT_MAX;
    if (d < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(d);
}

bool boolValue(const Json::Value& value, const char* key, bool defaultValue) {
    const Json::Value* m = member(value, key);
    // Stricter than intValue(), which reads true as 1: here a 1 or a "true" in quotes gives the
    // default.
    if (m == nullptr || !m->isBool()) return defaultValue;
    return m->asBool();
}

bool stringValue(const Json::Value& value, const char* key, std::string& out) {
    const Json::Value* m = member(value, key);
    if (m == nullptr || !m->isString()) return false;
    out = m->asString();
    return true;
}

unsigned int arrayCount(const Json::Value& value, const char* key) {
    const Json::Value* m = member(value, key);
    if (m == nullptr) return 0;
    // The count of an object is no bound for arrayItem() or arrayString(), which accept arrays
    // only: {"a": 1, "b": 2} counts 2, yet both refuse index 0.
    if (m->isArray() || m->isObject()) return m->size();
    return 0;
}

const Json::Value* arrayItem(const Json::Value& value, const char* key, unsigned int index) {
    const Json::Value* m = member(value, key);
    // The index is tested here because jsoncpp's const operator[] answers an index past the end
    // with a null value, which would pass below as a null element.
    if (m == nullptr || !m->isArray() || index >= m->size()) return nullptr;
    const Json::Value& item = (*m)[static_cast<Json::ArrayIndex>(index)];
    // In [{}, 5, null], index 1 gives a null pointer, while index 2 gives a pointer to a null
    // value, in which each keyed lookup then finds nothing.
    if (item.isObject() || item.isArray() || item.isNull()) return &item;
    return nullptr;
}

bool arrayString(const Json::Value& value, const char* key, unsigned int index, std::string& out) {
    const Json::Value* m = member(value, key);
    if (m == nullptr || !m->isArray() || index >= m->size()) return false;
    const Json::Value& item = (*m)[static_cast<Json::ArrayIndex>(index)];
    // Tested first because asString() would also convert a number, turning 5 into "5".
    if (!item.isString()) return false;
    out = item.asString();
    return true;
}

}  // namespace armature_json

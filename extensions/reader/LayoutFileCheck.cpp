// LayoutFileCheck.cpp: the kinds of the keys each widget class reads, and the
// lines about a document's mistakes.
#include "reader/LayoutFileCheck.h"

#include <json/json.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "reader/CSJsonDictionary.h"
#include "support/ccNumberText.h"

namespace {

// kInteger: a number the reader takes as an int; kNumber: one it takes as a float.
enum Kind { kNumber, kInteger, kBoolean, kString, kObject };
// Which documents read a key: both formats, or only the current or older one.
enum Format { kBoth, kCurrent, kOlder };

// One row of a key table. Each table ends with a row whose name is null, and the loops over a
// table run until they meet it, so a new table needs that last row too.
struct Key {
    const char* name;
    // Picks the test in wrongKind and the limits in beyondRange: kInteger is held to the int
    // range, kNumber to the float range.
    Kind kind;
    // A key the document's format does not read is not checked for kind or range, though it still
    // counts when an image is looked for under the other format's name.
    Format format;
    // A current-format image object: the key that names its image in older
    // files.
    const char* olderName;
};

// The keys of the groups of options, as the reader reads them.
const Key kCommon[] = {
    {"ignoreSize", kBoolean, kBoth, nullptr}, {"width", kNumber, kBoth, nullptr},
    {"height", kNumber, kBoth, nullptr},      {"tag", kInteger, kBoth, nullptr},
    {"actiontag", kInteger, kBoth, nullptr},   {"touchAble", kBoolean, kBoth, nullptr},
    {"name", kString, kBoth, nullptr},        {"x", kNumber, kBoth, nullptr},
    {"y", kNumber, kBoth, nullptr},           {"scaleX", kNumber, kBoth, nullptr},
    {"scaleY", kNumber, kBoth, nullptr},      {"rotation", kNumber, kBoth, nullptr},
    {"visible", kBoolean, kBoth, nullptr},    {"ZOrder", kInteger, kBoth, nullptr},
    {"opacity", kInteger, kBoth, nullptr},     {"colorR", kInteger, kBoth, nullptr},
    {"colorG", kInteger, kBoth, nullptr},      {"colorB", kInteger, kBoth, nullptr},
    {"anchorPointX", kNumber, kBoth, nullptr}, {"anchorPointY", kNumber, kBoth, nullptr},
    {"flipX", kBoolean, kBoth, nullptr},      {"flipY", kBoolean, kBoth, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};
// Kept apart from the class tables so that several classes can list the same group.
const Key kCapInsets[] = {
    {"capInsetsX", kNumber, kBoth, nullptr},     {"capInsetsY", kNumber, kBoth, nullptr},
    {"capInsetsWidth", kNumber, kBoth, nullptr}, {"capInsetsHeight", kNumber, kBoth, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};
// Marked kCurrent, so a text under "capInsetsX" of a loading bar gets a line in a current file and
// none in an older one.
const Key kCapInsetsCurrent[] = {  // a loading bar has no nine-slice image in older files
    {"capInsetsX", kNumber, kCurrent, nullptr},     {"capInsetsY", kNumber, kCurrent, nullptr},
    {"capInsetsWidth", kNumber, kCurrent, nullptr}, {"capInsetsHeight", kNumber, kCurrent, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};
const Key kScale9Size[] = {
    {"scale9Width", kNumber, kBoth, nullptr}, {"scale9Height", kNumber, kBoth, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};
const Key kMerged[] = {
    {"useMergedTexture", kBoolean, kOlder, nullptr}, {nullptr, kNumber, kBoth, nullptr},
};
const Key kClip[] = {
    {"clipAble", kBoolean, kBoth, nullptr}, {nullptr, kNumber, kBoth, nullptr},
};
// The image stands here twice: the object row names its older key through olderName, and the older
// key has its own row so that its kind is checked in older files.
const Key kPanel[] = {
    {"backGroundScale9Enable", kBoolean, kBoth, nullptr},
    {"bgColorR", kInteger, kBoth, nullptr},
    {"bgColorG", kInteger, kBoth, nullptr},
    {"bgColorB", kInteger, kBoth, nullptr},
    {"bgStartColorR", kInteger, kBoth, nullptr},
    {"bgStartColorG", kInteger, kBoth, nullptr},
    {"bgStartColorB", kInteger, kBoth, nullptr},
    {"bgEndColorR", kInteger, kBoth, nullptr},
    {"bgEndColorG", kInteger, kBoth, nullptr},
    {"bgEndColorB", kInteger, kBoth, nullptr},
    {"vectorX", kNumber, kBoth, nullptr},
    {"vectorY", kNumber, kBoth, nullptr},
    {"bgColorOpacity", kInteger, kBoth, nullptr},
    {"colorType", kInteger, kBoth, nullptr},
    {"backGroundImageData", kObject, kCurrent, "backGroundImage"},
    {"backGroundImage", kString, kOlder, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};
// "direction" is a kNumber here but a kInteger in kLoadingBar. A value of 3000000000 therefore
// passes here, while for a loading bar it is reported as beyond the int range.
const Key kScrollView[] = {
    {"innerWidth", kNumber, kBoth, nullptr}, {"innerHeight", kNumber, kBoth, nullptr},
    {"direction", kNumber, kBoth, nullptr},  {nullptr, kNumber, kBoth, nullptr},
};
const Key kDragPanel[] = {
    {"bounceEnable", kBoolean, kBoth, nullptr}, {"innerWidth", kNumber, kBoth, nullptr},
    {"innerHeight", kNumber, kBoth, nullptr},   {nullptr, kNumber, kBoth, nullptr},
};
const Key kTextField[] = {
    {"placeHolder", kString, kBoth, nullptr},       {"text", kString, kBoth, nullptr},
    {"fontSize", kInteger, kBoth, nullptr},          {"fontName", kString, kBoth, nullptr},
    {"touchSizeWidth", kNumber, kBoth, nullptr},    {"touchSizeHeight", kNumber, kBoth, nullptr},
    {"maxLengthEnable", kBoolean, kBoth, nullptr},  {"maxLength", kInteger, kBoth, nullptr},
    {"passwordEnable", kBoolean, kBoth, nullptr},   {"passwordStyleText", kString, kBoth, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};
// A row with an olderName is compared with that key in both formats: "normalData" in an older file
// skips the kind check, but is still reported when it is an object and "normal" is absent.
const Key kButton[] = {
    {"scale9Enable", kBoolean, kBoth, nullptr},    {"normalData", kObject, kCurrent, "normal"},
    {"pressedData", kObject, kCurrent, "pressed"}, {"disabledData", kObject, kCurrent, "disabled"},
    {"normal", kString, kOlder, nullptr},          {"pressed", kString, kOlder, nullptr},
    {"disabled", kString, kOlder, nullptr},        {nullptr, kNumber, kBoth, nullptr},
};
const Key kTextButton[] = {
    {"text", kString, kBoth, nullptr},       {"textColorR", kInteger, kBoth, nullptr},
    {"textColorG", kInteger, kBoth, nullptr}, {"textColorB", kInteger, kBoth, nullptr},
    {"fontSize", kInteger, kBoth, nullptr},   {"fontName", kString, kBoth, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};
const Key kCheckBox[] = {
    {"backGroundBoxData", kObject, kCurrent, "backGroundBox"},
    {"backGroundBoxSelectedData", kObject, kCurrent, "backGroundBoxSelected"},
    {"frontCrossData", kObject, kCurrent, "frontCross"},
    {"backGroundBoxDisabledData", kObject, kCurrent, "backGroundBoxDisabled"},
    {"frontCrossDisabledData", kObject, kCurrent, "frontCrossDisabled"},
    {"backGroundBox", kString, kOlder, nullptr},
    {"backGroundBoxSelected", kString, kOlder, nullptr},
    {"frontCross", kString, kOlder, nullptr},
    {"backGroundBoxDisabled", kString, kOlder, nullptr},
    {"frontCrossDisabled", kString, kOlder, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};
const Key kLabel[] = {
    {"touchScaleEnable", kBoolean, kBoth, nullptr}, {"text", kString, kBoth, nullptr},
    {"fontSize", kInteger, kBoth, nullptr},          {"fontName", kString, kBoth, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};
const Key kTextArea[] = {
    {"text", kString, kBoth, nullptr},       {"fontSize", kInteger, kBoth, nullptr},
    {"fontName", kString, kBoth, nullptr},   {"areaWidth", kNumber, kBoth, nullptr},
    {"areaHeight", kNumber, kBoth, nullptr}, {"hAlignment", kInteger, kBoth, nullptr},
    {"vAlignment", kInteger, kBoth, nullptr}, {nullptr, kNumber, kBoth, nullptr},
};
const Key kLabelAtlas[] = {
    {"stringValue", kString, kBoth, nullptr},  {"charMapFileData", kObject, kCurrent, "charMapFile"},
    {"charMapFile", kString, kOlder, nullptr}, {"itemWidth", kInteger, kBoth, nullptr},
    {"itemHeight", kInteger, kBoth, nullptr},   {"startCharMap", kString, kBoth, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};
const Key kLabelBMFont[] = {
    {"fileNameData", kObject, kCurrent, "fileName"}, {"fileName", kString, kOlder, nullptr},
    {"text", kString, kBoth, nullptr},               {nullptr, kNumber, kBoth, nullptr},
};
const Key kLoadingBar[] = {
    {"textureData", kObject, kCurrent, "texture"}, {"texture", kString, kOlder, nullptr},
    {"scale9Enable", kBoolean, kCurrent, nullptr}, {"direction", kInteger, kBoth, nullptr},
    {"percent", kInteger, kBoth, nullptr},          {nullptr, kNumber, kBoth, nullptr},
};
const Key kImageView[] = {
    {"scale9Enable", kBoolean, kBoth, nullptr}, {"fileNameData", kObject, kCurrent, "fileName"},
    {"fileName", kString, kOlder, nullptr},     {nullptr, kNumber, kBoth, nullptr},
};
// "progressBarData" pairs with "progressBarFileName", not with "progressBar": the older name does
// not follow from the current one by dropping "Data", which is why each row spells it out.
const Key kSlider[] = {
    {"barTextureScale9Enable", kBoolean, kBoth, nullptr},
    {"length", kNumber, kBoth, nullptr},
    {"barFileNameData", kObject, kCurrent, "barFileName"},
    {"barFileName", kString, kOlder, nullptr},
    {"ballNormalData", kObject, kCurrent, "ballNormal"},
    {"ballPressedData", kObject, kCurrent, "ballPressed"},
    {"ballDisabledData", kObject, kCurrent, "ballDisabled"},
    {"ballNormal", kString, kOlder, nullptr},
    {"ballPressed", kString, kOlder, nullptr},
    {"ballDisabled", kString, kOlder, nullptr},
    {"percent", kInteger, kBoth, nullptr},
    {"progressBarData", kObject, kCurrent, "progressBarFileName"},
    {"progressBarFileName", kString, kOlder, nullptr},
    {nullptr, kNumber, kBoth, nullptr},
};

// The keys each class reads besides the common ones, by group.
struct ClassKeys {
    // Compared with strcmp, so the case of the letters counts.
    const char* className;
    // Unused places are null and are skipped. A class that needs a sixth group needs a longer
    // array here and another entry in the list that checkOptions builds from these places.
    const Key* groups[5];
};

// A class without a row gets no option checks at all, not even of the common keys. The order of
// the groups is the order in which the lines about a widget come out, after those for the common
// keys.
const ClassKeys kClassKeys[] = {
    {"Button", {kButton, kCapInsets, kScale9Size, kMerged, nullptr}},
    {"TextButton", {kButton, kCapInsets, kScale9Size, kMerged, kTextButton}},
    {"CheckBox", {kCheckBox, kMerged, nullptr, nullptr, nullptr}},
    {"Label", {kLabel, nullptr, nullptr, nullptr, nullptr}},
    {"TextArea", {kTextArea, nullptr, nullptr, nullptr, nullptr}},
    {"TextField", {kTextField, nullptr, nullptr, nullptr, nullptr}},
    {"LabelAtlas", {kLabelAtlas, nullptr, nullptr, nullptr, nullptr}},
    {"LabelBMFont", {kLabelBMFont, nullptr, nullptr, nullptr, nullptr}},
    {"LoadingBar", {kLoadingBar, kCapInsetsCurrent, kMerged, nullptr, nullptr}},
    {"ImageView", {kImageView, kCapInsets, kScale9Size, kMerged, nullptr}},
    {"Slider", {kSlider, kMerged, nullptr, nullptr, nullptr}},
    {"Panel", {kClip, kPanel, kCapInsets, kMerged, nullptr}},
    {"PageView", {kClip, kPanel, kCapInsets, kMerged, nullptr}},
    {"ScrollView", {kPanel, kCapInsets, kMerged, kScrollView, nullptr}},
    {"DragPanel", {kPanel, kCapInsets, kMerged, kDragPanel, nullptr}},
};

// The words are made to follow "is" in a line, as in "width" is a text. A boolean gives its own
// value, since true or false tells the reader of the log more than the name of the kind.
const char* kindName(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue: return "null";
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue: return "a number";
        case Json::stringValue: return "a text";
        case Json::booleanValue: return value.asBool() ? "true" : "false";
        case Json::arrayValue: return "an array";
        case Json::objectValue: return "an object";
    }
    return "a value";
}

// A boolean counts as a number because the number lookups take it as 1 or 0. Integers too wide for
// 32 bits also count, through isDouble; it is beyondRange that reports those.
bool isNumeric(const Json::Value& value) {
    return value.isInt() || value.isUInt() || value.isDouble() || value.isBool();
}

// What the reader makes of a value of the wrong kind, for the line.
const char* wrongKind(Kind kind, const Json::Value& value) {
    // Null means nothing to report; otherwise the result is the end of the line that checkOptions
    // writes. A null value passes for a text or an object but not for a number or boolean:
    // "width": null is reported, "text": null is not.
    switch (kind) {
        case kNumber:
        case kInteger:
            return isNumeric(value) ? nullptr : "wanted a number; read as 0";
        case kBoolean:
            // Stricter than the number case: true passes where a number is wanted, but 1 does not
            // pass where a boolean is wanted.
            return value.isBool() ? nullptr : "wanted true or false; read as false";
        case kString:
            return value.isString() || value.isNull() ? nullptr : "wanted a text; not used";
        case kObject:
            return value.isObject() || value.isNull()
                       ? nullptr
                       : "wanted an object such as {\"path\": \"a.png\", \"resourceType\": 0}; no image";
    }
    return nullptr;
}

// Whether a number of the right kind is beyond what the reader converts it
// to (an int, or a float), which reads it as 0.
bool beyondRange(Kind kind, const Json::Value& value) {
    // checkOptions comes here for text and object keys as well, and asDouble does not take an
    // object, so these leave before the conversion. A boolean is 1 or 0 and fits both ranges.
    if (!isNumeric(value) || value.isBool()) return false;
    const double number = value.asDouble();
    // Must come before the comparisons: with a NaN they would all be false and the value would
    // pass as in range.
    if (!std::isfinite(number)) return true;
    if (kind == kInteger) {
        // The fraction is dropped first, as the int lookup does: 2147483647.9 becomes 2147483647
        // and passes, while 2147483648 is reported. A double holds both int limits exactly, so the
        // comparison does not round.
        const double whole = std::trunc(number);
        return whole < static_cast<double>(INT_MIN) || whole > static_cast<double>(INT_MAX);
    }
    // The float reading rounds from here on to infinity, which it reads as 0.
    return kind == kNumber && std::fabs(number) >= 3.4028235677973366e38;
}

// The member of an object, or null.
const Json::Value* member(const Json::Value& object, const char* key) {
    // jsoncpp allows isMember only on an object or null, so an array or a text must be turned away
    // first. A key that is present with the value null still gives a pointer, which lets callers
    // tell it from a missing key.
    if (!object.isObject() || !object.isMember(key)) return nullptr;
    // Points into the document's own value, so it holds only as long as that object is neither
    // changed nor destroyed.
    return &object[key];
}

// A number as the document wrote it, near enough: 1e+39, 4294967296.
std::string numberText(const Json::Value& value) {
    // Whole numbers within the 64-bit ranges are written digit by digit, up to
    // 18446744073709551615. A larger one, such as 1e+39, goes on to the form for reals below.
    if (value.isInt64()) return std::to_string(value.asInt64());
    if (value.isUInt64()) return std::to_string(value.asUInt64());
    // With a point, as the document has it, whatever locale a script set.
    const ccCNumbersScope cNumbers;
    char text[32];
    // Seventeen digits are enough to give any finite double back exactly, but they also show its
    // rounding: 0.1 comes out as 0.10000000000000001. The longest such text has 24 characters, so
    // it fits.
    std::snprintf(text, sizeof text, "%.17g", value.asDouble());
    // The shortest of the two readings that gives the same number back.
    char shorter[32];
    // Six digits: 1e+39 reads back as the same double and is printed so, where the long form would
    // be 9.9999999999999994e+38. A number that needs more digits fails the comparison and keeps
    // the long form.
    std::snprintf(shorter, sizeof shorter, "%g", value.asDouble());
    return ccReadReal(shorter, nullptr) == value.asDouble() ? shorter : text;
}

bool isVersionText(const std::string& text) {
    int parts = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        // An empty run of digits, as at the start of ".1.0.0" or between the points of "1..0.0".
        if (i == start) return false;
        ++parts;
        if (i == text.size()) break;
        if (text[i] != '.') return false;
        ++i;
        // A point at the very end. Without this test "1.0.0.0." would leave the loop with four
        // parts counted and pass.
        if (i == text.size()) return false;
    }
    return parts == 4;
}

}  // namespace

// Comes before the checks of a file, so that their lines carry its name. It also sets m_older back
// to false, so a caller that finds an older file has to set it after this call.
void LayoutFileCheck::beginRead(const std::string& fileName) {
    m_log = std::make_unique<CCDataFileLog>("CCSGUIReader: " + fileName);
    clearWidget();
    m_older = false;
}

// Drops the log, so a line said after this and before the next beginRead goes to a new log that
// has no file name.
void LayoutFileCheck::endRead() {
    clearWidget();
    m_log.reset();
}

// Names the widget that the following lines are about, such as Button "ok", from its class and the
// name in its options. Without a text "classname", or with a null node, it is called "the widget".
void LayoutFileCheck::setWidget(const std::string* path, const cs::CSJsonDictionary* node) {
    const Json::Value* value = node != nullptr ? &node->value() : nullptr;
    const Json::Value* className = value != nullptr ? member(*value, "classname") : nullptr;
    const Json::Value* options = value != nullptr ? member(*value, "options") : nullptr;
    const Json::Value* name = options != nullptr ? member(*options, "name") : nullptr;
    m_widget.clear();
    if (className != nullptr && className->isString()) {
        m_widget = className->asString();
        if (name != nullptr && name->isString()) m_widget += " \"" + name->asString() + "\"";
    } else {
        m_widget = "the widget";
    }
    // The pointer is kept, not a copy: the string must outlive every say until the next setWidget
    // or clearWidget, and a change to it shows in later lines. With null, lines leave out both
    // widget and place.
    m_path = path;
}

void LayoutFileCheck::say(const char* format, ...) {
    // A longer line is cut to 1023 characters by vsnprintf, which can happen when a document holds
    // a very long text.
    char message[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof(message), format, ap);
    va_end(ap);
    // A dictionary built outside a file read has no file name.
    if (m_log == nullptr) m_log = std::make_unique<CCDataFileLog>("CCSGUIReader: (layout dictionary)");
    if (m_path == nullptr) {
        // The finished line is passed as an argument, not as the format: it can contain a percent
        // sign taken from the document, which would otherwise be read as a conversion.
        m_log->say("%s", message);
    } else {
        m_log->say("%s (%s at %s)", message, m_widget.c_str(), m_path->c_str());
    }
}

// Returns false when there is no object to read, after saying why. Other mistakes get their lines
// and the check goes on, so that one read reports as many of them as it can.
bool LayoutFileCheck::checkDocument(const cs::CSJsonDictionary& document) {
    const cs::CSJsonTextPlace& error = document.getParseError();
    // Looked at before the root: a text that failed to parse leaves an empty dictionary, and a
    // line about that value would hide the place of the real mistake.
    if (error.line != 0) {
        say("not valid JSON at line %d, column %d (%s); no widget", error.line, error.column, error.what.c_str());
        return false;
    }
    const Json::Value& root = document.value();
    if (!root.isObject()) {
        say("the document is %s, wanted an object; no widget", kindName(root));
        return false;
    }
    const cs::CSJsonTextPlace& ignored = document.getIgnoredText();
    if (ignored.line != 0) {
        say("text after the end of the document at line %d, column %d is ignored (a closing bracket too many?)",
            ignored.line, ignored.column);
    }
    // A missing version gets no line, but a null one does, being no text. A text of the wrong form
    // is only reported; it does not stop the check.
    if (const Json::Value* version = member(root, "version")) {
        if (!version->isString()) {
            say("\"version\" is %s, wanted a text such as \"1.0.0.0\"; read as an older file", kindName(*version));
        } else if (!isVersionText(version->asString())) {
            say("\"version\" \"%s\" is not four numbers such as \"1.0.0.0\"", version->asCString());
        }
    }
    if (const Json::Value* textures = member(root, "textures")) {
        if (!textures->isArray()) {
            say("\"textures\" is %s, wanted an array of sprite-sheet names; none loaded", kindName(*textures));
        } else {
            for (Json::ArrayIndex i = 0; i < textures->size(); ++i) {
                const Json::Value& entry = (*textures)[i];
                if (!entry.isString()) {
                    say("\"textures\"[%u] is %s, wanted a sprite-sheet name; skipped", i, kindName(entry));
                }
            }
        }
    }
    const Json::Value* tree = member(root, "widgetTree");
    if (tree == nullptr) {
        say("no \"widgetTree\"; no widget");
    } else if (!tree->isObject()) {
        say("\"widgetTree\" is %s, wanted a widget object; no widget", kindName(*tree));
    }
    // True even when the tree is missing or of the wrong kind: the line above has already said
    // that no widget comes of it.
    return true;
}

// Checks one node and the kinds of its direct children; what is inside a child is left to a call
// for that child. The result is false only when the node is no object, so a node without a
// "classname" still gives true.
bool LayoutFileCheck::checkNode(const cs::CSJsonDictionary& node) {
    const Json::Value& value = node.value();
    // No line here: a child of the wrong kind is named in its parent's loop below, and a wrong
    // "widgetTree" in checkDocument.
    if (!value.isObject()) return false;
    const Json::Value* className = member(value, "classname");
    if (className == nullptr) {
        say("no \"classname\"; the widget and its children are left out");
    } else if (!className->isString()) {
        say("\"classname\" is %s, wanted a class name such as \"Panel\"; the widget and its children are left out",
            kindName(*className));
    }
    const Json::Value* options = member(value, "options");
    if (options != nullptr && !options->isObject() && !options->isNull()) {
        say("\"options\" is %s, wanted an object; every option reads as missing", kindName(*options));
    }
    if (const Json::Value* children = member(value, "children")) {
        // Null counts as no children. It goes on to the loop, where its size is 0 and nothing
        // runs.
        if (!children->isArray() && !children->isNull()) {
            say("\"children\" is %s, wanted an array of widgets; no child read", kindName(*children));
        } else {
            for (Json::ArrayIndex i = 0; i < children->size(); ++i) {
                const Json::Value& child = (*children)[i];
                if (!child.isObject()) {
                    say("\"children\"[%u] is %s, wanted a widget object; left out", i, kindName(child));
                }
            }
        }
    }
    return true;
}

// Finds the class's groups, joins them with the common keys into one list, then checks each key's
// kind, its range and, for images, the two formats' names. Keys that are in no table are not
// reported, so a misspelt option goes unmentioned.
void LayoutFileCheck::checkOptions(const char* className, const cs::CSJsonDictionary* dictionary) {
    const ClassKeys* keys = nullptr;
    for (const ClassKeys& entry : kClassKeys) {
        if (className != nullptr && std::strcmp(entry.className, className) == 0) keys = &entry;
    }
    // This also catches a null className, which the strcmp calls at the end rely on.
    if (keys == nullptr) return;
    // Stands in for a null dictionary: it has no members, so every key reads as missing and only
    // the lines about missing keys can come out.
    static const Json::Value kNothing;
    const Json::Value& options = dictionary != nullptr ? dictionary->value() : kNothing;
    const char* const format = m_older ? "older files (no \"version\", or one below 0.2.5.0)"
                                       : "files of version 0.2.5.0 or later";

    // The first row for a name wins, so a key listed in two groups of a class is checked and
    // reported once, by the row of the earlier group.
    std::set<std::string> seen;
    std::vector<const Key*> classKeys;
    const Key* const groups[] = {kCommon,         keys->groups[0], keys->groups[1],
                                 keys->groups[2], keys->groups[3], keys->groups[4]};
    for (const Key* group : groups) {
        for (const Key* key = group; key != nullptr && key->name != nullptr; ++key) {
            if (seen.insert(key->name).second) classKeys.push_back(key);
        }
    }

    for (const Key* key : classKeys) {
        // Looked up even when this format does not read the key, because the comparison with
        // olderName below needs to know whether it is there.
        const Json::Value* value = member(options, key->name);
        // For a key of one format, the two sides agree exactly when the document has that format:
        // kCurrent in a current file gives false == false and is read; in an older file it gives
        // false == true and is not.
        const bool read = key->format == kBoth || (key->format == kOlder) == m_older;
        if (value != nullptr && read) {
            if (const char* why = wrongKind(key->kind, *value)) {
                say("\"%s\" is %s, %s", key->name, kindName(*value), why);
            } else if (beyondRange(key->kind, *value)) {
                say("\"%s\" is %s, more than the option holds; read as 0", key->name, numberText(*value).c_str());
            } else if (key->kind == kObject && value->isObject()) {
                const Json::Value* path = member(*value, "path");
                // A missing "path" is reported, while one that is null passes without a line, like
                // null for any other text.
                if (path == nullptr) {
                    say("\"%s\" has no \"path\"; no image", key->name);
                } else if (!path->isString() && !path->isNull()) {
                    say("\"%s\" \"path\" is %s, wanted a file or sprite-frame name; no image", key->name,
                        kindName(*path));
                }
                // "resourceType" may be left out without a line. When present it goes through the
                // same number and int range tests as an integer option, so true passes as 1.
                const Json::Value* type = member(*value, "resourceType");
                if (type != nullptr && !isNumeric(*type)) {
                    say("\"%s\" \"resourceType\" is %s, wanted 0 (an image file) or 1 (a sprite frame); read as 0",
                        key->name, kindName(*type));
                } else if (type != nullptr && beyondRange(kInteger, *type)) {
                    say("\"%s\" \"resourceType\" is %s, more than the option holds; read as 0", key->name,
                        numberText(*type).c_str());
                }
            }
        }
        // An image under the other format's key shows nothing, silently.
        if (key->olderName == nullptr) continue;
        const Json::Value* older = member(options, key->olderName);
        // Each branch wants the image under the other format's key and nothing under its own, so a
        // file that carries both keys gets no line. In a current file an empty older text is
        // passed over as well, since it names no image.
        if (m_older && value != nullptr && value->isObject() && older == nullptr) {
            say("\"%s\" is not read in %s, which name the image under \"%s\"; no image", key->name, format,
                key->olderName);
        } else if (!m_older && older != nullptr && older->isString() && older->asString() != "" && value == nullptr) {
            say("\"%s\" is not read in %s, which take the image from \"%s\"; no image", key->olderName, format,
                key->name);
        }
    }

    // Keys without which a class shows nothing.
    if (std::strcmp(className, "LabelAtlas") == 0) {
        // Collects all missing keys into one line, such as "itemWidth", "itemHeight" missing. Only
        // presence counts here; a value of the wrong kind has its own line from the loop above.
        std::string missing;
        for (const char* key : {"stringValue", "charMapFile", "itemWidth", "itemHeight", "startCharMap"}) {
            if (member(options, key) != nullptr) continue;
            missing += std::string(missing.empty() ? "" : ", ") + "\"" + key + "\"";
        }
        if (!missing.empty()) say("%s missing; the character map is not set", missing.c_str());
    } else if (std::strcmp(className, "Slider") == 0) {
        // The loop above says nothing in this case, because the current key is present; the
        // slider's need for both keys has to be tested on its own.
        if (!m_older && member(options, "barFileNameData") != nullptr && member(options, "barFileName") == nullptr) {
            say("\"barFileNameData\" is read only when \"barFileName\" is present too; no bar");
        }
    }
}

// Gives a short description for a line: the number itself, true or false, or else the kind, so a
// long text or a whole object is never copied into the log. A null dictionary gives "missing",
// like an absent key.
std::string LayoutFileCheck::describe(const cs::CSJsonDictionary* dictionary, const char* key) {
    const Json::Value* value = dictionary != nullptr ? member(dictionary->value(), key) : nullptr;
    if (value == nullptr) return "missing";
    if (value->isInt() || value->isUInt() || value->isDouble()) {
        // FastWriter ends its output with a newline, which would break the line in two: 3 arrives
        // as "3\n" and leaves as "3".
        std::string text = Json::FastWriter().write(*value);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    return kindName(*value);
}

// Every option name of all classes and both formats, each once. The set sorts them by byte value,
// so capitals come before small letters and "ZOrder" is first.
std::vector<std::string> LayoutFileCheck::optionKeys() {
    std::set<std::string> keys;
    // Added on its own because no class lists the common group; checkOptions puts it in front by
    // hand in the same way.
    for (const Key* key = kCommon; key->name != nullptr; ++key) keys.insert(key->name);
    for (const ClassKeys& entry : kClassKeys) {
        for (const Key* group : entry.groups) {
            for (const Key* key = group; key != nullptr && key->name != nullptr; ++key) keys.insert(key->name);
        }
    }
    return std::vector<std::string>(keys.begin(), keys.end());
}

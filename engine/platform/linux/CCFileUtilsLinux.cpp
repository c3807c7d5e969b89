// CCFileUtilsLinux.cpp: resource lookup under the resource root, the XDG
// writable folder, and property-list files in their XML form.
#include "platform/linux/CCFileUtilsLinux.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "base/ccMacros.h"
#include "support/ccFileSystem.h"
#include "support/ccLogOnce.h"
#include "support/ccNumberText.h"
#include "support/ccPlistText.h"

namespace {

// Deeper nesting is not a property list any program writes; stopping there
// keeps a hostile file (or a container holding itself) off the stack limit.
const int kMaxPlistDepth = 64;

// Values of the property-list format that the engine has no use for: left out
// without a word.
bool isLeftOutByDesign(const tinyxml2::XMLElement* element) {
    return std::strcmp(element->Name(), "data") == 0 || std::strcmp(element->Name(), "date") == 0;
}

bool pathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string trimmed(const char* text) {
    if (text == nullptr) return std::string();
    const char* begin = text;
    while (*begin != '\0' && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
    return std::string(begin, end);
}

// Integers read back in their plain decimal form ("+007" -> "7").
std::string integerText(const char* text) {
    const std::string t = trimmed(text);
    if (t.empty()) return "0";
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(t.c_str(), &end, 10);
    if (errno == 0 && end != nullptr && *end == '\0') return std::to_string(value);
    errno = 0;
    const unsigned long long uvalue = std::strtoull(t.c_str(), &end, 10);
    if (errno == 0 && end != nullptr && *end == '\0' && t[0] != '-') return std::to_string(uvalue);
    return t;
}

// Reals in their plain decimal form with the fewest digits that read back to
// the same double ("770", "0.5"): the readers' integer conversions stop at an
// exponent, so "7.7e+02" would be 7 to them.
std::string realText(const char* text) {
    const std::string t = trimmed(text);
    char* end = nullptr;
    const double value = ccReadReal(t.c_str(), &end);
    if (t.empty() || end == nullptr || *end != '\0') return t.empty() ? "0" : t;
    return ccPlainRealText(value);
}

// Says, for a property list read from a file, what of it is left out or is
// not what its element says: hand-written lists lose a misspelt value silently
// (a `<flaot>` drops its key, and the reader of the list then takes 0).
using PlistLog = CCDataFileLog;

// slot: what the value is, for the line ("the key \"speed\"").
CCObject* readValue(const tinyxml2::XMLElement* element, int depth, const std::string& slot, PlistLog& log);

void fillDictionary(CCDictionary* dict, const tinyxml2::XMLElement* element, int depth, PlistLog& log) {
    // Of a key given twice the later value counts (the earlier where the later
    // is left out): one of them is a mistake, which is said.
    std::set<std::string> keys;
    const tinyxml2::XMLElement* child = element->FirstChildElement();
    while (child != nullptr) {
        if (std::strcmp(child->Name(), "key") != 0) {
            log.say("line %d: <%s> where a <key> belongs; left out", child->GetLineNum(), child->Name());
            child = child->NextSiblingElement();
            continue;
        }
        const char* keyText = child->GetText();
        const std::string key = keyText != nullptr ? keyText : "";
        const tinyxml2::XMLElement* value = child->NextSiblingElement();
        if (value == nullptr || std::strcmp(value->Name(), "key") == 0) {
            log.say("line %d: the key \"%s\" has no value; left out", child->GetLineNum(), key.c_str());
            if (value == nullptr) break;
            child = value;
            continue;
        }
        const bool again = !keys.insert(key).second;
        CCObject* object = readValue(value, depth + 1, "the key \"" + key + "\"", log);
        if (again) {
            log.say("line %d: the key \"%s\" is given again; the %s value counts", child->GetLineNum(), key.c_str(),
                    object != nullptr || dict->objectForKey(key) == nullptr ? "later" : "earlier");
        }
        if (object != nullptr) {
            dict->setObject(object, key);
            object->release();
        }
        child = value->NextSiblingElement();
    }
}

void fillArray(CCArray* array, const tinyxml2::XMLElement* element, int depth, PlistLog& log) {
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (CCObject* object = readValue(child, depth + 1, "the array element", log)) {
            array->addObject(object);
            object->release();
        }
    }
}

// A new object owned by the caller, or null for types that are left out
// (data, date, anything unknown).
CCObject* readValue(const tinyxml2::XMLElement* element, int depth, const std::string& slot, PlistLog& log) {
    const char* name = element->Name();
    if (depth > kMaxPlistDepth) {
        log.say("line %d: <%s> nests deeper than %d levels; %s is left out", element->GetLineNum(), name,
                kMaxPlistDepth, slot.c_str());
        return nullptr;
    }
    if (std::strcmp(name, "string") == 0) {
        const char* text = element->GetText();
        return new CCString(text != nullptr ? text : "");
    }
    const bool integer = std::strcmp(name, "integer") == 0;
    if (integer || std::strcmp(name, "real") == 0) {
        const std::string text = trimmed(element->GetText());
        if (!ccIsNumberText(text.c_str(), integer)) {
            log.say("line %d: <%s> \"%s\" of %s is not a %snumber", element->GetLineNum(), name, text.c_str(),
                    slot.c_str(), integer ? "whole " : "");
        }
        return new CCString(integer ? integerText(element->GetText()) : realText(element->GetText()));
    }
    if (std::strcmp(name, "true") == 0) return new CCString("1");
    if (std::strcmp(name, "false") == 0) return new CCString("0");
    if (std::strcmp(name, "dict") == 0) {
        CCDictionary* dict = new CCDictionary();
        fillDictionary(dict, element, depth, log);
        return dict;
    }
    if (std::strcmp(name, "array") == 0) {
        CCArray* array = new CCArray();
        array->init();
        fillArray(array, element, depth, log);
        return array;
    }
    if (!isLeftOutByDesign(element)) {
        log.say("line %d: <%s> is not a property-list value (dict, array, string, integer, real, true or false); "
                "%s is left out",
                element->GetLineNum(), name, slot.c_str());
    }
    return nullptr;
}

// The top-level element of a property list: the child of <plist>, or a bare
// root element. A file that is there but does not parse is said.
const tinyxml2::XMLElement* loadTopElement(tinyxml2::XMLDocument* document, const std::string& fullPath,
                                           PlistLog& log) {
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
    if (data == nullptr) return nullptr;
    const std::string text = ccKeepBlankPlistTexts(reinterpret_cast<const char*>(data), size);
    delete[] data;
    const tinyxml2::XMLError err = document->Parse(text.data(), text.size());
    if (err != tinyxml2::XML_SUCCESS) {
        log.say("the XML does not parse (line %d: %s); not read", document->ErrorLineNum(), document->ErrorName());
        return nullptr;
    }
    const tinyxml2::XMLElement* root = document->RootElement();
    if (root == nullptr) return nullptr;
    if (std::strcmp(root->Name(), "plist") == 0) return root->FirstChildElement();
    return root;
}

tinyxml2::XMLElement* writeValue(tinyxml2::XMLDocument* document, CCObject* object, int depth,
                                 bool* tooDeep);

tinyxml2::XMLElement* writeDictionary(tinyxml2::XMLDocument* document, CCDictionary* dict,
                                      int depth, bool* tooDeep) {
    tinyxml2::XMLElement* element = document->NewElement("dict");
    if (dict == nullptr) return element;
    // Integer-keyed dictionaries have empty string keys, so like any
    // dictionary keyed by text they keep one entry per key: the last one.
    std::vector<std::pair<std::string, tinyxml2::XMLElement*>> entries;
    CCDictElement* item = nullptr;
    CCDICT_FOREACH(dict, item) {
        tinyxml2::XMLElement* value = writeValue(document, item->getObject(), depth + 1, tooDeep);
        if (value == nullptr) continue;
        const std::string key = item->getStrKey();
        bool replaced = false;
        for (auto& entry : entries) {
            if (entry.first == key) {
                document->DeleteNode(entry.second);
                entry.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced) entries.emplace_back(key, value);
    }
    for (auto& entry : entries) {
        tinyxml2::XMLElement* key = document->NewElement("key");
        key->SetText(entry.first.c_str());
        element->InsertEndChild(key);
        element->InsertEndChild(entry.second);
    }
    return element;
}

tinyxml2::XMLElement* writeValue(tinyxml2::XMLDocument* document, CCObject* object, int depth,
                                 bool* tooDeep) {
    if (object == nullptr) return nullptr;
    if (depth > kMaxPlistDepth) {
        *tooDeep = true;
        return nullptr;
    }
    if (CCString* text = dynamic_cast<CCString*>(object)) {
        tinyxml2::XMLElement* element = document->NewElement("string");
        element->SetText(text->getCString());
        return element;
    }
    if (CCDictionary* dict = dynamic_cast<CCDictionary*>(object)) {
        return writeDictionary(document, dict, depth, tooDeep);
    }
    if (CCArray* array = dynamic_cast<CCArray*>(object)) {
        tinyxml2::XMLElement* element = document->NewElement("array");
        for (unsigned int i = 0; i < array->count(); ++i) {
            CCObject* child = array->objectAtIndex(i);
            if (child == nullptr) break;
            if (tinyxml2::XMLElement* value = writeValue(document, child, depth + 1, tooDeep)) {
                element->InsertEndChild(value);
            }
        }
        return element;
    }
    return nullptr;
}

}  // namespace

CCFileUtilsLinux::CCFileUtilsLinux() {}

std::string CCFileUtilsLinux::getWritablePath() {
    const std::string dir = ccXdgGameDirectory("XDG_DATA_HOME", ".local/share");
    ccCreateDirectories(dir);
    return dir;
}

bool CCFileUtilsLinux::isAbsolutePath(const std::string& strPath) {
    return !strPath.empty() && strPath[0] == '/';
}

bool CCFileUtilsLinux::isFileExist(const std::string& strFilePath) {
    if (strFilePath.empty()) return false;
    if (strFilePath[0] == '/') return pathExists(strFilePath);
    // A relative name is a resource in the application bundle.
    return pathExists(getResourceRoot() + strFilePath);
}

std::string CCFileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                                 const std::string& strFilename) {
    if (strFilename.empty()) return std::string();
    const std::string candidate =
        (!strDirectory.empty() && strDirectory[0] == '/' ? strDirectory
                                                         : getResourceRoot() + strDirectory) +
        strFilename;
    return pathExists(candidate) ? candidate : std::string();
}

CCDictionary* CCFileUtilsLinux::createCCDictionaryWithContentsOfFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename.c_str());
    PlistLog log("CCFileUtils: " + fullPath);
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* top = loadTopElement(&document, fullPath, log);
    if (top == nullptr) return nullptr;
    if (std::strcmp(top->Name(), "dict") != 0) {
        log.say("line %d: the property list holds <%s>, not a <dict>; not read", top->GetLineNum(), top->Name());
        return nullptr;
    }
    CCDictionary* dict = new CCDictionary();
    fillDictionary(dict, top, 0, log);
    return dict;
}

CCArray* CCFileUtilsLinux::createCCArrayWithContentsOfFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename.c_str());
    PlistLog log("CCFileUtils: " + fullPath);
    CCArray* array = new CCArray();
    array->init();
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* top = loadTopElement(&document, fullPath, log);
    if (top == nullptr) return array;
    if (std::strcmp(top->Name(), "array") != 0) {
        log.say("line %d: the property list holds <%s>, not an <array>; not read", top->GetLineNum(), top->Name());
        return array;
    }
    fillArray(array, top, 0, log);
    return array;
}

bool CCFileUtilsLinux::writeToFile(CCDictionary* dict, const std::string& fullPath) {
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    document.InsertEndChild(document.NewUnknown(
        "DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\""));
    tinyxml2::XMLElement* plist = document.NewElement("plist");
    plist->SetAttribute("version", "1.0");
    document.InsertEndChild(plist);
    bool tooDeep = false;
    plist->InsertEndChild(writeDictionary(&document, dict, 0, &tooDeep));
    if (tooDeep) return false;

    const std::string text = ccPrintPlistDocument(document);
    return ccWriteFileAtomically(fullPath, text.data(), text.size());
}

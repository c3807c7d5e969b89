// CCUserDefault.cpp: the settings store (a property-list file in the XDG
// config folder, kept in memory and written atomically on flush) and the
// one-key-at-a-time migration out of the legacy XML file.
#include "support/user_default/CCUserDefault.h"

#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "script_support/CCScriptSupport.h"
#include "support/ccFileSystem.h"
#include "support/ccNumberText.h"
#include "support/ccPlistText.h"

CCUserDefault* CCUserDefault::m_spUserDefault = nullptr;
std::string CCUserDefault::m_sFilePath;
bool CCUserDefault::m_sbIsFilePathInitialized = false;

namespace {

const char* const kLegacyFileName = "UserDefault.xml";
const char* const kStoreFileName = "UserDefault.plist";
// A temporary file of a flush this old is no write in progress.
const int kStaleTemporarySeconds = 60;

struct StoredValue {
    enum Kind { Bool, Integer, Real, String } kind = String;
    bool boolean = false;
    long long integer = 0;
    double real = 0;
    // Kept by setFloatForKey: its text is the float's own shortest digits.
    bool single = false;
    std::string text;
};

const char* const kSingleAttribute = "precision";
const char* const kSingleValue = "single";

// The fewest digits that read back to the same float, in the plain form of
// ccPlainRealText: 0.1f -> "0.1", not the digits of the double it widens to.
std::string floatText(double value) {
    const float f = static_cast<float>(value);
    if (!std::isfinite(f)) return ccPlainRealText(value);
    char digits[32];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits) - 1, f);
    *written.ptr = '\0';
    return ccPlainRealText(ccReadReal(digits));
}

std::string realText(const StoredValue& v) { return v.single ? floatText(v.real) : ccPlainRealText(v.real); }

int clampToInt(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Text read as a truth value the way the platform's strings answer it: after
// white space, a sign and leading zeros, Y, y, T, t or a digit 1-9.
bool textBool(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i == text.size()) return false;
    return std::strchr("YyTt123456789", text[i]) != nullptr;
}

bool boolOf(const StoredValue& v) {
    switch (v.kind) {
        case StoredValue::Bool: return v.boolean;
        case StoredValue::Integer: return v.integer != 0;
        case StoredValue::Real: return v.real != 0;
        case StoredValue::String: return textBool(v.text);
    }
    return false;
}

double realOf(const StoredValue& v) {
    switch (v.kind) {
        case StoredValue::Bool: return v.boolean ? 1 : 0;
        case StoredValue::Integer: return static_cast<double>(v.integer);
        case StoredValue::Real: return v.real;
        case StoredValue::String: return ccReadReal(v.text.c_str());
    }
    return 0;
}

int intOf(const StoredValue& v) {
    switch (v.kind) {
        case StoredValue::Bool: return v.boolean ? 1 : 0;
        case StoredValue::Integer: return clampToInt(v.integer);
        case StoredValue::Real:
            if (std::isnan(v.real)) return 0;
            if (v.real >= static_cast<double>(INT_MAX)) return INT_MAX;
            if (v.real <= static_cast<double>(INT_MIN)) return INT_MIN;
            return static_cast<int>(v.real);
        case StoredValue::String: return clampToInt(std::strtoll(v.text.c_str(), nullptr, 10));
    }
    return 0;
}

std::string textOf(const StoredValue& v) {
    switch (v.kind) {
        case StoredValue::Bool: return v.boolean ? "1" : "0";
        case StoredValue::Integer: return std::to_string(v.integer);
        case StoredValue::Real: return realText(v);
        case StoredValue::String: return v.text;
    }
    return std::string();
}

// The process-wide store, like the platform's user defaults: loaded on first
// use and written when flushed (and at exit when something is unsaved).
class SettingsStore {
public:
    ~SettingsStore() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dirty) saveLocked();
    }

    bool get(const std::string& key, StoredValue* out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        loadLocked();
        const auto it = m_values.find(key);
        if (it == m_values.end()) return false;
        *out = it->second;
        return true;
    }

    void set(const std::string& key, const StoredValue& value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        loadLocked();
        m_values[key] = value;
        m_changed.insert(key);
        m_dirty = true;
    }

    bool flush() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_dirty) return true;
        if (!saveLocked()) return false;
        m_dirty = false;
        return true;
    }

    // Drops the memory copy once it is safely on disk, so the next use reads
    // the file (and the XDG folders) again.
    void unload() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dirty && !saveLocked()) return;
        m_dirty = false;
        m_loaded = false;
        m_values.clear();
        m_changed.clear();
    }

private:
    void loadLocked() {
        if (m_loaded) return;
        m_loaded = true;
        m_values.clear();
        m_changed.clear();
        // A kill during an earlier flush leaves its temporary file (the
        // settings file itself stays whole): nothing else would remove it.
        ccRemoveStaleTemporaryFiles(CCUserDefault::getStoreFilePath(), kStaleTemporarySeconds);
        const std::string path = CCUserDefault::getStoreFilePath();
        std::string why;
        if (readFile(path, &m_values, &why) == FileState::Damaged) keepDamagedFile(path, why.c_str());
    }

    enum class FileState { Missing, Read, Damaged };

    // The values the settings file holds now. Missing: there is no file (the
    // first run); Damaged: a file there could not be opened or read, or is no
    // settings file (why says which), and values is left empty.
    static FileState readFile(const std::string& path, std::map<std::string, StoredValue>* values,
                              std::string* why) {
        values->clear();
        FILE* file = CCFileUtils::openRegularFileStream(path);
        if (file == nullptr) {
            // No file is the first run; a file there that could not be opened
            // is as unread as a damaged one.
            const int openError = errno;
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                *why = std::strerror(openError);
                return FileState::Damaged;
            }
            return FileState::Missing;
        }
        std::string bytes;
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.append(chunk, got);
        const bool readError = std::ferror(file) != 0;
        std::fclose(file);
        if (readError) {
            *why = "a read error";
            return FileState::Damaged;
        }
        tinyxml2::XMLDocument document;
        const std::string xml = ccKeepBlankPlistTexts(bytes.data(), bytes.size());
        const tinyxml2::XMLElement* root =
            document.Parse(xml.data(), xml.size()) == tinyxml2::XML_SUCCESS ? document.RootElement() : nullptr;
        if (root != nullptr && std::strcmp(root->Name(), "plist") == 0) {
            root = root->FirstChildElement();
        }
        if (root == nullptr || std::strcmp(root->Name(), "dict") != 0) {
            *why = "cut short, or not a settings file";
            return FileState::Damaged;
        }
        const tinyxml2::XMLElement* key = root->FirstChildElement("key");
        while (key != nullptr) {
            const tinyxml2::XMLElement* element = key->NextSiblingElement();
            if (element == nullptr) break;
            if (std::strcmp(element->Name(), "key") == 0) {
                key = element;
                continue;
            }
            StoredValue value;
            const char* name = element->Name();
            const char* text = element->GetText();
            bool known = true;
            if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
                value.kind = StoredValue::Bool;
                value.boolean = name[0] == 't';
            } else if (std::strcmp(name, "integer") == 0) {
                value.kind = StoredValue::Integer;
                value.integer = text != nullptr ? std::strtoll(text, nullptr, 10) : 0;
            } else if (std::strcmp(name, "real") == 0) {
                value.kind = StoredValue::Real;
                value.single = element->Attribute(kSingleAttribute, kSingleValue) != nullptr;
                value.real = text == nullptr ? 0
                             : value.single ? static_cast<double>(ccReadFloat(text))
                                            : ccReadReal(text);
            } else if (std::strcmp(name, "string") == 0) {
                value.kind = StoredValue::String;
                value.text = text != nullptr ? text : "";
            } else {
                known = false;
            }
            const char* keyText = key->GetText();
            if (known) (*values)[keyText != nullptr ? keyText : ""] = value;
            key = element->NextSiblingElement("key");
        }
        return FileState::Read;
    }

    // A settings file that cannot be read (cut short by a crash, not a
    // settings file, or not opened) would be replaced by the next save with
    // what is set from now on: its bytes are moved beside it first (an older
    // kept file gives way), so its values can still be recovered.
    static void keepDamagedFile(const std::string& path, const char* why) {
        const std::string kept = path + ".damaged";
        if (std::rename(path.c_str(), kept.c_str()) == 0) {
            CCLog("CCUserDefault: could not read the settings file %s (%s); the settings start empty and its old "
                  "content is kept in %s",
                  path.c_str(), why, kept.c_str());
        } else {
            CCLog("CCUserDefault: could not read the settings file %s (%s); the settings start empty and its old "
                  "content could not be kept in %s: %s",
                  path.c_str(), why, kept.c_str(), std::strerror(errno));
        }
    }

    bool saveLocked() {
        const std::string path = CCUserDefault::getStoreFilePath();
        // Held while the file is read, merged and replaced, so that two runs
        // flushing at once do not each replace the file with a copy that lacks
        // what the other one saved.
        const std::string dir = path.substr(0, path.rfind('/') + 1);
        if (!ccCreateDirectories(dir)) return false;
        const ccFileLock lock(path + ".lock");
        if (!lock.held()) {
            CCLog("CCUserDefault: could not lock %s.lock (%s); saving without it", path.c_str(),
                  std::strerror(lock.error()));
        }
        // Another run of the game may have saved the file since this one read
        // it: what it saved stays, but for the keys this run has set since.
        std::map<std::string, StoredValue> saved;
        std::string why;
        if (readFile(path, &saved, &why) == FileState::Read) {
            for (const std::string& key : m_changed) saved[key] = m_values[key];
            m_values.swap(saved);
        }
        tinyxml2::XMLDocument document;
        document.InsertEndChild(document.NewDeclaration());
        tinyxml2::XMLElement* plist = document.NewElement("plist");
        plist->SetAttribute("version", "1.0");
        document.InsertEndChild(plist);
        tinyxml2::XMLElement* dict = document.NewElement("dict");
        plist->InsertEndChild(dict);
        for (const auto& entry : m_values) {
            tinyxml2::XMLElement* key = document.NewElement("key");
            key->SetText(entry.first.c_str());
            dict->InsertEndChild(key);
            const StoredValue& v = entry.second;
            tinyxml2::XMLElement* value = nullptr;
            switch (v.kind) {
                case StoredValue::Bool: value = document.NewElement(v.boolean ? "true" : "false"); break;
                case StoredValue::Integer:
                    value = document.NewElement("integer");
                    value->SetText(std::to_string(v.integer).c_str());
                    break;
                case StoredValue::Real:
                    value = document.NewElement("real");
                    if (v.single) value->SetAttribute(kSingleAttribute, kSingleValue);
                    value->SetText(realText(v).c_str());
                    break;
                case StoredValue::String:
                    value = document.NewElement("string");
                    value->SetText(v.text.c_str());
                    break;
            }
            dict->InsertEndChild(value);
        }
        const std::string text = ccPrintPlistDocument(document);
        if (!ccWriteFileAtomically(path, text.data(), text.size())) return false;
        m_changed.clear();
        return true;
    }

    std::mutex m_mutex;
    bool m_loaded = false;
    bool m_dirty = false;
    std::map<std::string, StoredValue> m_values;
    // The keys set since the file was last read or written: a save keeps the
    // file's values but for these.
    std::set<std::string> m_changed;
};

SettingsStore& store() {
    static SettingsStore instance;
    return instance;
}

// Finds the legacy element named key; the document stays loaded for removal.
tinyxml2::XMLElement* findLegacyEntry(const char* key, tinyxml2::XMLDocument* document) {
    const std::string& path = CCUserDefault::getXMLFilePath();
    if (key == nullptr || !CCFileUtils::isRegularFile(path)) return nullptr;
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (data == nullptr) {
        CCLog("can not read xml file");
        return nullptr;
    }
    const tinyxml2::XMLError err = document->Parse(reinterpret_cast<const char*>(data), size);
    delete[] data;
    // A damaged file is left alone: saving what parsed of it would lose the
    // rest.
    tinyxml2::XMLElement* root = err == tinyxml2::XML_SUCCESS ? document->RootElement() : nullptr;
    if (root == nullptr) {
        CCLog("read root node error: %s is not an XML settings file; it is left alone and the settings answer",
              path.c_str());
        return nullptr;
    }
    tinyxml2::XMLElement* node = root->FirstChildElement();
    if (node == nullptr) {
        // Every entry has moved to the store.
        unlink(path.c_str());
        return nullptr;
    }
    for (; node != nullptr; node = node->NextSiblingElement()) {
        if (std::strcmp(node->Name(), key) == 0) return node;
    }
    return nullptr;
}

void removeLegacyEntry(tinyxml2::XMLDocument* document, tinyxml2::XMLElement* node) {
    if (node == nullptr) return;
    node->Parent()->DeleteChild(node);
    // The entries left keep their carriage returns, as the settings file does.
    const std::string text = ccPrintPlistDocument(*document);
    ccWriteFileAtomically(CCUserDefault::getXMLFilePath(), text.data(), text.size());
}

// The text of a legacy entry that still holds one; an entry without text is
// removed from the file and yields false.
bool takeLegacyText(const char* key, std::string* text) {
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* node = findLegacyEntry(key, &document);
    if (node == nullptr) return false;
    const tinyxml2::XMLNode* first = node->FirstChild();
    if (first != nullptr && first->Value() != nullptr) {
        *text = first->Value();
        return true;
    }
    removeLegacyEntry(&document, node);
    return false;
}

void dropLegacyEntry(const char* key) {
    tinyxml2::XMLDocument document;
    removeLegacyEntry(&document, findLegacyEntry(key, &document));
}

bool storedValue(const char* key, StoredValue* value) {
    return key != nullptr && store().get(key, value);
}

void storeValue(const char* key, const StoredValue& value) {
    if (key == nullptr) return;
    dropLegacyEntry(key);
    store().set(key, value);
}

// A key's value. A legacy entry's text, read by fromText, moves into the store
// through keep and is saved at once; otherwise the stored value, read by
// fromStored, or the default.
template <class T, class FromText, class FromStored, class Keep>
T valueForKey(CCUserDefault* self, const char* key, const T& defaultValue, FromText fromText, FromStored fromStored,
              Keep keep) {
    std::string legacy;
    if (takeLegacyText(key, &legacy)) {
        const T value = fromText(legacy);
        keep(value);
        self->flush();
        return value;
    }
    StoredValue stored;
    return storedValue(key, &stored) ? fromStored(stored) : defaultValue;
}

}  // namespace

CCUserDefault::CCUserDefault() {}

CCUserDefault::~CCUserDefault() { scriptSingletonDestroyed(this, "CCUserDefault"); }

CCUserDefault* CCUserDefault::sharedUserDefault() {
    initXMLFilePath();
    if (m_spUserDefault == nullptr) m_spUserDefault = new CCUserDefault();
    return m_spUserDefault;
}

void CCUserDefault::purgeSharedUserDefault() {
    delete m_spUserDefault;
    m_spUserDefault = nullptr;
    store().unload();
}

const std::string& CCUserDefault::getXMLFilePath() {
    return m_sFilePath;
}

std::string CCUserDefault::getStoreFilePath() {
    return ccXdgGameDirectory("XDG_CONFIG_HOME", ".config") + kStoreFileName;
}

void CCUserDefault::initXMLFilePath() {
    if (m_sbIsFilePathInitialized) return;
    m_sFilePath = ccXdgGameDirectory("XDG_CACHE_HOME", ".cache") + kLegacyFileName;
    m_sbIsFilePathInitialized = true;
}

bool CCUserDefault::getBoolForKey(const char* pKey) {
    return getBoolForKey(pKey, false);
}

bool CCUserDefault::getBoolForKey(const char* pKey, bool defaultValue) {
    return valueForKey(
        this, pKey, defaultValue, [](const std::string& text) { return text == "true"; }, boolOf,
        [&](bool value) { setBoolForKey(pKey, value); });
}

int CCUserDefault::getIntegerForKey(const char* pKey) {
    return getIntegerForKey(pKey, 0);
}

int CCUserDefault::getIntegerForKey(const char* pKey, int defaultValue) {
    return valueForKey(
        this, pKey, defaultValue, [](const std::string& text) { return std::atoi(text.c_str()); }, intOf,
        [&](int value) { setIntegerForKey(pKey, value); });
}

float CCUserDefault::getFloatForKey(const char* pKey) {
    return getFloatForKey(pKey, 0.0f);
}

float CCUserDefault::getFloatForKey(const char* pKey, float defaultValue) {
    return valueForKey(
        this, pKey, defaultValue, [](const std::string& text) { return static_cast<float>(ccReadReal(text.c_str())); },
        [](const StoredValue& stored) { return static_cast<float>(realOf(stored)); },
        [&](float value) { setFloatForKey(pKey, value); });
}

double CCUserDefault::getDoubleForKey(const char* pKey) {
    return getDoubleForKey(pKey, 0.0);
}

double CCUserDefault::getDoubleForKey(const char* pKey, double defaultValue) {
    return valueForKey(
        this, pKey, defaultValue, [](const std::string& text) { return ccReadReal(text.c_str()); }, realOf,
        [&](double value) { setDoubleForKey(pKey, value); });
}

std::string CCUserDefault::getStringForKey(const char* pKey) {
    return getStringForKey(pKey, std::string());
}

std::string CCUserDefault::getStringForKey(const char* pKey, const std::string& defaultValue) {
    return valueForKey(
        this, pKey, defaultValue, [](const std::string& text) { return text; }, textOf,
        [&](const std::string& value) { setStringForKey(pKey, value); });
}

void CCUserDefault::setBoolForKey(const char* pKey, bool value) {
    StoredValue v;
    v.kind = StoredValue::Bool;
    v.boolean = value;
    storeValue(pKey, v);
}

void CCUserDefault::setIntegerForKey(const char* pKey, int value) {
    StoredValue v;
    v.kind = StoredValue::Integer;
    v.integer = value;
    storeValue(pKey, v);
}

void CCUserDefault::setFloatForKey(const char* pKey, float value) {
    StoredValue v;
    v.kind = StoredValue::Real;
    v.real = value;
    v.single = true;
    storeValue(pKey, v);
}

void CCUserDefault::setDoubleForKey(const char* pKey, double value) {
    StoredValue v;
    v.kind = StoredValue::Real;
    v.real = value;
    storeValue(pKey, v);
}

void CCUserDefault::setStringForKey(const char* pKey, const std::string& value) {
    StoredValue v;
    v.kind = StoredValue::String;
    v.text = value;
    storeValue(pKey, v);
}

void CCUserDefault::flush() {
    // The settings file stays as the last flush left it: the new one is
    // written beside it and renamed over it only once whole.
    if (!store().flush()) {
        CCLog("CCUserDefault: could not save the user defaults to %s (a full disk, or a folder that cannot be "
              "written); the file keeps the last saved values",
              getStoreFilePath().c_str());
    }
}

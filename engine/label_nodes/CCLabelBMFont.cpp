// CCLabelBMFont.cpp: the bitmap-font parser and cache, and the label that lays
// glyph sprites out from the font metrics, wraps them to a width and aligns lines.
#include "label_nodes/CCLabelBMFont.h"

#include <uthash.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCDictionary.h"
#include "base/ccMacros.h"
#include "director/CCDirector.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSprite.h"
#include "support/ccNumberText.h"
#include "support/ccReportedNames.h"
#include "support/ccUTF8.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

// Loads bitmap fonts and lays text out as one sprite per glyph. FNTConfigLoadFile serves
// configurations from a cache by file name, parsing a new file line by line into tables of glyph
// metrics and kerning pairs. A label keeps two UTF-16 texts: the one it was given and the one in
// use, which may hold added line breaks. updateLabel copies the first to the second, has
// createFontChars place the sprites, wraps by their positions, lays out again and shifts lines for
// alignment. Sprites are tagged with their character index and hidden, not removed, when the text
// changes.
struct tCCFontDefHashElement {
    unsigned int key;  // the character id
    ccBMFontDef fontDef;
    UT_hash_handle hh;
};

// 'A' (65) before 'V' (86) has the key 65 << 16 | 86 = 4259926. uthash leaves the memory of its
// elements to the caller: they come from calloc in the parser and go back through free in
// purgeTables.
struct tCCKerningHashElement {
    int key;  // first code << 16 | the second code's low 16 bits
    int amount;
    UT_hash_handle hh;
};

namespace {

// Created by the first load and dropped by FNTConfigRemoveCache. The dictionary holds the
// configurations, so a label takes its own reference to keep its font through a purge.
CCDictionary* s_pConfigurations = nullptr;

// Ids and kerning codes are code points; glyph sizes and places are bounded by
// any texture a GPU can hold.
const long long kMaxCodePoint = 0x10FFFF;
const double kMaxPagePixels = 65536.0;

// Absent and bad are kept apart because the parsers treat them differently: a missing field keeps
// its default or makes the line define nothing, while a bad one fails the whole font.
enum class Field { kAbsent, kBad, kOk };

// A field's text: from after the first occurrence of its key anywhere in the line
// up to the next space.
bool fieldText(const std::string& line, const char* key, std::string* out) {
    // In "char id=65 x=10 y=4" the key "x=" gives "10". The keys include the equals sign, so the
    // text starts right at the value.
    std::string::size_type at = line.find(key);
    if (at == std::string::npos) return false;
    at += std::strlen(key);
    const std::string::size_type end = line.find(' ', at);
    *out = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return true;
}

// Like the C library's scanners, a number may be followed by other text (a
// carriage return, for one); unlike them, no digits or a value out of range is an
// error instead of an undefined value.
Field readInteger(const std::string& line, const char* key, long long min, long long max,
                  long long* out) {
    std::string text;
    if (!fieldText(line, key, &text)) return Field::kAbsent;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll signals overflow through errno and leaves an older value there on success, so it is
    // cleared first.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < min || value > max) return Field::kBad;
    *out = value;
    return Field::kOk;
}

Field readFloat(const std::string& line, const char* key, double max, float* out) {
    std::string text;
    if (!fieldText(line, key, &text)) return Field::kAbsent;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = ccReadReal(begin, &end);
    // NaN compares false with both bounds and would pass them, hence the separate test for a
    // finite value. The output is written only for kOk, so the caller's default survives the other
    // results.
    if (end == begin || !std::isfinite(value) || value < 0 || value > max) return Field::kBad;
    *out = static_cast<float>(value);
    return Field::kOk;
}

bool startsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

float contentScale() {
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // The layout divides by this value, so a zero, negative or non-finite scale is replaced by 1.
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

// A glyph cut from outside its page shows other pixels (the page's edge
// stretched, or the page again): said once per font, naming the first such
// character met.
void reportGlyphPastPage(const std::string& fontFile, const ccBMFontDef& def, const CCSize& page) {
    static ccReportedNames reported;
    const CCRect& r = def.rect;
    // A glyph that ends exactly on the edge is inside: x 96 plus width 32 fits a page 128 wide.
    if (r.origin.x + r.size.width <= page.width && r.origin.y + r.size.height <= page.height) return;
    // Asked only after the bounds test; asked earlier, a glyph that fits would use up the font's
    // one report.
    if (!reported.firstTime(fontFile)) return;
    CCLog("CCLabelBMFont: font %s: character %u at (%g, %g), %gx%g, reaches past its page image of %gx%g; it shows "
          "other pixels",
          ccTextForLog(fontFile).c_str(), def.charID, r.origin.x, r.origin.y, r.size.width, r.size.height, page.width,
          page.height);
}

// The result is zero-terminated and belongs to the caller, who frees it with delete[]. An empty
// text still gives a valid one-element array.
unsigned short* copyUTF16(const unsigned short* str) {
    const int length = cc_wcslen(str);
    unsigned short* copy = new unsigned short[length + 1];
    if (length > 0) std::memcpy(copy, str, sizeof(unsigned short) * length);
    copy[length] = 0;
    return copy;
}

}  // namespace

// Configuration

CCBMFontConfiguration::CCBMFontConfiguration()
    : m_pFontDefDictionary(nullptr),
      m_nCommonHeight(0),
      m_pKerningDictionary(nullptr),
      m_pCharacterSet(nullptr) {}

CCBMFontConfiguration::~CCBMFontConfiguration() {
    purgeTables();
    m_sAtlasName.clear();
    CC_SAFE_DELETE(m_pCharacterSet);
}

void CCBMFontConfiguration::purgeTables() {
    tCCFontDefHashElement* def = nullptr;
    tCCFontDefHashElement* nextDef = nullptr;
    // HASH_ITER fetches the next element before the body runs, which is what permits deleting and
    // freeing the current one inside the loop.
    HASH_ITER(hh, m_pFontDefDictionary, def, nextDef) {
        HASH_DEL(m_pFontDefDictionary, def);
        free(def);
    }
    tCCKerningHashElement* kerning = nullptr;
    tCCKerningHashElement* nextKerning = nullptr;
    HASH_ITER(hh, m_pKerningDictionary, kerning, nextKerning) {
        HASH_DEL(m_pKerningDictionary, kerning);
        free(kerning);
    }
    m_pFontDefDictionary = nullptr;
    m_pKerningDictionary = nullptr;
}

CCBMFontConfiguration* CCBMFontConfiguration::create(const char* FNTfile) {
    CCBMFontConfiguration* configuration = new CCBMFontConfiguration();
    return autoreleasedOrDeleted(configuration, configuration->initWithFNTfile(FNTfile));
}

bool CCBMFontConfiguration::initWithFNTfile(const char* FNTfile) {
    // The macro also nulls the pointer, so after a failed parse there is no character set and
    // fontDefForCharacter finds nothing.
    CC_SAFE_DELETE(m_pCharacterSet);
    m_pCharacterSet = parseConfigFile(FNTfile);
    return m_pCharacterSet != nullptr;
}

// The result points into the table, so it is valid only until purgeTables runs, and a caller that
// keeps it must keep the configuration too. Null means that the font has no such character.
const ccBMFontDef* CCBMFontConfiguration::fontDefForCharacter(unsigned int id) const {
    if (m_pCharacterSet == nullptr || m_pCharacterSet->count(id) == 0) return nullptr;
    tCCFontDefHashElement* element = nullptr;
    HASH_FIND_INT(m_pFontDefDictionary, &id, element);
    return element != nullptr ? &element->fontDef : nullptr;
}

int CCBMFontConfiguration::kerningAmountForFirst(unsigned short first,
                                                 unsigned short second) const {
    if (m_pKerningDictionary == nullptr) return 0;
    // The shift is done on an unsigned value because a first code from 0x8000 up would run into
    // the sign bit. The key must be built the same way as in parseKerningEntry or no pair would be
    // found.
    const int key = static_cast<int>((static_cast<unsigned int>(first) << 16) | second);
    tCCKerningHashElement* element = nullptr;
    HASH_FIND_INT(m_pKerningDictionary, &key, element);
    return element != nullptr ? element->amount : 0;
}

// Returns a new set that the caller owns, or null. A file that cannot be read leaves the tables as
// they were, while a file with a bad line leaves them empty, so no half-read font remains.
std::set<unsigned int>* CCBMFontConfiguration::parseConfigFile(const char* controlFile) {
    if (controlFile == nullptr || *controlFile == '\0') return nullptr;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(controlFile);
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(files->getFileData(fullPath.c_str(), "rb", &size));
    if (data == nullptr) return nullptr;

    purgeTables();
    m_nCommonHeight = 0;
    m_sAtlasName.clear();
    m_pageNames.clear();
    std::unique_ptr<std::set<unsigned int>> characterSet(new std::set<unsigned int>());
    std::set<unsigned int>* previousSet = m_pCharacterSet;
    // parseCharacterDefinition inserts through the member, so the member borrows the new set
    // during the parse. The unique_ptr stays the owner, and the member gets its former value back
    // before either return below.
    m_pCharacterSet = characterSet.get();

    const std::string contents(reinterpret_cast<const char*>(data.get()), size);
    data.reset();
    std::string::size_type start = 0;
    unsigned int lineNumber = 0;
    bool ok = true;
    while (ok && start < contents.size()) {
        // A last line without a newline runs to the end of the contents; start then lies past the
        // end and the loop stops. After a failure lineNumber still names the failing line, since
        // it is raised before the parse.
        std::string::size_type end = contents.find('\n', start);
        if (end == std::string::npos) end = contents.size();
        ++lineNumber;
        ok = parseLine(contents.substr(start, end - start), controlFile);
        start = end + 1;
    }
    m_pCharacterSet = previousSet;
    if (!ok) {
        CCLog("CCBMFontConfiguration: %s line %u: %s; the font is not loaded", ccTextForLog(controlFile).c_str(),
              lineNumber, m_sParseError.c_str());
        purgeTables();
        m_nCommonHeight = 0;
        m_sAtlasName.clear();
        return nullptr;
    }
    // Labels draw every character from one page: a font that names none, or
    // several, loads but cannot show its characters as drawn.
    if (m_pageNames.empty()) {
        CCLog("CCBMFontConfiguration: %s names no page image (no \"page id\" line): its labels draw nothing",
              ccTextForLog(controlFile).c_str());
    } else if (m_pageNames.size() > 1) {
        CCLog("CCBMFontConfiguration: %s has %zu pages: its labels draw every character from the last, %s, so the "
              "characters of the other pages show other pictures",
              ccTextForLog(controlFile).c_str(), m_pageNames.size(), ccTextForLog(m_pageNames.back()).c_str());
    }
    m_pageNames.clear();
    return characterSet.release();
}

bool CCBMFontConfiguration::parseLine(const std::string& line, const char* controlFile) {
    if (startsWith(line, "info face")) return true;
    if (startsWith(line, "common lineHeight")) return parseCommonArguments(line);
    if (startsWith(line, "page id")) return parseImageFileName(line, controlFile);
    // Tested before "char", which is also a prefix of a line like "chars count=95"; that line
    // defines no character.
    if (startsWith(line, "chars c")) return true;
    if (startsWith(line, "char")) return parseCharacterDefinition(line);
    if (startsWith(line, "kerning first")) return parseKerningEntry(line);
    return true;
}

bool CCBMFontConfiguration::parseCommonArguments(const std::string& line) {
    long long height = 0;
    // The range keeps the height small enough for the 64-bit pens in createFontChars, whatever the
    // number of lines. Without the field the height stays as it was, 0 after the reset in
    // parseConfigFile.
    switch (readInteger(line, "lineHeight=", 0, SHRT_MAX, &height)) {
        case Field::kBad:
            m_sParseError = "line height is not a number from 0 to 32767";
            return false;
        case Field::kOk:
            m_nCommonHeight = static_cast<int>(height);
            break;
        case Field::kAbsent:
            break;
    }
    return true;
}

bool CCBMFontConfiguration::parseImageFileName(const std::string& line, const char* controlFile) {
    // Only one page is supported; its id is not read.
    const std::string::size_type open = line.find('"');
    const std::string::size_type close =
        open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    // No quote at all, an unclosed quote and an empty name all end here: close is npos whenever
    // open is.
    if (close == std::string::npos || close == open + 1) {
        m_sParseError = "page line without a quoted file name";
        return false;
    }
    const std::string name = line.substr(open + 1, close - open - 1);
    // The same image named again is still one page; the last one named is drawn.
    m_pageNames.erase(std::remove(m_pageNames.begin(), m_pageNames.end(), name), m_pageNames.end());
    m_pageNames.push_back(name);
    // The image is looked up relative to the font file, so a page name without a directory means a
    // file beside it. Each page line overwrites m_sAtlasName, which makes the last one count.
    const char* path =
        CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(name.c_str(), controlFile);
    m_sAtlasName = path != nullptr ? path : "";
    return true;
}

namespace {

// A field's name as a message names it: "x" for the key "x=".
std::string fieldName(const char* key) {
    std::string name = key;
    if (!name.empty() && name.back() == '=') name.pop_back();
    return name;
}

}  // namespace

bool CCBMFontConfiguration::parseCharacterDefinition(const std::string& line) {
    long long id = 0;
    switch (readInteger(line, "id=", 0, kMaxCodePoint, &id)) {
        case Field::kAbsent:
            return true;  // nothing to define
        case Field::kBad:
            m_sParseError = "character id is not a code point";
            return false;
        case Field::kOk:
            break;
    }
    // Zeroed first, so a rectangle or metric field missing from the line counts as 0.
    ccBMFontDef def = {};
    def.charID = static_cast<unsigned int>(id);

    struct RectField {
        const char* key;
        float* value;
    };
    // The values stay in pixels as the file gives them; createFontChars divides by the content
    // scale when it uses them.
    const RectField rectFields[] = {{"x=", &def.rect.origin.x},
                                    {"y=", &def.rect.origin.y},
                                    {"width=", &def.rect.size.width},
                                    {"height=", &def.rect.size.height}};
    for (const RectField& field : rectFields) {
        if (readFloat(line, field.key, kMaxPagePixels, field.value) == Field::kBad) {
            // Only the text of the error is stored here; parseConfigFile adds the file name and
            // line number when it logs it.
            m_sParseError =
                "character " + std::to_string(id) + ": " + fieldName(field.key) + " is not a page position";
            return false;
        }
    }
    struct MetricField {
        const char* key;
        short* value;
    };
    const MetricField metricFields[] = {
        {"xoffset=", &def.xOffset}, {"yoffset=", &def.yOffset}, {"xadvance=", &def.xAdvance}};
    for (const MetricField& field : metricFields) {
        long long value = 0;
        const Field result = readInteger(line, field.key, SHRT_MIN, SHRT_MAX, &value);
        if (result == Field::kBad) {
            m_sParseError =
                "character " + std::to_string(id) + ": " + fieldName(field.key) + " is not a 16-bit number";
            return false;
        }
        if (result == Field::kOk) *field.value = static_cast<short>(value);
    }

    // A repeated id replaces the earlier definition: kept side by side, which one a
    // lookup finds changes each time the table grows and reorders its buckets.
    tCCFontDefHashElement* element = nullptr;
    HASH_FIND_INT(m_pFontDefDictionary, &def.charID, element);
    if (element == nullptr) {
        element = static_cast<tCCFontDefHashElement*>(calloc(1, sizeof(tCCFontDefHashElement)));
        if (element == nullptr) exit(-1);
        // The key must be in place before the add, because uthash hashes the field at that moment
        // and would not find the element under a key changed later.
        element->key = def.charID;
        HASH_ADD_INT(m_pFontDefDictionary, key, element);
    }
    // Runs for a new and a found element alike, which is how the last definition wins.
    element->fontDef = def;
    m_pCharacterSet->insert(def.charID);
    return true;
}

bool CCBMFontConfiguration::parseKerningEntry(const std::string& line) {
    long long first = 0, second = 0, amount = 0;
    // All three fields are read before any is judged, so a bad value fails the font even when
    // another field is missing.
    const Field firstField = readInteger(line, "first=", 0, kMaxCodePoint, &first);
    const Field secondField = readInteger(line, "second=", 0, kMaxCodePoint, &second);
    const Field amountField = readInteger(line, "amount=", SHRT_MIN, SHRT_MAX, &amount);
    if (firstField == Field::kBad || secondField == Field::kBad || amountField == Field::kBad) {
        m_sParseError = "kerning codes or amount out of range";
        return false;
    }
    // A pair needs both codes, but a line without an amount is still stored, with an amount of 0.
    if (firstField == Field::kAbsent || secondField == Field::kAbsent) return true;

    // A repeated pair replaces the earlier amount, as a repeated character does.
    const int key = static_cast<int>((static_cast<unsigned int>(first) << 16) |
                                     (static_cast<unsigned int>(second) & 0xFFFFu));
    tCCKerningHashElement* element = nullptr;
    HASH_FIND_INT(m_pKerningDictionary, &key, element);
    if (element == nullptr) {
        element = static_cast<tCCKerningHashElement*>(calloc(1, sizeof(tCCKerningHashElement)));
        if (element == nullptr) exit(-1);
        element->key = key;
        HASH_ADD_INT(m_pKerningDictionary, key, element);
    }
    element->amount = static_cast<int>(amount);
    return true;
}

// The cache key is the name as passed, so two spellings of one path are parsed and held
// separately. A failed load is not cached, and the next call tries the file again. The caller gets
// no reference of its own and must retain what it keeps.
CCBMFontConfiguration* FNTConfigLoadFile(const char* file) {
    if (file == nullptr) return nullptr;
    if (s_pConfigurations == nullptr) {
        s_pConfigurations = new CCDictionary();
    }
    CCBMFontConfiguration* configuration =
        static_cast<CCBMFontConfiguration*>(s_pConfigurations->objectForKey(file));
    if (configuration == nullptr) {
        configuration = CCBMFontConfiguration::create(file);
        if (configuration != nullptr) s_pConfigurations->setObject(configuration, file);
    }
    return configuration;
}

void FNTConfigRemoveCache() {
    if (s_pConfigurations != nullptr) {
        s_pConfigurations->removeAllObjects();
        // The macro nulls the pointer as well, so the next FNTConfigLoadFile starts a new
        // dictionary. Configurations still retained by labels live on outside the cache.
        CC_SAFE_RELEASE_NULL(s_pConfigurations);
    }
}

// Label

CCLabelBMFont::CCLabelBMFont()
    : m_sString(nullptr),
      m_sInitialString(nullptr),
      m_pAlignment(kCCTextAlignmentCenter),
      m_fWidth(-1.0f),
      m_pConfiguration(nullptr),
      m_bLineBreakWithoutSpaces(false),
      m_bToldTextCut(false),
      m_tImageOffset(CCPointZero),
      m_cDisplayedOpacity(255),
      m_cRealOpacity(255),
      m_tDisplayedColor(ccWHITE),
      m_tRealColor(ccWHITE),
      m_bCascadeColorEnabled(true),
      m_bCascadeOpacityEnabled(true),
      m_bIsOpacityModifyRGB(false) {}

CCLabelBMFont::~CCLabelBMFont() {
    CC_SAFE_DELETE_ARRAY(m_sString);
    CC_SAFE_DELETE_ARRAY(m_sInitialString);
    CC_SAFE_RELEASE(m_pConfiguration);
}

void CCLabelBMFont::purgeCachedData() { FNTConfigRemoveCache(); }

CCLabelBMFont* CCLabelBMFont::create() {
    CCLabelBMFont* label = new CCLabelBMFont();
    return autoreleasedOrDeleted(label, label->init());
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width,
                                     CCTextAlignment alignment) {
    return create(str, fntFile, width, alignment, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width,
                                     CCTextAlignment alignment, CCPoint imageOffset) {
    CCLabelBMFont* label = new CCLabelBMFont();
    return autoreleasedOrDeleted(label, label->initWithString(str, fntFile, width, alignment, imageOffset));
}

bool CCLabelBMFont::init() {
    // Without a font file there is no configuration, so createFontChars returns at once until
    // setFntFile supplies one. Left alignment skips the shifting pass in updateLabel.
    return initWithString(nullptr, nullptr, kCCLabelAutomaticWidth, kCCTextAlignmentLeft,
                          CCPointZero);
}

bool CCLabelBMFont::initWithString(const char* str, const char* fntFile, float width,
                                   CCTextAlignment alignment, CCPoint imageOffset) {
    CCTexture2D* texture = nullptr;
    CCBMFontConfiguration* configuration = nullptr;
    if (fntFile != nullptr) {
        configuration = FNTConfigLoadFile(fntFile);
        if (configuration == nullptr) {
            CCLogCall("CCLabelBMFont: cannot load the font %s", ccTextForLog(fntFile).c_str());
            return false;
        }
        texture = CCTextureCache::sharedTextureCache()->addImage(configuration->getAtlasName().c_str());
    } else {
        // With no font file the batch node is still given a texture object, though an empty one.
        texture = new CCTexture2D();
        texture->autorelease();
    }

    if (str == nullptr) str = "";
    // The text and the font are copied and the font held: the exit handlers
    // of the letters, run by the batch node's init on a built label, may
    // change the label's text or empty the font cache.
    const std::string text(str);
    const std::string fontFile = fntFile != nullptr ? fntFile : "";
    CC_SAFE_RETAIN(configuration);
    // Counted in UTF-8 bytes, which are at least as many as the UTF-16 units that get glyphs: a
    // three-byte character needs one sprite. The cap is the one createFontChars applies.
    const size_t capacity = std::min<size_t>(text.size(), kMaxGlyphs);
    if (!CCSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(capacity))) {
        CC_SAFE_RELEASE(configuration);
        return false;
    }
    if (configuration != nullptr) {
        // The reference taken above passes to the member here, so there is no second retain; a
        // configuration left from an earlier init is released.
        CC_SAFE_RELEASE(m_pConfiguration);
        m_pConfiguration = configuration;
        m_sFntFile = fontFile;
    }
    str = text.c_str();

    m_fWidth = width;
    m_pAlignment = alignment;
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccWHITE;
    m_bCascadeOpacityEnabled = true;
    m_bCascadeColorEnabled = true;
    m_obContentSize = CCSize(0, 0);
    m_obAnchorPoint = CCPoint(0.5f, 0.5f);
    m_bIsOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
    m_tImageOffset = imageOffset;

    // Comes last, because the layout it starts reads the width, alignment, colours, image offset
    // and configuration set above.
    setString(str, true);
    return true;
}

void CCLabelBMFont::setString(const char* newString) { setString(newString, true); }

void CCLabelBMFont::setCString(const char* label) { setString(label); }

void CCLabelBMFont::setString(const char* newString, bool needUpdateLabel) {
    if (newString == nullptr) newString = "";
    if (needUpdateLabel) m_sInitialStringUTF8 = newString;
    unsigned short* utf16 = cc_utf8_to_utf16(newString);
    unsigned short empty = 0;
    // The conversion may give null, for which an empty text is used. The array is copied by the
    // callee, so it can be deleted right after the call.
    setString(utf16 != nullptr ? utf16 : &empty, needUpdateLabel);
    delete[] utf16;
}

// The flag tells two uses apart. With true the text is a new one from outside: it is stored as the
// initial text and the label is wrapped and aligned afresh. With false, as updateLabel calls it,
// only the text in use changes and its glyphs are laid out, which is also what ends the mutual
// calls.
void CCLabelBMFont::setString(unsigned short* newString, bool needUpdateLabel) {
    unsigned short empty = 0;
    // Copied before the target is deleted, so the argument may be the very array that is being
    // replaced.
    unsigned short* copy = copyUTF16(newString != nullptr ? newString : &empty);
    unsigned short*& target = needUpdateLabel ? m_sInitialString : m_sString;
    delete[] target;
    target = copy;
    if (needUpdateLabel) m_bToldTextCut = false;

    if (m_pChildren != nullptr) {
        CCObject* object = nullptr;
        // Glyphs are kept for reuse by index. createFontChars shows again those the new text
        // needs; when "1000" becomes "999" the fourth stays hidden.
        CCARRAY_FOREACH(m_pChildren, object) { static_cast<CCNode*>(object)->setVisible(false); }
    }
    // With the update the text is laid out again from the text as set right away,
    // so the current (old) one need not be laid out first.
    if (needUpdateLabel) {
        updateLabel();
    } else {
        createFontChars();
    }
}

// Pairs characters with their glyphs in one pass over the children, where a lookup by tag for each
// character would search the children every time. The vector always gets min(length, kMaxGlyphs)
// entries, null where a character has no glyph, so callers must check an index against its size.
void CCLabelBMFont::glyphSprites(int length, bool visibleOnly, std::vector<CCSprite*>* out) {
    // Indices past the glyph limit never have a glyph.
    const int count = std::min(std::max(length, 0), static_cast<int>(kMaxGlyphs));
    out->assign(static_cast<size_t>(count), nullptr);
    if (m_pChildren == nullptr) return;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) {
        CCNode* child = static_cast<CCNode*>(object);
        const int tag = child->getTag();
        if (tag < 0 || tag >= count || (*out)[tag] != nullptr) continue;
        CCSprite* sprite = dynamic_cast<CCSprite*>(child);
        if (sprite == nullptr) continue;
        // The first child with a tag is the glyph (as a lookup by tag would find),
        // even when it is hidden.
        (*out)[tag] = sprite;
    }
    // Hidden glyphs are taken out only after the pairing; skipped earlier, a later child with the
    // same tag could take their place.
    if (visibleOnly) {
        for (CCSprite*& sprite : *out) {
            if (sprite != nullptr && !sprite->isVisible()) sprite = nullptr;
        }
    }
}

void CCLabelBMFont::createFontChars() {
    if (m_sString == nullptr || m_sString[0] == 0 || m_pConfiguration == nullptr) return;
    const int length = cc_wcslen(m_sString);
    const float scale = contentScale();
    const long long commonHeight = m_pConfiguration->getCommonHeight();

    long long lines = 1;
    // The last character is left out, so a newline at the very end adds no height: "a\nb\n" counts
    // two lines.
    for (int i = 0; i < length - 1; ++i) {
        if (m_sString[i] == '\n') ++lines;
    }
    // 64-bit pens: a long text of wide glyphs must not overflow.
    const long long totalHeight = commonHeight * lines;
    long long nextFontPositionX = 0;
    // The pens are in pixels and y counts upward, so the first line gets the highest pen: three
    // lines of height 20 make 60, with pens at 40, 20 and 0.
    long long nextFontPositionY = totalHeight - commonHeight;
    // 0xFFFF is not a character in Unicode, so the first glyph normally finds no kerning pair.
    unsigned short prev = 0xFFFF;
    long long longestLine = 0;
    const ccBMFontDef* lastDef = nullptr;

    std::vector<CCSprite*> sprites;
    glyphSprites(length, false, &sprites);
    CCTexture2D* texture = getTexture();
    const CCSize page = texture != nullptr ? texture->getContentSizeInPixels() : CCSizeZero;

    for (int i = 0; i < length; ++i) {
        const unsigned short c = m_sString[i];
        if (c == '\n') {
            nextFontPositionX = 0;
            nextFontPositionY -= commonHeight;
            continue;
        }
        const ccBMFontDef* def = m_pConfiguration->fontDefForCharacter(c);
        // A character the font lacks takes no room, and prev keeps the last character that had a
        // glyph, so kerning applies across the gap.
        if (def == nullptr) continue;
        // This also guards sprites[i] below, as glyphSprites returns no more than kMaxGlyphs
        // entries. Characters past the limit do not move the pen, so they add nothing to the
        // measured width.
        if (i >= kMaxGlyphs) {
            if (!m_bToldTextCut) {
                // A script may set the same long text each frame: once per place.
                CCLogCallOncePerPlace("CCLabelBMFont: only the first %d characters of a text are drawn",
                                      kMaxGlyphs);
                m_bToldTextCut = true;
            }
            continue;
        }
        const int kerning = m_pConfiguration->kerningAmountForFirst(prev, c);

        // Sprites take points while the font gives pixels. The image offset is already in points
        // and is added after the division.
        CCRect rect(def->rect.origin.x / scale, def->rect.origin.y / scale,
                    def->rect.size.width / scale, def->rect.size.height / scale);
        rect.origin.x += m_tImageOffset.x;
        rect.origin.y += m_tImageOffset.y;

        if (texture != nullptr) reportGlyphPastPage(m_sFntFile, *def, page);
        CCSprite* fontChar = sprites[i];
        if (fontChar != nullptr) {
            fontChar->setVisible(true);
        } else if (texture != nullptr) {
            // A label whose page image did not load has no texture and takes no
            // glyphs; its text is still measured.
            fontChar = new CCSprite();
            fontChar->initWithTexture(texture, rect);
            // The index serves as both draw order and tag; the tag is how glyphSprites finds this
            // sprite again for the next text.
            addChild(fontChar, i, i);
            // The parent holds its own reference once the child is in, so the one from new is
            // dropped. If the label did not take the sprite, the same release in the other branch
            // frees it and the character is only measured.
            if (fontChar->getParent() == this) {
                fontChar->release();
                fontChar->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
                // Colour changes reach only the glyphs that exist at the time, so a new one is
                // given the current displayed values here.
                fontChar->updateDisplayedColor(m_tDisplayedColor);
                fontChar->updateDisplayedOpacity(m_cDisplayedOpacity);
                sprites[i] = fontChar;
            } else {
                fontChar->release();
                fontChar = nullptr;
            }
        }
        if (fontChar != nullptr) {
            // A reused sprite may have shown another character or another font's glyph, so the
            // rectangle is set for old and new ones alike.
            fontChar->setTextureRect(rect, false, rect.size);
            // The position is the centre of the glyph. With the pen at 100, an offset of 2, a
            // width of 10 and a kerning of -1, x is 100 + 2 + 5 - 1 = 106 pixels.
            const double x = static_cast<double>(nextFontPositionX) + def->xOffset +
                             def->rect.size.width * 0.5 + kerning;
            // The font's yOffset counts down from the top of the line. With the pen at 40, a line
            // height of 20, an offset of 3 and a glyph 10 high, the top is at 57 and the centre at
            // 52. rect is in points, hence the factor back to pixels.
            const double y = static_cast<double>(nextFontPositionY) +
                             static_cast<double>(commonHeight - def->yOffset) -
                             rect.size.height * 0.5 * scale;
            fontChar->setPosition(
                CCPoint(static_cast<float>(x / scale), static_cast<float>(y / scale)));
        }

        // Kerning goes into the pen as well as the glyph's own position, so the characters after
        // it move along.
        nextFontPositionX += def->xAdvance + kerning;
        longestLine = std::max(longestLine, nextFontPositionX);
        prev = c;
        lastDef = def;
    }

    double width = static_cast<double>(longestLine);
    // The text's last glyph may be wider than its advance, and the size then grows by the
    // difference so that its edge is covered: a longest line of 50 with width 12 and advance 9
    // gives 53.
    if (lastDef != nullptr && lastDef->xAdvance < lastDef->rect.size.width) {
        width = longestLine + lastDef->rect.size.width - lastDef->xAdvance;
    }
    setContentSize(CCSize(static_cast<float>(width / scale),
                          static_cast<float>(static_cast<double>(totalHeight) / scale)));
}

void CCLabelBMFont::updateLabel() {
    // Wrapping starts from the text as set each time, so breaks from an earlier width do not pile
    // up. This call also lays the glyphs out unwrapped, and those positions are what the loop
    // below measures.
    setString(m_sInitialString, false);

    if (m_fWidth > 0 && m_sString != nullptr) {
        const int length = cc_wcslen(m_sString);
        std::vector<CCSprite*> sprites;
        // Only visible glyphs count, since hidden ones are left over from earlier texts and have
        // stale positions.
        glyphSprites(length, true, &sprites);

        // output holds the words already placed and word the one still being read, which can
        // therefore move to the next line as a whole.
        std::vector<unsigned short> output;
        std::vector<unsigned short> word;
        float wordStart = -1;
        float lineStart = -1;
        bool wordOpen = false;
        bool lineOpen = false;
        int glyphsOnLine = 0;
        // Positions are multiplied by the label's own horizontal scale, so m_fWidth limits the
        // scaled line. That is why a change of scale needs a new layout.
        const float scaleX = m_fScaleX;
        // The word so far goes into the text.
        auto endWord = [&]() {
            output.insert(output.end(), word.begin(), word.end());
            word.clear();
            wordOpen = false;
        };
        // The word so far, without white space at its ends, ends the line.
        auto endLine = [&]() {
            cc_utf8_trim_ws(&word);
            word.push_back('\n');
            endWord();
            lineOpen = false;
            glyphsOnLine = 0;
        };

        // Characters pair with the glyph sprites of the same index; characters the
        // font lacks have none, stay in the text and take no room.
        int i = 0;
        while (i < length) {
            const unsigned short c = m_sString[i];
            if (c == '\n') {
                endLine();
                ++i;
                continue;
            }
            CCSprite* sprite = i < static_cast<int>(sprites.size()) ? sprites[i] : nullptr;
            if (sprite == nullptr) {
                // White space ends the word even when the font draws nothing for it.
                word.push_back(c);
                if (isspace_unicode(c)) endWord();
                ++i;
                continue;
            }
            const float x = sprite->getPositionX() * scaleX;
            // With the anchor in the middle this is half the glyph's width: x 106 and width 10
            // span from 101 to 111.
            const float reach = sprite->getContentSize().width * scaleX * sprite->getAnchorPoint().x;
            const float left = x - reach;
            const float right = x + reach;
            if (!wordOpen) {
                wordStart = left;
                wordOpen = true;
            }
            if (!lineOpen) {
                // After a break the carried word is still open, so the new line starts at that
                // word's left edge in the unwrapped layout. If the word began at 80, a glyph
                // ending at 115 uses 35 of the width.
                lineStart = wordStart;
                lineOpen = true;
            }

            // White space is not tested against the width: it may hang past the edge, and the
            // break comes with the next visible glyph.
            if (isspace_unicode(c)) {
                word.push_back(c);
                endWord();
                ++glyphsOnLine;
                ++i;
                continue;
            }

            if (right - lineStart > m_fWidth) {
                if (!m_bLineBreakWithoutSpaces) {
                    // The character joins the open word and the break goes in front of that word.
                    // For "ab cd" with the 'd' too far right, output is "ab ", becomes "ab" plus a
                    // newline, and the result is "ab\ncd".
                    word.push_back(c);
                    if (cc_utf8_find_last_not_char(output, ' ') != -1) {
                        cc_utf8_trim_ws(&output);
                        if (!output.empty()) output.push_back('\n');
                    } else {
                        // Nothing but spaces stands before the word, so there is no line to end;
                        // the spaces are dropped and the word stays on this line even if it is too
                        // wide.
                        output.clear();
                    }
                    lineOpen = false;
                    glyphsOnLine = 0;
                    ++i;
                    continue;
                }
                // A glyph wider than the width alone on its line stays there: breaking
                // before it again would never end.
                if (glyphsOnLine > 0) {
                    endLine();
                    continue;  // the same character starts the next line
                }
            }
            word.push_back(c);
            ++glyphsOnLine;
            ++i;
        }
        // The last word has no white space after it to end it, so it is added here. The zero is
        // required because setString finds the length by it.
        output.insert(output.end(), word.begin(), word.end());
        output.push_back(0);
        // Passing false replaces only the text in use, so the initial text stays free of these
        // breaks, and the glyphs are placed again by the wrapped lines.
        setString(output.data(), false);
    }

    // createFontChars starts each line at the left, so left alignment needs no shift. The sprites
    // are fetched again because the indices refer to the wrapped text.
    if (m_pAlignment != kCCTextAlignmentLeft && m_sString != nullptr) {
        const int length = cc_wcslen(m_sString);
        std::vector<CCSprite*> sprites;
        glyphSprites(length, true, &sprites);
        const float labelWidth = m_obContentSize.width;
        const int glyphCount = static_cast<int>(sprites.size());
        int lineStart = 0;
        // The loop runs one step past the last character so that the final line, which has no
        // newline after it, is handled too.
        for (int index = 0; index <= length; ++index) {
            if (index < length && m_sString[index] != '\n') continue;
            CCSprite* last = nullptr;
            // Characters without a visible glyph at the end of the line are passed over; a line
            // with none at all is left alone.
            for (int t = std::min(index, glyphCount) - 1; t >= lineStart && last == nullptr; --t) {
                last = sprites[t];
            }
            if (last != nullptr) {
                const float lineWidth = last->getPositionX() + last->getContentSize().width / 2;
                float shift = 0;
                if (m_pAlignment == kCCTextAlignmentCenter) {
                    // In a label 200 wide, a line of 120 moves by 100 - 60 = 40 to be centred, or
                    // by 200 - 120 = 80 to end at the right.
                    shift = labelWidth / 2 - lineWidth / 2;
                } else if (m_pAlignment == kCCTextAlignmentRight) {
                    shift = labelWidth - lineWidth;
                }
                if (shift != 0) {
                    for (int t = lineStart; t < std::min(index, glyphCount); ++t) {
                        CCSprite* sprite = sprites[t];
                        if (sprite == nullptr) continue;
                        sprite->setPosition(
                            CCPoint(sprite->getPositionX() + shift, sprite->getPositionY()));
                    }
                }
            }
            lineStart = index + 1;
        }
    }
}

void CCLabelBMFont::setAlignment(CCTextAlignment alignment) {
    m_pAlignment = alignment;
    updateLabel();
}

void CCLabelBMFont::setWidth(float width) {
    m_fWidth = width;
    updateLabel();
}

void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

void CCLabelBMFont::setScale(float scale) {
    // The node's scale is set first, because updateLabel reads m_fScaleX when it measures lines.
    CCNode::setScale(scale);
    updateLabel();
}

void CCLabelBMFont::setScaleX(float scaleX) {
    CCNode::setScaleX(scaleX);
    updateLabel();
}

void CCLabelBMFont::setScaleY(float scaleY) {
    CCNode::setScaleY(scaleY);
    updateLabel();
}

void CCLabelBMFont::setAnchorPoint(const CCPoint& point) {
    // An unchanged anchor returns early and saves a full layout.
    if (point.equals(m_obAnchorPoint)) return;
    CCNode::setAnchorPoint(point);
    updateLabel();
}

void CCLabelBMFont::setFntFile(const char* fntFile) {
    // The comparison is by content, so naming the current font again does nothing.
    if (fntFile == nullptr || m_sFntFile == fntFile) return;
    CCBMFontConfiguration* configuration = FNTConfigLoadFile(fntFile);
    if (configuration == nullptr) {
        CCLogCall("CCLabelBMFont: cannot load the font %s; the label keeps its font", ccTextForLog(fntFile).c_str());
        return;
    }
    m_sFntFile = fntFile;
    // The cache may be emptied while the label lives, so it takes its own reference, as
    // initWithString does.
    configuration->retain();
    CC_SAFE_RELEASE(m_pConfiguration);
    m_pConfiguration = configuration;

    CCTexture2D* texture =
        CCTextureCache::sharedTextureCache()->addImage(m_pConfiguration->getAtlasName().c_str());
    if (texture != getTexture()) {
        // Glyphs keep the texture they were made with (a batched sprite cannot change
        // it), and their texture coordinates come from its size: make them anew. The
        // new page is set first: the old glyphs' exit handlers may lay the text out
        // or switch the font again, and may drop the last hold on this label.
        retain();
        setTexture(texture);
        removeAllChildrenWithCleanup(true);
        createFontChars();
        // This may destroy the label if the handlers dropped the other references, so no member
        // may be touched after it.
        release();
        return;
    }
    // Same page: the glyphs stay, but only those the new font lays out are shown
    // again, as after a new text.
    if (m_pChildren != nullptr) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pChildren, object) { static_cast<CCNode*>(object)->setVisible(false); }
    }
    createFontChars();
}

// Colour and opacity

void CCLabelBMFont::setColor(const ccColor3B& color) {
    // The real colour is stored apart from the displayed one, so the parent's influence can be
    // worked out again from the original value.
    m_tDisplayedColor = m_tRealColor = color;
    if (m_bCascadeColorEnabled) updateDisplayedColor(ccInheritedColor(m_pParent));
}

void CCLabelBMFont::setOpacity(GLubyte opacity) {
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (m_bCascadeOpacityEnabled) updateDisplayedOpacity(ccInheritedOpacity(m_pParent));
}

void CCLabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    // Remembered for glyphs made later; the existing ones are told in the loop below.
    m_bIsOpacityModifyRGB = isOpacityModifyRGB;
    if (m_pChildren == nullptr) return;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) {
        // A child that does not implement the colour interface is skipped.
        if (CCRGBAProtocol* child = dynamic_cast<CCRGBAProtocol*>(object)) {
            child->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
        }
    }
}

// The letters take the label's displayed values whether or not it cascades them.
void CCLabelBMFont::updateDisplayedOpacity(GLubyte parentOpacity) {
    // Starts from the real opacity, not the displayed one, so repeated calls from a parent do not
    // fade the label further each time.
    m_cDisplayedOpacity = ccScaledOpacity(m_cRealOpacity, parentOpacity);
    ccPassOpacityToChildren(m_pChildren, m_cDisplayedOpacity);
}

void CCLabelBMFont::updateDisplayedColor(const ccColor3B& parentColor) {
    // Worked out from the real colour for the same reason as the opacity above, then handed to the
    // glyphs.
    m_tDisplayedColor = ccScaledColor(m_tRealColor, parentColor);
    ccPassColorToChildren(m_pChildren, m_tDisplayedColor);
}

// CCSpriteFrameCache.cpp: the sprite-frame store and the sprite-sheet reader.
#include "sprite_nodes/CCSpriteFrameCache.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCNS.h"
#include "base/CCString.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/SpriteSupport.h"
#include "support/ccLogOnce.h"
#include "support/ccNumberText.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace {

// Stores sprite frames by name in one shared cache and fills it from sprite sheets. The file
// loaders find the sheet and its texture and hand both to loadSheet, which reads each frame
// through FrameValues, drops those frameProblem rejects and stores the rest. Lookup tries the
// frame names first, then the aliases, which map to a frame name. The names of loaded sheets stop
// the loader that takes only a sheet name from reading one twice, so the removals that take a
// frame name, a file or a texture also forget sheet names, letting the frames come back.
CCSpriteFrameCache* s_pSharedSpriteFrameCache = nullptr;

bool isBlank(const char* name) { return name == nullptr || *name == '\0'; }


// "<dir>/hero.plist" -> "<dir>/hero.png". Only the last path component loses its
// extension: "sheets.v2/hero" gives "sheets.v2/hero.png", not "sheets.png".
std::string defaultTexturePath(const std::string& plist) {
    const size_t slash = plist.find_last_of('/');
    const size_t dot = plist.find_last_of('.');
    std::string base = plist;
    // A dot counts only after the last slash. In "sheets.v2/hero" the dot is at 6 and the slash at
    // 9, so the path is kept whole before ".png" is added.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        base = plist.substr(0, dot);
    }
    return base + ".png";
}

bool finite(float v) { return std::isfinite(v); }

// A number for a line: a NaN shows as "nan" whatever its sign bit.
double shown(float v) { return std::isnan(v) ? std::fabs(static_cast<double>(v)) : static_cast<double>(v); }

// A frame whose numbers cannot describe a piece of the texture: not finite,
// negative sizes, or a rectangle (turned when rotated) reaching outside the
// texture. Such a sprite would draw garbage or poison the quad arithmetic.
// Empty when the frame is usable; else which value is wrong, as read.
std::string frameProblem(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                         const CCSize& originalSize) {
    // Numbers with the point the sheet has, whatever locale a script set.
    const ccCNumbersScope cNumbers;
    char text[256];
    const double x = shown(rect.origin.x), y = shown(rect.origin.y);
    const double w = shown(rect.size.width), h = shown(rect.size.height);
    const double ox = shown(offset.x), oy = shown(offset.y);
    const double sw = shown(originalSize.width), sh = shown(originalSize.height);
    const CCSize& textureSize = texture->getContentSizeInPixels();
    // The rectangle gives the size of the upright sprite; a turned one lies on its side in the
    // texture. A rotated 30x50 frame covers 50 pixels across and 30 down.
    const float across = rotated ? rect.size.height : rect.size.width;
    const float down = rotated ? rect.size.width : rect.size.height;
    // The finite tests come first because comparisons with a NaN are false: it would pass the
    // negative and bounds tests below unnoticed.
    if (!finite(rect.origin.x) || !finite(rect.origin.y) || !finite(rect.size.width) || !finite(rect.size.height)) {
        std::snprintf(text, sizeof(text), "its rectangle {{%g,%g},{%g,%g}} is not all finite numbers", x, y, w, h);
    } else if (!finite(offset.x) || !finite(offset.y)) {
        std::snprintf(text, sizeof(text), "its offset {%g,%g} is not all finite numbers", ox, oy);
    } else if (!finite(originalSize.width) || !finite(originalSize.height)) {
        std::snprintf(text, sizeof(text), "its original size {%g,%g} is not all finite numbers", sw, sh);
    } else if (rect.size.width < 0 || rect.size.height < 0) {
        std::snprintf(text, sizeof(text), "its rectangle {{%g,%g},{%g,%g}} has a negative size", x, y, w, h);
    } else if (originalSize.width < 0 || originalSize.height < 0) {
        std::snprintf(text, sizeof(text), "its original size {%g,%g} is negative", sw, sh);
    } else if (rect.origin.x < 0 || rect.origin.y < 0 || rect.origin.x + across > textureSize.width ||
               rect.origin.y + down > textureSize.height) {
        // Touching the edge is allowed: in a texture 128 wide, x 96 with width 32 ends at 128 and
        // passes, while x 97 ends at 129 and is refused.
        std::snprintf(text, sizeof(text), "a rectangle outside the texture: {{%g,%g},{%g,%g}}%s in its %gx%g pixels",
                      x, y, w, h, rotated ? " turned" : "", static_cast<double>(textureSize.width),
                      static_cast<double>(textureSize.height));
    } else {
        return std::string();
    }
    return text;
}

void skipBlanks(const char*& p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
}

// "{a,b}" with two numbers, blanks allowed around the pieces; p moves past it.
bool readPair(const char*& p) {
    skipBlanks(p);
    if (*p != '{') return false;
    ++p;
    // Each number must be followed by its own closing character: the first by a comma, the second
    // by a brace. The values are thrown away, as only the form is checked.
    for (const char close : {',', '}'}) {
        skipBlanks(p);
        char* end = nullptr;
        ccReadReal(p, &end);
        // An end that has not moved means no number was there, as in "{,5}". On failure p stays
        // where reading stopped, so callers must give up.
        if (end == p) return false;
        p = end;
        skipBlanks(p);
        if (*p != close) return false;
        ++p;
    }
    return true;
}

// The whole text must be one pair: "{ 32 , 32 }" passes and "{32,32}x" fails on what follows the
// brace. The text must not be null.
bool isPairText(const char* text) {
    const char* p = text;
    if (!readPair(p)) return false;
    skipBlanks(p);
    return *p == '\0';
}

// Takes the outer brace, a pair, a comma, a pair and the closing brace, so "{{0,0},{32,32}}"
// passes and "{0,0,32,32}" fails where the first inner brace should be.
bool isRectText(const char* text) {
    const char* p = text;
    skipBlanks(p);
    if (*p != '{') return false;
    ++p;
    if (!readPair(p)) return false;
    skipBlanks(p);
    if (*p != ',') return false;
    ++p;
    if (!readPair(p)) return false;
    skipBlanks(p);
    if (*p != '}') return false;
    ++p;
    skipBlanks(p);
    return *p == '\0';
}

// Reads the values of one frame of a sheet as the format's conversions do, and
// says what it reads otherwise than written: a key missing that a frame needs
// (its rectangle and original size; offsets and turns may be left out), a
// value of the wrong kind or not of its form. Such a frame still loads, with
// 0 where the value was wrong, as it always has.
class FrameValues {
public:
    // Keeps the pointers and the log reference without owning them, so an object must not outlive
    // the frame dictionary, the name or the log.
    FrameValues(CCDictionary* frame, const char* name, CCDataFileLog& log)
        : m_frame(frame), m_name(name), m_log(log) {}

    // Missing keys are gathered while reading and reported here in one line, so the line appears
    // only when the object goes out of scope.
    ~FrameValues() {
        if (!m_missing.empty()) m_log.say("frame \"%s\": no %s; read as 0", m_name, m_missing.c_str());
    }

    // The result is what floatValue makes of the entry; the text is fetched only to note a missing
    // key and to check the form. Bad form adds a log line and does not change the result.
    float number(const char* key, bool needed) {
        const char* text = value(key, needed, "a number");
        const float read = m_frame->valueForKey(key)->floatValue();
        if (*text != '\0' && !ccIsNumberText(text, false)) {
            char number[32];
            {
                // Limited to this one print, so that the logged number has a decimal point
                // whatever the locale.
                const ccCNumbersScope cNumbers;
                std::snprintf(number, sizeof(number), "%g", read);
            }
            wrongForm(key, text, "a number", number);
        }
        return read;
    }

    // Reading stops at the first character that is no digit, so "64px" gives 64, and empty text
    // gives 0. The check of the form afterwards only reports.
    int integer(const char* key, bool needed) {
        const char* text = value(key, needed, "a whole number");
        // Read whole: a number past an int would wrap into another (4294967304 into 8).
        const long long wide = std::strtoll(text, nullptr, 10);
        // Digits too long even for a long long are clamped by strtoll to its limits, which still
        // lie outside an int and are caught here.
        if (wide < INT_MIN || wide > INT_MAX) {
            m_log.say("frame \"%s\": \"%s\" is \"%s\", which does not fit a whole number; read as 0", m_name, key,
                      text);
            return 0;
        }
        const int read = static_cast<int>(wide);
        if (*text != '\0' && !ccIsNumberText(text, true)) wrongForm(key, text, "a whole number", std::to_string(read));
        return read;
    }

    // The rectangle counts as needed, so its absence is noted. Text of the wrong form is reported
    // together with the numbers that CCRectFromString made of it, and those numbers are still
    // returned.
    CCRect rect(const char* key) {
        const char* text = value(key, true, "a rectangle such as {{0,0},{32,32}}");
        const CCRect read = CCRectFromString(text);
        if (*text != '\0' && !isRectText(text)) {
            m_log.say("frame \"%s\": \"%s\" is \"%s\", not of the form {{x,y},{w,h}}; read as {{%g,%g},{%g,%g}}",
                      m_name, key, text, read.origin.x, read.origin.y, read.size.width, read.size.height);
        }
        return read;
    }

    // An offset may be left out without a log line, unlike the sizes.
    CCPoint point(const char* key) {
        const char* text = value(key, false, "a point such as {0,0}");
        const CCPoint read = CCPointFromString(text);
        if (*text != '\0' && !isPairText(text)) pairForm(key, text, "{x,y}", read.x, read.y);
        return read;
    }

    CCSize size(const char* key) {
        const char* text = value(key, true, "a size such as {32,32}");
        const CCSize read = CCSizeFromString(text);
        if (*text != '\0' && !isPairText(text)) pairForm(key, text, "{w,h}", read.width, read.height);
        return read;
    }

    bool flag(const char* key) {
        const char* text = value(key, false, "true or false");
        const bool read = m_frame->valueForKey(key)->boolValue();
        // Copied into a std::string so that the comparisons below look at the characters and not
        // at pointers.
        const std::string t = text;
        // Only these four spellings and an absent value pass quietly; "yes" is reported with the
        // value boolValue gave it.
        if (!t.empty() && t != "1" && t != "0" && t != "true" && t != "false") {
            m_log.say("frame \"%s\": \"%s\" is \"%s\", not true or false; read as %s", m_name, key, text,
                      read ? "true" : "false");
        }
        return read;
    }

private:
    // The text under the key: "" when it is missing (noted when the frame
    // needs it) or is no text (said).
    const char* value(const char* key, bool needed, const char* wanted) {
        CCObject* object = m_frame->objectForKey(key);
        if (object == nullptr) {
            // Builds a quoted list: with "x" and then "width" missing it holds "x", "width" with
            // the quotes in place.
            if (needed) m_missing += std::string(m_missing.empty() ? "\"" : ", \"") + key + "\"";
            return "";
        }
        CCString* text = dynamic_cast<CCString*>(object);
        if (text == nullptr) {
            m_log.say("frame \"%s\": \"%s\" is %s, wanted %s; read as 0", m_name, key,
                      dynamic_cast<CCArray*>(object) != nullptr ? "an array" : "a dictionary", wanted);
            return "";
        }
        // The characters belong to the CCString in the frame dictionary, so the pointer is good
        // only while that entry stays there.
        return text->getCString();
    }

    void wrongForm(const char* key, const char* text, const char* wanted, const std::string& read) {
        m_log.say("frame \"%s\": \"%s\" is \"%s\", not %s; read as %s", m_name, key, text, wanted, read.c_str());
    }

    void pairForm(const char* key, const char* text, const char* form, float a, float b) {
        m_log.say("frame \"%s\": \"%s\" is \"%s\", not of the form %s; read as {%g,%g}", m_name, key, text, form,
                  a, b);
    }

    CCDictionary* m_frame;
    const char* m_name;
    CCDataFileLog& m_log;
    std::string m_missing;
};

}  // namespace

// The stores stay null until init runs, and the other methods use them without a check, so init
// must come first, as sharedSpriteFrameCache sees to.
CCSpriteFrameCache::CCSpriteFrameCache()
    : m_pSpriteFrames(nullptr), m_pSpriteFramesAliases(nullptr), m_pLoadedFileNames(nullptr) {}

CCSpriteFrameCache::~CCSpriteFrameCache() {
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
    delete m_pLoadedFileNames;
}

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache() {
    if (s_pSharedSpriteFrameCache == nullptr) {
        s_pSharedSpriteFrameCache = new CCSpriteFrameCache();
        s_pSharedSpriteFrameCache->init();
    }
    return s_pSharedSpriteFrameCache;
}

// The pointer is nulled as well, so the next call of sharedSpriteFrameCache starts over with an
// empty cache.
void CCSpriteFrameCache::purgeSharedSpriteFrameCache() {
    CC_SAFE_RELEASE_NULL(s_pSharedSpriteFrameCache);
}

// Can run again on a live cache: the old stores are dropped first, and frames, aliases and loaded
// sheet names all start empty.
bool CCSpriteFrameCache::init() {
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
    m_pSpriteFrames = new CCDictionary();
    m_pSpriteFramesAliases = new CCDictionary();
    delete m_pLoadedFileNames;
    m_pLoadedFileNames = new std::set<std::string>();
    return true;
}

// Returns false only when the sheet as a whole is refused, before any frame is stored. Skipped
// frames do not make it false, so a sheet with some bad frames still counts as loaded.
bool CCSpriteFrameCache::loadSheet(CCDictionary* dictionary, CCTexture2D* texture,
                                   const char* source) {
    CCDataFileLog log(std::string("CCSpriteFrameCache: ") + source);
    if (dictionary == nullptr || texture == nullptr) {
        log.say("no sheet or no texture");
        return false;
    }
    CCObject* metadataObject = dictionary->objectForKey("metadata");
    CCDictionary* metadata = stringKeyedDictionary(metadataObject);
    // Tells metadata of the wrong kind, which refuses the sheet, from metadata that is absent,
    // which is allowed and means format 0.
    if (metadataObject != nullptr && metadata == nullptr) {
        log.say("\"metadata\" is not a dictionary; not read");
        return false;
    }
    CCDictionary* frames = stringKeyedDictionary(dictionary->objectForKey("frames"));
    if (frames == nullptr) {
        log.say("no \"frames\" dictionary; not read");
        return false;
    }
    // Read whole: a number past an int would wrap into another (4294967296 into 0).
    const char* formatText = metadata != nullptr ? metadata->valueForKey("format")->getCString() : "";
    // Empty text, or text that does not start with a number, gives 0 and so falls back to format
    // 0.
    const long long wideFormat = std::strtoll(formatText, nullptr, 10);
    if (wideFormat < 0 || wideFormat > 3) {
        log.say("unknown sheet format %lld (0 to 3 are read); not read", wideFormat);
        return false;
    }
    const int format = static_cast<int>(wideFormat);
    if (metadata != nullptr) {
        // Without it every frame is read by the keys of format 0.
        if (*formatText == '\0') {
            log.say("\"metadata\" has no \"format\"; read as format 0");
        } else if (!ccIsNumberText(formatText, true)) {
            log.say("\"format\" is \"%s\", not a whole number; read as format %d", formatText, format);
        }
    }

    CCDictElement* element = nullptr;
    // Walks the sheet's own dictionary, so adding to the cache's stores inside the loop does not
    // disturb the walk.
    CCDICT_FOREACH(frames, element) {
        const char* frameName = element->getStrKey();
        CCDictionary* frameDict = stringKeyedDictionary(element->getObject());
        if (frameDict == nullptr) {
            log.say("frame \"%s\" is not a dictionary; skipped", frameName);
            continue;
        }
        // The first frame under a name stays: a later sheet neither replaces it nor has its
        // aliases for that name read. Remove the old frame first to load a new one.
        if (m_pSpriteFrames->objectForKey(frameName) != nullptr) continue;

        CCRect rect;
        bool rotated = false;
        CCPoint offset;
        CCSize originalSize;
        {
            // The inner block ends the reader before frameProblem runs, so the line on missing
            // keys comes before a line saying the frame was skipped.
            FrameValues in(frameDict, frameName, log);
            if (format == 0) {
                // The order in which call arguments are evaluated is not fixed in C++, so the keys
                // in a line on missing values may come in another order than here. Format 0 has no
                // turned frames.
                rect = CCRect(in.number("x", true), in.number("y", true), in.number("width", true),
                              in.number("height", true));
                offset = CCPoint(in.number("offsetX", false), in.number("offsetY", false));
                // Through float: the absolute value of INT_MIN does not fit an int.
                originalSize = CCSize(std::fabs(static_cast<float>(in.integer("originalWidth", true))),
                                      std::fabs(static_cast<float>(in.integer("originalHeight", true))));
            } else if (format == 1 || format == 2) {
                rect = in.rect("frame");
                // For format 1 the "rotated" key is not even looked at, so a frame that carries
                // one is neither turned nor reported.
                rotated = format == 2 && in.flag("rotated");
                offset = in.point("offset");
                originalSize = in.size("sourceSize");
            } else {
                const CCSize spriteSize = in.size("spriteSize");
                offset = in.point("spriteOffset");
                originalSize = in.size("spriteSourceSize");
                const CCRect textureRect = in.rect("textureRect");
                rotated = in.flag("textureRotated");
                // The place comes from textureRect but the size from spriteSize: {{10,20},{50,30}}
                // with a sprite size of {30,50} gives {{10,20},{30,50}}. With "textureRotated"
                // set, that is again 50 across and 30 down in the texture.
                rect = CCRect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            }
        }

        const std::string problem = frameProblem(texture, rect, rotated, offset, originalSize);
        // Checked before the aliases are read, so that a skipped frame leaves no aliases behind.
        if (!problem.empty()) {
            log.say("frame \"%s\" skipped: %s", frameName, problem.c_str());
            continue;
        }

        if (format == 3) {
            CCObject* aliasesObject = frameDict->objectForKey("aliases");
            CCArray* aliases = dynamic_cast<CCArray*>(aliasesObject);
            if (aliasesObject != nullptr && aliases == nullptr) {
                log.say("aliases of \"%s\" are not an array", frameName);
            }
            if (aliases != nullptr && aliases->count() > 0) {
                // One string with the frame's name serves all its aliases; the alias store keeps
                // it alive.
                CCString* target = CCString::create(frameName);
                for (unsigned int i = 0; i < aliases->count(); ++i) {
                    CCString* alias = dynamic_cast<CCString*>(aliases->objectAtIndex(i));
                    // A bad entry costs only itself; the other aliases and the frame are still
                    // taken.
                    if (alias == nullptr || alias->length() == 0) {
                        log.say("an alias of \"%s\" is not a name", frameName);
                        continue;
                    }
                    m_pSpriteFramesAliases->setObject(target, alias->getCString());
                }
            }
        }

        CCSpriteFrame* frame = new CCSpriteFrame();
        frame->initWithTexture(texture, rect, rotated, offset, originalSize);
        m_pSpriteFrames->setObject(frame, frameName);
        // The store has its own reference now. Dropping the one from new leaves a count of 1,
        // which removeUnusedSpriteFrames takes to mean that nobody else uses the frame.
        frame->release();
    }
    return true;
}

// Null arguments are left for loadSheet to refuse and log. No sheet name is recorded, as there is
// no file.
void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* pobDictionary,
                                                       CCTexture2D* pobTexture) {
    loadSheet(pobDictionary, pobTexture, "sprite sheet dictionary");
}

// Neither consults nor updates the loaded sheet names, so each call reads the file again, though
// frames already stored stay as they are.
void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* pobTexture) {
    if (isBlank(pszPlist)) {
        CCLog("CCSpriteFrameCache: no sprite sheet name");
        return;
    }
    if (pobTexture == nullptr) {
        CCLog("CCSpriteFrameCache: %s: no texture", ccTextForLog(pszPlist).c_str());
        return;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(pszPlist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (dict == nullptr) {
        CCLogCallOnce("CCSpriteFrameCache: cannot read sprite sheet %s", pszPlist);
        return;
    }
    loadSheet(dict, pobTexture, pszPlist);
    // The thread-safe reader returns a dictionary that is not autoreleased, so it must be released
    // here.
    dict->release();
}

// Loads the texture before looking at the sheet; a blank sheet name is caught by the overload
// called at the end.
void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, const char* textureFileName) {
    if (isBlank(textureFileName)) {
        CCLog("CCSpriteFrameCache: %s: no texture name", plist != nullptr ? ccTextForLog(plist).c_str() : "(null)");
        return;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(textureFileName);
    if (texture == nullptr) {
        CCLogCallOnce("CCSpriteFrameCache: cannot load texture %s", textureFileName);
        return;
    }
    addSpriteFramesWithFile(plist, texture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist) {
    if (isBlank(pszPlist)) {
        CCLog("CCSpriteFrameCache: no sprite sheet name");
        return;
    }
    // Compares the name exactly as passed, so the same file under another spelling is read again;
    // its frames are then passed over as already stored.
    if (m_pLoadedFileNames->count(pszPlist) != 0) return;

    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(pszPlist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (dict == nullptr) {
        CCLogCallOnce("CCSpriteFrameCache: cannot read sprite sheet %s", pszPlist);
        return;
    }

    std::string texturePath;
    // The cast gives null both for absent metadata and for metadata of another kind; the path then
    // stays empty and the default is used.
    if (CCDictionary* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"))) {
        texturePath = metadata->valueForKey("textureFileName")->getCString();
    }
    if (!texturePath.empty()) {
        // The name in the sheet is taken relative to the sheet's own place, not to the resource
        // root.
        texturePath = files->fullPathFromRelativeFile(texturePath.c_str(), pszPlist);
    } else {
        texturePath = defaultTexturePath(pszPlist);
    }

    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    if (texture == nullptr) {
        CCLogCallOnce("CCSpriteFrameCache: cannot load texture %s of sprite sheet %s", texturePath.c_str(), pszPlist);
    } else if (loadSheet(dict, texture, pszPlist)) {
        // Recorded only after a successful load, so a sheet that failed, perhaps for want of its
        // texture, is tried again on the next call.
        m_pLoadedFileNames->insert(pszPlist);
    }
    dict->release();
}

// Unlike loadSheet, does not look for a frame already stored under the name.
void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* pobFrame, const char* pszFrameName) {
    if (pobFrame == nullptr || pszFrameName == nullptr) {
        CCLogCall("CCSpriteFrameCache: addSpriteFrame needs a frame and a name");
        return;
    }
    m_pSpriteFrames->setObject(pobFrame, pszFrameName);
}

// A frame's own name wins over an alias. The frame comes back without an extra reference, so a
// caller that keeps it must retain it.
CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* pszName) {
    if (pszName == nullptr) return nullptr;
    CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(pszName));
    if (frame != nullptr) return frame;
    CCString* target = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName));
    if (target == nullptr) return nullptr;
    // Aliases are followed one step only. Null when the frame behind the alias has been removed or
    // never came.
    return static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(target->getCString()));
}

void CCSpriteFrameCache::removeSpriteFrames() {
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames() {
    CCArray* unused = CCArray::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pSpriteFrames, element) {
        // A count of 1 means only the cache holds the frame; one that a sprite also retains has at
        // least 2 and stays.
        if (element->getObject()->retainCount() == 1) {
            unused->addObject(CCString::create(element->getStrKey()));
        }
    }
    // With nothing removed, the loaded sheet names are kept, which spares reading the sheets
    // again.
    if (unused->count() == 0) return;
    // Names are gathered first and removed here, since removing during the walk would change the
    // dictionary being walked. Aliases stay, and find nothing until their frames are loaded again.
    m_pSpriteFrames->removeObjectsForKeys(unused);
    // Which sheet a removed frame came from is not known: every sheet may load again.
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeSpriteFrameByName(const char* pszName) {
    if (pszName == nullptr) return;
    if (CCString* target = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName))) {
        // The target name is copied first: removing the alias may free the string.
        const std::string frameName = target->getCString();
        // Other aliases of the same frame are left in place; looking them up then gives null.
        m_pSpriteFrames->removeObjectForKey(frameName);
        m_pSpriteFramesAliases->removeObjectForKey(pszName);
    } else {
        m_pSpriteFrames->removeObjectForKey(pszName);
    }
    // The frame may have come from any loaded sheet, so all are forgotten to let it load again.
    m_pLoadedFileNames->clear();
}

// The cache does not note which sheet a frame came from, so the file is read again to learn the
// names.
void CCSpriteFrameCache::removeSpriteFramesFromFile(const char* plist) {
    if (isBlank(plist)) return;
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (dict == nullptr) {
        CCLogCallOnce("CCSpriteFrameCache: cannot read sprite sheet %s", plist);
    } else {
        removeSpriteFramesFromDictionary(dict);
        dict->release();
    }
    // Done even when the file could not be read, so a later load is not turned away. The name must
    // be spelled as it was when loaded.
    m_pLoadedFileNames->erase(plist);
}

// Goes by name alone: a stored frame that shares a name with the sheet is removed even if it came
// from elsewhere. Aliases and loaded sheet names are not touched here.
void CCSpriteFrameCache::removeSpriteFramesFromDictionary(CCDictionary* dictionary) {
    if (dictionary == nullptr) return;
    CCDictionary* frames = stringKeyedDictionary(dictionary->objectForKey("frames"));
    if (frames == nullptr) return;
    CCArray* keys = CCArray::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(frames, element) {
        if (m_pSpriteFrames->objectForKey(element->getStrKey()) != nullptr) {
            keys->addObject(CCString::create(element->getStrKey()));
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keys);
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture) {
    CCArray* keys = CCArray::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pSpriteFrames, element) {
        CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(element->getObject());
        // Compares the texture objects themselves. For a frame that has only a file name,
        // getTexture goes through the texture cache, which may load the image.
        if (frame->getTexture() == texture) {
            keys->addObject(CCString::create(element->getStrKey()));
        }
    }
    if (keys->count() == 0) return;
    m_pSpriteFrames->removeObjectsForKeys(keys);
    // The sheets these frames came from are not known: every sheet may load
    // again, or a sheet whose texture went could never give its frames back.
    m_pLoadedFileNames->clear();
}

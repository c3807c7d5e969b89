// CCAnimationCache.cpp: the animation store and the animation-file reader.
#include "sprite_nodes/CCAnimationCache.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "sprite_nodes/SpriteSupport.h"

namespace {

// Holds the one reference to the shared cache. It is null before the first use and again after a
// purge.
CCAnimationCache* s_pSharedAnimationCache = nullptr;


// Delays come from files that arrive by hot update; a delay that is not a
// finite, non-negative number would make every split time of the player NaN.
bool usableDelay(float delay) { return std::isfinite(delay) && delay >= 0.0f; }

// What readAnimationEntry found in one animation's dictionary. Both pointers are borrowed from the
// parsed file data and must not be released or used after that data is gone. The contents count
// only when readAnimationEntry returned true; after false, some fields may be unset.
struct AnimationEntry {
    CCDictionary* dict;
    CCArray* frames;
    float delay;
};

// What both file versions need of an animation before reading its frames: a
// dictionary with a "frames" array and a usable delay under delayKey. Says why
// an entry is skipped.
bool readAnimationEntry(const char* name, CCObject* object, const char* delayKey,
                        AnimationEntry& entry) {
    // The entry comes from a file and may be of another type, so the null test has to come before
    // the lookups below.
    entry.dict = stringKeyedDictionary(object);
    if (entry.dict == nullptr) {
        CCLog("CCAnimationCache: animation \"%s\" is not a dictionary", ccTextForLog(name).c_str());
        return false;
    }
    entry.frames = dynamic_cast<CCArray*>(entry.dict->objectForKey("frames"));
    if (entry.frames == nullptr) {
        CCLog("CCAnimationCache: animation \"%s\" has no \"frames\" array", ccTextForLog(name).c_str());
        return false;
    }
    entry.delay = entry.dict->valueForKey(delayKey)->floatValue();
    // Zero passes and gives an animation of no duration; negative values, infinities and NaN are
    // refused.
    if (!usableDelay(entry.delay)) {
        CCLog("CCAnimationCache: animation \"%s\" has an unusable delay", ccTextForLog(name).c_str());
        return false;
    }
    return true;
}

}  // namespace

// No dictionary exists until init has run, and the add, remove and lookup methods use it without a
// null check. An instance made by hand therefore needs init first, as sharedAnimationCache does
// it.
CCAnimationCache::CCAnimationCache() : m_pAnimations(nullptr) {}

CCAnimationCache::~CCAnimationCache() { CC_SAFE_RELEASE(m_pAnimations); }

CCAnimationCache* CCAnimationCache::sharedAnimationCache() {
    if (s_pSharedAnimationCache == nullptr) {
        s_pSharedAnimationCache = new CCAnimationCache();
        s_pSharedAnimationCache->init();
    }
    return s_pSharedAnimationCache;
}

// Drops the shared reference and clears the pointer, so the next sharedAnimationCache call builds
// a new, empty cache. Pointers to the old cache must not be used afterwards unless their holder
// retained it.
void CCAnimationCache::purgeSharedAnimationCache() { CC_SAFE_RELEASE_NULL(s_pSharedAnimationCache); }

// Calling it again starts with a fresh dictionary, and the cache lets go of the animations stored
// so far.
bool CCAnimationCache::init() {
    CC_SAFE_RELEASE(m_pAnimations);
    m_pAnimations = new CCDictionary();
    return true;
}

void CCAnimationCache::addAnimation(CCAnimation* animation, const char* name) {
    if (animation == nullptr || name == nullptr) {
        CCLogCall("CCAnimationCache: addAnimation needs an animation and a name");
        return;
    }
    // The dictionary retains the animation, so callers may release their own reference straight
    // after, as parseVersion2 does.
    m_pAnimations->setObject(animation, name);
}

void CCAnimationCache::removeAnimationByName(const char* name) {
    if (name == nullptr) return;
    m_pAnimations->removeObjectForKey(name);
}

CCAnimation* CCAnimationCache::animationByName(const char* name) {
    if (name == nullptr) return nullptr;
    // The unchecked cast holds because addAnimation is the one place that stores into this
    // dictionary, and it accepts nothing but a CCAnimation. The result is borrowed: a caller that
    // keeps it past a removal or purge must retain it.
    return static_cast<CCAnimation*>(m_pAnimations->objectForKey(name));
}

// Reads the format in which an animation is a "delay" and a list of sprite frame names. Every
// frame lasts one unit and the animation plays once, so the delay is the time per frame: four
// names with a delay of 0.2 last 0.8 seconds. If one of the four names is missing from the frame
// cache, the other three still make an animation, of 0.6 seconds.
void CCAnimationCache::parseVersion1(CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(animations, element) {
        const char* name = element->getStrKey();
        AnimationEntry entry;
        if (!readAnimationEntry(name, element->getObject(), "delay", entry)) continue;
        CCArray* frameNames = entry.frames;
        const float delay = entry.delay;

        // Owned here, not autoreleased: its frames hold the cache's sprite frames,
        // which must be unused again once the animation has its copies.
        CCArray* frames = new CCArray(frameNames->count());
        for (unsigned int i = 0; i < frameNames->count(); ++i) {
            CCString* frameName = dynamic_cast<CCString*>(frameNames->objectAtIndex(i));
            // An element that is not a string is handled like a name the frame cache does not
            // know: both give null and are skipped below.
            CCSpriteFrame* spriteFrame =
                frameName != nullptr ? frameCache->spriteFrameByName(frameName->getCString())
                                     : nullptr;
            if (spriteFrame == nullptr) {
                CCLog("CCAnimationCache: animation \"%s\" refers to a missing sprite frame \"%s\"",
                      ccTextForLog(name).c_str(),
                      frameName != nullptr ? ccTextForLog(frameName->getCString()).c_str() : "(not a name)");
                continue;
            }
            CCAnimationFrame* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, 1, nullptr);
            frames->addObject(frame);
            frame->release();
        }
        // Without this an empty animation would be stored and would replace a usable one of the
        // same name.
        if (frames->count() == 0) {
            CCLog("CCAnimationCache: animation \"%s\" has none of its frames; not added", ccTextForLog(name).c_str());
            frames->release();
            continue;
        }
        // create copies the frames together with their sprite frames, so the release on the next
        // line frees the temporary frames and their hold on the cached sprite frames. That release
        // has to come after the copying.
        addAnimation(CCAnimation::create(frames, delay, 1), name);
        frames->release();
    }
}

// Reads the format in which each frame is a dictionary with its own length. The time of a frame is
// its "delayUnits" times the animation's "delayPerUnit": frames of 1 and 3 units at 0.1 make a
// loop of 0.4 seconds. Bad frames are skipped one by one, and an entry with no frame left is still
// added, as an empty animation.
void CCAnimationCache::parseVersion2(CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(animations, element) {
        const char* name = element->getStrKey();
        AnimationEntry entry;
        if (!readAnimationEntry(name, element->getObject(), "delayPerUnit", entry)) continue;
        CCArray* frameList = entry.frames;
        const float delayPerUnit = entry.delay;
        const std::string loops = entry.dict->valueForKey("loops")->getCString();
        // Read whole: a count past 32 bits would wrap into another (4294967297
        // into 1). Within them the count is the text's int value, as unsigned.
        const long long wideLoops = std::strtoll(loops.c_str(), nullptr, 10);
        // strtoll returns its largest or smallest value for text beyond 64 bits, so such text
        // fails this test as well. Negative values from INT_MIN upwards pass: "-1" becomes
        // 4294967295 loops in the cast further down.
        if (wideLoops < INT_MIN || wideLoops > static_cast<long long>(UINT_MAX)) {
            CCLog("CCAnimationCache: animation \"%s\" has a loop count that does not fit: %s",
                  ccTextForLog(name).c_str(),
                  ccTextForLog(loops).c_str());
            continue;
        }
        const bool restoreOriginalFrame =
            entry.dict->valueForKey("restoreOriginalFrame")->boolValue();

        CCArray* frames = new CCArray(frameList->count());
        for (unsigned int i = 0; i < frameList->count(); ++i) {
            CCDictionary* frameDict = stringKeyedDictionary(frameList->objectAtIndex(i));
            if (frameDict == nullptr) {
                CCLog("CCAnimationCache: a frame of animation \"%s\" is not a dictionary", ccTextForLog(name).c_str());
                continue;
            }
            const char* spriteFrameName = frameDict->valueForKey("spriteframe")->getCString();
            CCSpriteFrame* spriteFrame = frameCache->spriteFrameByName(spriteFrameName);
            if (spriteFrame == nullptr) {
                CCLog("CCAnimationCache: animation \"%s\" refers to a missing sprite frame \"%s\"",
                      ccTextForLog(name).c_str(), ccTextForLog(spriteFrameName).c_str());
                continue;
            }
            const float delayUnits = frameDict->valueForKey("delayUnits")->floatValue();
            // A length of zero is allowed. A negative or non-finite one would spoil the summed
            // units of the whole animation, so only this frame is dropped.
            if (!usableDelay(delayUnits)) {
                CCLog("CCAnimationCache: frame \"%s\" of animation \"%s\" has unusable delay units",
                      ccTextForLog(spriteFrameName).c_str(), ccTextForLog(name).c_str());
                continue;
            }
            CCObject* notification = frameDict->objectForKey("notification");
            CCDictionary* userInfo = dynamic_cast<CCDictionary*>(notification);
            // Only a notification of the wrong type is reported. The frame is kept in that case,
            // with null user info, because its picture and length are still usable.
            if (notification != nullptr && userInfo == nullptr) {
                CCLog("CCAnimationCache: the notification of frame \"%s\" is not a dictionary",
                      ccTextForLog(spriteFrameName).c_str());
            }
            CCAnimationFrame* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
            frames->addObject(frame);
            frame->release();
        }

        // Empty text must be told apart from "0": strtoll gives 0 for both, yet empty text means
        // one loop while "0" stays 0.
        const unsigned int loopCount =
            loops.empty() ? 1u : static_cast<unsigned int>(wideLoops);
        CCAnimation* animation = new CCAnimation();
        // The frames are copied here, so the temporary array can be released at the end of the
        // pass; the stored animation does not depend on it.
        animation->initWithAnimationFrames(frames, delayPerUnit, loopCount);
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        addAnimation(animation, name);
        animation->release();
        frames->release();
    }
}

// Checks the "animations" dictionary first, so a file without one loads no sprite sheets either.
// Then it reads the format number, loads the listed sheets and hands the animations to the
// matching parser. Without "properties" the format is 1 and no sheets are loaded.
void CCAnimationCache::addAnimationsWithDictionary(CCDictionary* dictionary) {
    if (dictionary == nullptr) {
        CCLog("CCAnimationCache: no animation dictionary");
        return;
    }
    CCObject* animationsObject = dictionary->objectForKey("animations");
    CCDictionary* animations = stringKeyedDictionary(animationsObject);
    if (animations == nullptr) {
        CCLog("CCAnimationCache: %s", animationsObject == nullptr
                                          ? "no \"animations\" dictionary; nothing added"
                                          : "\"animations\" is not a dictionary; nothing added");
        return;
    }

    // Read whole: a number past an int would wrap into another (4294967298 into 2).
    long long version = 1;
    std::string versionText = "1";
    CCObject* propertiesObject = dictionary->objectForKey("properties");
    if (propertiesObject != nullptr) {
        CCDictionary* properties = stringKeyedDictionary(propertiesObject);
        if (properties == nullptr) {
            CCLog("CCAnimationCache: \"properties\" is not a dictionary; nothing added");
            return;
        }
        versionText = properties->valueForKey("format")->getCString();
        // Text without leading digits gives 0 and ends in the default case below. Parsing stops at
        // the first character that is no digit, so "2.1" counts as 2.
        version = std::strtoll(versionText.c_str(), nullptr, 10);
        // Changed only after parsing, for the sake of the log message.
        if (versionText.empty()) versionText = "(none)";
        CCObject* sheetsObject = properties->objectForKey("spritesheets");
        CCArray* sheets = dynamic_cast<CCArray*>(sheetsObject);
        if (sheetsObject != nullptr && sheets == nullptr) {
            CCLog("CCAnimationCache: \"spritesheets\" is not an array");
        }
        if (sheets != nullptr) {
            CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
            // The sheets have to be in the frame cache before a parser runs, because the parsers
            // look up their sprite frames there by name. This happens ahead of the format test, so
            // a file of unknown format still gets its sheets loaded.
            for (unsigned int i = 0; i < sheets->count(); ++i) {
                CCString* sheet = dynamic_cast<CCString*>(sheets->objectAtIndex(i));
                if (sheet == nullptr) {
                    CCLog("CCAnimationCache: a sprite sheet entry is not a name");
                    continue;
                }
                frameCache->addSpriteFramesWithFile(sheet->getCString());
            }
        }
    }

    switch (version) {
        case 1: parseVersion1(animations); break;
        case 2: parseVersion2(animations); break;
        default:
            CCLog("CCAnimationCache: unknown animation file format %s; nothing added",
                  ccTextForLog(versionText).c_str());
            break;
    }
}

void CCAnimationCache::addAnimationsWithFile(const char* plist) {
    if (plist == nullptr || *plist == '\0') {
        CCLog("CCAnimationCache: no animation file name");
        return;
    }
    // The name is resolved through the search rules of CCFileUtils, while the log message below
    // shows the name as the caller gave it.
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFile(path.c_str());
    if (dict == nullptr) {
        CCLog("CCAnimationCache: cannot read animation file %s", ccTextForLog(plist).c_str());
        return;
    }
    // The dictionary is autoreleased, so it is not released here; the entries borrowed by the
    // parsers stay valid during this call.
    addAnimationsWithDictionary(dict);
}

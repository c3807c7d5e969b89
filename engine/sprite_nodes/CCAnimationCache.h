// CCAnimationCache.h: the process-wide store of named frame animations and the
// loader of animation property lists (formats 1 and 2).
#ifndef ENGINE_SPRITE_NODES_CCANIMATIONCACHE_H
#define ENGINE_SPRITE_NODES_CCANIMATIONCACHE_H

#include "base/CCObject.h"

class CCAnimation;
class CCDictionary;

class CCAnimationCache : public CCObject {
public:
    CCAnimationCache();
    ~CCAnimationCache() override;

    // Created on first use; borrowed.
    static CCAnimationCache* sharedAnimationCache();
    static void purgeSharedAnimationCache();

    bool init();

    // Replaces an existing animation of that name.
    void addAnimation(CCAnimation* animation, const char* name);
    void removeAnimationByName(const char* name);
    // Null when absent.
    CCAnimation* animationByName(const char* name);

    // Files arrive by hot update: an unreadable or malformed file adds nothing
    // (logged); an unusable animation or frame in it is skipped (logged).
    void addAnimationsWithDictionary(CCDictionary* dictionary);
    void addAnimationsWithFile(const char* plist);

private:
    void parseVersion1(CCDictionary* animations);
    void parseVersion2(CCDictionary* animations);

    CCDictionary* m_pAnimations;  // name -> CCAnimation
};

#endif  // ENGINE_SPRITE_NODES_CCANIMATIONCACHE_H

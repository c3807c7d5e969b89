// SpriteSupport.h: small helpers shared by the sprite, frame and sheet sources.
#ifndef ENGINE_SPRITE_NODES_SPRITESUPPORT_H
#define ENGINE_SPRITE_NODES_SPRITESUPPORT_H

#include "base/CCDictionary.h"
#include "director/CCDirector.h"

// The director's points-to-pixels factor.
inline float directorContentScale() {
    return CCDirector::sharedDirector()->getContentScaleFactor();
}

// A dictionary of string keys, or null. Property lists give nothing else, but a
// dictionary built by hand may hold integer keys, whose string keys read empty.
inline CCDictionary* stringKeyedDictionary(CCObject* object) {
    CCDictionary* dict = dynamic_cast<CCDictionary*>(object);
    if (dict == nullptr) return nullptr;
    if (dict->m_eDictType == kCCDictInt && dict->count() > 0) return nullptr;
    return dict;
}

#endif

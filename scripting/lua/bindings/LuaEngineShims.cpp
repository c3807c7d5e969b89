// LuaEngineShims.cpp: see the header.
#include "LuaEngineShims.h"

#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "platform/CCEGLViewProtocol.h"
#include "nodes/CCNode.h"
#include "platform/CCApplication.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"

namespace {

// Membership is read from the batch node's own list of descendants, not from the sprite's batch
// pointer, which may be set without the batch listing the sprite. A null sprite or a missing list
// answers false, so callers may pass a sprite straight from a script; batch itself is dereferenced
// and must not be null.
bool holds(CCSpriteBatchNode* batch, CCSprite* sprite) {
    CCArray* descendants = batch->getDescendants();
    return sprite != nullptr && descendants != nullptr && descendants->containsObject(sprite);
}

// An autoreleased array of the same objects, or null for null.
CCArray* snapshot(CCArray* array) {
    if (array == nullptr) return nullptr;
    // The copy retains its objects, so a script can walk it while it removes those same children
    // from the node.
    CCArray* copy = CCArray::createWithCapacity(array->count());
    copy->addObjectsFromArray(array);
    return copy;
}

}  // namespace

CCApplication* lua_CCApplication_sharedApplication() {
    return CCApplication::hasSharedApplication() ? CCApplication::sharedApplication() : nullptr;
}

CCArray* lua_CCNode_getChildren(CCNode* self) { return snapshot(self->getChildren()); }

CCArray* lua_CCSpriteBatchNode_getDescendants(CCSpriteBatchNode* self) {
    return snapshot(self->getDescendants());
}

void lua_CCEGLViewProtocol_setDesignResolutionSize(CCEGLViewProtocol* self, float width, float height,
                                                   int policy) {
    // Compared while still an int: a number outside the enumeration must not be cast to it first.
    if (policy < kResolutionExactFit || policy > kResolutionFixedWidth) {
        CCLogCall("setDesignResolutionSize: unknown resolution policy %d", policy);
        return;
    }
    self->setDesignResolutionSize(width, height, static_cast<ResolutionPolicy>(policy));
}

void lua_CCDirector_setProjection(CCDirector* self, int projection) {
    if (projection < kCCDirectorProjection2D || projection > kCCDirectorProjectionCustom) {
        CCLogCall("setProjection: unknown projection %d", projection);
        return;
    }
    self->setProjection(static_cast<ccDirectorProjection>(projection));
}

void lua_CCNode_setParent(CCNode* self, CCNode* parent) {
    // On a node without a parent getParent() is null, so every non-null argument is refused and
    // only nil passes.
    if (parent != nullptr && parent != self->getParent()) {
        CCLogCall("setParent: only nil or the node's own parent is accepted from scripts");
        return;
    }
    self->setParent(parent);
}

void lua_CCSprite_setTextureAtlas(CCSprite* self, CCTextureAtlas* atlas) {
    CCSpriteBatchNode* batch = self->getBatchNode();
    // The null test on batch comes first because the atlas is read through it. A sprite with no
    // batch node can therefore be given nothing but nil.
    if (atlas != nullptr && (batch == nullptr || batch->getTextureAtlas() != atlas)) {
        CCLogCall("setTextureAtlas: only the atlas of the sprite's batch node is accepted from scripts");
        return;
    }
    // Nil is refused only while the batch still lists the sprite; a pointer left to a batch that
    // does not list it can be cleared.
    if (atlas == nullptr && batch != nullptr && holds(batch, self)) {
        CCLogCall("setTextureAtlas: a sprite that a batch node holds keeps its atlas; nil refused");
        return;
    }
    self->setTextureAtlas(atlas);
}

void lua_CCSprite_setBatchNode(CCSprite* self, CCSpriteBatchNode* batch) {
    // This tests the batch being offered; the nil case below tests the one the sprite has now.
    if (batch != nullptr && !holds(batch, self)) {
        CCLogCall("setBatchNode: the batch node does not hold the sprite");
        return;
    }
    if (batch == nullptr && self->getBatchNode() != nullptr && holds(self->getBatchNode(), self)) {
        CCLogCall("setBatchNode: a sprite leaves its batch node through removeChild; nil refused");
        return;
    }
    self->setBatchNode(batch);
}

void lua_CCSprite_setAtlasIndex(CCSprite* self, unsigned int index) {
    // With a batched sprite in slot 3, 3 passes and 4 is logged and dropped. Without a batch node
    // any index passes.
    if (self->getBatchNode() != nullptr && index != self->getAtlasIndex()) {
        CCLogCall("setAtlasIndex: a batched sprite keeps the slot its batch node gave it (%u); %u refused",
                  self->getAtlasIndex(), index);
        return;
    }
    self->setAtlasIndex(index);
}

void lua_CCSpriteBatchNode_setTextureAtlas(CCSpriteBatchNode* self, CCTextureAtlas* atlas) {
    // Setting the atlas it already has passes for a tile layer too; the cast also catches classes
    // derived from CCTMXLayer.
    if (atlas != self->getTextureAtlas() && dynamic_cast<CCTMXLayer*>(self) != nullptr) {
        CCLogCall("setTextureAtlas: a tile layer's tiles are in its own atlas; another atlas is refused");
        return;
    }
    self->setTextureAtlas(atlas);
}

void lua_CCSpriteBatchNode_insertChild(CCSpriteBatchNode* self, CCSprite* sprite, unsigned int index) {
    // Any batch node counts here, this one included, so a sprite already batched is not entered a
    // second time. The call is dropped without a log line.
    if (sprite == nullptr || sprite->getBatchNode() != nullptr) return;
    self->insertChild(sprite, index);
}

void lua_CCSpriteBatchNode_appendChild(CCSpriteBatchNode* self, CCSprite* sprite) {
    if (sprite == nullptr || sprite->getBatchNode() != nullptr) return;
    self->appendChild(sprite);
}

void lua_CCSpriteBatchNode_removeSpriteFromAtlas(CCSpriteBatchNode* self, CCSprite* sprite) {
    if (!holds(self, sprite)) return;
    self->removeSpriteFromAtlas(sprite);
}

unsigned int lua_CCSpriteBatchNode_rebuildIndexInOrder(CCSpriteBatchNode* self, CCSprite* parent,
                                                       unsigned int index) {
    // The index comes back unchanged, as if the parent had taken no slots: 5 in, 5 out, and a
    // caller numbering on from the result continues where it was.
    if (!holds(self, parent)) return index;
    return self->rebuildIndexInOrder(parent, index);
}

unsigned int lua_CCSpriteBatchNode_highestAtlasIndexInChild(CCSpriteBatchNode* self, CCSprite* sprite) {
    // Slot 0 is also a real answer, so the result alone does not tell a script whether the sprite
    // is held.
    return holds(self, sprite) ? self->highestAtlasIndexInChild(sprite) : 0;
}

unsigned int lua_CCSpriteBatchNode_lowestAtlasIndexInChild(CCSpriteBatchNode* self, CCSprite* sprite) {
    return holds(self, sprite) ? self->lowestAtlasIndexInChild(sprite) : 0;
}

unsigned int lua_CCSpriteBatchNode_atlasIndexForChild(CCSpriteBatchNode* self, CCSprite* sprite, int z) {
    return holds(self, sprite) ? self->atlasIndexForChild(sprite, z) : 0;
}

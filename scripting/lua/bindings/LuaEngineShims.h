// LuaEngineShims.h: engine calls whose script form is guarded. Scripts arrive by
// hot update, so a call that would leave the engine holding a pointer it does not
// own (a weak parent, a batch node or atlas that may die first), or that would
// end the process or free a singleton under the scripts, is refused or made safe
// here. The generator hook routes the wrappers to these functions.
#ifndef SCRIPTING_LUA_BINDINGS_LUAENGINESHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUAENGINESHIMS_H

#include <lua.hpp>

#include "LuaBindingSupport.h"

class CCApplication;
class CCArray;
class CCDirector;
class CCEGLViewProtocol;
class CCNode;
class CCSprite;
class CCSpriteBatchNode;
class CCTextureAtlas;

// The application, or nil when none exists (the engine would end the process).
CCApplication* lua_CCApplication_sharedApplication();
// The application belongs to the program: a script cannot destroy it.
template <>
inline void toluafix_collect<CCApplication>(lua_State*, void*) {}
inline void toluafix_delete(lua_State*, CCApplication*) {}

// Numbers that name no policy or projection kind are refused (logged): the
// engine's enumerations hold only the named values.
void lua_CCEGLViewProtocol_setDesignResolutionSize(CCEGLViewProtocol* self, float width, float height,
                                                   int policy);
void lua_CCDirector_setProjection(CCDirector* self, int projection);

// The parent pointer is weak: only nil, or the node's real parent, is accepted.
void lua_CCNode_setParent(CCNode* self, CCNode* parent);

// A node's children and a batch node's descendants are the engine's own
// bookkeeping: a script that changed the array (a string among the children, a
// child dropped with its parent pointer left set) would break the engine. Scripts
// get a snapshot of it, or nil where the engine has none.
CCArray* lua_CCNode_getChildren(CCNode* self);
CCArray* lua_CCSpriteBatchNode_getDescendants(CCSpriteBatchNode* self);

// A sprite keeps its atlas and batch node without retaining them: only the atlas
// of the batch node that holds the sprite, and only that batch node (nil for
// either only on a sprite no batch node holds: one held leaves it by removeChild).
void lua_CCSprite_setTextureAtlas(CCSprite* self, CCTextureAtlas* atlas);
void lua_CCSprite_setBatchNode(CCSprite* self, CCSpriteBatchNode* batch);
// A batched sprite's slot in the atlas is its batch node's to give: any other
// slot holds another sprite's (or tile's) quad. Only its own index is accepted.
void lua_CCSprite_setAtlasIndex(CCSprite* self, unsigned int index);

// A tile layer's tiles and tile sprites have their quads in its atlas: it
// keeps that atlas.
void lua_CCSpriteBatchNode_setTextureAtlas(CCSpriteBatchNode* self, CCTextureAtlas* atlas);

// The batch node's index bookkeeping, for its own sprites only.
void lua_CCSpriteBatchNode_insertChild(CCSpriteBatchNode* self, CCSprite* sprite, unsigned int index);
void lua_CCSpriteBatchNode_appendChild(CCSpriteBatchNode* self, CCSprite* sprite);
void lua_CCSpriteBatchNode_removeSpriteFromAtlas(CCSpriteBatchNode* self, CCSprite* sprite);
unsigned int lua_CCSpriteBatchNode_rebuildIndexInOrder(CCSpriteBatchNode* self, CCSprite* parent,
                                                       unsigned int index);
// 0 for a sprite that the batch node does not hold.
unsigned int lua_CCSpriteBatchNode_highestAtlasIndexInChild(CCSpriteBatchNode* self, CCSprite* sprite);
unsigned int lua_CCSpriteBatchNode_lowestAtlasIndexInChild(CCSpriteBatchNode* self, CCSprite* sprite);
unsigned int lua_CCSpriteBatchNode_atlasIndexForChild(CCSpriteBatchNode* self, CCSprite* sprite, int z);

#endif

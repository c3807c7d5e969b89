// CCSpriteBatchNode.cpp: atlas bookkeeping for batched sprites, draw-order sorting
// by swapping quads, and the one draw call.
#include "sprite_nodes/CCSpriteBatchNode.h"

#include "base/CCArray.h"
#include "base/CCScopedRetain.h"
#include "math/MatrixStack.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

namespace {

CCSprite* spriteAt(CCArray* array, unsigned int index) {
    return static_cast<CCSprite*>(array->data->arr[index]);
}

bool sameTexture(CCSprite* sprite, CCTextureAtlas* atlas) {
    CCTexture2D* mine = atlas != nullptr ? atlas->getTexture() : nullptr;
    CCTexture2D* theirs = sprite->getTexture();
    return mine != nullptr && theirs != nullptr && mine->getName() == theirs->getName();
}

// Said wherever a sprite with other nodes below it is refused.
const char* const kNotOnlySprites =
    "CCSpriteBatchNode: a sprite with nodes other than sprites below it cannot be batched";

}  // namespace

bool CCSpriteBatchNode::holdsOnlySprites(CCSprite* sprite) {
    CCArray* children = sprite->getChildren();
    const unsigned int count = children != nullptr ? children->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = dynamic_cast<CCSprite*>(children->objectAtIndex(i));
        if (child == nullptr || !holdsOnlySprites(child)) return false;
    }
    return true;
}

CCSpriteBatchNode::CCSpriteBatchNode()
    : m_pobTextureAtlas(nullptr),
      m_blendFunc{CC_BLEND_SRC, CC_BLEND_DST},
      m_pobDescendants(nullptr) {}

CCSpriteBatchNode::~CCSpriteBatchNode() {
    // A sprite held elsewhere (a tile a script took with tileAt and retained)
    // outlives this node: it draws on its own from now on, not into the freed atlas.
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pobDescendants, object) {
        CCSprite* sprite = static_cast<CCSprite*>(object);
        if (sprite->getBatchNode() == this) sprite->setBatchNode(nullptr);
    }
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    CC_SAFE_RELEASE(m_pobDescendants);
}

CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* tex, unsigned int capacity) {
    CCSpriteBatchNode* batchNode = new CCSpriteBatchNode();
    batchNode->initWithTexture(tex, capacity);
    batchNode->autorelease();
    return batchNode;
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* fileImage, unsigned int capacity) {
    CCSpriteBatchNode* batchNode = new CCSpriteBatchNode();
    batchNode->initWithFile(fileImage, capacity);
    batchNode->autorelease();
    return batchNode;
}

bool CCSpriteBatchNode::initWithFile(const char* fileImage, unsigned int capacity) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileImage);
    return initWithTexture(texture, capacity);
}

bool CCSpriteBatchNode::init() {
    CCTexture2D* texture = new CCTexture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* tex, unsigned int capacity) {
    m_blendFunc.src = CC_BLEND_SRC;
    m_blendFunc.dst = CC_BLEND_DST;
    if (capacity == 0) capacity = kDefaultSpriteBatchCapacity;
    // Past what an atlas can hold the number is no reservation a caller can
    // mean (-1 from a script is 2^32 - 1); the full atlas would be hundreds of
    // megabytes held from the start. The atlas grows as sprites come instead.
    if (capacity > CCTextureAtlas::kMaxCapacity) {
        CCLogCall("CCSpriteBatchNode: capacity %u is more than an atlas holds (%u); it starts at %u and grows",
              capacity, CCTextureAtlas::kMaxCapacity, kDefaultSpriteBatchCapacity);
        capacity = kDefaultSpriteBatchCapacity;
    }

    // Built already: the sprites hold quads of the atlas that is replaced
    // here, so they leave the node first (a label's letters are laid out
    // again from its text). Their exit handlers may add sprites again, or
    // run this init again: they leave too, for a bounded number of rounds.
    // The texture is held meanwhile: a handler may empty the texture cache.
    if (m_pobTextureAtlas != nullptr) {
        CC_SAFE_RETAIN(tex);
        const bool emptied = removeEveryChild();
        if (tex != nullptr) tex->autorelease();
        if (!emptied) {
            CCLogCall("CCSpriteBatchNode::initWithTexture: exit handlers of its sprites keep adding sprites; "
                      "the node is not initialised again");
            return false;
        }
    }
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    m_pobTextureAtlas = new CCTextureAtlas();
    m_pobTextureAtlas->initWithTexture(tex, capacity);
    updateBlendFunc();

    if (m_pChildren == nullptr) {
        m_pChildren = new CCArray();
        m_pChildren->initWithCapacity(capacity);
    }
    CC_SAFE_RELEASE(m_pobDescendants);
    m_pobDescendants = new CCArray();
    m_pobDescendants->initWithCapacity(capacity);

    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    setShaderProgram(shaders != nullptr ? shaders->programForKey(kCCShader_PositionTextureColor)
                                        : nullptr);
    return true;
}

bool CCSpriteBatchNode::removeEveryChild() {
    constexpr int kRounds = 8;
    // Held: a handler may take this node off the stage.
    retain();
    for (int round = 0; round < kRounds && m_pChildren != nullptr && m_pChildren->count() > 0; ++round) {
        removeAllChildrenWithCleanup(true);
    }
    const bool empty = m_pChildren == nullptr || m_pChildren->count() == 0;
    autorelease();
    return empty;
}

void CCSpriteBatchNode::setTextureAtlas(CCTextureAtlas* textureAtlas) {
    if (textureAtlas == m_pobTextureAtlas) return;
    // Every member draws from and writes into the atlas.
    if (textureAtlas == nullptr) {
        CCLogCall("CCSpriteBatchNode::setTextureAtlas: a batch node needs an atlas; null refused");
        return;
    }
    textureAtlas->retain();
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    m_pobTextureAtlas = textureAtlas;
    // The sprites keep the atlas unretained: they must not go on writing into
    // the old one, which may be gone now.
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pobDescendants, object) {
        static_cast<CCSprite*>(object)->setTextureAtlas(textureAtlas);
    }
}

void CCSpriteBatchNode::updateBlendFunc() {
    // A node without a texture counts as straight alpha; it draws nothing anyway.
    CCTexture2D* texture = getTexture();
    if (texture == nullptr || !texture->hasPremultipliedAlpha()) {
        m_blendFunc.src = GL_SRC_ALPHA;
        m_blendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

CCTexture2D* CCSpriteBatchNode::getTexture() {
    return m_pobTextureAtlas != nullptr ? m_pobTextureAtlas->getTexture() : nullptr;
}

void CCSpriteBatchNode::setTexture(CCTexture2D* texture) {
    if (m_pobTextureAtlas == nullptr) return;
    m_pobTextureAtlas->setTexture(texture);
    updateBlendFunc();
}

void CCSpriteBatchNode::visit() {
    if (!m_bVisible) return;
    kmGLPushMatrix();
    CCGridBase* captured = beginGridCaptureInPlace();
    sortAllChildren();
    transform();
    draw();
    endGridCapture(captured);
    kmGLPopMatrix();
    setOrderOfArrival(0);
}

void CCSpriteBatchNode::addChild(CCNode* child) { CCNode::addChild(child); }

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder) { CCNode::addChild(child, zOrder); }

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder, int tag) {
    if (child == nullptr) return;
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (sprite == nullptr || !sameTexture(sprite, m_pobTextureAtlas)) {
        CCLogCall("CCSpriteBatchNode: only sprites of the batch node's texture can be added");
        return;
    }
    if (!holdsOnlySprites(sprite)) {
        CCLogCall("%s", kNotOnlySprites);
        return;
    }
    // Only a child gets a quad. The node refuses a sprite that has a parent,
    // which a sprite being removed from here still has while it exits.
    if (sprite->getParent() != nullptr) {
        CCLogCall("CCSpriteBatchNode: the sprite already has a parent");
        return;
    }
    // Its enter handler may take it off again (or add it anew).
    ScopedRetain keep(sprite);
    CCNode::addChild(child, zOrder, tag);
    if (sprite->getParent() == this && sprite->getBatchNode() != this) appendChild(sprite);
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int zOrder) {
    if (child == nullptr || zOrder == child->getZOrder()) return;
    CCNode::reorderChild(child, zOrder);
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup) {
    if (child == nullptr || child->getParent() != this) return;
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (sprite != nullptr) removeSpriteFromAtlas(sprite);
    CCNode::removeChild(child, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex(unsigned int index, bool doCleanup) {
    if (m_pChildren == nullptr || index >= m_pChildren->count()) return;
    removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(index)), doCleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pobDescendants, object) {
        static_cast<CCSprite*>(object)->setBatchNode(nullptr);
    }
    // Before the children's handlers run: a sprite one of them adds takes its
    // quad in the emptied atlas and stays. A node made with new and never
    // initialised (a script's CCLabelBMFont:new()) has neither yet.
    if (m_pobDescendants != nullptr) m_pobDescendants->removeAllObjects();
    if (m_pobTextureAtlas != nullptr) m_pobTextureAtlas->removeAllQuads();
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

void CCSpriteBatchNode::sortAllChildren() {
    if (!m_bReorderChildDirty) return;
    CCNode::sortAllChildren();
    if (m_pChildren != nullptr && m_pChildren->count() > 0) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pChildren, object) { static_cast<CCNode*>(object)->sortAllChildren(); }
        // Placing by swaps needs a sprite for every quad. Quads without one
        // (the tiles a tile layer put in with insertSpriteQuadAt) keep their
        // slots, and so do the tile sprites over them: a script's
        // reorderBatch(true) would otherwise move tile sprites onto other
        // tiles' quads.
        if (m_pobDescendants->count() >= m_pobTextureAtlas->getTotalQuads()) {
            int index = 0;
            CCARRAY_FOREACH(m_pChildren, object) {
                updateAtlasIndex(static_cast<CCSprite*>(object), &index);
            }
        }
    }
    m_bReorderChildDirty = false;
}

void CCSpriteBatchNode::updateAtlasIndex(CCSprite* sprite, int* curIndex) {
    // A child whose quad was taken out of the atlas (a script may call
    // removeSpriteFromAtlas on it) holds no slot, nor do the sprites below it:
    // placed, it would take the slot of the sprite after it.
    if (sprite->getBatchNode() != this) return;
    auto place = [this, curIndex](CCSprite* s) {
        const unsigned int oldIndex = s->getAtlasIndex();
        s->setAtlasIndex(static_cast<unsigned int>(*curIndex));
        s->setOrderOfArrival(0);
        if (oldIndex != static_cast<unsigned int>(*curIndex)) {
            swap(static_cast<int>(oldIndex), *curIndex);
        }
        ++*curIndex;
    };
    CCArray* children = sprite->getChildren();
    const unsigned int count = children != nullptr ? children->count() : 0;
    if (count == 0) {
        place(sprite);
        return;
    }
    bool needNewIndex = true;
    if (spriteAt(children, 0)->getZOrder() >= 0) {
        place(sprite);
        needNewIndex = false;
    }
    for (unsigned int i = 0; i < children->count(); ++i) {
        CCSprite* child = spriteAt(children, i);
        if (needNewIndex && child->getZOrder() >= 0) {
            place(sprite);
            needNewIndex = false;
        }
        updateAtlasIndex(child, curIndex);
    }
    if (needNewIndex) place(sprite);
}

void CCSpriteBatchNode::swap(int oldIndex, int newIndex) {
    const unsigned int count = m_pobDescendants->count();
    if (oldIndex < 0 || newIndex < 0 || static_cast<unsigned int>(oldIndex) >= count ||
        static_cast<unsigned int>(newIndex) >= count ||
        static_cast<unsigned int>(oldIndex) >= m_pobTextureAtlas->getCapacity() ||
        static_cast<unsigned int>(newIndex) >= m_pobTextureAtlas->getCapacity()) {
        return;
    }
    CCObject** x = m_pobDescendants->data->arr;
    ccV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();
    CCObject* tempItem = x[oldIndex];
    const ccV3F_C4B_T2F_Quad tempQuad = quads[oldIndex];
    static_cast<CCSprite*>(x[newIndex])->setAtlasIndex(static_cast<unsigned int>(oldIndex));
    x[oldIndex] = x[newIndex];
    quads[oldIndex] = quads[newIndex];
    x[newIndex] = tempItem;
    quads[newIndex] = tempQuad;
}

bool CCSpriteBatchNode::prepareAtlasDraw() {
    if (m_pobTextureAtlas == nullptr || m_pobTextureAtlas->getTotalQuads() == 0) return false;
    CCGLProgram* program = getShaderProgram();
    if (program == nullptr) return false;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    program->use();
    program->setUniformsForBuiltins();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) { static_cast<CCNode*>(object)->updateTransform(); }
    ccGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    return true;
}

namespace {

// A batch node of at most this many quads (a nine-patch holds 9, a short row of
// frames a few) sends them to the quad queue, where they join the quads around
// them: drawn from its own buffer, each such node was a draw of its own.
const unsigned int kMostQueuedQuads = 32;

}  // namespace

bool CCSpriteBatchNode::queueFewQuads() {
    if (m_pobTextureAtlas == nullptr || m_pobTextureAtlas->getTexture() == nullptr) return false;
    const unsigned int total = m_pobTextureAtlas->getTotalQuads();
    if (total == 0 || total > kMostQueuedQuads) return false;
    CCGLProgram* program = getShaderProgram();
    if (program == nullptr) return false;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) { static_cast<CCNode*>(object)->updateTransform(); }
    // Reading the quads must not mark them for upload.
    const bool dirty = m_pobTextureAtlas->isDirty();
    const ccV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();
    m_pobTextureAtlas->setDirty(dirty);
    return ccQuadQueueAddPlaced(program, m_pobTextureAtlas->getTexture()->getName(), m_blendFunc, quads, total);
}

void CCSpriteBatchNode::draw() {
    if (queueFewQuads()) return;
    if (prepareAtlasDraw()) m_pobTextureAtlas->drawQuads();
}

void CCSpriteBatchNode::increaseAtlasCapacity() {
    const unsigned int quantity = (m_pobTextureAtlas->getCapacity() + 1) * 4 / 3;
    m_pobTextureAtlas->resizeCapacity(quantity);
}

void CCSpriteBatchNode::appendChild(CCSprite* sprite) {
    if (sprite == nullptr) return;
    if (!holdsOnlySprites(sprite)) {
        CCLogCall("%s", kNotOnlySprites);
        return;
    }
    m_bReorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity()) {
        increaseAtlasCapacity();
    }
    m_pobDescendants->addObject(sprite);
    const unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);

    CCArray* children = sprite->getChildren();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object) { appendChild(static_cast<CCSprite*>(object)); }
}

void CCSpriteBatchNode::insertChild(CCSprite* sprite, unsigned int index) {
    if (sprite == nullptr || index > m_pobDescendants->count()) return;
    if (!holdsOnlySprites(sprite)) {
        CCLogCall("%s", kNotOnlySprites);
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity()) {
        increaseAtlasCapacity();
    }
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    m_pobDescendants->insertObject(sprite, index);

    const unsigned int count = m_pobDescendants->count();
    for (unsigned int i = index + 1; i < count; ++i) {
        CCSprite* later = spriteAt(m_pobDescendants, i);
        later->setAtlasIndex(later->getAtlasIndex() + 1);
    }

    CCArray* children = sprite->getChildren();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object) {
        CCSprite* child = static_cast<CCSprite*>(object);
        insertChild(child, atlasIndexForChild(child, child->getZOrder()));
    }
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite) {
    if (sprite == nullptr) return;
    m_pobTextureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);

    const unsigned int index = m_pobDescendants->indexOfObject(sprite);
    if (index != CC_INVALID_INDEX) {
        m_pobDescendants->removeObjectAtIndex(index);
        const unsigned int count = m_pobDescendants->count();
        for (unsigned int i = index; i < count; ++i) {
            CCSprite* later = spriteAt(m_pobDescendants, i);
            later->setAtlasIndex(later->getAtlasIndex() - 1);
        }
    }

    CCArray* children = sprite->getChildren();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object) {
        CCSprite* child = dynamic_cast<CCSprite*>(object);
        if (child != nullptr) removeSpriteFromAtlas(child);
    }
}

unsigned int CCSpriteBatchNode::rebuildIndexInOrder(CCNode* parent, unsigned int index) {
    if (parent == nullptr) return index;
    // A script may hand any sprite's tree here: one with other nodes below it
    // would have them walked as sprites.
    if (parent != this) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(parent);
        if (sprite == nullptr || !holdsOnlySprites(sprite)) {
            CCLogCallOncePerPlace("%s", kNotOnlySprites);
            return index;
        }
    }
    CCArray* children = parent->getChildren();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object) {
        CCSprite* child = static_cast<CCSprite*>(object);
        if (child->getZOrder() < 0) index = rebuildIndexInOrder(child, index);
    }
    if (!parent->isEqual(this)) {
        CCSprite* parentSprite = dynamic_cast<CCSprite*>(parent);
        if (parentSprite != nullptr) parentSprite->setAtlasIndex(index);
        ++index;
    }
    CCARRAY_FOREACH(children, object) {
        CCSprite* child = static_cast<CCSprite*>(object);
        if (child->getZOrder() >= 0) index = rebuildIndexInOrder(child, index);
    }
    return index;
}

unsigned int CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* sprite) {
    CCArray* children = sprite->getChildren();
    if (children == nullptr || children->count() == 0) return sprite->getAtlasIndex();
    return highestAtlasIndexInChild(spriteAt(children, children->count() - 1));
}

unsigned int CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* sprite) {
    CCArray* children = sprite->getChildren();
    if (children == nullptr || children->count() == 0) return sprite->getAtlasIndex();
    return lowestAtlasIndexInChild(spriteAt(children, 0));
}

unsigned int CCSpriteBatchNode::atlasIndexForChild(CCSprite* sprite, int z) {
    CCNode* parent = sprite->getParent();
    if (parent == nullptr) return 0;
    CCArray* siblings = parent->getChildren();
    const unsigned int childIndex = siblings != nullptr ? siblings->indexOfObject(sprite)
                                                        : CC_INVALID_INDEX;
    CCSprite* previous = nullptr;
    if (childIndex != CC_INVALID_INDEX && childIndex > 0) {
        previous = spriteAt(siblings, childIndex - 1);
    }
    if (parent == static_cast<CCNode*>(this)) {
        return previous == nullptr ? 0 : highestAtlasIndexInChild(previous) + 1;
    }
    CCSprite* parentSprite = static_cast<CCSprite*>(parent);
    if (previous == nullptr) {
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    }
    if ((previous->getZOrder() < 0 && z < 0) || (previous->getZOrder() >= 0 && z >= 0)) {
        return highestAtlasIndexInChild(previous) + 1;
    }
    return parentSprite->getAtlasIndex() + 1;
}

void CCSpriteBatchNode::insertSpriteQuadAt(CCSprite* sprite, unsigned int index) {
    if (sprite == nullptr) return;
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        const unsigned int before = m_pobTextureAtlas->getCapacity();
        increaseAtlasCapacity();
        if (m_pobTextureAtlas->getCapacity() <= before) return;  // cannot grow
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

CCSpriteBatchNode* CCSpriteBatchNode::addChildWithoutQuad(CCSprite* child, unsigned int z,
                                                          int aTag) {
    if (child == nullptr) return this;
    child->setAtlasIndex(z);
    // Descendants stay in ascending atlas order, as removing a sprite relies on:
    // the new one goes after every descendant whose slot lies below its own.
    unsigned int position = 0;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pobDescendants, object) {
        if (static_cast<CCSprite*>(object)->getAtlasIndex() < z) ++position;
    }
    m_pobDescendants->insertObject(child, position);
    CCNode::addChild(child, static_cast<int>(z), aTag);
    m_bReorderChildDirty = false;
    return this;
}

void CCSpriteBatchNode::setBlendFunc(ccBlendFunc blendFunc) {
    if (ccGLBlendFuncAccepted("CCSpriteBatchNode::setBlendFunc", blendFunc.src, blendFunc.dst)) m_blendFunc = blendFunc;
}

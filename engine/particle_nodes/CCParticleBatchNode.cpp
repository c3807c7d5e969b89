// CCParticleBatchNode.cpp: runs of atlas quads for the child systems, kept in
// child order through additions, removals and reordering, and the one draw call.
#include "particle_nodes/CCParticleBatchNode.h"

#include "base/CCArray.h"
#include "math/MatrixStack.h"
#include "particle_nodes/CCParticleSystem.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

namespace {

// The children array is sized from the capacity; a hostile capacity must not
// make it large (it grows as children arrive).
const unsigned int kMaxInitialChildren = 64;

CCParticleSystem* systemAt(CCArray* children, unsigned int index) {
    return static_cast<CCParticleSystem*>(children->objectAtIndex(index));
}

}  // namespace

CCParticleBatchNode::CCParticleBatchNode()
    : m_pTextureAtlas(nullptr), m_tBlendFunc{CC_BLEND_SRC, CC_BLEND_DST} {}

CCParticleBatchNode::~CCParticleBatchNode() {
    // The systems keep a weak pointer to this batch; one that outlives it (a
    // script may hold it) must not write into a dead atlas.
    if (m_pChildren != nullptr) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            systemAt(m_pChildren, i)->setBatchNode(nullptr);
        }
    }
    CC_SAFE_RELEASE(m_pTextureAtlas);
}

CCParticleBatchNode* CCParticleBatchNode::createWithTexture(CCTexture2D* texture,
                                                            unsigned int capacity) {
    CCParticleBatchNode* batch = new CCParticleBatchNode();
    batch->initWithTexture(texture, capacity);
    batch->autorelease();
    return batch;
}

CCParticleBatchNode* CCParticleBatchNode::create(const char* fileImage, unsigned int capacity) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileImage);
    return createWithTexture(texture, capacity);
}

bool CCParticleBatchNode::initWithTexture(CCTexture2D* texture, unsigned int capacity) {
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        CCLog("CCParticleBatchNode: no atlas of capacity %u; it starts empty and grows", capacity);
        atlas->initWithTexture(texture, 0);
    }
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = atlas;

    if (m_pChildren == nullptr) {
        m_pChildren = CCArray::createWithCapacity(capacity < kMaxInitialChildren ? capacity
                                                                                 : kMaxInitialChildren);
        m_pChildren->retain();
    }
    m_tBlendFunc.src = CC_BLEND_SRC;
    m_tBlendFunc.dst = CC_BLEND_DST;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

void CCParticleBatchNode::addChild(CCNode* child) {
    if (child == nullptr) {
        CCLogCall("CCParticleBatchNode::addChild: the child is null");
        return;
    }
    addChild(child, child->getZOrder(), child->getTag());
}

void CCParticleBatchNode::addChild(CCNode* child, int zOrder) {
    if (child == nullptr) {
        CCLogCall("CCParticleBatchNode::addChild: the child is null");
        return;
    }
    addChild(child, zOrder, child->getTag());
}

void CCParticleBatchNode::addChild(CCNode* child, int zOrder, int tag) {
    if (child == nullptr) {
        CCLogCall("CCParticleBatchNode::addChild: the child is null");
        return;
    }
    // The batch draws its children through their particle operations.
    CCParticleSystem* system = dynamic_cast<CCParticleSystem*>(child);
    if (system == nullptr) {
        CCLogCall("CCParticleBatchNode::addChild: only particle systems can be added");
        return;
    }
    if (child->getParent() != nullptr || system->getBatchNode() != nullptr) {
        CCLogCall("CCParticleBatchNode::addChild: the system already has a parent or a batch");
        return;
    }
    for (CCNode* ancestor = this; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (ancestor == child) {
            CCLogCall("CCParticleBatchNode::addChild: a node cannot be its own descendant");
            return;
        }
    }
    if (wouldNestTooDeep(child)) {
        CCLogCall("CCParticleBatchNode::addChild: the system's tree would reach deeper than %u levels below the top "
                  "of the batch's tree; not added",
                  kCCNodeMaxDepth);
        return;
    }
    if (m_pTextureAtlas == nullptr) return;
    // A run the atlas cannot grow to hold would leave the runs after it on
    // quads they do not own.
    const unsigned int held = m_pTextureAtlas->getTotalQuads();
    if (system->getTotalParticles() > CCTextureAtlas::kMaxCapacity - held) {
        CCLog("CCParticleBatchNode::addChild: a system of %u particles does not fit beside the %u quads held "
              "(at most %u)",
              system->getTotalParticles(), held, CCTextureAtlas::kMaxCapacity);
        return;
    }

    if (m_pChildren == nullptr || m_pChildren->count() == 0) setBlendFunc(system->getBlendFunc());

    const unsigned int pos = addChildHelper(system, zOrder, tag);
    unsigned int atlasIndex = 0;
    if (pos != 0) {
        CCParticleSystem* previous = systemAt(m_pChildren, pos - 1);
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(system, atlasIndex);
    system->setBatchNode(this);
    // The batch draws every child with its own texture: a system made with
    // another shows other pictures.
    CCTexture2D* own = system->getTexture();
    CCTexture2D* drawn = getTexture();
    if (own != nullptr && (drawn == nullptr || own->getName() != drawn->getName())) {
        CCLogCallOncePerPlace("CCParticleBatchNode::addChild: the system's texture is not the batch's; its particles "
                              "are drawn with the batch's texture");
    }

    // Last: enter handlers may change the batch, which is consistent by now.
    if (m_stage.isRunning()) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

unsigned int CCParticleBatchNode::addChildHelper(CCParticleSystem* child, int z, int tag) {
    if (m_pChildren == nullptr) {
        m_pChildren = CCArray::createWithCapacity(4);
        m_pChildren->retain();
    }
    const unsigned int pos = searchNewPositionInChildrenForZ(z);
    m_pChildren->insertObject(child, pos);
    child->setTag(tag);
    child->_setZOrder(z);
    child->setParent(this);
    return pos;
}

unsigned int CCParticleBatchNode::searchNewPositionInChildrenForZ(int z) {
    const unsigned int count = m_pChildren->count();
    for (unsigned int i = 0; i < count; ++i) {
        if (systemAt(m_pChildren, i)->getZOrder() > z) return i;
    }
    return count;
}

void CCParticleBatchNode::insertChild(CCParticleSystem* system, unsigned int index) {
    if (system == nullptr || m_pTextureAtlas == nullptr) return;
    // Only a child of this batch that has no run yet (addChild reserves it). A
    // child being taken out has left the children but not yet its parent: its
    // exit handlers may not reserve a run that no child owns.
    if (system->getParent() != this || system->getBatchNode() != nullptr ||
        m_pChildren == nullptr || !m_pChildren->containsObject(system)) {
        CCLogCall("CCParticleBatchNode::insertChild: only a child of this batch that is being added");
        return;
    }
    if (index > m_pTextureAtlas->getTotalQuads()) {
        CCLog("CCParticleBatchNode::insertChild: index %u is beyond the %u quads", index,
              m_pTextureAtlas->getTotalQuads());
        return;
    }
    system->setAtlasIndex(index);

    const unsigned int count = system->getTotalParticles();
    const unsigned int total = m_pTextureAtlas->getTotalQuads();
    if (total + count > m_pTextureAtlas->getCapacity()) {
        increaseAtlasCapacityTo(total + count);
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getCapacity() - count, count);
    }
    if (index + count != m_pTextureAtlas->getTotalQuads()) {
        m_pTextureAtlas->moveQuadsFromIndex(index, index + count);
    }
    m_pTextureAtlas->increaseTotalQuadsWith(count);
    // The quads moved out of the way were copied, not taken: blank until the
    // system writes its own (one without quads, the emitter base class, never
    // does), or the batch draws the runs after it twice.
    m_pTextureAtlas->fillWithEmptyQuadsFromIndex(index, count);
    m_pTextureAtlas->setDirty(true);
    updateAllAtlasIndexes();
}

void CCParticleBatchNode::increaseAtlasCapacityTo(unsigned int quantity) {
    if (!m_pTextureAtlas->resizeCapacity(quantity)) {
        CCLog("CCParticleBatchNode: the atlas cannot grow to %u quads", quantity);
    }
}

void CCParticleBatchNode::removeChild(CCNode* child, bool cleanup) {
    if (child == nullptr || m_pChildren == nullptr || !m_pChildren->containsObject(child)) return;
    CCParticleSystem* system = static_cast<CCParticleSystem*>(child);
    // Held until the end: exit and cleanup handlers may drop the last reference.
    system->retain();
    // The run goes first, so that the exit handlers see a consistent batch and a
    // standalone system.
    const unsigned int count = system->getTotalParticles();
    if (m_pTextureAtlas != nullptr) {
        m_pTextureAtlas->removeQuadsAtIndex(system->getAtlasIndex(), count);
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getTotalQuads(), count);
        m_pTextureAtlas->setDirty(true);
    }
    system->setBatchNode(nullptr);
    updateAllAtlasIndexes(system);
    CCNode::removeChild(child, cleanup);
    system->release();
}

void CCParticleBatchNode::removeChildAtIndex(unsigned int index, bool doCleanup) {
    if (m_pChildren == nullptr || index >= m_pChildren->count()) {
        CCLogCall("CCParticleBatchNode::removeChildAtIndex: no child at index %u", index);
        return;
    }
    removeChild(systemAt(m_pChildren, index), doCleanup);
}

void CCParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup) {
    if (m_pChildren != nullptr) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            systemAt(m_pChildren, i)->setBatchNode(nullptr);
        }
    }
    // Before the children's handlers run: a system one of them adds keeps its run.
    if (m_pTextureAtlas != nullptr) m_pTextureAtlas->removeAllQuads();
    CCNode::removeAllChildrenWithCleanup(doCleanup);
}

void CCParticleBatchNode::reorderChild(CCNode* child, int zOrder) {
    if (child == nullptr) return;
    if (m_pChildren == nullptr || !m_pChildren->containsObject(child)) {
        CCLogCallOncePerPlace("CCParticleBatchNode::reorderChild: the node is not a child of this batch");
        return;
    }
    if (zOrder == child->getZOrder()) return;

    if (m_pChildren->count() > 1) {
        unsigned int oldIndex = 0;
        unsigned int newIndex = 0;
        getCurrentIndex(&oldIndex, &newIndex, child, zOrder);
        if (oldIndex != newIndex) {
            CCParticleSystem* system = static_cast<CCParticleSystem*>(child);
            system->retain();
            m_pChildren->removeObjectAtIndex(oldIndex);
            m_pChildren->insertObject(system, newIndex);
            system->release();

            const unsigned int oldAtlasIndex = system->getAtlasIndex();
            updateAllAtlasIndexes();
            const unsigned int newAtlasIndex = system->getAtlasIndex();
            if (m_pTextureAtlas != nullptr) {
                m_pTextureAtlas->moveQuadsFromIndex(oldAtlasIndex, system->getTotalParticles(),
                                                    newAtlasIndex);
            }
            // Rewrites its quads at their new place.
            system->updateWithNoTime();
        }
    }
    child->_setZOrder(zOrder);
}

void CCParticleBatchNode::getCurrentIndex(unsigned int* oldIndex, unsigned int* newIndex,
                                          CCNode* child, int z) {
    bool foundCurrent = false;
    bool foundNew = false;
    int minusOne = 0;
    const unsigned int count = m_pChildren->count();
    for (unsigned int i = 0; i < count; ++i) {
        CCNode* node = systemAt(m_pChildren, i);
        if (node->getZOrder() > z && !foundNew) {
            *newIndex = i;
            foundNew = true;
            if (foundCurrent) break;
        }
        if (node == child) {
            *oldIndex = i;
            foundCurrent = true;
            if (!foundNew) minusOne = -1;
            if (foundNew) break;
        }
    }
    if (!foundNew) *newIndex = count;
    *newIndex = static_cast<unsigned int>(static_cast<int>(*newIndex) + minusOne);
}

void CCParticleBatchNode::updateAllAtlasIndexes(CCNode* leaving) {
    if (m_pChildren == nullptr) return;
    unsigned int index = 0;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCParticleSystem* system = systemAt(m_pChildren, i);
        // A system on its way out owns no run any more.
        if (system == leaving) continue;
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

void CCParticleBatchNode::disableParticle(unsigned int particleIndex) {
    if (m_pTextureAtlas == nullptr) return;
    if (particleIndex >= m_pTextureAtlas->getCapacity()) {
        // Scripts pass the index.
        CCLogCallOncePerPlace("CCParticleBatchNode::disableParticle: no quad %u (the atlas has %u)", particleIndex,
                              m_pTextureAtlas->getCapacity());
        return;
    }
    ccV3F_C4B_T2F_Quad* quad = m_pTextureAtlas->getQuads() + particleIndex;
    quad->br.vertices.x = quad->br.vertices.y = 0;
    quad->tr.vertices.x = quad->tr.vertices.y = 0;
    quad->tl.vertices.x = quad->tl.vertices.y = 0;
    quad->bl.vertices.x = quad->bl.vertices.y = 0;
}

void CCParticleBatchNode::draw() {
    if (m_pTextureAtlas == nullptr || m_pTextureAtlas->getTotalQuads() == 0) return;
    CCGLProgram* program = getShaderProgram();
    if (program == nullptr) return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    m_pTextureAtlas->drawQuadsWhole();
}

void CCParticleBatchNode::visit() {
    if (!m_bVisible) return;
    kmGLPushMatrix();
    CCGridBase* captured = beginGridCaptureInPlace();
    transform();
    draw();
    endGridCapture(captured);
    kmGLPopMatrix();
}

CCTexture2D* CCParticleBatchNode::getTexture() {
    return m_pTextureAtlas != nullptr ? m_pTextureAtlas->getTexture() : nullptr;
}

void CCParticleBatchNode::setTexture(CCTexture2D* texture) {
    if (m_pTextureAtlas == nullptr) return;
    m_pTextureAtlas->setTexture(texture);
    if (texture != nullptr && !texture->hasPremultipliedAlpha() && m_tBlendFunc.src == CC_BLEND_SRC &&
        m_tBlendFunc.dst == CC_BLEND_DST) {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

void CCParticleBatchNode::setTextureAtlas(CCTextureAtlas* atlas) {
    // The batch releases its atlas when it goes, so it keeps a reference to it.
    if (atlas == nullptr) {
        CCLog("CCParticleBatchNode::setTextureAtlas: a batch needs an atlas");
        return;
    }
    atlas->retain();
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = atlas;
}

void CCParticleBatchNode::setBlendFunc(ccBlendFunc blendFunc) {
    if (ccGLBlendFuncAccepted("CCParticleBatchNode::setBlendFunc", blendFunc.src, blendFunc.dst)) m_tBlendFunc = blendFunc;
}

ccBlendFunc CCParticleBatchNode::getBlendFunc() { return m_tBlendFunc; }

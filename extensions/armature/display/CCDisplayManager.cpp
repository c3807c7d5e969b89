#include "armature/display/CCDisplayManager.h"

#include "armature/CCArmature.h"
#include "armature/CCBone.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDecorativeDisplay.h"
#include "armature/display/CCDisplayBuilder.h"
#include "armature/physics/CCColliderDetector.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/CCArray.h"
#include "base/ccMacros.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "support/ccLogOnce.h"

CCDisplayManager* CCDisplayManager::create(CCBone* bone) {
    CCDisplayManager* manager = new CCDisplayManager();
    return autoreleasedOrDeleted(manager, manager->init(bone));
}

CCDisplayManager::CCDisplayManager()
    : m_pDecoDisplayList(nullptr),
      m_pDisplayRenderNode(nullptr),
      m_pCurrentDecoDisplay(nullptr),
      m_iDisplayIndex(-1),
      m_bForceChangeDisplay(false),
      m_bVisible(true),
      m_pBone(nullptr) {}

CCDisplayManager::~CCDisplayManager() {
    CC_SAFE_RELEASE(m_pDecoDisplayList);
    if (m_pDisplayRenderNode != nullptr) {
        m_pDisplayRenderNode->removeFromParentAndCleanup(true);
        m_pDisplayRenderNode->release();
    }
}

bool CCDisplayManager::init(CCBone* bone) {
    m_pBone = bone;
    buildDisplayList(m_pBone->getBoneData());
    return true;
}

void CCDisplayManager::buildDisplayList(CCBoneData* boneData) {
    // The display shown now goes with the old list: the same index of the
    // new list is shown in its place, when there is one.
    const int shown = m_iDisplayIndex;
    if (m_pCurrentDecoDisplay != nullptr || m_pDisplayRenderNode != nullptr) setCurrentDecorativeDisplay(nullptr);
    m_iDisplayIndex = -1;
    CC_SAFE_RELEASE(m_pDecoDisplayList);
    m_pDecoDisplayList = new CCArray();
    m_pDecoDisplayList->init();
    if (boneData == nullptr) return;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(&boneData->displays, object) {
        CCDecorativeDisplay* display = CCDecorativeDisplay::create();
        display->setDisplayData(static_cast<CCDisplayData*>(object));
        CCDisplayBuilder::buildDisplay(m_pBone, display);
        m_pDecoDisplayList->addObject(display);
    }
    if (shown >= 0 && static_cast<unsigned int>(shown) < m_pDecoDisplayList->count()) {
        switchDisplay(shown, m_bForceChangeDisplay);
    }
}

void CCDisplayManager::switchDisplay(int index, bool force) {
    m_bForceChangeDisplay = force;
    const unsigned int count = m_pDecoDisplayList->count();
    if (index >= 0 && static_cast<unsigned int>(index) >= count) {
        // Index 0, the key frames' default, on a bone with nothing to show is
        // no mistake. The key frames that ask for a missing display come back
        // every loop and in every armature built from the data: said once, and
        // not at all when the file that holds them said it on loading.
        const std::string armature = m_pBone->getArmature() != nullptr ? m_pBone->getArmature()->getName() : "";
        if ((index != 0 || count != 0) &&
            !CCDataReaderHelper::isDisplayIndexReported(armature, m_pBone->getName(), index)) {
            CCLogOnce("armature \"%s\", bone \"%s\": no display %d (it has %u), hidden instead", armature.c_str(),
                      m_pBone->getName().c_str(), index, count);
        }
        index = -1;
    }
    if (index == m_iDisplayIndex) return;
    m_iDisplayIndex = index;
    if (index < 0) {
        if (m_pDisplayRenderNode != nullptr) m_pDisplayRenderNode->removeFromParentAndCleanup(true);
        // Also a display that built no node stops being current (its collider goes quiet).
        setCurrentDecorativeDisplay(nullptr);
        return;
    }
    setCurrentDecorativeDisplay(
        static_cast<CCDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(static_cast<unsigned int>(index))));
}

void CCDisplayManager::setCurrentDecorativeDisplay(CCDecorativeDisplay* display) {
    if (m_pCurrentDecoDisplay != nullptr && m_pCurrentDecoDisplay->getColliderDetector() != nullptr) {
        m_pCurrentDecoDisplay->getColliderDetector()->setActive(false);
    }
    m_pCurrentDecoDisplay = display;
    if (m_pCurrentDecoDisplay != nullptr && m_pCurrentDecoDisplay->getColliderDetector() != nullptr) {
        m_pCurrentDecoDisplay->getColliderDetector()->setActive(true);
    }
    CCNode* displayNode = m_pCurrentDecoDisplay != nullptr ? m_pCurrentDecoDisplay->getDisplay() : nullptr;
    if (m_pDisplayRenderNode != nullptr) {
        if (dynamic_cast<CCArmature*>(m_pDisplayRenderNode) != nullptr) m_pBone->setChildArmature(nullptr);
        m_pDisplayRenderNode->removeFromParentAndCleanup(true);
        m_pDisplayRenderNode->release();
        m_pDisplayRenderNode = nullptr;
    }
    m_pDisplayRenderNode = displayNode;
    if (m_pDisplayRenderNode == nullptr) return;
    if (CCArmature* armature = dynamic_cast<CCArmature*>(m_pDisplayRenderNode)) {
        m_pBone->setChildArmature(armature);
    } else if (CCParticleSystemQuad* particles = dynamic_cast<CCParticleSystemQuad*>(m_pDisplayRenderNode)) {
        particles->resetSystem();
    }
    m_pDisplayRenderNode->retain();
    m_pDisplayRenderNode->setVisible(m_bVisible);
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pDisplayRenderNode)) {
        rgba->setColor(m_pBone->getDisplayedColor());
        rgba->setOpacity(m_pBone->getDisplayedOpacity());
        // With the key frames' colour on top, as the display it replaces had:
        // the tween colours the display only when its colour changes.
        if (m_pBone->getDisplayManager() == this) m_pBone->refreshDisplayColor();
    }
    // The node was placed (if ever) where the bone stood when it was last
    // shown or built; a display is refreshed only in a frame that moves its
    // bone, so a bone that stands still would leave it there.
    m_pBone->setTransformDirty(true);
}

CCDecorativeDisplay* CCDisplayManager::getDecorativeDisplay(int index) {
    if (index < 0 || static_cast<unsigned int>(index) >= m_pDecoDisplayList->count()) return nullptr;
    return static_cast<CCDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(static_cast<unsigned int>(index)));
}

void CCDisplayManager::setVisible(bool visible) {
    if (m_pDisplayRenderNode == nullptr) return;
    m_bVisible = visible;
    m_pDisplayRenderNode->setVisible(visible);
}

CCRect CCDisplayManager::displayBoundingBox() {
    if (m_pDisplayRenderNode == nullptr) return CCRect(0, 0, 0, 0);
    return m_pDisplayRenderNode->boundingBox();
}

bool CCDisplayManager::hitTest(const CCPoint& point) {
    if (!m_bVisible || m_iDisplayIndex < 0 || m_pCurrentDecoDisplay == nullptr ||
        m_pCurrentDecoDisplay->getDisplayData() == nullptr) {
        return false;
    }
    if (m_pCurrentDecoDisplay->getDisplayData()->displayType != kCCArmatureDisplaySprite) return false;
    CCPoint out;
    return spriteContainsPoint(static_cast<CCSprite*>(m_pDisplayRenderNode), point, out);
}

bool CCDisplayManager::hitTest(float x, float y) { return hitTest(ccp(x, y)); }

bool spriteContainsPoint(CCSprite* sprite, const CCPoint& point, CCPoint& out) {
    out = sprite->convertToNodeSpace(point);
    const CCSize& size = sprite->getContentSize();
    return CCRect(0, 0, size.width, size.height).containsPoint(out);
}

/*
 * Turns the values a bone's tween writes into a world transform and passes the result to the
 * display being shown. Each update starts from the tween data, adds the rest values of the bone
 * data and the node's own position, scale and rotation, then applies the parent bone's result, so
 * a parent is stepped before its children. The dirty flag travels down the same way and is cleared
 * only after the children have read it. init makes the tween, the value records and the display
 * manager, and has to run before setBoneData or update, which use them unchecked.
 */
#include "armature/CCBone.h"

#include "armature/CCArmature.h"
#include "armature/animation/CCArmatureAnimation.h"
#include "armature/animation/CCTween.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDecorativeDisplay.h"
#include "armature/display/CCDisplayBuilder.h"
#include "armature/display/CCDisplayManager.h"
#include "armature/physics/CCColliderDetector.h"
#include "armature/utils/ArmatureNumbers.h"
#include "armature/utils/CCTransformMath.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"
#include "support/ccLogOnce.h"

namespace {
const float kRelativeTweenVersion = 0.3f;
}

CCBone* CCBone::create() { return create(nullptr); }

CCBone* CCBone::create(const char* name) {
    CCBone* bone = new CCBone();
    return autoreleasedOrDeleted(bone, bone->init(name));
}

CCBone::CCBone()
    : m_pBoneData(nullptr),
      m_pArmature(nullptr),
      m_pChildArmature(nullptr),
      m_pDisplayManager(nullptr),
      m_bIgnoreMovementBoneData(false),
      m_iBlendType(0),
      m_pTween(nullptr),
      m_pTweenData(nullptr),
      m_pParentBone(nullptr),
      m_bTransformDirty(true),
      m_tWorldTransform(CCAffineTransformMakeIdentity()),
      m_pWorldInfo(nullptr),
      m_pChildBones(nullptr) {}

// Cuts the plain pointers that others hold to this bone before anything is freed: hosted armatures
// and child bones can both outlive it.
CCBone::~CCBone() {
    std::vector<CCArmature*> hosted;
    hosted.swap(m_hostedArmatures);
    for (CCArmature* armature : hosted) armature->hostBoneGone();
    // Removed from its armature without them, the children stay there: they
    // lose their parent instead of keeping a link to a freed bone.
    if (m_pChildBones != nullptr) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pChildBones, object) {
            CCBone* child = static_cast<CCBone*>(object);
            // A child attached to another parent meanwhile keeps that link; only one still
            // pointing here is cleared.
            if (child->m_pParentBone == this) child->m_pParentBone = nullptr;
        }
    }
    delete m_pTweenData;
    // A reference: a tween list may still hold the tween.
    CC_SAFE_RELEASE(m_pTween);
    delete m_pDisplayManager;
    delete m_pWorldInfo;
    CC_SAFE_RELEASE(m_pChildBones);
    CC_SAFE_RELEASE(m_pBoneData);
    CC_SAFE_RELEASE(m_pChildArmature);
}

bool CCBone::init() { return init(nullptr); }

bool CCBone::init(const char* name) {
    CCNodeRGBA::init();
    if (name != nullptr) m_strName = name;

    // Fresh values in the same records: a tween still in its step (the bone
    // was built again from its frame event) writes into them until it ends.
    if (m_pTweenData == nullptr) {
        m_pTweenData = new CCFrameData();
    } else {
        *m_pTweenData = CCFrameData();
    }
    if (m_pWorldInfo == nullptr) {
        m_pWorldInfo = new CCBaseData();
    } else {
        *m_pWorldInfo = CCBaseData();
    }
    m_bTransformDirty = true;
    if (m_pTween != nullptr) {
        // The animations drop the old tween before the bone's own reference goes, so none of them
        // steps it for a bone that now runs on another tween.
        if (m_pArmature != nullptr) m_pArmature->forgetTween(m_pTween);
        m_pTween->release();
    }
    m_pTween = new CCTween();
    m_pTween->init(this);
    // The new displays start with none shown, so no nested armature either.
    setChildArmature(nullptr);
    delete m_pDisplayManager;
    m_pDisplayManager = new CCDisplayManager();
    m_pDisplayManager->init(this);
    // The colliders belong to the displays, and those were just replaced, so an existing body has
    // to receive them again. A bone fresh from create has no armature yet and skips this.
    if (m_pArmature != nullptr && m_pArmature->getBody() != nullptr) m_pArmature->giveBodyTo(this);
    return true;
}

// Null is ignored. Passing the data already held is no shortcut: name, z order and displays are
// taken from it again.
void CCBone::setBoneData(CCBoneData* boneData) {
    if (boneData == nullptr) return;
    if (boneData != m_pBoneData) {
        boneData->retain();
        CC_SAFE_RELEASE(m_pBoneData);
        m_pBoneData = boneData;
    }
    m_strName = m_pBoneData->name;
    // Written straight into the field, so the parent node is not asked to reorder its children
    // here.
    m_nZOrder = m_pBoneData->zOrder;
    m_pDisplayManager->buildDisplayList(m_pBoneData);
}

// The armature is not retained. The tween takes the animation the armature has at this moment.
void CCBone::setArmature(CCArmature* armature) {
    m_pArmature = armature;
    if (m_pTween != nullptr) m_pTween->setAnimation(m_pArmature != nullptr ? m_pArmature->getAnimation() : nullptr);
}

bool CCBone::hasRelativeTweenData() {
    return m_pArmature != nullptr && m_pArmature->getArmatureData() != nullptr &&
           m_pArmature->getArmatureData()->version >= kRelativeTweenVersion;
}

void CCBone::update(float dt) {
    CCBone* hostBone = m_pArmature != nullptr ? m_pArmature->getParentBone() : nullptr;
    if (m_pParentBone != nullptr) m_bTransformDirty = m_bTransformDirty || m_pParentBone->isTransformDirty();
    if (hostBone != nullptr && !m_bTransformDirty) m_bTransformDirty = hostBone->isTransformDirty();

    if (m_bTransformDirty) {
        // The rest values are added into the world values only: the tween data
        // keeps values relative to the bone data, so a bone whose tween has
        // stopped does not drift each time a parent moves it.
        m_pWorldInfo->copyFrom(m_pTweenData);
        if (hasRelativeTweenData() && m_pBoneData != nullptr) {
            CCTransformMath::addData(m_pWorldInfo, m_pBoneData);
            // Scales are multipliers around 1, so adding two of them counts the neutral 1 twice. A
            // tween scale of 1.2 on a rest scale of 1.5 gives 1.2 + 1.5 - 1 = 1.7, and a tween at
            // 1 leaves the rest scale of 1.5.
            m_pWorldInfo->scaleX -= 1;
            m_pWorldInfo->scaleY -= 1;
        }
        m_pWorldInfo->x += m_obPosition.x;
        m_pWorldInfo->y += m_obPosition.y;
        m_pWorldInfo->scaleX *= m_fScaleX;
        m_pWorldInfo->scaleY *= m_fScaleY;
        // Rotation is carried as skew with opposite signs: a node rotated by 30 on both axes adds
        // 30 to skewX and takes 30 from skewY.
        m_pWorldInfo->skewX += m_fSkewX + m_fRotationX;
        m_pWorldInfo->skewY += m_fSkewY - m_fRotationY;

        // Only a top bone takes the host bone's transform directly. A child gets it through its
        // parent, whose world values already contain it; applying it here as well would count it
        // twice.
        if (m_pParentBone != nullptr) {
            applyParentTransform(m_pParentBone);
        } else if (hostBone != nullptr) {
            applyParentTransform(hostBone);
        }
        CCTransformMath::dataToTransform(m_pWorldInfo, m_tWorldTransform);
    }

    // When only the armature moved, the bone's own matrix stays valid, but the display is still
    // told to refresh.
    const bool armatureDirty = m_pArmature != nullptr && m_pArmature->isArmatureTransformDirty();
    CCDisplayBuilder::refreshDisplay(this, m_pDisplayManager->getCurrentDecorativeDisplay(), dt,
                                     m_bTransformDirty || armatureDirty);

    if (m_pChildBones != nullptr) updateEach(m_pChildBones, dt);
    // Cleared last, because the children read this flag in their own update; cleared before that,
    // they would keep the transform of an earlier frame.
    m_bTransformDirty = false;
}

void CCBone::updateEach(CCArray* bones, float dt) {
    bones->retain();
    // The count is read again on each pass, so a list shortened by a handler is not read past its
    // end.
    for (unsigned int i = 0; i < bones->count(); ++i) {
        CCBone* bone = static_cast<CCBone*>(bones->objectAtIndex(i));
        bone->retain();
        bone->update(dt);
        bone->release();
    }
    bones->release();
}

void CCBone::applyParentTransform(CCBone* parent) {
    // Both coordinates are saved because x is overwritten before y is computed. With a parent at
    // (100, 50) turned so that a=0, b=1, c=-1, d=0, a bone at (10, 0) lands at (100, 60); using
    // the new x would put y at 150.
    const float x = m_pWorldInfo->x;
    const float y = m_pWorldInfo->y;
    const CCAffineTransform& t = parent->m_tWorldTransform;
    const CCBaseData* parentInfo = parent->m_pWorldInfo;
    m_pWorldInfo->x = x * t.a + y * t.c + parentInfo->x;
    m_pWorldInfo->y = x * t.b + y * t.d + parentInfo->y;
    m_pWorldInfo->scaleX *= parentInfo->scaleX;
    m_pWorldInfo->scaleY *= parentInfo->scaleY;
    m_pWorldInfo->skewX += parentInfo->skewX;
    m_pWorldInfo->skewY += parentInfo->skewY;
}

// Multiplies the bone's displayed colour and opacity by the tween's channels. A display that has
// no colour protocol is left alone.
void CCBone::refreshDisplayColor() {
    CCNode* display = m_pDisplayManager->getDisplayNode();
    CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(display);
    if (rgba == nullptr) return;
    if (m_bColouringDisplay) {
        CCLogOnce("CCBone::refreshDisplayColor: a bone's display holds the bone's armature; its colour is not "
                  "passed round again");
        return;
    }
    // An easing that overshoots (back, elastic) carries the tween's channels
    // past 0 and 255: the display stays at the end passed instead of
    // wrapping round to the other one.
    auto channel = [](GLubyte displayed, int tween) {
        // Computed in 64 bits, since a large tween value times 255 would overflow an int. A
        // displayed 200 with a tween of 128 gives 100; a tween of 400 gives 313, held at 255.
        const long long value = static_cast<long long>(displayed) * tween / 255;
        return static_cast<GLubyte>(value < 0 ? 0 : value > 255 ? 255 : value);
    };
    ccColor3B color;
    color.r = channel(_displayedColor.r, m_pTweenData->r);
    color.g = channel(_displayedColor.g, m_pTweenData->g);
    color.b = channel(_displayedColor.b, m_pTweenData->b);
    m_bColouringDisplay = true;
    rgba->setColor(color);
    rgba->setOpacity(channel(_displayedOpacity, m_pTweenData->a));
    m_bColouringDisplay = false;
}

void CCBone::setOpacity(GLubyte opacity) {
    CCNodeRGBA::setOpacity(opacity);
    refreshDisplayColor();
}

void CCBone::setColor(const ccColor3B& color) {
    CCNodeRGBA::setColor(color);
    refreshDisplayColor();
}

void CCBone::updateDisplayedColor(const ccColor3B& parentColor) {
    // The bone's own colour goes back to white before the base class combines it with the
    // parent's, so a colour given by setColor lasts only until the parent next passes one down.
    _realColor = ccc3(255, 255, 255);
    CCNodeRGBA::updateDisplayedColor(parentColor);
    refreshDisplayColor();
}

void CCBone::updateDisplayedOpacity(GLubyte parentOpacity) {
    _realOpacity = 255;
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    refreshDisplayColor();
}

void CCBone::refreshZOrder() {
    if (hasRelativeTweenData() && m_pBoneData != nullptr) {
        // Both come from the export as any int; their sum must not overflow.
        const long long zOrder = static_cast<long long>(m_pTweenData->zOrder) + m_pBoneData->zOrder;
        setZOrder(armature_numbers::clampInt(zOrder, INT_MIN, INT_MAX));
    } else {
        setZOrder(m_pTweenData->zOrder);
    }
}

void CCBone::setZOrder(int zOrder) {
    // An unchanged order stops here, which spares the parent node a needless reordering.
    if (m_nZOrder != zOrder) CCNode::setZOrder(zOrder);
}

// Attaching a child twice has no effect. The child is not taken out of a former parent's list, so
// detachFromParentBone has to come first when it moves.
void CCBone::attachChildBone(CCBone* child) {
    if (child == nullptr) return;
    if (m_pChildBones == nullptr) {
        m_pChildBones = CCArray::createWithCapacity(4);
        m_pChildBones->retain();
    }
    if (m_pChildBones->indexOfObject(child) == CC_INVALID_INDEX) {
        m_pChildBones->addObject(child);
        child->setParentBone(this);
    }
}

// With recursion the whole subtree is taken apart, deepest bones first; without it the child
// leaves with its own children still attached.
void CCBone::detachChildBone(CCBone* child, bool recursion) {
    if (child == nullptr || m_pChildBones == nullptr || m_pChildBones->indexOfObject(child) == CC_INVALID_INDEX) {
        return;
    }
    if (recursion && child->m_pChildBones != nullptr) {
        // The child's list shrinks as its children leave it.
        while (child->m_pChildBones->count() > 0) {
            child->detachChildBone(static_cast<CCBone*>(child->m_pChildBones->lastObject()), recursion);
        }
    }
    child->setParentBone(nullptr);
    child->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    // Removal comes last because the list may hold the last reference to the child.
    m_pChildBones->removeObject(child);
}

void CCBone::detachFromParentBone(bool recursion) {
    if (m_pParentBone != nullptr) m_pParentBone->detachChildBone(this, recursion);
}

void CCBone::setChildArmature(CCArmature* armature) {
    if (m_pChildArmature == armature) return;
    // Retained before the old one is released, in case the old armature is what keeps the new one
    // alive.
    CC_SAFE_RETAIN(armature);
    CC_SAFE_RELEASE(m_pChildArmature);
    m_pChildArmature = armature;
}

CCAffineTransform CCBone::nodeToArmatureTransform() { return m_tWorldTransform; }

CCAffineTransform CCBone::nodeToWorldTransform() {
    if (m_pArmature == nullptr) return m_tWorldTransform;
    // The bone's transform is applied first, then the armature's. It is the one computed by the
    // last update, so values changed since then do not show yet.
    return CCAffineTransformConcat(m_tWorldTransform, m_pArmature->nodeToWorldTransform());
}

CCArray* CCBone::getColliderBodyList() {
    CCDecorativeDisplay* display = m_pDisplayManager->getCurrentDecorativeDisplay();
    if (display == nullptr || display->getColliderDetector() == nullptr) return nullptr;
    return display->getColliderDetector()->getColliderBodyList();
}

void CCBone::switchDisplay(int index, bool force) { m_pDisplayManager->switchDisplay(index, force); }

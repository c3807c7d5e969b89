#include "armature/CCArmature.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include <chipmunk/chipmunk.h>

#include "armature/CCBone.h"
#include "armature/animation/CCArmatureAnimation.h"
#include "armature/animation/CCTween.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDecorativeDisplay.h"
#include "armature/display/CCDisplayManager.h"
#include "armature/display/CCSkin.h"
#include "armature/physics/CCColliderDetector.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCDictionary.h"
#include "base/CCPointExtension.h"
#include "base/ccMacros.h"
#include "math/MatrixStack.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/ccLogOnce.h"
#include "textures/CCTextureAtlas.h"

namespace {
// Data whose bones name each other as parents would recurse without end.
const int kMaxBoneChainDepth = 256;
// Armatures shown inside armatures, counted up from a bone to the top.
const int kMaxHostChain = 1024;
// Rounds of letting the old bones and children go, whose handlers may add more.
const int kMaxRebuildRounds = 8;

// The outermost armature build in progress (main thread only): how deep
// builds are stacked, and the armatures and bones they made so far.
int s_buildDepth = 0;
int s_buildNodes = 0;

// Whether target is bone or a bone under it. The walk follows the child
// lists, not the parent links: a bone taken in again under another parent
// stays in its first parent's list too.
bool isInSubtree(CCBone* bone, CCBone* target) {
    std::vector<CCBone*> pending{bone};
    std::unordered_set<CCBone*> seen;
    while (!pending.empty()) {
        CCBone* current = pending.back();
        pending.pop_back();
        if (current == target) return true;
        if (!seen.insert(current).second) continue;
        CCObject* object = nullptr;
        CCARRAY_FOREACH(current->getChildBones(), object) { pending.push_back(static_cast<CCBone*>(object)); }
    }
    return false;
}

class BuildScope {
public:
    BuildScope() {
        if (s_buildDepth++ == 0) s_buildNodes = 0;
        ++s_buildNodes;
    }
    ~BuildScope() { --s_buildDepth; }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};
}  // namespace

bool CCArmature::isBuildBudgetSpent() { return s_buildDepth > 0 && s_buildNodes >= kMaxNodesPerBuild; }

CCArmature* CCArmature::create() { return create(nullptr); }

CCArmature* CCArmature::create(const char* name) {
    CCArmature* armature = new CCArmature();
    return autoreleasedOrDeleted(armature, armature->init(name));
}

CCArmature* CCArmature::create(const char* name, CCBone* parentBone) {
    CCArmature* armature = new CCArmature();
    return autoreleasedOrDeleted(armature, armature->init(name, parentBone));
}

CCArmature::CCArmature()
    : m_pArmatureData(nullptr),
      m_pBatchNode(nullptr),
      m_pAtlas(nullptr),
      m_pParentBone(nullptr),
      m_fVersion(0),
      m_bArmatureTransformDirty(true),
      m_pBoneDic(nullptr),
      m_pTopBoneList(nullptr),
      m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_pAnimation(nullptr),
      m_pBody(nullptr),
      m_pShapeList(nullptr),
      m_iMakeBoneDepth(0),
      m_bRebuilding(false),
      m_bInHostBatch(false) {}

CCArmature::~CCArmature() {
    // Whatever outlives the armature (an animation, a bone held elsewhere, the
    // host bone) stops pointing at it.
    for (CCArmatureAnimation* animation : m_boundAnimations) animation->armatureGone();
    m_boundAnimations.clear();
    setParentBone(nullptr);
    releaseBones();
    // Held as a reference (not deleted outright): a script's view of it is told when it goes.
    CC_SAFE_RELEASE(m_pAnimation);
    CC_SAFE_RELEASE(m_pShapeList);
    CC_SAFE_RELEASE(m_pArmatureData);
}

bool CCArmature::init() { return init(nullptr); }

bool CCArmature::init(const char* name, CCBone* parentBone) {
    if (!hasDataFor(name)) return false;
    if (!acceptsParentBone(parentBone)) {
        CCLog("armature %s: not built again as \"%s\": bone %s is a part of it and cannot host it",
              ccTextForLog(m_strName).c_str(), name != nullptr ? ccTextForLog(name).c_str() : "",
              ccTextForLog(parentBone->getName()).c_str());
        return false;
    }
    setParentBone(parentBone);
    return init(name);
}

bool CCArmature::hasDataFor(const char* name) {
    if (name == nullptr || name[0] == '\0') return true;
    if (CCArmatureDataManager::sharedArmatureDataManager()->getArmatureData(name) != nullptr) return true;
    CCLogCall("armature: no armature named \"%s\" is loaded", ccTextForLog(name).c_str());
    return false;
}

bool CCArmature::acceptsParentBone(CCBone* bone) {
    // Up from the bone's armature through the hosts; the links never loop,
    // since no armature takes a host inside itself, and the walk is bounded
    // all the same.
    int steps = 0;
    for (CCArmature* up = bone != nullptr ? bone->getArmature() : nullptr; up != nullptr && steps < kMaxHostChain;
         up = up->m_pParentBone != nullptr ? up->m_pParentBone->getArmature() : nullptr, ++steps) {
        if (up == this) return false;
    }
    return steps < kMaxHostChain;
}

bool CCArmature::hostsAHostOf(CCBone* bone) {
    // Taken in, the bone would host each of its armatures here: a loop when one
    // of them is this armature or one it is shown in.
    for (CCArmature* hosted : bone->m_hostedArmatures) {
        int steps = 0;
        for (CCArmature* up = this; up != nullptr;
             up = up->m_pParentBone != nullptr ? up->m_pParentBone->getArmature() : nullptr) {
            if (up == hosted || ++steps >= kMaxHostChain) return true;
        }
    }
    return false;
}

void CCArmature::setParentBone(CCBone* parentBone) {
    if (parentBone == m_pParentBone) return;
    if (!acceptsParentBone(parentBone)) {
        CCLog("armature %s: bone %s is a part of it and cannot host it", ccTextForLog(m_strName).c_str(),
              ccTextForLog(parentBone->getName()).c_str());
        return;
    }
    if (m_pParentBone != nullptr) {
        std::vector<CCArmature*>& hosted = m_pParentBone->m_hostedArmatures;
        hosted.erase(std::remove(hosted.begin(), hosted.end(), this), hosted.end());
    }
    m_pParentBone = parentBone;
    if (m_pParentBone != nullptr) m_pParentBone->m_hostedArmatures.push_back(this);
}

void CCArmature::unbindAnimation(CCArmatureAnimation* animation) {
    m_boundAnimations.erase(std::remove(m_boundAnimations.begin(), m_boundAnimations.end(), animation),
                            m_boundAnimations.end());
}

void CCArmature::forgetTween(CCTween* tween) {
    for (CCArmatureAnimation* animation : m_boundAnimations) animation->removeTween(tween);
}

void CCArmature::releaseBones() {
    if (m_pBoneDic != nullptr) {
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(m_pBoneDic, element) { static_cast<CCBone*>(element->getObject())->setArmature(nullptr); }
        m_pBoneDic->removeAllObjects();
        m_pBoneDic->release();
        m_pBoneDic = nullptr;
    }
    if (m_pTopBoneList != nullptr) {
        m_pTopBoneList->removeAllObjects();
        m_pTopBoneList->release();
        m_pTopBoneList = nullptr;
    }
}

void CCArmature::setAnimation(CCArmatureAnimation* animation) {
    if (animation == m_pAnimation) return;
    if (animation != nullptr && animation->getArmature() != this) {
        CCLog("armature %s: an animation of another armature is not taken", ccTextForLog(m_strName).c_str());
        return;
    }
    CC_SAFE_RETAIN(animation);
    CC_SAFE_RELEASE(m_pAnimation);
    m_pAnimation = animation;
    // The tweens report their frame events to the animation in place.
    if (m_pBoneDic == nullptr) return;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pBoneDic, element) {
        static_cast<CCBone*>(element->getObject())->getTween()->setAnimation(m_pAnimation);
    }
}

void CCArmature::setArmatureData(CCArmatureData* data) {
    if (data == m_pArmatureData) return;
    CC_SAFE_RETAIN(data);
    CC_SAFE_RELEASE(m_pArmatureData);
    m_pArmatureData = data;
}

bool CCArmature::init(const char* name) {
    // A failed init changes nothing: a live armature stays as it was.
    if (!hasDataFor(name)) return false;
    const std::string wanted = name != nullptr ? name : "";
    const BuildScope scope;
    // Built already, the armature is held until the pool drains: the exit
    // handlers of its children, run below, may take it off the stage.
    if (m_pChildren != nullptr && m_pChildren->count() > 0) {
        retain();
        autorelease();
    }
    // The node's own state (position, colour, opacity) is not touched: a live
    // armature built again stays where and as it was.

    // The old bones go: no animation of this armature plays them any more
    // (one may be in its step, run by a handler that builds the armature again).
    // The children's exit handlers may build it again or add children: the
    // bones and children they leave go too, for a bounded number of rounds
    // (children added after those stay).
    // Until the new lists are in place a step from a handler does nothing.
    const bool wasRebuilding = m_bRebuilding;
    m_bRebuilding = true;
    bool emptied = false;
    for (int round = 0; round < kMaxRebuildRounds && !emptied; ++round) {
        for (CCArmatureAnimation* animation : m_boundAnimations) animation->armatureRebuilt();
        releaseBones();
        removeAllChildren();
        emptied = m_pBoneDic == nullptr && (m_pChildren == nullptr || m_pChildren->count() == 0);
    }
    if (!emptied) {
        for (CCArmatureAnimation* animation : m_boundAnimations) animation->armatureRebuilt();
        releaseBones();
        CCLogCall("armature %s: the exit handlers of its children keep adding children; they stay",
                  ccTextForLog(m_strName).c_str());
    }
    CC_SAFE_RELEASE(m_pAnimation);
    m_pAnimation = new CCArmatureAnimation();
    m_pAnimation->init(this);
    m_pBoneDic = new CCDictionary();
    m_pTopBoneList = new CCArray();
    m_pTopBoneList->init();
    m_bRebuilding = wasRebuilding;

    m_sBlendFunc.src = GL_ONE;
    m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    // A handler may have unloaded the data meanwhile: the armature stays empty.
    if (!hasDataFor(wanted.c_str())) return false;
    m_strName = wanted;
    // Read after the handlers ran: one may have purged the manager read before.
    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();

    if (!m_strName.empty()) {
        CCAnimationData* animationData = manager->getAnimationData(m_strName.c_str());
        m_pAnimation->setAnimationData(animationData);
        setArmatureData(manager->getArmatureData(m_strName.c_str()));

        CCMovementData* firstMovement = nullptr;
        if (animationData != nullptr && !animationData->movementNames.empty()) {
            firstMovement = animationData->getMovement(animationData->movementNames[0].c_str());
        }
        // A loop of parent names is cut above the bone of it listed first,
        // whichever bone the building reaches it from.
        std::set<std::string> loopRoots;
        for (const std::vector<std::string>& loop : m_pArmatureData->parentLoops()) loopRoots.insert(loop.front());
        // Bones are made from a snapshot: making one never changes the definition.
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(&m_pArmatureData->bones, element) {
            CCBone* bone = makeBone(element->getStrKey(), loopRoots);
            if (bone == nullptr || firstMovement == nullptr) continue;
            CCMovementBoneData* track = firstMovement->getMovementBone(bone->getName().c_str());
            if (track != nullptr && track->frames.count() > 0) {
                CCFrameData* frame = static_cast<CCFrameData*>(track->frames.objectAtIndex(0));
                bone->getTweenData()->copyFrom(frame);
                bone->switchDisplay(frame->displayIndex, false);
            }
        }
        update(0);
        updateOffsetPoint();
    } else {
        m_strName = "new_armature";
        CCArmatureData* armatureData = CCArmatureData::create();
        armatureData->name = m_strName;
        CCAnimationData* animationData = CCAnimationData::create();
        animationData->name = m_strName;
        manager->addArmatureData(m_strName.c_str(), armatureData);
        manager->addAnimationData(m_strName.c_str(), animationData);
        setArmatureData(armatureData);
        m_pAnimation->setAnimationData(animationData);
    }

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    // Off the stage, once the frame's pool has drained, the update entry may be
    // all that holds the armature (a script still reaches it): letting go of the
    // entry would free it here.
    retain();
    unscheduleUpdate();
    scheduleUpdate();
    release();
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    // New bones start white and opaque: built again under a colour or an
    // opacity (its own or its parent's), the armature passes it on to them.
    const ccColor3B& shown = getDisplayedColor();
    if (shown.r != 255 || shown.g != 255 || shown.b != 255) setColor(getColor());
    if (getDisplayedOpacity() != 255) setOpacity(getOpacity());
    return true;
}

CCBone* CCArmature::makeBone(const char* boneName, const std::set<std::string>& loopRoots) {
    if (CCBone* existing = getBone(boneName)) return existing;
    CCBoneData* boneData = m_pArmatureData->getBone(boneName);
    if (boneData == nullptr) return nullptr;

    ++s_buildNodes;
    CCBone* bone = nullptr;
    if (!boneData->parentName.empty() && boneData->parentName != boneData->name &&
        loopRoots.count(boneData->name) == 0 && m_iMakeBoneDepth < kMaxBoneChainDepth) {
        ++m_iMakeBoneDepth;
        makeBone(boneData->parentName.c_str(), loopRoots);
        --m_iMakeBoneDepth;
        // The parent chain may have made this bone already when it loops back.
        if (CCBone* existing = getBone(boneName)) return existing;
        bone = CCBone::create(boneName);
        addBone(bone, boneData->parentName.c_str());
    } else {
        bone = CCBone::create(boneName);
        addBone(bone, "");
    }
    bone->setBoneData(boneData);
    // Built again with a body: the new bones' colliders take it too.
    if (m_pBody != nullptr) giveBodyTo(bone);
    bone->switchDisplay(-1, false);
    return bone;
}

void CCArmature::addBone(CCBone* bone, const char* parentName) {
    // Before init (an armature made with new) there is nowhere to keep bones.
    if (bone == nullptr || m_pBoneDic == nullptr) return;
    if (bone->getArmature() != nullptr && bone->getArmature() != this) {
        CCLog("armature %s: bone %s belongs to another armature", ccTextForLog(m_strName).c_str(),
              ccTextForLog(bone->getName()).c_str());
        return;
    }
    if (bone->getArmature() == nullptr && hostsAHostOf(bone)) {
        CCLog("armature %s: bone %s hosts an armature that shows this one; taking it in would show the "
              "armature inside itself",
              ccTextForLog(m_strName).c_str(), ccTextForLog(bone->getName()).c_str());
        return;
    }
    CCBone* parent = parentName != nullptr && parentName[0] != '\0' ? getBone(parentName) : nullptr;
    // Under itself or one of its descendants the bone would be its own
    // ancestor, and every update would go round the loop without end.
    if (parent != nullptr && isInSubtree(bone, parent)) {
        CCLog("armature %s: bone %s cannot be added under its own descendant %s", ccTextForLog(m_strName).c_str(),
              ccTextForLog(bone->getName()).c_str(), ccTextForLog(parentName).c_str());
        return;
    }
    if (parent != nullptr) {
        parent->attachChildBone(bone);
    } else if (m_pTopBoneList->indexOfObject(bone) == CC_INVALID_INDEX) {
        m_pTopBoneList->addObject(bone);
    }
    bone->setArmature(this);
    CCBone* namesake = getBone(bone->getName().c_str());
    if (namesake != nullptr && namesake != bone) {
        CCLog("armature %s: bone %s takes the name of another of its bones, which is no longer found, played or "
              "removed by that name",
              ccTextForLog(m_strName).c_str(), ccTextForLog(bone->getName()).c_str());
    }
    m_pBoneDic->setObject(bone, bone->getName());
    if (bone->getParent() == nullptr) addChild(bone, bone->getZOrder());
}

bool CCArmature::holdsBone(CCBone* bone, const char* refused) {
    if (bone == nullptr || m_pBoneDic == nullptr) return false;
    if (bone->getArmature() == this) return true;
    // Another armature's bone, or one removed already: the caller named the wrong armature.
    CCLog("armature %s: bone %s is not one of its bones; not %s", ccTextForLog(m_strName).c_str(),
          ccTextForLog(bone->getName()).c_str(), refused);
    return false;
}

void CCArmature::removeBone(CCBone* bone, bool recursion) {
    if (!holdsBone(bone, "removed")) return;
    bone->retain();
    // No movement player may step a bone that is no longer here.
    forgetTween(bone->getTween());
    bone->setArmature(nullptr);
    bone->detachFromParentBone(recursion);
    if (m_pTopBoneList->indexOfObject(bone) != CC_INVALID_INDEX) m_pTopBoneList->removeObject(bone);
    // A bone built again under another name is still registered under its first.
    std::string key = bone->getName();
    if (m_pBoneDic->objectForKey(key) != bone) {
        key.clear();
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(m_pBoneDic, element) {
            if (element->getObject() == bone) key = element->getStrKey();
        }
    }
    if (m_pBoneDic->objectForKey(key) == bone) m_pBoneDic->removeObjectForKey(key);
    removeChild(bone, true);
    bone->release();
}

CCBone* CCArmature::getBone(const char* name) const {
    if (name == nullptr || m_pBoneDic == nullptr) return nullptr;
    return static_cast<CCBone*>(m_pBoneDic->objectForKey(std::string(name)));
}

void CCArmature::changeBoneParent(CCBone* bone, const char* parentName) {
    if (!holdsBone(bone, "moved")) return;
    bone->retain();
    if (CCBone* oldParent = bone->getParentBone()) {
        if (CCArray* siblings = oldParent->getChildBones()) siblings->removeObject(bone);
        bone->setParentBone(nullptr);
    }
    if (parentName != nullptr) {
        CCBone* parent = getBone(parentName);
        // A bone cannot move under itself or one of its descendants: that would loop.
        if (parent != nullptr && isInSubtree(bone, parent)) {
            CCLog("armature %s: bone %s cannot move under its own descendant %s", ccTextForLog(m_strName).c_str(),
                  ccTextForLog(bone->getName()).c_str(), ccTextForLog(parentName).c_str());
            parent = nullptr;
        }
        if (parent != nullptr) {
            parent->attachChildBone(bone);
            if (m_pTopBoneList->indexOfObject(bone) != CC_INVALID_INDEX) m_pTopBoneList->removeObject(bone);
        } else if (m_pTopBoneList->indexOfObject(bone) == CC_INVALID_INDEX) {
            m_pTopBoneList->addObject(bone);
        }
    }
    // Placed under another parent (or none), it is placed again at the next
    // step, whether or not an animation moves it.
    bone->setTransformDirty(true);
    bone->release();
}

void CCArmature::update(float dt) {
    // From a handler that init runs while the old bones go, there is nothing to step.
    if (m_pAnimation == nullptr || m_pTopBoneList == nullptr || m_bRebuilding) return;
    if (m_bUpdating) {
        CCLogOnce("CCArmature::update: a display of its bones holds the armature itself; not stepped again inside "
                  "its own step");
        return;
    }
    // A script handler run from a movement event may drop the last reference
    // (the animation holds itself through its step).
    retain();
    m_bUpdating = true;
    m_pAnimation->update(dt);
    CCBone::updateEach(m_pTopBoneList, dt);
    m_bUpdating = false;
    m_bArmatureTransformDirty = false;
    release();
}

CCAffineTransform CCArmature::nodeToParentTransform() {
    if (m_bTransformDirty) m_bArmatureTransformDirty = true;
    return parentTransformWithOffset(&m_pOffsetPoint);
}

void CCArmature::applyBlendType(int blendType) {
    switch (blendType) {
        case 3: ccGLBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA); break;
        case 5: ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR); break;
        case 8: ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
        default: ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
    }
}

void CCArmature::flush() {
    m_pAtlas->drawQuads();
    m_pAtlas->removeAllQuads();
}

void CCArmature::setUpDraw() {
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    if (CCGLProgram* program = getShaderProgram()) {
        program->use();
        program->setUniformsForBuiltins();
    }
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
}

void CCArmature::draw() {
    if (m_bDrawing) {
        CCLogOnce("CCArmature::draw: a display of its bones holds the armature itself; not drawn again inside its "
                  "own drawing");
        return;
    }
    m_bDrawing = true;
    struct Drawn {
        bool& drawing;
        ~Drawn() { drawing = false; }
    } drawn{m_bDrawing};
    // A hosted armature pours its quads into its host's batch only when the
    // host draws it; drawn by the scene on its own (its host off the stage or
    // hidden), it batches, and flushes, by itself.
    const bool ownBatch = m_pParentBone == nullptr || !m_bInHostBatch;
    if (ownBatch) {
        setUpDraw();
        // Atlases are not kept from frame to frame: one may be gone by the next.
        m_pAtlas = nullptr;
    }
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) {
        CCBone* bone = dynamic_cast<CCBone*>(object);
        if (bone == nullptr) {
            if (m_pAtlas != nullptr) flush();
            static_cast<CCNode*>(object)->visit();
            setUpDraw();
            continue;
        }
        CCNode* node = bone->getDisplayManager()->getDisplayNode();
        CCDecorativeDisplay* display = bone->getDisplayManager()->getCurrentDecorativeDisplay();
        if (node == nullptr || display == nullptr || display->getDisplayData() == nullptr) continue;
        switch (display->getDisplayData()->displayType) {
            case kCCArmatureDisplaySprite: {
                CCSkin* skin = static_cast<CCSkin*>(node);
                CCTextureAtlas* atlas = skin->getTextureAtlas();
                if (atlas == nullptr) break;
                const int blendType = bone->getBlendType();
                if (m_pAtlas != nullptr && (m_pAtlas != atlas || blendType != 0)) flush();
                m_pAtlas = atlas;
                if (m_pAtlas->getCapacity() == m_pAtlas->getTotalQuads() &&
                    !m_pAtlas->resizeCapacity(m_pAtlas->getCapacity() * 2)) {
                    return;
                }
                skin->updateTransform();
                if (blendType != 0) {
                    applyBlendType(blendType);
                    flush();
                    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
                }
                break;
            }
            case kCCArmatureDisplayArmature: {
                CCArmature* child = static_cast<CCArmature*>(node);
                // The nested armature starts from this batch and hands back the one it ends with.
                child->setTextureAtlas(m_pAtlas);
                const bool wasInHostBatch = child->m_bInHostBatch;
                child->m_bInHostBatch = true;
                child->draw();
                child->m_bInHostBatch = wasInHostBatch;
                m_pAtlas = child->getTextureAtlas();
                break;
            }
            default:
                if (m_pAtlas != nullptr) flush();
                node->visit();
                setUpDraw();
                break;
        }
    }
    if (m_pAtlas != nullptr && m_pBatchNode == nullptr && ownBatch) {
        flush();
        m_pAtlas = nullptr;
    }
}

void CCArmature::visit() {
    if (!m_bVisible) return;
    kmGLPushMatrix();
    // With a grid effect running, the armature is drawn into the grid's texture.
    CCGridBase* captured = beginGridCapture();
    transform();
    sortAllChildren();
    draw();
    m_uOrderOfArrival = 0;
    endGridCapture(captured);
    kmGLPopMatrix();
}

CCRect CCArmature::boundingBox() {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    CCRect box(0, 0, 0, 0);
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) {
        CCBone* bone = dynamic_cast<CCBone*>(object);
        if (bone == nullptr) continue;
        const CCRect r = bone->getDisplayManager()->displayBoundingBox();
        // A display scaled or placed past the float range has no box to speak
        // of: taken in, it would make the armature's box, and its anchor point
        // with it, no number, and every bone would leave the screen.
        if (!std::isfinite(r.getMinX()) || !std::isfinite(r.getMaxX()) || !std::isfinite(r.getMinY()) ||
            !std::isfinite(r.getMaxY()) || !std::isfinite(r.size.width) || !std::isfinite(r.size.height)) {
            continue;
        }
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = r.getMinX() < minX ? r.getMinX() : minX;
            minY = r.getMinY() < minY ? r.getMinY() : minY;
            maxX = r.getMaxX() > maxX ? r.getMaxX() : maxX;
            maxY = r.getMaxY() > maxY ? r.getMaxY() : maxY;
        }
        box.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    return box;
}

void CCArmature::updateOffsetPoint() {
    const CCRect rect = boundingBox();
    setContentSize(rect.size);
    m_pOffsetPoint = ccp(-rect.origin.x, -rect.origin.y);
    if (rect.size.width != 0 && rect.size.height != 0) {
        setAnchorPoint(ccp(m_pOffsetPoint.x / rect.size.width, m_pOffsetPoint.y / rect.size.height));
    }
}

CCBone* CCArmature::getBoneAtPoint(float x, float y) {
    if (m_pChildren == nullptr) return nullptr;
    for (int i = static_cast<int>(m_pChildren->count()) - 1; i >= 0; --i) {
        CCBone* bone = dynamic_cast<CCBone*>(m_pChildren->objectAtIndex(static_cast<unsigned int>(i)));
        if (bone != nullptr && bone->getDisplayManager()->hitTest(x, y)) return bone;
    }
    return nullptr;
}

int CCArmature::getNestingDepth() {
    // Host links never loop (no armature takes a host inside itself, and no
    // armature takes in a bone that hosts one of its hosts); bounded all the same.
    int depth = 0;
    for (CCBone* host = m_pParentBone; host != nullptr && host->getArmature() != nullptr && depth < kMaxHostChain;
         host = host->getArmature()->getParentBone()) {
        ++depth;
    }
    return depth;
}

void CCArmature::setBody(cpBody* body) {
    if (m_pBody == body) return;
    m_pBody = body;
    if (m_pBody != nullptr) cpBodySetUserData(m_pBody, this);
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) {
        if (CCBone* bone = dynamic_cast<CCBone*>(object)) giveBodyTo(bone);
    }
}

void CCArmature::giveBodyTo(CCBone* bone) {
    if (bone->getDisplayManager()->getDecorativeDisplayList() == nullptr) return;
    CCObject* item = nullptr;
    CCARRAY_FOREACH(bone->getDisplayManager()->getDecorativeDisplayList(), item) {
        CCColliderDetector* detector = static_cast<CCDecorativeDisplay*>(item)->getColliderDetector();
        if (detector == nullptr) continue;
        detector->setBody(m_pBody);
        // New shapes are made at the contour's own place: the bone's next
        // frame puts them on its display even if neither it nor the armature moves.
        if (m_pBody != nullptr) bone->setTransformDirty(true);
    }
}

namespace {
void collectShape(cpBody* body, cpShape* shape, void* data) {
    (void)body;
    static_cast<std::unordered_set<cpShape*>*>(data)->insert(shape);
}
}  // namespace

CCArray* CCArmature::getShapeList() {
    if (m_pBody == nullptr) return nullptr;
    std::unordered_set<cpShape*> shapes;
    cpBodyEachShape(m_pBody, collectShape, &shapes);
    CC_SAFE_RELEASE(m_pShapeList);
    m_pShapeList = new CCArray();
    m_pShapeList->init();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object) {
        CCBone* bone = dynamic_cast<CCBone*>(object);
        if (bone == nullptr || bone->getDisplayManager()->getDecorativeDisplayList() == nullptr) continue;
        CCObject* item = nullptr;
        CCARRAY_FOREACH(bone->getDisplayManager()->getDecorativeDisplayList(), item) {
            CCColliderDetector* detector = static_cast<CCDecorativeDisplay*>(item)->getColliderDetector();
            if (detector == nullptr) continue;
            CCObject* entry = nullptr;
            CCARRAY_FOREACH(detector->getColliderBodyList(), entry) {
                if (shapes.count(static_cast<ColliderBody*>(entry)->getShape()) > 0) m_pShapeList->addObject(entry);
            }
        }
    }
    return m_pShapeList;
}

void CCArmature::setBlendFunc(ccBlendFunc blendFunc) {
    if (ccGLBlendFuncAccepted("CCArmature::setBlendFunc", blendFunc.src, blendFunc.dst)) m_sBlendFunc = blendFunc;
}

// Animation.cpp: playing frame-animation files: layer sprites, inserted nodes,
// clipping, and the container's own move and rotation.
#include "animation/Animation.h"

#include <algorithm>

#include "actions/ActionCopy.h"
#include "animation/AnimationData.h"
#include "animation/AnimationDataManager.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "draw_nodes/CCDrawNode.h"
#include "misc_nodes/CCClippingNode.h"
#include "nodes/CCNode.h"
#include "nodes/CCNodeRGBA.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/ccLogOnce.h"

namespace {

// The share of a move or rotation between its frames that frame f has reached.
// A frame skipped at a low frame rate must not carry the container past its
// target, so the share stops at 1.
float progressAt(unsigned int frame, int first, int last) {
    if (first == last) return 1.0f;
    const float k = static_cast<float>(frame - static_cast<unsigned int>(first)) /
                    static_cast<float>(static_cast<unsigned int>(last - first));
    return std::min(k, 1.0f);
}

// Whether first..last are frames of an animation of count frames, in order; a
// last of -1 becomes the last frame.
bool frameRange(int count, int first, int& last) {
    if (last == -1) last = count - 1;
    return first >= 0 && first < count && last >= 0 && last < count && last >= first;
}

CCSpriteFrame* cachedFrame(const char* name) {
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
}

}  // namespace

// NodeData

NodeData* NodeData::create() {
    NodeData* entry = new NodeData();
    entry->init();
    entry->autorelease();
    return entry;
}

bool NodeData::init() {
    if (m_pBaseValues == nullptr) {
        m_pBaseValues = FrameData::create();
        m_pBaseValues->retain();
    }
    return true;
}

NodeData::~NodeData() {
    if (m_pNode != nullptr) {
        if (m_mode == kRemove) m_pNode->removeFromParentAndCleanup(true);
        m_pNode->release();
    }
    CC_SAFE_RELEASE(m_pBaseValues);
}

void NodeData::setNode(CCNode* node) {
    CC_SAFE_RETAIN(node);
    CC_SAFE_RELEASE(m_pNode);
    m_pNode = node;
}

void NodeData::setClipRect(const CCRect& rect) { m_clipRect = std::make_unique<CCRect>(rect); }

// Animation

Animation::Animation() = default;

Animation::~Animation() {
    // The nodes leaving below run their scripts' exit handlers, which may still
    // call this animation: by then it has no layers or data to play (those
    // calls are ignored), and its container stays alive until the last of them.
    CCArray* layers = m_pLayers;
    AnimationData* data = m_pData;
    m_pLayers = nullptr;
    m_pData = nullptr;
    // The layer sprites, their clipping nodes and every kAsChild node go with it.
    if (m_pContainer != nullptr) m_pContainer->removeFromParentAndCleanup(true);
    // kRemove nodes leave their own parents.
    CC_SAFE_RELEASE(layers);
    CC_SAFE_RELEASE(data);
    CC_SAFE_RELEASE(m_pContainer);
}

Animation* Animation::create(const char* fileName, CCNode* parent) {
    Animation* animation = new Animation();
    return autoreleasedOrDeleted(animation, animation->init(fileName, parent));
}

bool Animation::init(const char* fileName, CCNode* parent) {
    if (fileName == nullptr || parent == nullptr) {
        CCLog("Animation: %s", fileName == nullptr ? "no file name" : "no parent node");
        return false;
    }
    AnimationData* data = AnimationDataManager::getInstance()->getAnimationData(fileName);
    if (data == nullptr) return false;
    if (data->getFps() == 0) {
        CCLogOnce("Animation: %s refused: its frame rate (byte 0) is 0", ccTextForLog(fileName).c_str());
        return false;
    }
    return initWithData(data, parent);
}

bool Animation::initWithData(AnimationData* data, CCNode* parent) {
    data->retain();
    CC_SAFE_RELEASE(m_pData);
    m_pData = data;

    CC_SAFE_RELEASE(m_pLayers);
    m_pLayers = CCArray::createWithCapacity(data->getLayerCount());
    m_pLayers->retain();
    for (unsigned int i = 0; i < data->getLayerCount(); ++i) m_pLayers->addObject(NodeData::create());

    if (m_pContainer == nullptr) {
        m_pContainer = CCNode::create();
        m_pContainer->retain();
    }
    if (parent != nullptr) parent->addChild(m_pContainer);
    return initWithDuration(static_cast<float>(data->getFrameCount()) / static_cast<float>(data->getFps()));
}

CCObject* Animation::copyWithZone(CCZone* pZone) {
    ActionCopyZone<Animation> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    Animation* copy = z.copy();
    if (m_pData != nullptr) {
        copy->initWithData(m_pData, m_pContainer != nullptr ? m_pContainer->getParent() : nullptr);
        // A duration set with setFps carries over.
        copy->initWithDuration(m_fDuration);
        for (unsigned int i = 0; i < m_pLayers->count() && i < copy->m_pLayers->count(); ++i) {
            const CCRect* clip = static_cast<NodeData*>(m_pLayers->objectAtIndex(i))->getClipRect();
            if (clip != nullptr) static_cast<NodeData*>(copy->m_pLayers->objectAtIndex(i))->setClipRect(*clip);
        }
    }
    return copy;
}

CCActionInterval* Animation::reverse() { return nullptr; }

void Animation::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!m_bOriginTaken && m_pContainer != nullptr) {
        // Only the first start takes the container's place as the origin of
        // the move and the rotation; the targets become deltas from it.
        m_bOriginTaken = true;
        m_startPosition = m_pContainer->getPosition();
        m_moveDelta = ccpSub(m_moveDelta, m_startPosition);
        applyMove(0);
        m_fRotationStart = m_pContainer->getRotation();
        m_fRotationDelta -= m_fRotationStart;
        applyRotation(0);
    }
    const unsigned char limit = m_pData != nullptr ? m_pData->getPlayCountLimit() : 0;
    if (limit == 0 || m_nStartCount < limit) {
        m_frameIndex = 0;
        m_nStartCount = std::min(m_nStartCount, 253);
    }
    m_nStartCount = std::min(m_nStartCount + 1, 254);
}

void Animation::stop() { CCActionInterval::stop(); }

void Animation::applyMove(unsigned int frame) {
    // Before the first start the delta still holds the target.
    if (!m_bOriginTaken || !m_bMovePending || frame < static_cast<unsigned int>(m_moveFirstFrame)) return;
    m_bMovePending = frame < static_cast<unsigned int>(m_moveLastFrame);
    const float k = progressAt(frame, m_moveFirstFrame, m_moveLastFrame);
    m_pContainer->setPosition(ccpAdd(m_startPosition, ccpMult(m_moveDelta, k)));
}

void Animation::applyRotation(unsigned int frame) {
    if (!m_bOriginTaken || !m_bRotatePending || frame < static_cast<unsigned int>(m_rotateFirstFrame)) return;
    m_bRotatePending = frame < static_cast<unsigned int>(m_rotateLastFrame);
    const float k = progressAt(frame, m_rotateFirstFrame, m_rotateLastFrame);
    m_pContainer->setRotation(m_fRotationStart + m_fRotationDelta * k);
}

void Animation::update(float t) {
    if (m_pData == nullptr) return;
    const unsigned int count = m_pData->getFrameCount();
    const float product = t * static_cast<float>(count);
    if (product >= static_cast<float>(count)) {
        // The end (t = 1 among others): the frame shown last stays. A move or
        // rotation whose last frames a long frame skipped still ends on its
        // target in this pass, rather than running again in the next one.
        m_frameIndex = static_cast<int>(count);
        if (count > 0) {
            applyMove(count - 1);
            applyRotation(count - 1);
        }
        return;
    }
    // Scripts may call update with any number: below 0, and NaN, is frame 0.
    const unsigned int frame = product > 0 ? static_cast<unsigned int>(product) : 0;
    m_frameIndex = static_cast<int>(frame);
    applyMove(frame);
    applyRotation(frame);
    showFrame(frame);
}

void Animation::showFrame(unsigned int frame) {
    // A frame missing from the cache is reloaded once per frame shown, not once
    // per layer: an image that cannot be loaded must not cost every layer a
    // file lookup.
    bool reloaded = false;
    const unsigned int layers = m_pLayers->count();
    for (unsigned int layer = 0; layer < layers; ++layer) {
        FrameData* record = m_pData->frameAt(layer, frame);
        NodeData* entry = static_cast<NodeData*>(m_pLayers->objectAtIndex(layer));
        if (record == nullptr) continue;
        CCNode* node = entry->getNode();
        const unsigned char index = record->imageIndex;
        ImageData* image = index < AnimationData::kKeepImage ? m_pData->imageAt(index) : nullptr;
        if (index == AnimationData::kKeepImage) {
            if (node != nullptr) node->setVisible(true);
        } else if (image == nullptr) {
            // 255, or an index past the image list: the layer is hidden.
            if (node != nullptr) node->setVisible(false);
        } else {
            const char* name = image->name.c_str();
            if (!reloaded && cachedFrame(name) == nullptr) {
                m_pData->reloadSpriteFrames();
                reloaded = true;
            }
            CCSpriteFrame* spriteFrame = cachedFrame(name);
            if (node == nullptr) {
                node = makeLayerSprite(entry, layer, name, image->anchor);
            } else if (CCSprite* sprite = dynamic_cast<CCSprite*>(node)) {
                // A sprite with no frame of that name has nothing to show.
                if (spriteFrame != nullptr) sprite->setDisplayFrame(spriteFrame);
                sprite->setVisible(spriteFrame != nullptr);
            } else {
                node->setVisible(true);
            }
        }
        if (node == nullptr) continue;
        const FrameData* base = entry->getBaseValues();
        node->setPosition(ccpAdd(base->position, record->position));
        node->setScaleX(base->scaleX + record->scaleX);
        node->setScaleY(base->scaleY + record->scaleY);
        node->setRotationX(base->rotationX + record->rotationX);
        node->setRotationY(base->rotationY + record->rotationY);
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(node)) {
            rgba->setColor(ccc3(record->red, record->green, record->blue));
            rgba->setOpacity(record->opacity);
        }
    }
}

CCNode* Animation::makeLayerSprite(NodeData* entry, unsigned int layer, const char* frameName,
                                   const CCPoint& anchor) {
    CCSpriteFrame* spriteFrame = cachedFrame(frameName);
    if (spriteFrame == nullptr) {
        // An animation made every frame must not say it every frame.
        CCLogOnce("Animation: %s: no sprite frame named %s; layer %u shows nothing",
                  ccTextForLog(m_pData->getFilePath()).c_str(), ccTextForLog(frameName).c_str(), layer);
        return nullptr;
    }
    CCSprite* sprite = CCSprite::createWithSpriteFrame(spriteFrame);
    if (sprite == nullptr) return nullptr;
    entry->setMode(kAsChild);
    entry->setNode(sprite);
    sprite->setAnchorPoint(anchor);
    const int z = static_cast<int>(layer);
    if (const CCRect* clip = entry->getClipRect()) {
        const float w = clip->size.width;
        const float h = clip->size.height;
        CCDrawNode* stencil = CCDrawNode::create();
        stencil->clear();
        const CCPoint corners[4] = {CCPoint(0, 0), CCPoint(w, 0), CCPoint(w, h), CCPoint(0, h)};
        const ccColor4F green = ccc4f(0, 1, 0, 1);
        stencil->drawPolygon(corners, 4, green, 0, green);
        CCClippingNode* clipper = CCClippingNode::create(stencil);
        clipper->setContentSize(CCSize(w, h));
        clipper->setZOrder(z);
        clipper->setPosition(clip->origin);
        clipper->addChild(sprite);
        m_pContainer->addChild(clipper, z);
    } else {
        sprite->setZOrder(z);
        m_pContainer->addChild(sprite, z);
    }
    return sprite;
}

void Animation::move(const CCPoint& to, int firstFrame, int lastFrame) {
    if (!frameRange(getFrameCount(), firstFrame, lastFrame)) return;
    m_moveFirstFrame = firstFrame;
    m_moveLastFrame = lastFrame;
    m_moveDelta = to;
    m_bMovePending = true;
}

void Animation::rotate(float angle, int firstFrame, int lastFrame) {
    if (!frameRange(getFrameCount(), firstFrame, lastFrame)) return;
    m_rotateFirstFrame = firstFrame;
    m_rotateLastFrame = lastFrame;
    m_fRotationDelta = angle;
    m_bRotatePending = true;
}

void Animation::insert(CCNode* node, unsigned int layer, char mode) {
    if (node == nullptr || m_pLayers == nullptr || layer >= m_pLayers->count()) return;
    // The old node's exit and the new node's enter run script handlers, which
    // may stop the action holding the last reference to this animation or take
    // the node away: both stay alive until the insert is over.
    retain();
    node->retain();
    insertRetained(node, layer, mode);
    node->release();
    release();
}

void Animation::insertRetained(CCNode* node, unsigned int layer, char mode) {
    NodeData* entry = static_cast<NodeData*>(m_pLayers->objectAtIndex(layer));
    // Inserting the same node again keeps it in place: only its base changes.
    if (CCNode* old = entry->getNode()) {
        if (old != node) old->removeFromParentAndCleanup(true);
    }
    // A node under another parent stays there (the engine refuses a second parent).
    if (mode == kAsChild && node->getParent() != m_pContainer) m_pContainer->addChild(node, static_cast<int>(layer));
    entry->setMode(static_cast<signed char>(mode));
    entry->setNode(node);
    FrameData* base = entry->getBaseValues();
    base->position = node->getPosition();
    base->scaleX = node->getScaleX();
    base->scaleY = node->getScaleY();
    base->rotationX = node->getRotationX();
    base->rotationY = node->getRotationY();
    update(0);
    m_frameIndex = 0;
}

void Animation::setClipRect(const CCRect& rect, int layer) {
    if (m_pLayers == nullptr || layer < 0 || static_cast<unsigned int>(layer) >= m_pLayers->count()) return;
    static_cast<NodeData*>(m_pLayers->objectAtIndex(static_cast<unsigned int>(layer)))->setClipRect(rect);
}

void Animation::setFps(unsigned char fps) {
    if (fps == 0 || m_pData == nullptr) return;
    initWithDuration(static_cast<float>(m_pData->getFrameCount()) / static_cast<float>(fps));
}

unsigned char Animation::getFps() const { return m_pData != nullptr ? m_pData->getFps() : 0; }

unsigned char Animation::getFrameCount() const { return m_pData != nullptr ? m_pData->getFrameCount() : 0; }

// CCAnimation.cpp: animation frames and frame animations.
#include "sprite_nodes/CCAnimation.h"

#include "actions/ActionCopy.h"
#include "base/CCArray.h"
#include "base/CCContainerCopy.h"
#include "base/CCDictionary.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

// CCAnimationFrame

CCAnimationFrame::CCAnimationFrame()
    : m_pSpriteFrame(nullptr), m_fDelayUnits(0.0f), m_pUserInfo(nullptr) {}

// Gives back the references that the two setters took; both pointers may still be null here, which
// the macro accepts.
CCAnimationFrame::~CCAnimationFrame() {
    CC_SAFE_RELEASE(m_pSpriteFrame);
    CC_SAFE_RELEASE(m_pUserInfo);
}

bool CCAnimationFrame::initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits,
                                           CCDictionary* userInfo) {
    // Going through the setters means that a frame initialised a second time releases what it held
    // before and retains the new objects.
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

void CCAnimationFrame::setSpriteFrame(CCSpriteFrame* pSpriteFrame) {
    if (pSpriteFrame == m_pSpriteFrame) return;
    // Retain comes before release because dropping the old frame could destroy the last owner of
    // the new one.
    CC_SAFE_RETAIN(pSpriteFrame);
    CC_SAFE_RELEASE(m_pSpriteFrame);
    m_pSpriteFrame = pSpriteFrame;
}

void CCAnimationFrame::setUserInfo(CCDictionary* pUserInfo) {
    if (pUserInfo == m_pUserInfo) return;
    CC_SAFE_RETAIN(pUserInfo);
    CC_SAFE_RELEASE(m_pUserInfo);
    m_pUserInfo = pUserInfo;
}

// Builds a second frame with its own copies of the sprite frame and the user info, so later
// changes to either frame's objects do not show in the other. The delay units are passed on
// unchanged.
CCObject* CCAnimationFrame::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCAnimationFrame> z(pZone);
    CCObject::copyWithZone(z.zone());
    // A script can put the frame into its own user info (or an animation that
    // holds it): that one is shared, not copied again, or every copy would make
    // another, without end, and twice over when the frame stands there twice.
    CCContainerCopyScope scope(this);
    // copy() hands over a reference, which autorelease passes to the pool; the setter inside
    // initWithSpriteFrame takes the one that the new frame keeps. A null sprite frame stays null
    // in the copy.
    CCSpriteFrame* frameCopy =
        m_pSpriteFrame != nullptr ? static_cast<CCSpriteFrame*>(m_pSpriteFrame->copy()->autorelease())
                                  : nullptr;
    CCDictionary* infoCopy =
        m_pUserInfo != nullptr ? static_cast<CCDictionary*>(m_pUserInfo->copy()->autorelease())
                               : nullptr;
    z.copy()->initWithSpriteFrame(frameCopy, m_fDelayUnits, infoCopy);
    return z.copy();
}

// CCAnimation

CCAnimation::CCAnimation()
    : m_fTotalDelayUnits(0.0f),
      m_fDelayPerUnit(0.0f),
      m_pFrames(nullptr),
      m_bRestoreOriginalFrame(false),
      m_uLoops(0) {}

CCAnimation::~CCAnimation() { CC_SAFE_RELEASE(m_pFrames); }

CCAnimation* CCAnimation::create() {
    CCAnimation* animation = new CCAnimation();
    animation->init();
    animation->autorelease();
    return animation;
}

CCAnimation* CCAnimation::createWithSpriteFrames(CCArray* frames, float delay) {
    CCAnimation* animation = new CCAnimation();
    animation->initWithSpriteFrames(frames, delay);
    animation->autorelease();
    return animation;
}

CCAnimation* CCAnimation::create(CCArray* arrayOfAnimationFrames, float delayPerUnit,
                                 unsigned int loops) {
    CCAnimation* animation = new CCAnimation();
    animation->initWithAnimationFrames(arrayOfAnimationFrames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

// Gives an empty animation that plays once with a unit of 0 seconds, so its duration stays 0 until
// setDelayPerUnit is called, however many frames are added.
bool CCAnimation::init() { return initWithSpriteFrames(nullptr, 0.0f); }

bool CCAnimation::initWithSpriteFrames(CCArray* pFrames, float delay) {
    m_uLoops = 1;
    m_fDelayPerUnit = delay;
    CCArray* frames = CCArray::create();
    // Installed before the loop, which appends to m_pFrames, and also when pFrames is null, so
    // getFrames returns an empty array rather than null afterwards.
    setFrames(frames);
    if (pFrames != nullptr) {
        for (unsigned int i = 0; i < pFrames->count(); ++i) {
            // Scripts build these arrays: anything but a sprite frame is left out.
            CCSpriteFrame* spriteFrame = dynamic_cast<CCSpriteFrame*>(pFrames->objectAtIndex(i));
            if (spriteFrame == nullptr) {
                CCLog("CCAnimation: an element that is not a sprite frame was left out");
                continue;
            }
            CCAnimationFrame* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(spriteFrame, 1, nullptr);
            m_pFrames->addObject(frame);
            // The array holds its own reference by now; this drops the one from new, leaving the
            // array as sole owner.
            frame->release();
            m_fTotalDelayUnits++;
        }
    }
    return true;
}

bool CCAnimation::initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit,
                                          unsigned int loops) {
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;
    CCArray* frames = CCArray::create();
    if (arrayOfAnimationFrames != nullptr) {
        for (unsigned int i = 0; i < arrayOfAnimationFrames->count(); ++i) {
            CCAnimationFrame* frame =
                dynamic_cast<CCAnimationFrame*>(arrayOfAnimationFrames->objectAtIndex(i));
            if (frame == nullptr) {
                CCLog("CCAnimation: an element that is not an animation frame was left out");
                continue;
            }
            CCAnimationFrame* copy = static_cast<CCAnimationFrame*>(frame->copy());
            frames->addObject(copy);
            copy->release();
            // The copy is still alive after the release above, because the array retains it.
            m_fTotalDelayUnits += copy->getDelayUnits();
        }
    }
    // Done after the loop so that an argument which is this animation's own frame array is not
    // released while it is still being read.
    setFrames(frames);
    return true;
}

void CCAnimation::addSpriteFrame(CCSpriteFrame* pFrame) {
    if (pFrame == nullptr) return;
    // The array is missing when no init method has run or when setFrames was given null; it is
    // then made here on first use.
    if (m_pFrames == nullptr) setFrames(CCArray::create());
    CCAnimationFrame* frame = new CCAnimationFrame();
    frame->initWithSpriteFrame(pFrame, 1.0f, nullptr);
    m_pFrames->addObject(frame);
    frame->release();
    // Must match the one unit given to the frame above, since getDuration uses this running sum
    // and does not look at the frames.
    m_fTotalDelayUnits++;
}

void CCAnimation::addSpriteFrameWithFileName(const char* pszFileName) {
    // A null name takes the same path as an image that fails to load, so addImage is not called
    // with it.
    CCTexture2D* texture = pszFileName != nullptr
                               ? CCTextureCache::sharedTextureCache()->addImage(pszFileName)
                               : nullptr;
    if (texture == nullptr) {
        CCLogCall("CCAnimation: cannot load image %s",
                  pszFileName != nullptr ? ccTextForLog(pszFileName).c_str() : "(null)");
        return;
    }
    CCRect rect(0, 0, 0, 0);
    // The rectangle starts at the origin and spans the content size, which covers the whole image.
    rect.size = texture->getContentSize();
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, rect));
}

void CCAnimation::addSpriteFrameWithTexture(CCTexture2D* pobTexture, const CCRect& rect) {
    if (pobTexture == nullptr) {
        CCLogCall("CCAnimation: addSpriteFrameWithTexture needs a texture");
        return;
    }
    addSpriteFrame(CCSpriteFrame::createWithTexture(pobTexture, rect));
}

// Covers a single pass and ignores the loop count: four one-unit frames with a delay per unit of
// 0.25 give 1 second, whether the animation loops once or ten times.
float CCAnimation::getDuration() { return m_fTotalDelayUnits * m_fDelayPerUnit; }

void CCAnimation::setFrames(CCArray* pFrames) {
    // Besides saving work, this leaves the reference count alone when the same array is set again.
    if (pFrames == m_pFrames) return;
    CC_SAFE_RETAIN(pFrames);
    CC_SAFE_RELEASE(m_pFrames);
    m_pFrames = pFrames;
}

CCObject* CCAnimation::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCAnimation> z(pZone);
    CCObject::copyWithZone(z.zone());
    // Shared where it stands in the user info of one of its own frames.
    CCContainerCopyScope scope(this);
    // The copy's total delay units are summed afresh from its frames and not taken from this
    // object. The restore flag is no parameter of the initialiser, so it is carried over
    // separately on the next line.
    z.copy()->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    z.copy()->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return z.copy();
}

// CCActionAnimate.cpp: the frame animation player.
#include "actions/CCActionAnimate.h"

#include <algorithm>
#include <cmath>

#include "actions/ActionCopy.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"

// Plays the frames of an animation on a sprite through the progress value of an interval action.
// Initialisation turns the frames' delay units into split times, shares of one loop between 0 and
// 1, and update compares the fraction of the current loop with them. A cursor to the next frame
// and a count of loops carry the state from one update to the next; starting resets both, so an
// action can run again. When the animation asks for it, starting also keeps the sprite's current
// frame and stopping puts it back.
CCAnimate::CCAnimate()
    : m_pAnimation(nullptr), m_nNextFrame(0), m_pOrigFrame(nullptr), m_uExecutedLoops(0) {}

CCAnimate::~CCAnimate() {
    CC_SAFE_RELEASE(m_pAnimation);
    CC_SAFE_RELEASE(m_pOrigFrame);
}

CCAnimate* CCAnimate::create(CCAnimation* pAnimation) {
    CCAnimate* animate = new CCAnimate();
    return autoreleasedOrDeleted(animate, animate->initWithAnimation(pAnimation));
}

bool CCAnimate::initWithAnimation(CCAnimation* pAnimation) {
    if (pAnimation == nullptr) {
        CCLogCall("CCAnimate: no animation");
        return false;
    }
    const float singleDuration = pAnimation->getDuration();
    float duration = singleDuration * static_cast<float>(pAnimation->getLoops());
    // A delay that is not a finite number (or an infinite one times no units)
    // gives a duration no step reaches: such an animation ends at once.
    if (!std::isfinite(duration)) {
        CCLog("CCAnimate: the animation lasts %g seconds; 0 used", static_cast<double>(duration));
        duration = 0.0f;
    }
    // A refused duration returns here, before the animation, the cursor and the split times are
    // touched.
    if (!initWithDuration(duration)) {
        return false;
    }
    m_nNextFrame = 0;
    setAnimation(pAnimation);
    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    m_uExecutedLoops = 0;

    CCArray* frames = pAnimation->getFrames();
    const unsigned int count = frames != nullptr ? frames->count() : 0;
    m_splitTimes.clear();
    m_splitTimes.reserve(count);
    // An animation without length (no units, no delay, or numbers set by hand
    // that are not finite) would divide 0 by 0: all its frames split at 0, so
    // the first update shows the last of them.
    const float totalUnits = pAnimation->getTotalDelayUnits();
    const bool timed = std::isfinite(singleDuration) && singleDuration > 0.0f &&
                       std::isfinite(totalUnits) && totalUnits > 0.0f;
    const float newUnitOfTimeValue = timed ? singleDuration / totalUnits : 0.0f;
    float accumUnitsOfTime = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        CCAnimationFrame* frame = dynamic_cast<CCAnimationFrame*>(frames->objectAtIndex(i));
        // The first entry that is not an animation frame ends the table. Update reads no further
        // than the table, so the frames behind that entry are not shown either.
        if (frame == nullptr) break;
        // The split time is the share of a loop that passes before the frame shows. With a loop of
        // 2 seconds and delay units 1, 2, 1, a unit lasts 0.5 seconds and the split times are 0,
        // 0.25 and 0.75.
        m_splitTimes.push_back(timed ? (accumUnitsOfTime * newUnitOfTimeValue) / singleDuration
                                     : 0.0f);
        accumUnitsOfTime += frame->getDelayUnits();
    }
    return true;
}

// Retains the new animation before it releases the old one. The duration and the split times are
// not computed here but in initWithAnimation.
void CCAnimate::setAnimation(CCAnimation* pAnimation) {
    if (pAnimation == m_pAnimation) return;
    CC_SAFE_RETAIN(pAnimation);
    CC_SAFE_RELEASE(m_pAnimation);
    m_pAnimation = pAnimation;
}

CCObject* CCAnimate::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCAnimate> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    if (m_pAnimation != nullptr) {
        // The copy plays its own copy of the animation: copy() hands over a reference, autorelease
        // gives it up later, and the init retains its own. The split times are computed afresh.
        z.copy()->initWithAnimation(static_cast<CCAnimation*>(m_pAnimation->copy()->autorelease()));
    }
    return z.copy();
}

void CCAnimate::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // Stop keeps the remembered frame, so one from an earlier run is let go here.
    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    CCSprite* sprite = dynamic_cast<CCSprite*>(pTarget);
    if (pTarget != nullptr && sprite == nullptr) {
        CCLog("CCAnimate: the target is not a sprite; no frame will be shown");
    }
    if (sprite != nullptr && m_pAnimation != nullptr && m_pAnimation->getRestoreOriginalFrame()) {
        m_pOrigFrame = sprite->displayFrame();
        CC_SAFE_RETAIN(m_pOrigFrame);
    }
    // After a full run the cursor stands behind the last frame; without this reset a second run
    // would show nothing in its first loop.
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

void CCAnimate::stop() {
    // The frame must go back before the base stop, which clears the target. If the restore flag
    // was turned on after the start, no frame was remembered and nothing is restored.
    if (m_pAnimation != nullptr && m_pAnimation->getRestoreOriginalFrame() && m_pOrigFrame != nullptr) {
        if (CCSprite* sprite = dynamic_cast<CCSprite*>(m_pTarget)) {
            sprite->setDisplayFrame(m_pOrigFrame);
        }
    }
    CCActionInterval::stop();
}

void CCAnimate::update(float t) {
    if (m_pAnimation == nullptr) return;
    // At exactly 1 the scaling is skipped, since the fraction would fall to 0 and the end of the
    // last loop would be lost. Below 1, with 3 loops, progress 0.5 becomes 1.5: loop 1, fraction
    // 0.5.
    if (t < 1.0f) {
        t *= static_cast<float>(m_pAnimation->getLoops());
        // Beyond the range of unsigned (absurd loop counts) the loop number saturates.
        const float loopNumber = std::floor(t);
        unsigned int loop = 0;
        // This is the largest float below 2 to the 32nd; converting a larger one to a 32-bit
        // unsigned is undefined.
        if (loopNumber >= 4294967040.0f) {
            loop = 4294967040u;
        } else if (loopNumber > 0.0f) {
            loop = static_cast<unsigned int>(loopNumber);
        }
        // The count rises by one per update. After a step across several loops the cursor
        // therefore restarts in the following updates too, until the count has caught up.
        if (loop > m_uExecutedLoops) {
            m_nNextFrame = 0;
            m_uExecutedLoops++;
        }
        t = std::fmod(t, 1.0f);
    }

    CCSprite* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    CCArray* frames = m_pAnimation->getFrames();
    // Frames added after the split times were computed have no split time and
    // are never shown; frames removed since are not read.
    const unsigned int frameCount = frames != nullptr ? frames->count() : 0;
    const unsigned int count =
        std::min(frameCount, static_cast<unsigned int>(m_splitTimes.size()));
    // A long step may pass several split times at once: with 0, 0.25, 0.75 and a fraction of 0.8
    // from the loop's start, three frames are set in turn and the last one stays.
    for (unsigned int i = static_cast<unsigned int>(m_nNextFrame); i < count; ++i) {
        if (m_splitTimes[i] > t) break;
        CCAnimationFrame* frame = dynamic_cast<CCAnimationFrame*>(frames->objectAtIndex(i));
        if (frame != nullptr && sprite != nullptr) sprite->setDisplayFrame(frame->getSpriteFrame());
        m_nNextFrame = static_cast<int>(i) + 1;
    }
}

CCActionInterval* CCAnimate::reverse() {
    if (m_pAnimation == nullptr) return nullptr;
    CCArray* frames = m_pAnimation->getFrames();
    CCArray* reversed = CCArray::createWithCapacity(frames != nullptr ? frames->count() : 0);
    if (frames != nullptr) {
        // The index is unsigned, so the loop runs from count down to 1 and reads i - 1; a test for
        // i >= 0 would never end it.
        for (unsigned int i = frames->count(); i > 0; --i) {
            // The new animation copies them.
            reversed->addObject(frames->objectAtIndex(i - 1));
        }
    }
    CCAnimation* animation =
        CCAnimation::create(reversed, m_pAnimation->getDelayPerUnit(), m_pAnimation->getLoops());
    animation->setRestoreOriginalFrame(m_pAnimation->getRestoreOriginalFrame());
    return CCAnimate::create(animation);
}

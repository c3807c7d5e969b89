// CCEGLViewProtocol.cpp: design resolution, viewport and the five tracked touches.
#include "platform/CCEGLViewProtocol.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/CCSet.h"
#include "director/CCDirector.h"
#include "input/CCTouch.h"
#include "platform/CCCommon.h"
#include "platform/CCEGLView.h"
#include "input/CCTouchDelegateProtocol.h"
#include "platform/CCGL.h"
#include "shaders/ccQuadQueue.h"
#include "support/ccLogOnce.h"

namespace {

// Shared by every view: the platform reports fingers, not views.
CCTouch* s_pTouches[CC_MAX_TOUCHES] = {};
// Bit i is set while slot i is taken. The bits, s_pTouches and the id map change together: a
// tracked id maps to a slot whose bit is set and whose touch is not null.
unsigned int s_indexBitsUsed = 0;
std::unordered_map<int, int>& touchIdToSlot() {
    static std::unordered_map<int, int> map;
    return map;
}

// Takes the lowest free slot and marks it at once: with slots 0 and 2 taken (binary 101) it
// returns 1 and leaves 111. With all slots taken it returns -1 and changes nothing.
int takeUnusedSlot() {
    for (int i = 0; i < CC_MAX_TOUCHES; ++i) {
        if ((s_indexBitsUsed & (1u << i)) == 0) {
            s_indexBitsUsed |= 1u << i;
            return i;
        }
    }
    return -1;
}

void freeSlot(int slot) {
    if (slot >= 0 && slot < CC_MAX_TOUCHES) s_indexBitsUsed &= ~(1u << slot);
}

int slotOf(int id) {
    auto it = touchIdToSlot().find(id);
    return it != touchIdToSlot().end() ? it->second : -1;
}

}  // namespace

CCEGLViewProtocol::CCEGLViewProtocol()
    : m_pDelegate(nullptr),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_eResolutionPolicy(kResolutionUnKnown) {
    std::memset(m_szViewName, 0, sizeof(m_szViewName));
}

CCEGLViewProtocol::~CCEGLViewProtocol() {}

// No delegate is told: the touches go without an ended or cancelled call, and later moves of those
// fingers are ignored because their ids are unknown.
void CCEGLViewProtocol::resetTouchSlots() {
    for (CCTouch*& touch : s_pTouches) CC_SAFE_RELEASE_NULL(touch);
    s_indexBitsUsed = 0;
    touchIdToSlot().clear();
}

int CCEGLViewProtocol::liveTouchCount() {
    int count = 0;
    for (CCTouch* touch : s_pTouches) count += touch != nullptr ? 1 : 0;
    return count;
}

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height,
                                                ResolutionPolicy resolutionPolicy) {
    if (width == 0.0f || height == 0.0f) return;
    // Scripts reach this with any number. NaN, an infinity, a negative or a size
    // so small that the frame over it is no finite scale would put every touch at
    // NaN or mirrored, and give GL a viewport of negative width.
    const float scaleX = m_obScreenSize.width / width;
    const float scaleY = m_obScreenSize.height / height;
    // The scales are tested as well as the sizes: a width of 1e-36 is finite and above 0, yet 1920
    // divided by it overflows a float to infinity. Nothing has been stored up to here, so a
    // refusal leaves the old setup whole.
    if (!(width > 0.0f && height > 0.0f) || !std::isfinite(width) || !std::isfinite(height) ||
        !std::isfinite(scaleX) || !std::isfinite(scaleY)) {
        CCLogCall("setDesignResolutionSize: refused %g x %g: not a size in points above 0 for the %g x %g frame; "
              "the design resolution stays",
              width, height, m_obScreenSize.width, m_obScreenSize.height);
        return;
    }

    m_obDesignResolutionSize.setSize(width, height);
    m_fScaleX = scaleX;
    m_fScaleY = scaleY;

    // The numbers below are for a 1920 x 1080 frame and a 960 x 640 design, whose scales start as
    // 2 and 1.6875.
    switch (resolutionPolicy) {
    case kResolutionNoBorder:
        // Both scales become 2, the viewport is 1920 x 1280 and starts at y = -100, so 100 pixels
        // are cut off at the top and at the bottom.
        m_fScaleX = m_fScaleY = std::fmax(m_fScaleX, m_fScaleY);
        break;
    case kResolutionShowAll:
        // Both scales become 1.6875 and the viewport is 1620 x 1080, starting at x = 150.
        m_fScaleX = m_fScaleY = std::fmin(m_fScaleX, m_fScaleY);
        break;
    case kResolutionFixedHeight:
        m_fScaleX = m_fScaleY;
        // 1920 / 1.6875 = 1137.8 becomes 1138 points. Rounding up lets the viewport reach slightly
        // past the frame instead of leaving a gap at its edge.
        m_obDesignResolutionSize.width = std::ceil(m_obScreenSize.width / m_fScaleX);
        break;
    case kResolutionFixedWidth:
        m_fScaleY = m_fScaleX;
        // The scale is 2, so the design height becomes 1080 / 2 = 540 in place of the 640 asked
        // for.
        m_obDesignResolutionSize.height = std::ceil(m_obScreenSize.height / m_fScaleY);
        break;
    default:
        break;
    }

    // Worked out after the switch, because the policies change the scales and some also the design
    // size. A viewport larger than the frame gets a negative origin and stays centred.
    const float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    const float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) / 2,
                             (m_obScreenSize.height - viewPortH) / 2, viewPortW, viewPortH);

    // Stored before the director is told, so that what it reads back from this view already
    // belongs to the new setup.
    m_eResolutionPolicy = resolutionPolicy;

    // Only the director's own view decides its window size; a second view (a test, a
    // tool) must not resize the running game.
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director != nullptr && static_cast<CCEGLViewProtocol*>(director->getOpenGLView()) == this) {
        director->updateWinSizeFromView();
    }
}

const CCSize& CCEGLViewProtocol::getDesignResolutionSize() const { return m_obDesignResolutionSize; }

const CCSize& CCEGLViewProtocol::getFrameSize() const { return m_obScreenSize; }

void CCEGLViewProtocol::setFrameSize(float width, float height) {
    // The screen has pixels: any other number makes every scale to it NaN, zero or
    // negative.
    if (!(width > 0.0f && height > 0.0f) || !std::isfinite(width) || !std::isfinite(height)) {
        CCLogCall("setFrameSize: refused %g x %g: not a size in pixels above 0; the frame stays %g x %g", width,
              height, m_obScreenSize.width, m_obScreenSize.height);
        return;
    }
    // Scales, viewport and policy stay as they were; setDesignResolutionSize works them out from
    // this frame when it is next called.
    m_obDesignResolutionSize = m_obScreenSize = CCSize(width, height);
}

CCSize CCEGLViewProtocol::getVisibleSize() const {
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        // In the example of the no border policy this is 1920 / 2 = 960 by 1080 / 2 = 540 points
        // of the 640 designed.
        return CCSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    }
    return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const {
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        // Half of what is cut off: (640 - 540) / 2 = 50 points, the lowest y still on the screen.
        return CCPoint((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                       (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    }
    return CCPoint(0, 0);
}

void CCEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* pDelegate) { m_pDelegate = pDelegate; }

namespace {

// Pixels of the target drawn into a point, when it is off the screen; 0 on it.
float s_offscreenScale = 0;

}  // namespace

// Position and size are scaled, but the viewport's origin is added to the position alone. On a
// refusal pixels may be partly filled, so callers use it only when the result is true.
bool CCEGLViewProtocol::boxInPixels(const char* caller, float x, float y, float w, float h, int pixels[4],
                                    bool offscreen) const {
    // Off the screen a target's pixels count from its corner: no letterbox there.
    const float scaleX = offscreen ? s_offscreenScale : m_fScaleX;
    const float scaleY = offscreen ? s_offscreenScale : m_fScaleY;
    const float originX = offscreen ? 0.0f : m_obViewPortRect.origin.x;
    const float originY = offscreen ? 0.0f : m_obViewPortRect.origin.y;
    // Held as doubles because a double holds INT_MAX exactly. As a float it would round up to
    // 2147483648, and that value would pass the range test without fitting an int.
    const double values[4] = {static_cast<double>(x * scaleX + originX), static_cast<double>(y * scaleY + originY),
                              static_cast<double>(w * scaleX), static_cast<double>(h * scaleY)};
    bool whole = true;
    for (int i = 0; i < 4 && whole; ++i) {
        // A script's NaN, infinity or huge number has no pixel: converting it
        // to an int is undefined.
        whole = values[i] >= INT_MIN && values[i] <= INT_MAX;
        // The conversion drops the fraction towards zero: 166.875 becomes 166.
        if (whole) pixels[i] = static_cast<int>(values[i]);
    }
    // GL takes no box of negative width or height: it leaves GL_INVALID_VALUE
    // for the next caller that asks for errors, and keeps the old box.
    if (!whole || pixels[2] < 0 || pixels[3] < 0) {
        // Once per box: a scroll view of negative size asks for its box every frame.
        CCLogOnce("%s: refused (%g, %g, %g, %g)", caller, x, y, w, h);
        return false;
    }
    ccQuadQueueFlush();
    return true;
}

// Uses the screen's scale even between enter and leave of an OffscreenScissor; only the scissor
// box follows the target.
void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    int p[4];
    if (boxInPixels("setViewPortInPoints", x, y, w, h, p)) glViewport(p[0], p[1], p[2], p[3]);
}

// The scale in force is saved along with the GL state, so targets can nest, provided each has its
// own OffscreenScissor and they are left in the reverse order of entering.
void CCEGLViewProtocol::OffscreenScissor::enter(float targetPixelsPerPoint) {
    test = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glDisable(GL_SCISSOR_TEST);
    pixelsPerPoint = s_offscreenScale;
    s_offscreenScale = targetPixelsPerPoint;
}

void CCEGLViewProtocol::OffscreenScissor::leave() const {
    // The box is put back even when the test was off, so that code which later enables the test
    // finds the box it had set.
    glScissor(box[0], box[1], box[2], box[3]);
    if (test) glEnable(GL_SCISSOR_TEST);
    s_offscreenScale = pixelsPerPoint;
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    int p[4];
    if (boxInPixels("setScissorInPoints", x, y, w, h, p, s_offscreenScale > 0)) glScissor(p[0], p[1], p[2], p[3]);
}

bool CCEGLViewProtocol::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }

// Undoes the conversion of boxInPixels, but not the dropped fraction: with scale 1.6875 and origin
// 150, x = 10 is set as pixel 166 and read back as 16 / 1.6875 = 9.48.
CCRect CCEGLViewProtocol::getScissorRect() {
    GLfloat params[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, params);
    if (s_offscreenScale > 0) {
        return CCRect(params[0] / s_offscreenScale, params[1] / s_offscreenScale, params[2] / s_offscreenScale,
                      params[3] / s_offscreenScale);
    }
    return CCRect((params[0] - m_obViewPortRect.origin.x) / m_fScaleX,
                  (params[1] - m_obViewPortRect.origin.y) / m_fScaleY, params[2] / m_fScaleX,
                  params[3] / m_fScaleY);
}

void CCEGLViewProtocol::setViewName(const char* pszViewName) {
    if (pszViewName == nullptr || pszViewName[0] == '\0') return;
    std::strncpy(m_szViewName, pszViewName, sizeof(m_szViewName) - 1);
    // strncpy writes no terminator when the name fills the space it was given.
    m_szViewName[sizeof(m_szViewName) - 1] = '\0';
}

void CCEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[]) {
    CCSet* set = new CCSet();
    for (int i = 0; i < num; ++i) {
        const int id = ids[i];
        // An id already tracked is skipped, also when it comes twice in the same call, since the
        // map entry is made inside this loop.
        if (slotOf(id) >= 0) continue;
        const int slot = takeUnusedSlot();
        if (slot < 0) continue;  // a sixth finger: never reported
        CCTouch* touch = new CCTouch();
        s_pTouches[slot] = touch;
        // From frame pixels to design points: with origin 150 and scale 1.6875, pixel 960 becomes
        // (960 - 150) / 1.6875 = 480. The delegate sees the slot as the touch's id, not the
        // platform's id.
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        touchIdToSlot()[id] = slot;
        // The slot keeps the reference from new; the set's own ends with the set after the
        // dispatch.
        set->addObject(touch);
    }
    if (set->count() > 0 && m_pDelegate != nullptr) m_pDelegate->touchesBegan(set, nullptr);
    set->release();
}

// Updates the tracked touches in place, so the delegate gets the same objects it was given when
// they began. Unknown ids, such as a finger that found no free slot, are passed over.
void CCEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[]) {
    CCSet* set = new CCSet();
    bool complete = true;
    for (int i = 0; i < num; ++i) {
        const int slot = slotOf(ids[i]);
        if (slot < 0) continue;
        CCTouch* touch = s_pTouches[slot];
        if (touch == nullptr) {
            // One empty slot drops the report of the whole call, though touches earlier in the
            // array already have their new points.
            complete = false;
            break;
        }
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        set->addObject(touch);
    }
    if (complete && set->count() > 0 && m_pDelegate != nullptr) {
        m_pDelegate->touchesMoved(set, nullptr);
    }
    set->release();
}

// Gives each touch its last point and frees its slot before the caller dispatches. A delegate that
// asks for liveTouchCount therefore no longer counts these touches, and a touch begun during the
// dispatch can take their slots.
void CCEGLViewProtocol::getSetOfTouchesEndOrCancel(CCSet& set, int num, int ids[], float xs[],
                                                   float ys[]) {
    for (int i = 0; i < num; ++i) {
        const int slot = slotOf(ids[i]);
        if (slot < 0) continue;
        CCTouch* touch = s_pTouches[slot];
        if (touch == nullptr) return;
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        set.addObject(touch);
        // The set keeps the touch alive through the dispatch.
        touch->release();
        s_pTouches[slot] = nullptr;
        freeSlot(slot);
        touchIdToSlot().erase(ids[i]);
    }
}

void CCEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[]) {
    CCSet* set = new CCSet();
    getSetOfTouchesEndOrCancel(*set, num, ids, xs, ys);
    // Unlike begin and move, this is called even when no id was tracked, so a delegate has to
    // accept an empty set.
    if (m_pDelegate != nullptr) m_pDelegate->touchesEnded(set, nullptr);
    set->release();
}

void CCEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[]) {
    CCSet* set = new CCSet();
    getSetOfTouchesEndOrCancel(*set, num, ids, xs, ys);
    if (m_pDelegate != nullptr) m_pDelegate->touchesCancelled(set, nullptr);
    set->release();
}

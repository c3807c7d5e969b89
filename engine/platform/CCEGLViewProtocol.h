// CCEGLViewProtocol.h: the engine's side of the GL surface: frame size, design resolution
// and its policy, scale factors and viewport, and the five tracked touches.
#ifndef ENGINE_PLATFORM_CCEGLVIEWPROTOCOL_H
#define ENGINE_PLATFORM_CCEGLVIEWPROTOCOL_H

#include "base/CCGeometry.h"
#include "platform/CCGL.h"

enum ResolutionPolicy {
    // The whole design area fills the screen, stretched.
    kResolutionExactFit = 0,
    // The design area covers the screen, parts are cut off.
    kResolutionNoBorder = 1,
    // The whole design area is visible, with bars.
    kResolutionShowAll = 2,
    // The design height is kept; the design width follows the screen.
    kResolutionFixedHeight = 3,
    // The design width is kept; the design height follows the screen.
    kResolutionFixedWidth = 4,
    kResolutionUnKnown = 5,
};

class EGLTouchDelegate;
class CCSet;

// Touches alive at once; a further finger is never reported.
static const int CC_MAX_TOUCHES = 5;

class CCEGLViewProtocol {
public:
    CCEGLViewProtocol();
    virtual ~CCEGLViewProtocol();

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool bOpen) = 0;

    // The screen in pixels.
    virtual const CCSize& getFrameSize() const;
    // Sets the screen and the design resolution to the same size. A size that is
    // not a finite number of pixels above 0 is refused with a log line.
    virtual void setFrameSize(float width, float height);

    virtual CCSize getVisibleSize() const;
    virtual CCPoint getVisibleOrigin() const;

    // A zero width or height is ignored; NaN, an infinity, a negative, or a size
    // that gives no finite scale to the frame is refused with a log line.
    virtual void setDesignResolutionSize(float width, float height,
                                         ResolutionPolicy resolutionPolicy);
    virtual const CCSize& getDesignResolutionSize() const;

    virtual void setTouchDelegate(EGLTouchDelegate* pDelegate);
    EGLTouchDelegate* getTouchDelegate() const { return m_pDelegate; }

    // In design points; converted through the scale factors and viewport. A box
    // with no whole pixels (not finite, beyond an int, of negative width or
    // height) is refused with a log line, once per box. While drawing goes into
    // a target off the screen (see OffscreenScissor) the scissor box is taken
    // in that target's pixels instead, and read back from them.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual CCRect getScissorRect();

    // What drawing into a target off the screen (a render texture, a grid's
    // picture) sets aside of the screen's scissor. enter turns the scissor test
    // off (a scroll view's box around the target is one of the screen's pixels)
    // and has boxes set in points taken as pixelsPerPoint of the target's pixels
    // from its corner, not through the screen's scale and letterbox; leave gives
    // back the test, the box (a scroll view drawn inside set one of the
    // target's) and the way boxes were taken before enter.
    struct OffscreenScissor {
        GLboolean test = GL_FALSE;
        GLint box[4] = {0, 0, 0, 0};
        float pixelsPerPoint = 0;  // 0: the screen's scale and viewport
        void enter(float targetPixelsPerPoint);
        void leave() const;
    };

    // Copies at most 50 characters; null and empty names are ignored.
    virtual void setViewName(const char* pszViewName);
    const char* getViewName() const { return m_szViewName; }

    // Parallel arrays of platform touch ids and points in screen pixels (origin top left).
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

    const CCRect& getViewPortRect() const { return m_obViewPortRect; }
    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }

    // Frees the process-wide touch slots (tests; a new run of the engine).
    static void resetTouchSlots();
    // How many touches are alive.
    static int liveTouchCount();

protected:
    // The touches of ids that are tracked, updated and released from their slots.
    void getSetOfTouchesEndOrCancel(CCSet& set, int num, int ids[], float xs[], float ys[]);
    // A rectangle in points as whole pixels of the surface (or, offscreen, of
    // the target drawn into: see OffscreenScissor), for the GL box that caller
    // (named in the log) sets: the quads queued for the old box are drawn
    // first. False, said once per box, when a value has none (not finite,
    // beyond an int) or the width or height is negative.
    bool boxInPixels(const char* caller, float x, float y, float w, float h, int pixels[4],
                     bool offscreen = false) const;

    EGLTouchDelegate* m_pDelegate;
    CCSize m_obScreenSize;
    CCSize m_obDesignResolutionSize;
    CCRect m_obViewPortRect;
    char m_szViewName[51];
    float m_fScaleX;
    float m_fScaleY;
    ResolutionPolicy m_eResolutionPolicy;
};

#endif

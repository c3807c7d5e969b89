// CCEGLView.h: the one GL view of the engine, forwarding to the surface view (EAGLView).
#ifndef ENGINE_PLATFORM_CCEGLVIEW_H
#define ENGINE_PLATFORM_CCEGLVIEW_H

#include "platform/CCEGLViewProtocol.h"

class CCEGLView : public CCEGLViewProtocol {
public:
    // Made on first use with the surface view's size; lives until the process ends.
    static CCEGLView* sharedOpenGLView();

    // Stops the display link and closes the surface view.
    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    // Opens or closes the keyboard: the surface view becomes or stops being the text
    // input responder.
    void setIMEKeyboardState(bool bOpen) override;

    // Only before a design resolution is set; false (and logged) afterwards.
    virtual bool setContentScaleFactor(float contentScaleFactor);

    // Takes the surface view's current size as frame and design size (a view made after
    // the first call of sharedOpenGLView, or resized).
    void updateFrameSizeFromSurface();

    // The surface has a new size in pixels (the window was resized or made fullscreen).
    // The game keeps the design size it laid out its scenes for; the policy is applied
    // again, so the picture is scaled to the new frame and touches map onto it. The fixed
    // width and height policies would change the design size under a running scene:
    // for them the design area is fitted whole, with bars. Before any design resolution
    // is set, the design size follows the frame. Sizes of 0 (a minimised window) and
    // non-finite sizes are ignored.
    void resizeFrame(float width, float height);

    CCEGLView();
    ~CCEGLView() override;
};

#endif

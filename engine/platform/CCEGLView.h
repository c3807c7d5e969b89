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

    CCEGLView();
    ~CCEGLView() override;
};

#endif

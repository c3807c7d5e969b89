// CCGrabber.h: the framebuffer that redirects a node's drawing into its grid's
// texture.
#ifndef ENGINE_EFFECTS_CCGRABBER_H
#define ENGINE_EFFECTS_CCGRABBER_H

#include "base/CCObject.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/CCGL.h"

class CCTexture2D;

class CCGrabber : public CCObject {
public:
    CCGrabber();
    ~CCGrabber() override;

    // Attaches the texture as the framebuffer's colour, with a stencil (and
    // depth) buffer of its size, so that clipping nodes clip inside a grid's
    // picture as they do on the screen. False (logged) when the driver reports
    // the framebuffer incomplete even without the stencil: drawing through it
    // would give whatever the driver leaves there.
    bool grab(CCTexture2D* pTexture);
    // Redirects drawing into the framebuffer and clears it to transparent. The
    // stencil is cleared to all ones: what the clipping nodes around the node
    // let through is decided when the picture is drawn, under their stencil.
    // The scissor test is off meanwhile: a scroll view's box around the node
    // is one of the screen's pixels, applied when the picture is drawn there;
    // one inside it takes its points as pixels of the picture.
    void beforeRender(CCTexture2D* pTexture);
    // Returns drawing to the framebuffer bound before, with its clear colour,
    // scissor test and box.
    void afterRender(CCTexture2D* pTexture);

    // Whether the framebuffer was made in the current GL context.
    bool madeInThisContext() const { return m_uFramebufferContext == ccGLContextSerial(); }

protected:
    // Gives the bound framebuffer a stencil buffer of the texture's size, or
    // none (logged) when the driver then reports it incomplete.
    void attachStencil(CCTexture2D* pTexture);

    GLuint m_FBO;
    GLuint m_uStencilBuffer;  // 0 when the driver takes none
    // The GL context the framebuffer and stencil buffer were made in (ccGLContextSerial): a
    // context made after it closed may have given their names to others' objects.
    unsigned int m_uFramebufferContext = 0;
    GLint m_oldFBO;
    GLfloat m_oldClearColor[4];
    CCEGLViewProtocol::OffscreenScissor m_screenScissor;
};

#endif

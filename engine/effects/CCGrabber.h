// CCGrabber.h: the framebuffer that redirects a node's drawing into its grid's
// texture.
#ifndef ENGINE_EFFECTS_CCGRABBER_H
#define ENGINE_EFFECTS_CCGRABBER_H

#include "base/CCObject.h"
#include "platform/CCGL.h"

class CCTexture2D;

class CCGrabber : public CCObject {
public:
    CCGrabber();
    ~CCGrabber() override;

    // Attaches the texture as the framebuffer's colour. False (logged) when the
    // driver reports the framebuffer incomplete: drawing through it would give
    // whatever the driver leaves there.
    bool grab(CCTexture2D* pTexture);
    // Redirects drawing into the framebuffer and clears it to transparent.
    void beforeRender(CCTexture2D* pTexture);
    // Returns drawing to the framebuffer bound before, with its clear colour.
    void afterRender(CCTexture2D* pTexture);

protected:
    GLuint m_FBO;
    GLint m_oldFBO;
    GLfloat m_oldClearColor[4];
};

#endif

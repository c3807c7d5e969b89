// CCGrabber.cpp: the grid's framebuffer.
#include "effects/CCGrabber.h"

#include "platform/CCCommon.h"
#include "platform/CCConfiguration.h"
#include "platform/CCEGLViewProtocol.h"
#include "shaders/ccQuadQueue.h"
#include "textures/CCTexture2D.h"

// Lets a node's drawing land in a texture, through a framebuffer object that lives as long as the
// grabber. A successful grab must come first, since it attaches the colour texture and tries to
// add a stencil buffer. After that beforeRender and afterRender work as a pair around the drawing:
// the first saves the bound framebuffer, scissor state and clear colour in members, the second
// puts them back. Those members hold one set of values, so the pair cannot be nested on one
// grabber. Both flush the sprite queue before they switch framebuffers.
CCGrabber::CCGrabber()
    : m_FBO(0), m_uStencilBuffer(0), m_uFramebufferContext(ccGLContextSerial()), m_oldFBO(0),
      m_oldClearColor{0, 0, 0, 0} {
    glGenFramebuffers(1, &m_FBO);
}

CCGrabber::~CCGrabber() {
    if (m_uFramebufferContext != ccGLContextSerial()) return;
    glDeleteFramebuffers(1, &m_FBO);
    if (m_uStencilBuffer != 0) glDeleteRenderbuffers(1, &m_uStencilBuffer);
}

// Works on whatever framebuffer is bound, so grab binds m_FBO before calling it. A buffer from an
// earlier grab is detached and deleted first, as the new texture may have another size.
void CCGrabber::attachStencil(CCTexture2D* pTexture) {
    if (m_uStencilBuffer != 0) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &m_uStencilBuffer);
        m_uStencilBuffer = 0;
    }
    // With the extension one renderbuffer holds 24 depth bits and 8 stencil bits and is attached
    // twice below; without it there is a stencil only.
    const bool packed = CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_OES_packed_depth_stencil");
    GLint oldRBO = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);
    glGenRenderbuffers(1, &m_uStencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uStencilBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, packed ? GL_DEPTH24_STENCIL8_OES : GL_STENCIL_INDEX8,
                          static_cast<GLsizei>(pTexture->getPixelsWide()),
                          static_cast<GLsizei>(pTexture->getPixelsHigh()));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    if (packed) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uStencilBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uStencilBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return;
    // Without it, clipping nodes inside the picture draw unclipped.
    CCLog("CCGrabber: the driver takes no stencil buffer for the grid's framebuffer; "
          "clipping nodes under grid effects draw unclipped");
    // Leaves the framebuffer with colour alone, which grab then checks again. The zero in
    // m_uStencilBuffer also makes beforeRender skip its stencil clear.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &m_uStencilBuffer);
    m_uStencilBuffer = 0;
}

bool CCGrabber::grab(CCTexture2D* pTexture) {
    if (pTexture == nullptr) return false;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pTexture->getName(), 0);
    attachStencil(pTexture);
    // Must be read while m_FBO is still bound, as the check answers for the bound framebuffer.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        CCLog("CCGrabber: the grid's framebuffer is incomplete (status 0x%x)", status);
        return false;
    }
    return true;
}

void CCGrabber::beforeRender(CCTexture2D* /*pTexture*/) {
    // Sprites queued before the capture belong to the framebuffer we leave.
    ccQuadQueueFlush();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    // The node draws there in points of the picture's pixels.
    m_screenScissor.enter(1);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0, 0, 0, 0);
    GLbitfield clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    GLint oldStencilClear = 0;
    GLint oldStencilMask = 0;
    if (m_uStencilBuffer != 0) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencilClear);
        // glClear obeys the stencil write mask, so a mask narrowed by surrounding drawing would
        // leave some bits uncleared.
        glGetIntegerv(GL_STENCIL_WRITEMASK, &oldStencilMask);
        glClearStencil(0xFF);
        glStencilMask(0xFF);
        clear |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(clear);
    // Put back right after the clear and not in afterRender, so the node draws with the mask that
    // was set around it.
    if (m_uStencilBuffer != 0) {
        glClearStencil(oldStencilClear);
        glStencilMask(static_cast<GLuint>(oldStencilMask));
    }
}

void CCGrabber::afterRender(CCTexture2D* /*pTexture*/) {
    // And those queued during it belong to the grid's texture.
    ccQuadQueueFlush();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    m_screenScissor.leave();
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

// CCGrabber.cpp: the grid's framebuffer.
#include "effects/CCGrabber.h"

#include "platform/CCCommon.h"
#include "shaders/ccQuadQueue.h"
#include "textures/CCTexture2D.h"

CCGrabber::CCGrabber() : m_FBO(0), m_oldFBO(0), m_oldClearColor{0, 0, 0, 0} { glGenFramebuffers(1, &m_FBO); }

CCGrabber::~CCGrabber() { glDeleteFramebuffers(1, &m_FBO); }

bool CCGrabber::grab(CCTexture2D* pTexture) {
    if (pTexture == nullptr) return false;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pTexture->getName(), 0);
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
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCGrabber::afterRender(CCTexture2D* /*pTexture*/) {
    // And those queued during it belong to the grid's texture.
    ccQuadQueueFlush();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

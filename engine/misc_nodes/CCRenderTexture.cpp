#include "misc_nodes/CCRenderTexture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "director/CCDirector.h"
#include "math/Matrix4.h"
#include "math/MatrixStack.h"
#include "misc_nodes/CCClippingNode.h"
#include "platform/CCCommon.h"
#include "platform/CCConfiguration.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGLContextObjects.h"
#include "platform/CCImage.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCSprite.h"
#include "support/ccUtils.h"

namespace {

// Script-supplied names stay inside the writable directory.
bool safeRelativeName(const char* name) {
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\') return false;
    const std::string s(name);
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find_first_of("/\\", start);
        if (end == std::string::npos) end = s.size();
        if (s.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Whether glRenderbufferStorage takes the format here: GL refuses any other
// with GL_INVALID_ENUM, which stays for whichever caller next asks GL for
// errors. Those it takes but cannot draw depth into are left to the
// framebuffer's completeness check.
bool isRenderbufferFormat(GLuint format) {
    switch (format) {
        case GL_RGBA4:
        case GL_RGB5_A1:
        case GL_RGB565:
        case GL_DEPTH_COMPONENT16:
        case GL_STENCIL_INDEX8:
            return true;
        default:
            break;
    }
    struct ExtensionFormat {
        GLuint format;
        const char* extension;
    };
    static const ExtensionFormat kExtensionFormats[] = {
        {GL_DEPTH_COMPONENT24_OES, "GL_OES_depth24"},
        {GL_DEPTH_COMPONENT32_OES, "GL_OES_depth32"},
        {GL_DEPTH24_STENCIL8_OES, "GL_OES_packed_depth_stencil"},
        {GL_RGB8_OES, "GL_OES_rgb8_rgba8"},
        {GL_RGBA8_OES, "GL_OES_rgb8_rgba8"},
    };
    for (const ExtensionFormat& known : kExtensionFormats) {
        if (known.format == format) return CCConfiguration::sharedConfiguration()->checkForGLExtension(known.extension);
    }
    return false;
}

// An open begin: the render texture and what the target it left had.
struct OpenBegin {
    CCRenderTexture* texture;
    GLint previous;  // the framebuffer
    GLint viewport[4];
    // Its stencil test and write mask, and the nesting level of the clipping
    // nodes being drawn into it: a clipping node on the screen tests the
    // screen's stencil, not the render texture's.
    GLboolean stencilTest;
    GLint stencilWriteMask;
    // Its scissor: a scroll view's box is on the screen's pixels.
    CCEGLViewProtocol::OffscreenScissor scissor;
    int clippingLayer;
    // The depths of the projection and model-view stacks just after begin
    // pushed them: the entries there hold this begin's own matrices.
    unsigned int projectionDepth;
    unsigned int modelviewDepth;
};

// Never freed: a render texture may be destroyed during exit, after statics.
std::vector<OpenBegin>& openBegins() {
    static std::vector<OpenBegin>* open = new std::vector<OpenBegin>();
    return *open;
}

bool hasOpenBegin(const CCRenderTexture* texture) {
    for (const OpenBegin& open : openBegins()) {
        if (open.texture == texture) return true;
    }
    return false;
}

// Takes the entry at `depth` (1 the bottom) out of a matrix stack, keeping
// those above it in their order.
void dropStackEntry(kmGLEnum mode, unsigned int depth) {
    kmGLMatrixMode(mode);
    const unsigned int top = kmGLGetStackDepth(mode);
    if (depth < 2 || depth > top) return;
    std::vector<kmMat4> above;
    for (unsigned int d = top; d > depth; --d) {
        kmMat4 m;
        kmGLGetMatrix(mode, &m);
        above.push_back(m);
        kmGLPopMatrix();
    }
    kmGLPopMatrix();
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        kmGLPushMatrix();
        kmGLLoadMatrix(&*it);
    }
}

// Begins left open when the GL view closed (a script that never ended them):
// what they set aside, the closed view's framebuffer, stencil test, scissor box
// and viewport, is not put back on the new view, whose frames would then draw
// through the closed view's scissor box or stencil test. The matrices they
// pushed leave the stacks, and how scissor boxes are taken and the clipping
// nesting go back to what they were before the first of them.
void dropBeginsOfAClosedView() {
    std::vector<OpenBegin>& open = openBegins();
    if (open.empty()) return;
    CCLog("CCRenderTexture: a begin was still open when the GL view closed; dropped");
    for (size_t k = open.size(); k-- > 0;) {
        dropStackEntry(KM_GL_PROJECTION, open[k].projectionDepth);
        dropStackEntry(KM_GL_MODELVIEW, open[k].modelviewDepth);
    }
    kmGLMatrixMode(KM_GL_MODELVIEW);
    const OpenBegin first = open.front();
    open.clear();
    // The scissor test and box stay as the new view has them.
    CCEGLViewProtocol::OffscreenScissor scissor = first.scissor;
    scissor.test = GL_FALSE;
    glGetIntegerv(GL_SCISSOR_BOX, scissor.box);
    scissor.leave();
    CCClippingNode::leaveTarget(first.clippingLayer);
}

// The levels drawn above the tree being drawn now: a render texture draws its
// sprite's tree inside its own, and a tree nests at most kCCNodeMaxDepth levels
// on its own, so a chain of render textures, each in the sprite of the one
// before, would draw deeper than any tree may.
unsigned int s_uLevelsAbove = 0;

// The levels from the node up to the top of its tree (1 for a top), through
// parents and the owners of stencils; stops past `most`.
unsigned int levelsUp(CCNode* node, unsigned int most) {
    unsigned int levels = 0;
    while (node != nullptr && levels <= most) {
        ++levels;
        node = node->getParent() != nullptr ? node->getParent() : node->getDrawingOwner();
    }
    return levels;
}

// The levels of the node's tree (1 for a leaf), through children and the
// stencils they draw; stops past `most`.
unsigned int levelsDown(CCNode* top, unsigned int most) {
    unsigned int deepest = 0;
    std::vector<std::pair<CCNode*, unsigned int>> pending{{top, 1u}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        if (level > most) return level;
        if (level > deepest) deepest = level;
        if (CCArray* children = node->getChildren()) {
            for (unsigned int i = 0; i < children->count(); ++i) {
                pending.emplace_back(static_cast<CCNode*>(children->objectAtIndex(i)), level + 1);
            }
        }
        if (CCNode* owned = node->getOwnedDrawing()) pending.emplace_back(owned, level + 1);
    }
    return deepest;
}

enum class Closed { None, Innermost, Enclosing };

// Closes the latest open begin of `texture` into `closed`. One opened before
// another still open hands what it saved to the begin opened after it, which
// goes back where this one would have, and its own matrices leave the stacks:
// drawing goes on into the later one as it was.
Closed closeBegin(const CCRenderTexture* texture, OpenBegin* closed) {
    std::vector<OpenBegin>& open = openBegins();
    for (size_t k = open.size(); k-- > 0;) {
        if (open[k].texture != texture) continue;
        *closed = open[k];
        const bool innermost = k + 1 == open.size();
        if (!innermost) {
            OpenBegin& next = open[k + 1];
            next.previous = closed->previous;
            std::memcpy(next.viewport, closed->viewport, sizeof(next.viewport));
            next.stencilTest = closed->stencilTest;
            next.stencilWriteMask = closed->stencilWriteMask;
            next.scissor = closed->scissor;
            next.clippingLayer = closed->clippingLayer;
            dropStackEntry(KM_GL_PROJECTION, closed->projectionDepth);
            dropStackEntry(KM_GL_MODELVIEW, closed->modelviewDepth);
            for (size_t later = k + 1; later < open.size(); ++later) {
                --open[later].projectionDepth;
                --open[later].modelviewDepth;
            }
        }
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
        return innermost ? Closed::Innermost : Closed::Enclosing;
    }
    return Closed::None;
}

}  // namespace

CCRenderTexture::CCRenderTexture()
    : m_pSprite(nullptr),
      m_uFBO(0),
      m_uDepthRenderBufffer(0),
      m_pTexture(nullptr),
      m_pTextureCopy(nullptr),
      m_ePixelFormat(kCCTexture2DPixelFormat_RGBA8888) {
    CCGLContextObjects<CCRenderTexture>::add(this);
}

CCRenderTexture::~CCRenderTexture() {
    CCGLContextObjects<CCRenderTexture>::remove(this);
    // Freed between begin and end (a script dropped it mid-drawing): ended here.
    while (hasOpenBegin(this)) {
        CCLog("CCRenderTexture: freed between begin and end; ended");
        end();
    }
    if (m_pSprite != nullptr) m_pSprite->release();
    if (m_pTextureCopy != nullptr) m_pTextureCopy->release();
    if (m_pTexture != nullptr) m_pTexture->release();
    if (m_uFramebufferContext != ccGLContextSerial()) return;
    if (m_uFBO != 0) glDeleteFramebuffers(1, &m_uFBO);
    if (m_uDepthRenderBufffer != 0) glDeleteRenderbuffers(1, &m_uDepthRenderBufffer);
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat eFormat,
                                         GLuint uDepthStencilFormat) {
    CCRenderTexture* rt = new CCRenderTexture();
    return autoreleasedOrDeleted(rt, rt->initWithWidthAndHeight(w, h, eFormat, uDepthStencilFormat));
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat eFormat) {
    return create(w, h, eFormat, 0);
}

CCRenderTexture* CCRenderTexture::create(int w, int h) {
    return create(w, h, kCCTexture2DPixelFormat_RGBA8888, 0);
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat) {
    return initWithWidthAndHeight(w, h, eFormat, 0);
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat,
                                             GLuint uDepthStencilFormat) {
    if (m_pTexture != nullptr) return false;
    if (uDepthStencilFormat != 0 && !isRenderbufferFormat(uDepthStencilFormat)) {
        CCLog("CCRenderTexture: 0x%X is no depth buffer format", uDepthStencilFormat);
        return false;
    }
    CCDirector* director = CCDirector::sharedDirector();
    const float scale = director->getContentScaleFactor();
    const float fw = static_cast<float>(w) * scale;
    const float fh = static_cast<float>(h) * scale;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (!(fw >= 1.0f && fh >= 1.0f) || fw > static_cast<float>(maxSize) ||
        fh > static_cast<float>(maxSize)) {
        CCLog("CCRenderTexture: size %d x %d is not drawable", w, h);
        return false;
    }

    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    unsigned int powW = static_cast<unsigned int>(fw);
    unsigned int powH = static_cast<unsigned int>(fh);
    if (!CCConfiguration::sharedConfiguration()->supportsNPOT()) {
        powW = ccNextPOT(powW);
        powH = ccNextPOT(powH);
    }
    // GL's largest side squared is gigabytes, held twice (the cleared pixels
    // and GL's copy); no larger image than this is ever read or saved either.
    if (static_cast<unsigned long long>(powW) * powH > CCImage::kMaxImagePixels) {
        CCLog("CCRenderTexture: size %d x %d is %u x %u pixels, more than %lu; not made", w, h, powW, powH,
              CCImage::kMaxImagePixels);
        return false;
    }
    std::vector<unsigned char> data;
    try {
        data.assign(static_cast<size_t>(powW) * powH * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }

    m_ePixelFormat = eFormat;
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithData(data.data(), eFormat, powW, powH, CCSize(fw, fh))) {
        texture->release();
        return false;
    }
    m_pTexture = texture;
    m_pTexture->setDrawnInto();
    const GLenum status = makeFramebuffer(uDepthStencilFormat);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));
    // Formats without colour channels (A8, I8, AI88) cannot be drawn into; a
    // texture nothing can reach is worse than no render texture.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        CCLog("CCRenderTexture: the framebuffer is incomplete (0x%x)", status);
        m_pTexture->release();
        m_pTexture = nullptr;
        return false;
    }

    m_pTexture->setAliasTexParameters();
    CCSprite* sprite = CCSprite::createWithTexture(m_pTexture);
    // The node keeps its own reference too: a script may swap the sprite
    // away and drop it, and begin, end and newCCImage still use the texture.
    if (sprite == nullptr) {
        m_pTexture->release();
        m_pTexture = nullptr;
        return false;
    }
    setSprite(sprite);
    m_pSprite->setScaleY(-1.0f);
    m_pSprite->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    addChild(m_pSprite);
    return true;
}

GLenum CCRenderTexture::makeFramebuffer(GLuint depthStencilFormat) {
    m_uDepthStencilFormat = depthStencilFormat;
    const GLsizei wide = static_cast<GLsizei>(m_pTexture->getPixelsWide());
    const GLsizei high = static_cast<GLsizei>(m_pTexture->getPixelsHigh());
    GLint oldRBO = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);
    glGenFramebuffers(1, &m_uFBO);
    m_uFramebufferContext = ccGLContextSerial();
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_uDepthRenderBufffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderBufffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, wide, high);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
        }
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    return status;
}

void CCRenderTexture::contextReplaced() {
    if (m_uFBO == 0 || m_pTexture == nullptr || m_uFramebufferContext == ccGLContextSerial()) return;
    // Not ours in this context: forgotten, never deleted.
    m_uFBO = 0;
    m_uDepthRenderBufffer = 0;
    m_pTexture->makeAgainInThisContext();
    m_pTexture->setAliasTexParameters();
    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    const GLenum status = makeFramebuffer(m_uDepthStencilFormat);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        CCLog("CCRenderTexture: kept from a GL view that closed, its framebuffer in the new view is incomplete "
              "(0x%x)",
              status);
    }
}

CCSprite* CCRenderTexture::getSprite() { return m_pSprite; }

void CCRenderTexture::setSprite(CCSprite* sprite) {
    if (sprite != nullptr) sprite->retain();
    if (m_pSprite != nullptr) m_pSprite->release();
    m_pSprite = sprite;
}

void CCRenderTexture::begin() {
    static const bool s_droppingAtNewContext = (ccGLOnNewContext(&dropBeginsOfAClosedView), true);
    (void)s_droppingAtNewContext;
    ccQuadQueueFlush();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();

    CCDirector* director = CCDirector::sharedDirector();
    director->setProjection(director->getProjection());

    const CCSize texSize = m_pTexture != nullptr ? m_pTexture->getContentSizeInPixels() : CCSize(1, 1);
    glViewport(0, 0, static_cast<GLsizei>(texSize.width), static_cast<GLsizei>(texSize.height));

    const CCSize winSize = director->getWinSizeInPixels();
    if (texSize.width > 0 && texSize.height > 0 && winSize.width > 0 && winSize.height > 0) {
        const float widthRatio = winSize.width / texSize.width;
        const float heightRatio = winSize.height / texSize.height;
        kmMat4 orthoMatrix;
        kmMat4OrthographicProjection(&orthoMatrix, -1.0f / widthRatio, 1.0f / widthRatio,
                                     -1.0f / heightRatio, 1.0f / heightRatio, -1, 1);
        kmGLMultMatrix(&orthoMatrix);
    }

    OpenBegin open{};
    open.texture = this;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &open.previous);
    std::memcpy(open.viewport, viewport, sizeof(viewport));
    open.stencilTest = glIsEnabled(GL_STENCIL_TEST);
    open.stencilWriteMask = ~0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &open.stencilWriteMask);
    open.clippingLayer = CCClippingNode::enterTarget();
    // Drawn into as outside any scroll view; one drawn inside takes a point as
    // a pixel of the texture for each pixel of the window it is.
    open.scissor.enter(director->getContentScaleFactor());
    open.projectionDepth = kmGLGetStackDepth(KM_GL_PROJECTION);
    open.modelviewDepth = kmGLGetStackDepth(KM_GL_MODELVIEW);
    openBegins().push_back(open);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    // Drawn into as outside any clipping node: its stencil, when it has one,
    // is its own.
    glDisable(GL_STENCIL_TEST);
    glStencilMask(~0u);
}

void CCRenderTexture::endOpenBegins() {
    while (!openBegins().empty()) {
        CCLog("CCRenderTexture: a begin was still open when the frame began; ended");
        openBegins().back().texture->end();
    }
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue,
                                     int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue,
                                     int stencilValue, GLbitfield flags) {
    begin();
    GLfloat clearColor[4] = {0, 0, 0, 0};
    GLfloat depthClearValue = 0;
    GLint stencilClearValue = 0;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glClearColor(r, g, b, a);
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClearValue);
        glClearDepthf(depthValue);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClearValue);
        glClearStencil(stencilValue);
    }
    glClear(flags);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (flags & GL_DEPTH_BUFFER_BIT) glClearDepthf(depthClearValue);
    if (flags & GL_STENCIL_BUFFER_BIT) glClearStencil(stencilClearValue);
}

void CCRenderTexture::end() {
    // Unpaired, it would pop matrices another drawing pushed and bind a stale
    // target under a render texture still being drawn into.
    ccQuadQueueFlush();
    OpenBegin closed{};
    const Closed how = closeBegin(this, &closed);
    if (how == Closed::None) {
        CCLogCall("CCRenderTexture::end: this render texture has no begin to end; ignored");
        return;
    }
    if (how == Closed::Enclosing) {
        CCLogCallOncePerPlace("CCRenderTexture::end: ended before a render texture begun after it; drawing goes on "
                              "into that one, at its size, until it ends");
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(closed.previous));
    if (closed.stencilTest) glEnable(GL_STENCIL_TEST);
    closed.scissor.leave();
    glStencilMask(static_cast<GLuint>(closed.stencilWriteMask));
    CCClippingNode::leaveTarget(closed.clippingLayer);
    if (openBegins().empty() && closed.previous != 0) {
        // Begun while drawing off the screen (into a grid's picture, say):
        // that target's viewport, not the window's letterbox.
        glViewport(closed.viewport[0], closed.viewport[1], closed.viewport[2], closed.viewport[3]);
    } else if (openBegins().empty()) {
        CCDirector::sharedDirector()->setViewport();
    } else {
        // Drawing goes on into the render texture begun before: its viewport,
        // not the window's.
        CCTexture2D* drawn = openBegins().back().texture->m_pTexture;
        const CCSize size = drawn != nullptr ? drawn->getContentSizeInPixels() : CCSize(1, 1);
        glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    }
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
}

void CCRenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void CCRenderTexture::clearDepth(float depthValue) {
    begin();
    GLfloat depthClearValue = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClearValue);
    glClearDepthf(depthValue);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(depthClearValue);
    end();
}

void CCRenderTexture::clearStencil(int stencilValue) {
    GLint stencilClearValue = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClearValue);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(stencilClearValue);
}

CCImage* CCRenderTexture::newCCImage(bool flipImage) {
    if (m_pTexture == nullptr) return nullptr;
    const CCSize size = m_pTexture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (width <= 0 || height <= 0) return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(height));

    begin();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    end();

    if (flipImage) {
        std::vector<unsigned char> row(rowBytes);
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            unsigned char* a = pixels.data() + rowBytes * static_cast<size_t>(top);
            unsigned char* b = pixels.data() + rowBytes * static_cast<size_t>(bottom);
            std::memcpy(row.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, row.data(), rowBytes);
        }
    }

    CCImage* image = new CCImage();
    if (!image->initWithImageData(pixels.data(), static_cast<int>(pixels.size()),
                                  CCImage::kFmtRawData, width, height, 8)) {
        delete image;
        return nullptr;
    }
    return image;
}

bool CCRenderTexture::saveToFile(const char* szFilePath) {
    if (szFilePath == nullptr) return false;
    CCImage* image = newCCImage(true);
    if (image == nullptr) return false;
    const bool saved = image->saveToFile(szFilePath, false);
    delete image;
    if (!saved) CCLogCall("CCRenderTexture::saveToFile: could not write %s", ccTextForLog(szFilePath).c_str());
    return saved;
}

bool CCRenderTexture::saveToFile(const char* name, tCCImageFormat format) {
    (void)format;  // the name's extension decides
    if (!safeRelativeName(name)) {
        CCLogCall("CCRenderTexture::saveToFile: refused the name %s",
                  name != nullptr ? ccTextForLog(name).c_str() : "(null)");
        return false;
    }
    CCImage* image = newCCImage(true);
    if (image == nullptr) return false;
    const std::string path = CCFileUtils::sharedFileUtils()->getWritablePath() + name;
    const bool saved = image->saveToFile(path.c_str(), true);
    delete image;
    if (!saved) CCLogCall("CCRenderTexture::saveToFile: could not write %s", ccTextForLog(path).c_str());
    return saved;
}

void CCRenderTexture::visit() {
    if (!m_bVisible) return;
    if (m_bVisiting) {
        if (!m_bLoopSaid) {
            m_bLoopSaid = true;
            CCLog("CCRenderTexture::visit: its sprite holds the render texture itself; not drawn again inside its "
                  "own drawing");
        }
        return;
    }
    // The sprite's tree is drawn from this node's level down.
    const unsigned int here =
        s_uLevelsAbove + levelsUp(this, kCCNodeMaxDepth - std::min(s_uLevelsAbove, kCCNodeMaxDepth));
    bool drawSprite = m_pSprite != nullptr;
    if (drawSprite && (here >= kCCNodeMaxDepth || levelsDown(m_pSprite, kCCNodeMaxDepth - here) > kCCNodeMaxDepth - here)) {
        drawSprite = false;
        if (!m_bTooDeepSaid) {
            m_bTooDeepSaid = true;
            CCLog("CCRenderTexture::visit: its sprite would be drawn deeper than %u levels (render textures drawn in "
                  "each other's sprites); not drawn",
                  kCCNodeMaxDepth);
        }
    }
    m_bVisiting = true;
    kmGLPushMatrix();
    CCGridBase* captured = beginGridCaptureInPlace();
    transform();
    if (drawSprite) {
        const unsigned int above = s_uLevelsAbove;
        s_uLevelsAbove = here;
        m_pSprite->visit();
        s_uLevelsAbove = above;
    }
    draw();
    endGridCapture(captured);
    kmGLPopMatrix();
    m_uOrderOfArrival = 0;
    m_bVisiting = false;
}

void CCRenderTexture::draw() {}

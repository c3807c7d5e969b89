// CCRenderTexture.h: a node owning an off-screen framebuffer with a texture
// attached; nodes visited between begin and end draw into it, and a child sprite
// (flipped vertically) shows the result.
#ifndef ENGINE_MISC_NODES_CCRENDERTEXTURE_H
#define ENGINE_MISC_NODES_CCRENDERTEXTURE_H

#include "nodes/CCNode.h"
#include "platform/CCGL.h"
#include "textures/CCTexture2D.h"

class CCImage;
class CCSprite;

enum tCCImageFormat {
    kCCImageFormatJPEG = 0,
    kCCImageFormatPNG = 1,
};

class CCRenderTexture : public CCNode {
public:
    CCRenderTexture();
    ~CCRenderTexture() override;

    // Width and height in points. False/null when the buffer cannot be allocated,
    // is larger than GL's largest texture or has more pixels than
    // CCImage::kMaxImagePixels (logged), or the framebuffer cannot be rendered
    // to (formats without colour channels).
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat eFormat,
                                   GLuint uDepthStencilFormat);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat eFormat);
    static CCRenderTexture* create(int w, int h);
    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat);
    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat,
                                GLuint uDepthStencilFormat);

    virtual CCSprite* getSprite();
    virtual void setSprite(CCSprite* sprite);

    // Open begins of all render textures form one stack: end closes this
    // render texture's latest open begin wherever it stands in it and draws on
    // into whatever is then innermost (the screen when nothing is). An end with
    // no open begin of this render texture changes nothing (logged); one freed
    // while begun is ended as it goes. Begun while drawing off the screen (into
    // a grid's picture), the last end gives that target its viewport back.
    // Between begin and end the stencil and scissor tests are off and clipping
    // nodes start at the first bit: a stencil the render texture has is its
    // own, and a scroll view's scissor box is the screen's. A scroll view drawn
    // in between takes its box in points of the texture; end gives the target
    // it returns to its scissor test and box.
    void begin();
    // Ends every begin still open, innermost first (logged). The director calls
    // it before it draws a frame: a script that failed between begin and end
    // would otherwise send every later frame into its render texture.
    static void endOpenBegins();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    void end();
    // The script-facing name of end.
    void endToLua() { end(); }

    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue);
    // Clears the stencil of whatever framebuffer is bound.
    void clearStencil(int stencilValue);

    // A new image owned by the caller (not autoreleased); null without a texture.
    CCImage* newCCImage(bool flipImage = true);
    // PNG or JPEG following the path's name.
    bool saveToFile(const char* szFilePath);
    // Under the writable directory; alpha is dropped, the name decides the format.
    // Absolute names and names with ".." are refused.
    bool saveToFile(const char* name, tCCImageFormat format);

    void visit() override;
    void draw() override;

    GLuint getFramebuffer() const { return m_uFBO; }
    GLuint getDepthRenderBuffer() const { return m_uDepthRenderBufffer; }
    CCTexture2D* getTexture() const { return m_pTexture; }

private:
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                        GLbitfield flags);
    // The framebuffer drawing into the texture, with a depth (and stencil)
    // buffer of the format unless it is 0; its status.
    GLenum makeFramebuffer(GLuint depthStencilFormat);
    // In a context made after the one the framebuffer was made in: the texture
    // (transparent) and the framebuffer are made again (the old names are
    // never handed to GL).
    void contextReplaced();
    template <class T>
    friend class CCGLContextObjects;

    CCSprite* m_pSprite;
    GLuint m_uFBO;
    GLuint m_uDepthRenderBufffer;
    // The GL context the framebuffer and depth buffer were made in (ccGLContextSerial): a context
    // made after it closed may have given their names to others' objects.
    unsigned int m_uFramebufferContext = 0;
    CCTexture2D* m_pTexture;  // retained, and by the sprite it was made with
    CCTexture2D* m_pTextureCopy;
    CCTexture2DPixelFormat m_ePixelFormat;
    GLuint m_uDepthStencilFormat = 0;
    // Set while visit draws the sprite: a script may give the node a sprite
    // that holds the node itself, which would draw it again without end.
    bool m_bVisiting = false;
    bool m_bLoopSaid = false;  // that loop is said once for each render texture
    bool m_bTooDeepSaid = false;  // and a sprite drawn too deep
};

#endif  // ENGINE_MISC_NODES_CCRENDERTEXTURE_H

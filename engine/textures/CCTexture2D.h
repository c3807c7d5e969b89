// CCTexture2D.h: the engine's handle on one GL ES 2D texture, made from raw pixels,
// a decoded image or rendered text, with its size, pixel format and sampling.
#ifndef ENGINE_TEXTURES_CCTEXTURE2D_H
#define ENGINE_TEXTURES_CCTEXTURE2D_H

#include <cstddef>

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "platform/CCGL.h"
#include "textures/ccTextDefinition.h"

class CCImage;
class CCGLProgram;

enum CCTexture2DPixelFormat {
    kCCTexture2DPixelFormat_RGBA8888,
    kCCTexture2DPixelFormat_RGB888,
    kCCTexture2DPixelFormat_RGB565,
    kCCTexture2DPixelFormat_A8,
    kCCTexture2DPixelFormat_I8,
    kCCTexture2DPixelFormat_AI88,
    kCCTexture2DPixelFormat_RGBA4444,
    kCCTexture2DPixelFormat_RGB5A1,
    kCCTexture2DPixelFormat_PVRTC4,
    kCCTexture2DPixelFormat_PVRTC2,

    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
};

// Min filter, mag filter, wrap S, wrap T.
struct ccTexParams {
    GLuint minFilter;
    GLuint magFilter;
    GLuint wrapS;
    GLuint wrapT;
};

class CCTexture2D : public CCObject {
public:
    CCTexture2D();
    ~CCTexture2D() override;

    // Uploads raw pixels of the given format (data may be null: uninitialised
    // storage, for render targets). PVRTC formats create the name but upload nothing.
    bool initWithData(const void* data, CCTexture2DPixelFormat pixelFormat,
                      unsigned int pixelsWide, unsigned int pixelsHigh,
                      const CCSize& contentSize);
    // Converts the image to the default alpha pixel format and uploads it. False for
    // a null image or one larger than the maximum texture size.
    bool initWithImage(CCImage* uiImage);
    bool initWithString(const char* text, const ccFontDefinition& textDefinition);
    // On failure *error (when given) says why, in the words of CCTexturePVR::getLoadError.
    bool initWithPVRFile(const char* file, const char** error = nullptr);
    // ETC1 files are recognised and refused on this platform.
    bool initWithETCFile(const char* file, const char** error = nullptr);

    void releaseData(void* data);
    void* keepData(void* data, unsigned int length);

    // The whole texture at a point or stretched over a rectangle, immediately.
    void drawAtPoint(const CCPoint& point);
    void drawInRect(const CCRect& rect);

    void setTexParameters(ccTexParams* texParams);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    // The caller guarantees power-of-two sizes.
    void generateMipmap();

    // Null for a format this engine does not know.
    const char* stringForFormat();
    int bitsPerPixelForFormat();
    // -1 for a format this engine does not know.
    int bitsPerPixelForFormat(CCTexture2DPixelFormat format);

    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    virtual CCTexture2DPixelFormat getPixelFormat() { return m_ePixelFormat; }
    virtual unsigned int getPixelsWide() { return m_uPixelsWide; }
    virtual unsigned int getPixelsHigh() { return m_uPixelsHigh; }
    virtual GLuint getName() { return m_uName; }
    virtual GLfloat getMaxS() { return m_fMaxS; }
    virtual void setMaxS(GLfloat maxS) { m_fMaxS = maxS; }
    virtual GLfloat getMaxT() { return m_fMaxT; }
    virtual void setMaxT(GLfloat maxT) { m_fMaxT = maxT; }
    // In points: the content size in pixels over the content scale factor.
    virtual CCSize getContentSize();
    virtual CCGLProgram* getShaderProgram() { return m_pShaderProgram; }
    virtual void setShaderProgram(CCGLProgram* program);

    const CCSize& getContentSizeInPixels() { return m_tContentSize; }
    bool hasPremultipliedAlpha() { return m_bHasPremultipliedAlpha; }
    bool hasMipmaps() { return m_bHasMipmaps; }

    // The bytes of GL memory that the textures alive now were given from their
    // pixel data (for the run's profile).
    static std::size_t totalTextureBytes();

    // For a texture that is drawn into (a render texture's, a grid's): kept from
    // a GL view that closed, it is made again in the new view, of the same size
    // and format, transparent, instead of losing its pixels for good.
    void setDrawnInto() { m_bDrawnInto = true; }
    // Such a texture made again now when its name is of a context that closed.
    void makeAgainInThisContext();

private:
    CCTexture2D(const CCTexture2D&) = delete;
    CCTexture2D& operator=(const CCTexture2D&) = delete;

    void drawQuad(const GLfloat vertices[8], const GLfloat coordinates[8]);

    CCTexture2DPixelFormat m_ePixelFormat;
    unsigned int m_uPixelsWide;
    unsigned int m_uPixelsHigh;
    GLuint m_uName;
    GLfloat m_fMaxS;
    GLfloat m_fMaxT;
    CCSize m_tContentSize;
    bool m_bHasPremultipliedAlpha;
    bool m_bHasMipmaps;
    CCGLProgram* m_pShaderProgram;
    std::size_t m_uBytes = 0;  // of GL memory, counted in totalTextureBytes
    // The GL context m_uName was made in (ccGLContextSerial): a context made
    // after it closed may have given that name to another texture.
    unsigned int m_uNameContext = 0;
    // Takes the name as this texture's, made in the current context.
    void takeName(GLuint name);
    // Deletes the name, when it is still this texture's, and forgets it.
    void dropName();
    // Makes bytes this texture's share of totalTextureBytes.
    void countBytes(std::size_t bytes);
    bool m_bDrawnInto = false;
    // In a context made after the one its name was made in: a texture drawn
    // into is made again; any other lets go of the name, which is not its own
    // there, and draws black (its pixels are gone with the old view).
    void contextReplaced();
    template <class T>
    friend class CCGLContextObjects;
};

#endif  // ENGINE_TEXTURES_CCTEXTURE2D_H

// CCTexturePVR.h: PVR texture files (container versions 2 and 3, plain, ".ccz"
// or gzip), cut into mipmap levels and uploaded into one GL texture; and the ETC1
// loader, which this platform refuses.
#ifndef ENGINE_TEXTURES_CCTEXTUREPVR_H
#define ENGINE_TEXTURES_CCTEXTUREPVR_H

#include <cstddef>

#include "base/CCObject.h"
#include "platform/CCGL.h"
#include "textures/CCTexture2D.h"

// One pixel format a PVR file may hold, and how GL takes it.
struct ccPVRTexturePixelFormatInfo {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    unsigned int bpp;
    bool compressed;
    bool alpha;
    CCTexture2DPixelFormat ccPixelFormat;
};

// One mipmap level inside the file buffer.
struct ccPVRMipmap {
    unsigned char* address;
    unsigned int len;
};

enum { CC_PVRMIPMAP_MAX = 16 };

class CCTexturePVR : public CCObject {
public:
    CCTexturePVR();
    ~CCTexturePVR() override;

    // Reads, cuts and uploads the file. False when the file is missing, of
    // neither container version, of a format this GPU cannot take, larger than a
    // texture may be, without image data, inconsistent with its own length, or
    // refused by GL; getLoadError then says which. Compressed files are inflated
    // only as far as their header says is useful. Unlike the loader it replaces,
    // a failed object does not release itself: its creator does.
    bool initWithContentsOfFile(const char* path);
    // Why the last initWithContentsOfFile failed ("not found", "not an image",
    // "unsupported format", "too large", ...); null after a success.
    const char* getLoadError() const { return m_pszLoadError; }
    // Autoreleased, or null.
    static CCTexturePVR* create(const char* path);

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    // Version 3 files state their own premultiplication.
    bool isForcedPremultipliedAlpha() const { return m_bForcePremultipliedAlpha; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    // Whether the levels reach down to 1 x 1, as GL needs to sample between
    // them: with fewer, the texture is drawn from its first level alone.
    bool hasMipmapChain() const;
    // Bytes of GL memory the levels of the last texture made take.
    std::size_t getUploadedBytes() const { return m_uUploadedBytes; }
    CCTexture2DPixelFormat getFormat() const { return m_eFormat; }
    bool isRetainName() const { return m_bRetainName; }
    // Set: the destructor leaves the GL texture to whoever adopted it.
    void setRetainName(bool retainName) { m_bRetainName = retainName; }

private:
    CCTexturePVR(const CCTexturePVR&) = delete;
    CCTexturePVR& operator=(const CCTexturePVR&) = delete;

    // 1: recognised and cut; 0: not this version; -1: this version but unusable.
    int unpackPVRv2Data(unsigned char* data, unsigned int len);
    int unpackPVRv3Data(unsigned char* data, unsigned int len);
    bool addMipmap(unsigned char* address, unsigned int len);
    bool createGLTexture();

    ccPVRMipmap m_asMipmaps[CC_PVRMIPMAP_MAX];
    unsigned int m_uNumberOfMipmaps;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
    GLuint m_uName;
    bool m_bHasAlpha;
    bool m_bHasPremultipliedAlpha;
    bool m_bForcePremultipliedAlpha;
    bool m_bRetainName;
    CCTexture2DPixelFormat m_eFormat;
    const ccPVRTexturePixelFormatInfo* m_pPixelFormatInfo;
    const char* m_pszLoadError;
    std::size_t m_uUploadedBytes = 0;
};

// ETC1 ".pkm" files: no decoder on this platform.
class CCTextureETC : public CCObject {
public:
    CCTextureETC() : m_uName(0), m_uWidth(0), m_uHeight(0) {}
    // Always false; the creator releases the object.
    bool initWithFile(const char* file);

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }

private:
    bool loadPKMFile(const char* file);

    GLuint m_uName;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
};

#endif  // ENGINE_TEXTURES_CCTEXTUREPVR_H

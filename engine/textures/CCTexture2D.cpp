// CCTexture2D.cpp: texture creation, pixel-format conversion, sampling parameters
// and immediate drawing.
#include "textures/CCTexture2D.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "director/CCDirector.h"
#include "platform/CCCommon.h"
#include "platform/CCConfiguration.h"
#include "platform/CCGLContextObjects.h"
#include "platform/CCImage.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/ccLogOnce.h"
#include "textures/CCTexturePVR.h"

namespace {

// Used only for images that have alpha, at the moment initWithImage runs. Textures made earlier
// keep the format they were made with.
CCTexture2DPixelFormat s_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;
// Read while a PVR file loads, so it has to be set before the load; the value is copied into the
// texture and later changes do not reach it.
bool s_PVRHaveAlphaPremultiplied = false;

// A format of 0 marks a row that glTexImage2D cannot take. initWithData tests for it and then
// uploads nothing.
struct FormatInfo {
    const char* name;
    int bitsPerPixel;
    GLenum format;
    GLenum type;
};

// Indexed directly by the CCTexture2DPixelFormat value, so the rows must stay in the order of that
// enum. A row added or moved here alone would give formats the wrong name, size and GL types.
const FormatInfo kFormats[] = {
    {"RGBA8888", 32, GL_RGBA, GL_UNSIGNED_BYTE},
    {"RGB888", 32, GL_RGB, GL_UNSIGNED_BYTE},
    {"RGB565", 16, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {"A8", 8, GL_ALPHA, GL_UNSIGNED_BYTE},
    {"I8", 8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {"AI88", 16, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {"RGBA4444", 16, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {"RGB5A1", 16, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {"PVRTC4", 4, 0, 0},
    {"PVRTC2", 2, 0, 0},
};
const int kFormatCount = static_cast<int>(sizeof(kFormats) / sizeof(kFormats[0]));

// Guards the lookups in kFormats. The int parameter lets a negative or too large value, cast to
// the enum by a caller, be turned down before it indexes the table.
bool knownFormat(int format) { return format >= 0 && format < kFormatCount; }

// Converts width x height pixels of `bytesPerPixel` (3: R G B, 4: R G B A) into
// `format`. Null when the format takes the bytes as they are (or on no memory,
// which the caller cannot tell apart and need not: it then uploads the original).
unsigned char* convertPixels(const unsigned char* in, size_t count, int bytesPerPixel,
                             CCTexture2DPixelFormat format) {
    const bool alpha = bytesPerPixel == 4;
    // Pixels of three bytes have no alpha and count as opaque, so each format below can ask for
    // alpha without a case of its own.
    auto alphaOf = [&](size_t i) -> unsigned int { return alpha ? in[i * 4 + 3] : 255u; };
    auto channel = [&](size_t i, int c) -> unsigned int { return in[i * bytesPerPixel + c]; };
    switch (format) {
        case kCCTexture2DPixelFormat_RGB565: {
            unsigned short* out = new (std::nothrow) unsigned short[count];
            if (out == nullptr) return nullptr;
            for (size_t i = 0; i < count; ++i) {
                // Keeps the top 5, 6 and 5 bits of red, green and blue. For (255, 128, 8) that is
                // 31, 32 and 1, packed as 0xF800 | 0x0400 | 0x0001 = 0xFC01.
                out[i] = static_cast<unsigned short>(((channel(i, 0) >> 3) << 11) |
                                                     ((channel(i, 1) >> 2) << 5) |
                                                     (channel(i, 2) >> 3));
            }
            return reinterpret_cast<unsigned char*>(out);
        }
        case kCCTexture2DPixelFormat_RGBA4444: {
            unsigned short* out = new (std::nothrow) unsigned short[count];
            if (out == nullptr) return nullptr;
            for (size_t i = 0; i < count; ++i) {
                // Keeps the top four bits of each channel, red highest and alpha lowest: (255,
                // 128, 64, 255) becomes 0xF84F.
                out[i] = static_cast<unsigned short>(
                    ((channel(i, 0) >> 4) << 12) | ((channel(i, 1) >> 4) << 8) |
                    ((channel(i, 2) >> 4) << 4) | (alphaOf(i) >> 4));
            }
            return reinterpret_cast<unsigned char*>(out);
        }
        case kCCTexture2DPixelFormat_RGB5A1: {
            unsigned short* out = new (std::nothrow) unsigned short[count];
            if (out == nullptr) return nullptr;
            for (size_t i = 0; i < count; ++i) {
                // Alpha has a single bit here: 128 and above become opaque, 127 and below fully
                // transparent. For example (255, 0, 255, 200) gives 0xF800 | 0x003E | 1 = 0xF83F.
                out[i] = static_cast<unsigned short>(
                    ((channel(i, 0) >> 3) << 11) | ((channel(i, 1) >> 3) << 6) |
                    ((channel(i, 2) >> 3) << 1) | (alphaOf(i) >> 7));
            }
            return reinterpret_cast<unsigned char*>(out);
        }
        case kCCTexture2DPixelFormat_A8: {
            unsigned char* out = new (std::nothrow) unsigned char[count];
            if (out == nullptr) return nullptr;
            // The colour is dropped. An image without alpha becomes a solid block of 255.
            for (size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(alphaOf(i));
            return out;
        }
        case kCCTexture2DPixelFormat_I8:
        case kCCTexture2DPixelFormat_AI88: {
            // Luminance from the usual weights; handing RGBA bytes to a luminance
            // upload would garble the picture.
            const size_t step = format == kCCTexture2DPixelFormat_AI88 ? 2 : 1;
            unsigned char* out = new (std::nothrow) unsigned char[count * step];
            if (out == nullptr) return nullptr;
            for (size_t i = 0; i < count; ++i) {
                // The weights add up to 1000, so the result never exceeds 255 and fits the byte.
                // Pure red gives 255 * 299 / 1000 = 76, white gives 255.
                const unsigned int y =
                    (channel(i, 0) * 299u + channel(i, 1) * 587u + channel(i, 2) * 114u) / 1000u;
                out[i * step] = static_cast<unsigned char>(y);
                if (step == 2) out[i * step + 1] = static_cast<unsigned char>(alphaOf(i));
            }
            return out;
        }
        case kCCTexture2DPixelFormat_RGB888: {
            // Three-byte pixels already have this layout, so null tells the caller to upload its
            // own bytes.
            if (!alpha) return nullptr;
            unsigned char* out = new (std::nothrow) unsigned char[count * 3];
            if (out == nullptr) return nullptr;
            for (size_t i = 0; i < count; ++i) {
                out[i * 3] = in[i * 4];
                out[i * 3 + 1] = in[i * 4 + 1];
                out[i * 3 + 2] = in[i * 4 + 2];
            }
            return out;
        }
        // RGBA8888 and the compressed formats end up here: nothing is converted.
        default:
            return nullptr;
    }
}

}  // namespace

CCTexture2D::CCTexture2D()
    : m_ePixelFormat(kCCTexture2DPixelFormat_Default),
      m_uPixelsWide(0),
      m_uPixelsHigh(0),
      m_uName(0),
      m_fMaxS(0.0f),
      m_fMaxT(0.0f),
      m_tContentSize(0, 0),
      m_bHasPremultipliedAlpha(false),
      m_bHasMipmaps(false),
      m_pShaderProgram(nullptr) {
    // Registered for the whole life of the object. The destructor must take it out again, or the
    // registry would keep a pointer to a deleted texture.
    CCGLContextObjects<CCTexture2D>::add(this);
}

namespace {
// The sum of m_uBytes over the live textures. Only countBytes and the destructor change it, which
// keeps the two in step.
std::size_t s_textureBytes = 0;
}

std::size_t CCTexture2D::totalTextureBytes() { return s_textureBytes; }

// Replaces this texture's share instead of adding to it, so uploading again does not count twice.
// With a total of 5000, of which 4096 are its own, a new size of 1024 gives 904 + 1024 = 1928.
void CCTexture2D::countBytes(std::size_t bytes) {
    s_textureBytes -= m_uBytes;
    m_uBytes = bytes;
    s_textureBytes += bytes;
}

CCTexture2D::~CCTexture2D() {
    CCGLContextObjects<CCTexture2D>::remove(this);
    s_textureBytes -= m_uBytes;
    CC_SAFE_RELEASE(m_pShaderProgram);
    dropName();
}

// Takes ownership of a GL name and notes the context it belongs to. The name held before is
// deleted first, so the new one must not be the same name.
void CCTexture2D::takeName(GLuint name) {
    dropName();
    m_uName = name;
    m_uNameContext = ccGLContextSerial();
}

void CCTexture2D::dropName() {
    // GL names mean something only in the context that made them. After a context change the same
    // number may belong to another texture, so a name from an earlier context is forgotten without
    // being deleted.
    if (m_uName != 0 && m_uNameContext == ccGLContextSerial()) ccGLDeleteTexture(m_uName);
    m_uName = 0;
}

// Gives a texture from an earlier context new storage of the same size and format, filled with
// zeros. The old picture is not restored, and initWithData puts the sampling parameters back to
// its own defaults.
void CCTexture2D::makeAgainInThisContext() {
    if (m_uName == 0 || m_uNameContext == ccGLContextSerial()) return;
    // Cleared before anything can fail: initWithData may refuse before it reaches takeName, and
    // the stale name would then remain in use.
    m_uName = 0;
    // As the new view opens, nobody may have asked its context for its limits yet.
    CCConfiguration* configuration = CCConfiguration::sharedConfiguration();
    // initWithData compares the sides with this limit; while it is still 0, every texture with a
    // side above 0 would be refused.
    if (configuration->getMaxTextureSize() == 0) configuration->gatherGPUInfo();
    // No format takes more than four bytes a pixel.
    const std::vector<unsigned char> clear(static_cast<size_t>(m_uPixelsWide) * m_uPixelsHigh * 4, 0);
    // initWithData resets the flag to false, so it is saved here and put back after a successful
    // call.
    const bool premultiplied = m_bHasPremultipliedAlpha;
    if (initWithData(clear.data(), m_ePixelFormat, m_uPixelsWide, m_uPixelsHigh, m_tContentSize)) {
        m_bHasPremultipliedAlpha = premultiplied;
    }
}

// Handles a texture whose name comes from an earlier context. One that was drawn into gets empty
// storage again; any other loses its name and stays without pixels until it is initialised anew. A
// name of the present context is left alone, so a second call does no harm.
void CCTexture2D::contextReplaced() {
    if (m_uName == 0 || m_uNameContext == ccGLContextSerial()) return;
    if (m_bDrawnInto) {
        makeAgainInThisContext();
        return;
    }
    // Never handed to GL again: in this context the name is nobody's or another texture's.
    m_uName = 0;
    // The storage belonged to the earlier context, so it no longer counts towards the total.
    countBytes(0);
    CCLogOnce("CCTexture2D: a texture (%u x %u) kept from a GL view that closed has no pixels in the "
              "new view: it draws black until it is made again",
              m_uPixelsWide, m_uPixelsHigh);
}

// Frees with free, so the data must come from malloc or a related function, not from new.
void CCTexture2D::releaseData(void* data) { free(data); }

// Makes no copy: the caller gets the same pointer back, and its ownership does not change.
void* CCTexture2D::keepData(void* data, unsigned int length) {
    (void)length;
    return data;
}

// m_tContentSize is in pixels, the result in points: 100 pixels at a scale factor of 2 are 50
// points.
CCSize CCTexture2D::getContentSize() {
    const float factor = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCSize(m_tContentSize.width / factor, m_tContentSize.height / factor);
}

void CCTexture2D::setShaderProgram(CCGLProgram* program) {
    // Retained before the old one is released: when the same program is set again, releasing first
    // could destroy it. Null is allowed and leaves the texture without a program.
    CC_SAFE_RETAIN(program);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = program;
}

bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat pixelFormat,
                               unsigned int pixelsWide, unsigned int pixelsHigh,
                               const CCSize& contentSize) {
    // GL would refuse these and leave a texture without storage that still
    // claimed its size: refuse them here and keep the texture as it was.
    const unsigned int maxSide = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    // Checked before any GL call or change to a member, so a refusal leaves the present name, size
    // and pixels intact. Sides of 0 pass.
    if (!knownFormat(pixelFormat) || pixelsWide > maxSide || pixelsHigh > maxSide) {
        CCLog("CCTexture2D: cannot make a %u x %u texture of pixel format %d (%s)", pixelsWide,
              pixelsHigh, static_cast<int>(pixelFormat),
              knownFormat(pixelFormat) ? "larger than the largest texture" : "unknown format");
        return false;
    }
    // The table says 32 bits for RGB888, but GL reads GL_RGB bytes as three per pixel. The table's
    // figure would give a wrong row length, and with it a wrong alignment and byte count.
    const int bitsPerPixel = pixelFormat == kCCTexture2DPixelFormat_RGB888
                                 ? 24
                                 : bitsPerPixelForFormat(pixelFormat);
    const long long bytesPerRow = static_cast<long long>(pixelsWide) * bitsPerPixel / 8;
    // Rows lie in memory without padding, so the alignment must divide the row length; otherwise
    // GL would skip bytes after each row and skew the picture. A row of 101 RGB888 pixels has 303
    // bytes and needs 1, a row of 10 has 30 and takes 2.
    if (bytesPerRow % 8 == 0) glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    else if (bytesPerRow % 4 == 0) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    else if (bytesPerRow % 2 == 0) glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    else glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    GLuint name = 0;
    glGenTextures(1, &name);
    // Deletes the texture held before, so initialising the same object again does not leak a GL
    // name.
    takeName(name);
    ccGLBindTexture2D(m_uName);
    // GL's default minifying filter expects mipmaps, and a texture with only level 0 would count
    // as incomplete. Clamping, set below, is also what OpenGL ES 2 demands of sides that are not
    // powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The old storage went with the old name. Counting 0 first keeps the total right for formats
    // that upload nothing below.
    countBytes(0);
    if (knownFormat(pixelFormat) && kFormats[pixelFormat].format != 0) {
        const FormatInfo& info = kFormats[pixelFormat];
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info.format),
                     static_cast<GLsizei>(pixelsWide), static_cast<GLsizei>(pixelsHigh), 0,
                     info.format, info.type, data);
        // For 256 x 128 pixels of RGBA4444 this is 512 bytes a row times 128 rows, 65536 bytes.
        countBytes(static_cast<std::size_t>(bytesPerRow) * pixelsHigh);
    }

    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = pixelFormat;
    // The share of the texture that the content covers: 100 pixels of content in a texture 128
    // wide give 0.78125. A side of 0 gives 0 instead of a division by zero.
    m_fMaxS = pixelsWide ? contentSize.width / static_cast<float>(pixelsWide) : 0.0f;
    m_fMaxT = pixelsHigh ? contentSize.height / static_cast<float>(pixelsHigh) : 0.0f;
    // Raw bytes do not tell whether their alpha is premultiplied. A caller that knows must set the
    // flag after this call, as initWithImage does.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;

    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    setShaderProgram(shaders != nullptr ? shaders->programForKey(kCCShader_PositionTexture)
                                        : nullptr);
    return true;
}

// Chooses a pixel format, converts the image's pixels if that format needs it, and uploads them
// through initWithData. The image is only read during the call and is not kept.
bool CCTexture2D::initWithImage(CCImage* uiImage) {
    if (uiImage == nullptr || uiImage->getData() == nullptr) return false;
    const unsigned int width = uiImage->getWidth();
    const unsigned int height = uiImage->getHeight();
    const unsigned int maxSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (width == 0 || height == 0) return false;
    // Decoded files are held to the limit already; a text image is not, and a
    // device may allow less than the largest one.
    if (width > maxSize || height > maxSize) {
        CCLogCallOncePerPlace(
            "CCTexture2D: cannot make a %u x %u texture of an image (larger than the largest texture, %u a side)",
            width, height, maxSize);
        return false;
    }

    const bool alpha = uiImage->hasAlpha();
    CCTexture2DPixelFormat format;
    if (alpha) {
        format = s_defaultAlphaPixelFormat;
        // Compressed formats cannot be made from pixels here, and an unknown
        // default would upload nothing yet succeed: use plain RGBA instead.
        if (!knownFormat(format) || format == kCCTexture2DPixelFormat_PVRTC4 ||
            format == kCCTexture2DPixelFormat_PVRTC2) {
            format = kCCTexture2DPixelFormat_RGBA8888;
        }
    } else {
        // Images without alpha ignore the default alpha format; the depth of their components
        // decides.
        format = uiImage->getBitsPerComponent() >= 8 ? kCCTexture2DPixelFormat_RGB888
                                                      : kCCTexture2DPixelFormat_RGB565;
    }

    const unsigned char* pixels = uiImage->getData();
    std::unique_ptr<unsigned char[]> converted(
        convertPixels(pixels, static_cast<size_t>(width) * height, alpha ? 4 : 3, format));
    // convertPixels returns null both when there is nothing to convert and when memory runs out.
    // Only RGBA8888, and RGB888 from three-byte pixels, may go up unconverted; for other formats
    // null is a failure, since the raw bytes would be read in the wrong layout.
    const bool needsConversion =
        format != kCCTexture2DPixelFormat_RGBA8888 &&
        !(format == kCCTexture2DPixelFormat_RGB888 && !alpha);
    if (needsConversion && !converted) return false;

    // The result is not looked at because both grounds for refusal, an unknown format and a side
    // over the limit, are ruled out above.
    initWithData(converted ? converted.get() : pixels, format, width, height,
                 CCSize(static_cast<float>(width), static_cast<float>(height)));
    // Has to follow initWithData, which clears the flag.
    m_bHasPremultipliedAlpha = uiImage->isPremultipliedAlpha();
    return true;
}

// A text box side in whole pixels; what no int can hold (NaN, huge, negative)
// becomes 0, "no box", or a box too large for any texture.
static int boxSide(float side) {
    // Written as a negated comparison because NaN fails every comparison and so lands here too.
    // Fractions are cut off below: 99.9 becomes 99.
    if (!(side > 0.0f)) return 0;
    return side >= 2.0e9f ? 2000000000 : static_cast<int>(side);
}

// Renders the text into a temporary image and makes the texture from that. An unknown vertical
// alignment is refused before anything is rendered, while an unknown horizontal one falls back to
// 0x2, the value for right alignment.
bool CCTexture2D::initWithString(const char* text, const ccFontDefinition& textDefinition) {
    unsigned int vertical;
    switch (textDefinition.m_vertAlignment) {
        case kCCVerticalTextAlignmentTop: vertical = 0x10; break;
        case kCCVerticalTextAlignmentCenter: vertical = 0x30; break;
        case kCCVerticalTextAlignmentBottom: vertical = 0x20; break;
        default: return false;
    }
    unsigned int horizontal;
    switch (textDefinition.m_alignment) {
        case kCCTextAlignmentLeft: horizontal = 0x1; break;
        case kCCTextAlignmentCenter: horizontal = 0x3; break;
        default: horizontal = 0x2; break;
    }
    // The vertical choice fills the high hex digit and the horizontal one the low digit: centred
    // both ways is 0x30 | 0x3 = 0x33. The sums must match the values of CCImage::ETextAlign.
    const CCImage::ETextAlign align = static_cast<CCImage::ETextAlign>(vertical | horizontal);

    const ccFontShadow& shadow = textDefinition.m_shadow;
    const ccFontStroke& stroke = textDefinition.m_stroke;
    // With a shadow or stroke switched off, zeros are passed in place of its fields, so values
    // left over in the definition have no effect.
    const bool shadowOn = shadow.m_shadowEnabled;
    const bool strokeOn = stroke.m_strokeEnabled;

    CCImage* image = new CCImage();
    const bool rendered = image->initWithStyledString(
        text, boxSide(textDefinition.m_dimensions.width),
        boxSide(textDefinition.m_dimensions.height), align,
        textDefinition.m_fontName.c_str(), textDefinition.m_fontSize,
        textDefinition.m_fontFillColor.r / 255.0f, textDefinition.m_fontFillColor.g / 255.0f,
        textDefinition.m_fontFillColor.b / 255.0f, shadowOn,
        shadowOn ? shadow.m_shadowOffset.width : 0.0f,
        shadowOn ? shadow.m_shadowOffset.height : 0.0f, shadowOn ? shadow.m_shadowOpacity : 0.0f,
        shadowOn ? shadow.m_shadowBlur : 0.0f, strokeOn,
        strokeOn ? stroke.m_strokeColor.r / 255.0f : 0.0f,
        strokeOn ? stroke.m_strokeColor.g / 255.0f : 0.0f,
        strokeOn ? stroke.m_strokeColor.b / 255.0f : 0.0f, strokeOn ? stroke.m_strokeSize : 0.0f);
    const bool ok = rendered && initWithImage(image);
    // The upload has copied the pixels by now, so the image can go, whether or not the steps
    // before it succeeded.
    image->release();
    return ok;
}

// Takes over the GL texture that the loader made. A failed load returns before any member changes,
// so the texture stays as it was. No shader program is set here; drawQuad looks one up when there
// is none.
bool CCTexture2D::initWithPVRFile(const char* file, const char** error) {
    CCTexturePVR* pvr = new CCTexturePVR();
    if (!pvr->initWithContentsOfFile(file)) {
        if (error != nullptr) *error = pvr->getLoadError();
        pvr->release();
        return false;
    }
    // Must come before the release below: it tells the loader to leave the GL name alive, since
    // this texture owns it from here on.
    pvr->setRetainName(true);
    takeName(pvr->getName());
    countBytes(pvr->getUploadedBytes());
    // The content fills the whole texture, so the coordinates run to 1.
    m_fMaxS = 1.0f;
    m_fMaxT = 1.0f;
    m_uPixelsWide = pvr->getWidth();
    m_uPixelsHigh = pvr->getHeight();
    m_tContentSize = CCSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
    // Version 3 files say themselves whether their alpha is premultiplied; the
    // class-wide flag is for version 2 files, which cannot.
    m_bHasPremultipliedAlpha = pvr->isForcedPremultipliedAlpha() ? pvr->hasPremultipliedAlpha()
                                                                 : s_PVRHaveAlphaPremultiplied;
    m_ePixelFormat = pvr->getFormat();
    // Levels that stop short of 1 x 1 cannot be sampled as mipmaps.
    m_bHasMipmaps = pvr->hasMipmapChain();
    pvr->release();
    return true;
}

// Works like initWithPVRFile: load, take over the name and the size, release the loader. The
// members change only when the load succeeds, and error is written only when it fails.
bool CCTexture2D::initWithETCFile(const char* file, const char** error) {
    CCTextureETC* etc = new CCTextureETC();
    const bool ok = etc->initWithFile(file);
    if (!ok && error != nullptr) *error = "unsupported format";
    if (ok) {
        takeName(etc->getName());
        m_fMaxS = 1.0f;
        m_fMaxT = 1.0f;
        m_uPixelsWide = etc->getWidth();
        m_uPixelsHigh = etc->getHeight();
        m_tContentSize = CCSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
        m_bHasPremultipliedAlpha = true;
    }
    etc->release();
    return ok;
}

// The values go to GL unchecked and stay with the texture until they are set again. A minifying
// filter that uses mipmaps needs a texture that has them, otherwise it cannot be sampled.
void CCTexture2D::setTexParameters(ccTexParams* texParams) {
    if (texParams == nullptr || m_uName == 0) return;
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams->minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams->magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams->wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams->wrapT));
}

void CCTexture2D::setAntiAliasTexParameters() {
    if (m_uName == 0) return;
    ccGLBindTexture2D(m_uName);
    // With mipmaps, the nearest level is chosen and smoothed within. The choice is made now, so
    // call this again after generateMipmap. Magnifying has no mipmap filters.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_bHasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Takes the nearest texel without blending, which keeps hard pixel edges when the texture is
// scaled.
void CCTexture2D::setAliasTexParameters() {
    if (m_uName == 0) return;
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Builds the smaller levels from level 0. The minifying filter stays as it is, so the levels are
// not sampled until a mipmap filter is set, for example by setAntiAliasTexParameters.
void CCTexture2D::generateMipmap() {
    if (m_uName == 0) return;
    ccGLBindTexture2D(m_uName);
    glGenerateMipmap(GL_TEXTURE_2D);
    m_bHasMipmaps = true;
}

const char* CCTexture2D::stringForFormat() {
    return knownFormat(m_ePixelFormat) ? kFormats[m_ePixelFormat].name : nullptr;
}

int CCTexture2D::bitsPerPixelForFormat() { return bitsPerPixelForFormat(m_ePixelFormat); }

int CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat format) {
    // For RGB888 this gives the table's 32, though initWithData uploads and counts 24.
    return knownFormat(format) ? kFormats[format].bitsPerPixel : -1;
}

// Any value is accepted here. initWithImage uses RGBA8888 in place of an unknown or compressed
// one.
void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format) {
    s_defaultAlphaPixelFormat = format;
}

CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat() { return s_defaultAlphaPixelFormat; }

void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    s_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

// Draws the content at its size in pixels, with point as the corner of least x and y. A width of
// 128 with m_fMaxS at 0.78125 gives a quad 100 wide.
void CCTexture2D::drawAtPoint(const CCPoint& point) {
    const GLfloat width = static_cast<GLfloat>(m_uPixelsWide) * m_fMaxS;
    const GLfloat height = static_cast<GLfloat>(m_uPixelsHigh) * m_fMaxT;
    const GLfloat vertices[8] = {point.x,         point.y,          width + point.x, point.y,
                                 point.x,         height + point.y, width + point.x,
                                 height + point.y};
    // The vertices with the smaller y take m_fMaxT and those with the larger y take 0, because the
    // first row of the pixel data is the top of the picture.
    const GLfloat coordinates[8] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};
    drawQuad(vertices, coordinates);
}

// Stretches the content to fill the rectangle; its proportions are not kept.
void CCTexture2D::drawInRect(const CCRect& rect) {
    const GLfloat vertices[8] = {rect.origin.x,
                                 rect.origin.y,
                                 rect.origin.x + rect.size.width,
                                 rect.origin.y,
                                 rect.origin.x,
                                 rect.origin.y + rect.size.height,
                                 rect.origin.x + rect.size.width,
                                 rect.origin.y + rect.size.height};
    const GLfloat coordinates[8] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};
    drawQuad(vertices, coordinates);
}

// Draws four corners with the texture's own program or the shared position and texture one.
// Without a name or a program it draws nothing. The blend function is not touched, so the caller's
// setting applies.
void CCTexture2D::drawQuad(const GLfloat vertices[8], const GLfloat coordinates[8]) {
    if (m_uName == 0) return;
    CCGLProgram* program = m_pShaderProgram;
    if (program == nullptr) {
        // Textures adopted from PVR files carry no program of their own.
        CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
        program = shaders != nullptr ? shaders->programForKey(kCCShader_PositionTexture) : nullptr;
        if (program == nullptr) return;
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    program->use();
    // Uniforms go to the program in use, so this has to come after use().
    program->setUniformsForBuiltins();
    ccGLBindTexture2D(m_uName);
    // With no buffer bound, GL takes the pointers below as addresses in memory; with one bound it
    // would read them as offsets into it. The arrays must stay alive until glDrawArrays has read
    // them.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    // The strip makes two triangles, from corners 0, 1, 2 and 1, 2, 3, which is why the callers
    // list the corners row by row and not around the edge.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    CC_INCREMENT_GL_DRAWS(1);
}

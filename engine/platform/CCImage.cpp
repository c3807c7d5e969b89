// CCImage.cpp: the decoded bitmap: choosing a decoder for a buffer, raw pixels,
// and saving as PNG or JPEG. The codecs themselves live in CCImage<Format>.cpp.
#include "platform/CCImage.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/CCFileUtils.h"
#include "platform/CCImageCodecs.h"

using image_codecs::Decoded;

// Files and memory buffers pass through decodeData, which picks a decoder by the requested format
// or by the content, and a successful decoder hands its pixels to adopt. The public init calls
// built on it turn a failure into emptied(), so a failed load leaves no earlier bitmap behind.
// m_pszLoadError carries the reason for a failure and is null after a successful decode.
// saveToFile goes the other way, reading the stored pixels as 4 bytes each.
CCImage::CCImage()
    : m_nWidth(0),
      m_nHeight(0),
      m_nBitsPerComponent(0),
      m_pData(nullptr),
      m_bHasAlpha(false),
      m_bPreMulti(false),
      m_pszLoadError(nullptr) {}

CCImage::~CCImage() { delete[] m_pData; }

// Takes ownership of data, which must come from new[] because it is released with delete[], and
// must not be the buffer already held. Width and height are kept as unsigned short, so callers
// must stay within 65535: 65536 would be stored as 0.
void CCImage::adopt(unsigned char* data, unsigned int width, unsigned int height,
                    bool premultiplied) {
    delete[] m_pData;
    m_pData = data;
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_nBitsPerComponent = 8;
    // Set for opaque pictures too, since it goes with the four-byte pixel layout and not with what
    // the alpha bytes hold.
    m_bHasAlpha = true;
    m_bPreMulti = premultiplied;
}

// The constant false lets callers write "decode || emptied()". m_pszLoadError is left alone so
// that the reason for the failure survives.
bool CCImage::emptied() {
    delete[] m_pData;
    m_pData = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nBitsPerComponent = 0;
    m_bHasAlpha = false;
    m_bPreMulti = false;
    return false;
}

bool CCImage::initWithImageFile(const char* strPath, EImageFormat imageType) {
    // Set here as well as in decodeFile, because an empty name returns before decodeFile is
    // reached.
    m_pszLoadError = "not found";
    if (strPath == nullptr || *strPath == '\0') return emptied();
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(strPath);
    return initWithImageFileThreadSafe(fullPath.c_str(), imageType);
}

bool CCImage::initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType) {
    // The old bitmap stays in place during decoding and is dropped only once the decode has
    // failed.
    return decodeFile(fullpath, imageType) || emptied();
}

bool CCImage::decodeFile(const char* fullpath, EImageFormat imageType) {
    m_pszLoadError = "not found";
    if (fullpath == nullptr || *fullpath == '\0') return false;
    unsigned long size = 0;
    unsigned char* buffer = CCFileUtils::sharedFileUtils()->getFileData(fullpath, "rb", &size);
    bool ok = false;
    // decodeData takes an int length, so 2147483647 bytes is the most that can be passed without
    // the cast turning negative.
    if (buffer != nullptr && size > 0 && size <= 0x7FFFFFFFul) {
        // The zero width and height mean that kFmtRawData cannot succeed from a file:
        // initWithRawData refuses them.
        ok = decodeData(buffer, static_cast<int>(size), imageType, 0, 0, 8);
    } else if (buffer != nullptr) {
        m_pszLoadError = size == 0 ? "not an image" : "too large";
    }
    // Freed whether or not decoding worked, so the bitmap must never point into this buffer.
    delete[] buffer;
    return ok;
}

bool CCImage::initWithImageData(void* pData, int nDataLen, EImageFormat eFmt, int nWidth,
                                int nHeight, int nBitsPerComponent) {
    return decodeData(pData, nDataLen, eFmt, nWidth, nHeight, nBitsPerComponent) || emptied();
}

bool CCImage::decodeData(void* pData, int nDataLen, EImageFormat eFmt, int nWidth, int nHeight,
                         int nBitsPerComponent) {
    m_pszLoadError = "not an image";
    if (pData == nullptr || nDataLen <= 0) return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(pData);
    bool ok = false;
    // Cleared before each decode, or a refusal left from an earlier picture would be reported as
    // this one's "too large".
    image_codecs::clearSizeRefused();
    switch (eFmt) {
        case kFmtWebp:
            ok = initWithWebpData(bytes, nDataLen);
            break;
        case kFmtRawData:
            ok = initWithRawData(bytes, nDataLen, nWidth, nHeight, nBitsPerComponent);
            break;
        // Other format values are only a hint: the bytes decide, so a PNG passed as a JPEG still
        // decodes.
        default:
            ok = initWithEncodedData(bytes, nDataLen);
            break;
    }
    if (ok) {
        m_pszLoadError = nullptr;
    } else if (image_codecs::sizeRefused()) {
        // Replaces the "damaged" a decoder wrapper may have set, as the size is the more exact
        // reason.
        m_pszLoadError = "too large";
    }
    return ok;
}

bool CCImage::initWithRawData(const unsigned char* data, int dataLen, int width, int height,
                              int bitsPerComponent) {
    // Must come before the casts below, which would turn a negative size into a huge positive one.
    if (width <= 0 || height <= 0) return false;
    if (!image_codecs::acceptableSize(static_cast<unsigned long>(width),
                                      static_cast<unsigned long>(height))) {
        return false;
    }
    // The input is taken as 4 bytes per pixel whatever the bits per component say;
    // a shorter buffer (scripts can pass one) is refused rather than over-read.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // For example, 100 by 50 pixels need 20000 bytes; a longer buffer is accepted and its tail
    // ignored.
    if (static_cast<size_t>(dataLen) < bytes) return false;
    unsigned char* copy = new (std::nothrow) unsigned char[bytes];
    if (copy == nullptr) return false;
    std::memcpy(copy, data, bytes);
    adopt(copy, static_cast<unsigned int>(width), static_cast<unsigned int>(height), false);
    // Has to follow adopt, which sets 8.
    m_nBitsPerComponent = bitsPerComponent;
    return true;
}

bool CCImage::initWithWebpData(const unsigned char* data, int dataLen) {
    Decoded decoded;
    if (!image_codecs::decodeWebp(data, static_cast<size_t>(dataLen), decoded)) {
        // Only data that carries the WebP signature is called damaged; anything else keeps the
        // "not an image" set by decodeData.
        if (image_codecs::isWebp(data, static_cast<size_t>(dataLen))) m_pszLoadError = "damaged";
        return false;
    }
    adopt(decoded.pixels, decoded.width, decoded.height, decoded.premultiplied);
    return true;
}

bool CCImage::initWithEncodedData(const unsigned char* data, int dataLen) {
    const size_t length = static_cast<size_t>(dataLen);
    Decoded decoded;
    bool ok = false;
    if (image_codecs::isPng(data, length)) {
        ok = image_codecs::decodePng(data, length, decoded);
    } else if (image_codecs::isJpeg(data, length)) {
        ok = image_codecs::decodeJpeg(data, length, decoded);
    } else if (image_codecs::isTiff(data, length)) {
        ok = image_codecs::decodeTiff(data, length, decoded);
    } else if (image_codecs::isWebp(data, length)) {
        // TGA has no signature at its start, so its test comes after the formats that have one.
        ok = image_codecs::decodeWebp(data, length, decoded);
    } else if (image_codecs::isTga(data, length)) {
        ok = image_codecs::decodeTga(data, length, decoded);
    } else {
        return false;  // not an image
    }
    if (!ok) {
        m_pszLoadError = "damaged";
        return false;
    }
    // The pixels now belong to the image, so decoded must not be used to free them.
    adopt(decoded.pixels, decoded.width, decoded.height, decoded.premultiplied);
    return true;
}

bool CCImage::saveToFile(const char* pszFilePath, bool bIsToRGB) {
    if (pszFilePath == nullptr || m_pData == nullptr || m_nWidth == 0 || m_nHeight == 0) {
        return false;
    }
    // Looked for anywhere in the path and case-sensitively; a path without it is written as JPEG.
    const bool png = std::strstr(pszFilePath, ".png") != nullptr;
    const size_t count = static_cast<size_t>(m_nWidth) * m_nHeight;

    if (png && m_bHasAlpha && !bIsToRGB) {
        // The bitmap is treated as premultiplied, as it is for everything drawn or
        // decoded with alpha; PNG stores straight alpha.
        std::unique_ptr<unsigned char[]> straight(new (std::nothrow) unsigned char[count * 4]);
        if (!straight) return false;
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* s = m_pData + i * 4;
            unsigned char* d = straight.get() + i * 4;
            const unsigned int a = s[3];
            for (int c = 0; c < 3; ++c) {
                // Undoes the premultiplication with rounding: colour 64 at alpha 128 gives (16320
                // + 64) / 128 = 128. Alpha 0 is handled apart to avoid dividing by zero. A colour
                // above its alpha would overflow a byte, as 200 at alpha 100 gives 510, so the
                // next line caps it at 255.
                const unsigned int value = a == 0 ? 0 : (s[c] * 255u + a / 2) / a;
                d[c] = static_cast<unsigned char>(value > 255 ? 255 : value);
            }
            d[3] = s[3];
        }
        return image_codecs::encodePng(pszFilePath, straight.get(), m_nWidth, m_nHeight, true);
    }

    std::unique_ptr<unsigned char[]> rgb(new (std::nothrow) unsigned char[count * 3]);
    if (!rgb) return false;
    for (size_t i = 0; i < count; ++i) {
        // Drops the alpha byte without dividing it out, so premultiplied pixels come out as if
        // drawn over black.
        std::memcpy(rgb.get() + i * 3, m_pData + i * 4, 3);
    }
    if (png) return image_codecs::encodePng(pszFilePath, rgb.get(), m_nWidth, m_nHeight, false);
    return image_codecs::encodeJpeg(pszFilePath, rgb.get(), m_nWidth, m_nHeight);
}

bool CCImage::initWithString(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                             const char* pFontName, int nSize) {
    // Shares the styled text path, with the three values after the size at 1.0 and all later ones
    // false or zero.
    return initWithStyledString(pText, nWidth, nHeight, eAlignMask, pFontName, nSize, 1.0f, 1.0f,
                                1.0f, false, 0.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f,
                                0.0f);
}

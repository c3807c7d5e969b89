// CCImage.h: a decoded bitmap in memory (always RGBA, 8 bits per channel, rows top
// to bottom), the decoders that fill it from image files and the encoders that write
// it back as PNG or JPEG.
#ifndef ENGINE_PLATFORM_CCIMAGE_H
#define ENGINE_PLATFORM_CCIMAGE_H

#include "base/CCObject.h"

class CCImage : public CCObject {
public:
    // Only kFmtWebp and kFmtRawData select a decoder; the others let the decoder
    // recognise the encoding from the bytes themselves.
    enum EImageFormat {
        kFmtJpg = 0,
        kFmtPng,
        kFmtTiff,
        kFmtWebp,
        kFmtRawData,
        kFmtUnKnown
    };

    // High nibble: vertical (1 top, 2 bottom, 3 middle); low nibble: horizontal
    // (1 left, 2 right, 3 centre).
    enum ETextAlign {
        kAlignCenter = 0x33,
        kAlignTop = 0x13,
        kAlignTopRight = 0x12,
        kAlignRight = 0x32,
        kAlignBottomRight = 0x22,
        kAlignBottom = 0x23,
        kAlignBottomLeft = 0x21,
        kAlignLeft = 0x31,
        kAlignTopLeft = 0x11,
    };

    // Decoded images larger than this on either side are refused before any pixel
    // memory is taken: a hostile header must not make us allocate gigabytes.
    static const unsigned int kMaxImageSide = 16384;
    static const unsigned long kMaxImagePixels = 64ul * 1024ul * 1024ul;

    CCImage();
    ~CCImage() override;

    // Resolves the path through the file utilities and decodes the file.
    bool initWithImageFile(const char* strPath, EImageFormat imageType = kFmtPng);
    // The same for a path that is already full.
    bool initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType = kFmtPng);
    // Width, height and bits per component matter only for kFmtRawData, whose input
    // must hold width x height x 4 bytes.
    bool initWithImageData(void* pData, int nDataLen, EImageFormat eFmt = kFmtUnKnown,
                           int nWidth = 0, int nHeight = 0, int nBitsPerComponent = 8);

    // Renders text into the bitmap (white fill, no shadow, no stroke). False,
    // with a log line, for a text whose font size (in pixels) the rasteriser
    // does not draw or whose bitmap (the text or the box, whichever is larger)
    // is beyond kMaxImageSide or kMaxImagePixels.
    bool initWithString(const char* pText, int nWidth = 0, int nHeight = 0,
                        ETextAlign eAlignMask = kAlignCenter, const char* pFontName = nullptr,
                        int nSize = 0);
    bool initWithStyledString(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                              const char* pFontName, int nSize, float textTintR, float textTintG,
                              float textTintB, bool shadow, float shadowOffsetX,
                              float shadowOffsetY, float shadowOpacity, float shadowBlur,
                              bool stroke, float strokeR, float strokeG, float strokeB,
                              float strokeSize);

    // PNG when the path contains ".png", else JPEG (quality 100, no alpha). With
    // bIsToRGB a PNG drops its alpha. Returns whether the file was written.
    bool saveToFile(const char* pszFilePath, bool bIsToRGB = true);

    virtual unsigned short getWidth() { return m_nWidth; }
    virtual unsigned short getHeight() { return m_nHeight; }
    virtual int getBitsPerComponent() { return m_nBitsPerComponent; }

    // Why the last initialisation from a file or encoded data failed: "not
    // found", "not an image", "too large" (for a texture) or "damaged"; null
    // after a success.
    const char* getLoadError() const { return m_pszLoadError; }

    unsigned char* getData() { return m_pData; }
    // A pixel count, not a byte count.
    int getDataLen() { return static_cast<int>(m_nWidth) * static_cast<int>(m_nHeight); }
    bool hasAlpha() { return m_bHasAlpha; }
    bool isPremultipliedAlpha() { return m_bPreMulti; }

private:
    CCImage(const CCImage&) = delete;
    CCImage& operator=(const CCImage&) = delete;

    // Adopts a buffer of width x height x 4 bytes allocated with new[].
    void adopt(unsigned char* data, unsigned int width, unsigned int height, bool premultiplied);
    // After a failed initialisation the image is empty, as if new: a picture
    // from before must not pass for the one that failed. Returns false.
    bool emptied();

    bool decodeFile(const char* fullpath, EImageFormat imageType);
    bool decodeData(void* pData, int nDataLen, EImageFormat eFmt, int nWidth, int nHeight,
                    int nBitsPerComponent);
    bool drawStyledString(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                          const char* pFontName, int nSize, float textTintR, float textTintG,
                          float textTintB, bool shadow, float shadowOffsetX, float shadowOffsetY,
                          float shadowOpacity, float shadowBlur, bool stroke, float strokeR,
                          float strokeG, float strokeB, float strokeSize);

    bool initWithRawData(const unsigned char* data, int dataLen, int width, int height,
                         int bitsPerComponent);
    bool initWithWebpData(const unsigned char* data, int dataLen);
    bool initWithEncodedData(const unsigned char* data, int dataLen);

    unsigned short m_nWidth;
    unsigned short m_nHeight;
    int m_nBitsPerComponent;
    unsigned char* m_pData;
    bool m_bHasAlpha;
    bool m_bPreMulti;
    const char* m_pszLoadError;
};

#endif  // ENGINE_PLATFORM_CCIMAGE_H

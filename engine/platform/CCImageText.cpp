// CCImageText.cpp: rendering text into a bitmap. The font rasteriser of the Linux
// layer is not wired in yet, so every text image fails cleanly for now and a label
// asking for one shows nothing rather than garbage.
#include "platform/CCImage.h"

bool CCImage::initWithStyledString(const char* pText, int, int, ETextAlign, const char*, int,
                                   float, float, float, bool, float, float, float, float, bool,
                                   float, float, float, float) {
    if (pText == nullptr) return false;
    return false;
}

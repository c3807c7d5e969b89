// CCDevice.cpp: the screen density.
#include "platform/CCDevice.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<float> g_screenScale{1.0f};

}  // namespace

void CCDevice::setScreenScale(float scale) {
    if (scale > 0.0f) g_screenScale = scale;
}

int CCDevice::getDPI() {
    // A desktop window behaves as a phone screen of the given scale.
    static const int dpi = static_cast<int>(g_screenScale.load() * 163.0f);
    return dpi;
}

// CCDirectorStats.cpp: the director's statistics overlay (frames per second,
// seconds per frame, draw calls) and the frame's counters for the run's profile.
#include "director/CCDirector.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

#include "label_nodes/CCLabelAtlas.h"
#include "platform/CCCommon.h"
#include "platform/CCEGLView.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/CCTime.h"
#include "shaders/ccGLStateCache.h"
#include "support/TraceProfile.h"
#include "support/image_support/ccFPSImages.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace {

// The figure with that many decimals and a point, whatever the C locale says (a script
// may set one that writes a comma): the overlay's digits have no comma.
std::string fixedText(float value, int decimals) {
    char text[64];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

}  // namespace

void CCDirector::calculateMPF(const cc_timeval& frameStart) {
    cc_timeval now{};
    CCTime::getMonotonicTime(&now);
    m_fSecondsPerFrame = CCTime::secondsBetween(frameStart, now);
}

void CCDirector::clearFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); }

void CCDirector::showStats() {
    if (m_bDisplayStats) {
        // Only frames drawn with the statistics on count: switched on after a
        // while, the first figures would otherwise come at once and give the
        // rate of the whole time they were off.
        ++m_uFrames;
        m_fAccumDt += m_fDeltaTime;
        const bool haveLabels =
            m_pDrawsLabel != nullptr && m_pFPSLabel != nullptr && m_pSPFLabel != nullptr;
        if (m_fAccumDt > 0.5f) {
            // Large values must not overflow: the texts are sized for any float.
            char text[64];
            m_spfText = fixedText(m_fSecondsPerFrame, 3);
            m_fFrameRate = static_cast<float>(m_uFrames) / m_fAccumDt;
            m_uFrames = 0;
            m_fAccumDt = 0;
            m_fpsText = fixedText(m_fFrameRate, 1);
            std::snprintf(text, sizeof(text), "%4lu", static_cast<unsigned long>(g_uNumberOfDraws));
            m_drawsText = text;
            if (haveLabels) {
                m_pSPFLabel->setString(m_spfText.c_str());
                m_pFPSLabel->setString(m_fpsText.c_str());
                m_pDrawsLabel->setString(m_drawsText.c_str());
            }
        }
        if (haveLabels) {
            m_pDrawsLabel->visit();
            m_pFPSLabel->visit();
            m_pSPFLabel->visit();
        }
    }
    if (TraceProfile::isOn()) TraceProfile::frameCounters(g_uNumberOfDraws, g_uNumberOfQuads);
    g_uNumberOfDraws = 0;
    g_uNumberOfQuads = 0;
}

void CCDirector::createStatsLabel() {
    if (m_pFPSLabel != nullptr && m_pSPFLabel != nullptr) {
        CC_SAFE_RELEASE_NULL(m_pFPSLabel);
        CC_SAFE_RELEASE_NULL(m_pSPFLabel);
        CC_SAFE_RELEASE_NULL(m_pDrawsLabel);
        CCTextureCache::sharedTextureCache()->removeTextureForKey("cc_fps_images");
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    }
    const float designHeight = m_pobOpenGLView != nullptr
                                   ? m_pobOpenGLView->getDesignResolutionSize().height
                                   : m_obWinSizeInPoints.height;
    m_fStatsScale = designHeight / 320.0f;
    // The labels need a GL context for their texture: the view brings it.
    if (m_pobOpenGLView == nullptr) return;

    const CCTexture2DPixelFormat oldFormat = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    CCTexture2D* texture = nullptr;
    CCImage* image = new CCImage();
    if (image->initWithImageData(const_cast<unsigned char*>(cc_fps_images_png),
                                 static_cast<int>(cc_fps_images_len()), CCImage::kFmtUnKnown)) {
        texture = CCTextureCache::sharedTextureCache()->addUIImage(image, "cc_fps_images");
    }
    image->release();

    auto makeLabel = [this, texture](const char* text) -> CCLabelAtlas* {
        if (texture == nullptr) return nullptr;
        CCLabelAtlas* label = new CCLabelAtlas();
        label->setIgnoresContentScale(true);
        if (!label->initWithString(text, texture, 12, 32, '.')) {
            label->release();
            return nullptr;
        }
        // The draw count is padded with spaces, which the digit map lacks: no line.
        label->m_saidOutsideTheMap.set();
        label->setScale(m_fStatsScale);
        return label;
    };
    m_pFPSLabel = makeLabel("00.0");
    m_pSPFLabel = makeLabel("0.000");
    m_pDrawsLabel = makeLabel("000");
    CCTexture2D::setDefaultAlphaPixelFormat(oldFormat);
    if (m_pFPSLabel == nullptr || m_pSPFLabel == nullptr || m_pDrawsLabel == nullptr) {
        CCLog("CCDirector: the statistics labels could not be made");
        CC_SAFE_RELEASE_NULL(m_pFPSLabel);
        CC_SAFE_RELEASE_NULL(m_pSPFLabel);
        CC_SAFE_RELEASE_NULL(m_pDrawsLabel);
        return;
    }

    const CCPoint origin = m_pobOpenGLView->getVisibleOrigin();
    m_pDrawsLabel->setPosition(CCPoint(origin.x, origin.y + 34 * m_fStatsScale));
    m_pSPFLabel->setPosition(CCPoint(origin.x, origin.y + 17 * m_fStatsScale));
    m_pFPSLabel->setPosition(origin);
}

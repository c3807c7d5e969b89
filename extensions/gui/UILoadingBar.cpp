// UILoadingBar.cpp: the progress bar.
#include "gui/UILoadingBar.h"

#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "gui/ScopedRetain.h"
#include "gui/WidgetImages.h"
#include "nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"

using namespace widget_images;

// Draws a progress bar with one image node under the widget's renderer, either a plain sprite or a
// nine-slice. Loading a texture records its full size, and barRendererScaleChangedWithSize then
// works out the bar's length and centres the bar on the widget's origin. setPercent relies on that
// length, so a texture or a size has to come first. A plain sprite shows the percentage by
// cropping, a nine-slice by taking a narrower width.
UILoadingBar::UILoadingBar()
    : m_nBarType(LoadingBarTypeLeft),
      m_nPercent(100),
      m_fTotalLength(0.0f),
      m_pBarRenderer(nullptr),
      m_eRenderBarTexType(UI_TEX_TYPE_LOCAL),
      m_barRendererTextureSize(CCSizeZero),
      m_bScale9Enabled(false),
      m_bPrevIgnoreSize(true),
      m_capInsets(CCRectZero),
      m_strTextureFile("") {}

UILoadingBar::~UILoadingBar() {
    // Gives up the bar's own reference to the node, which is separate from the one the renderer's
    // child list has.
    CC_SAFE_RELEASE_NULL(m_pBarRenderer);
}

UILoadingBar* UILoadingBar::create() {
    UILoadingBar* widget = new UILoadingBar();
    return autoreleasedOrDeleted(widget, widget->init());
}

void UILoadingBar::initRenderer() {
    // A second call would otherwise add another sprite beside the first.
    if (m_pRenderer != nullptr) return;
    UIWidget::initRenderer();
    if (m_pRenderer == nullptr) return;
    holdNode(m_pBarRenderer, CCSprite::create());
    m_pRenderer->addChild(m_pBarRenderer);
    m_pBarRenderer->setAnchorPoint(ccp(0.0f, 0.5f));
}

// The anchor goes to the end that stays fixed, so a shorter bar shrinks towards it. Callers check
// first that the node exists.
void UILoadingBar::applyDirection() {
    const bool right = m_nBarType == LoadingBarTypeRight;
    m_pBarRenderer->setAnchorPoint(right ? ccp(1.0f, 0.5f) : ccp(0.0f, 0.5f));
    // The cast holds only for the plain node; in nine-slice mode the node is not used as a
    // CCSprite.
    if (!m_bScale9Enabled) static_cast<CCSprite*>(m_pBarRenderer)->setFlipX(right);
}

void UILoadingBar::setDirection(int dir) {
    if (m_nBarType == dir) return;
    m_nBarType = dir;
    // Any other direction is only stored.
    if (m_pBarRenderer == nullptr || (dir != LoadingBarTypeLeft && dir != LoadingBarTypeRight)) return;
    applyDirection();
    // With a length of 200 the fixed end lies at x = -100 for left and x = 100 for right.
    m_pBarRenderer->setPosition(ccp(dir == LoadingBarTypeRight ? m_fTotalLength * 0.5f : -m_fTotalLength * 0.5f,
                                    0.0f));
}

void UILoadingBar::loadTexture(const char* texture, int texType) {
    // Loading or stretching a nine-slice image takes its old slices off: their
    // exit handlers may take this widget off its parent, dropping its last owner.
    ScopedRetain keep(this);
    // On failure the recorded size, direction and placement stay as they were.
    if (!loadWidgetImage(this, m_pBarRenderer, m_bScale9Enabled, texture, texType, &m_strTextureFile,
                         &m_eRenderBarTexType)) {
        return;
    }
    // The size must be read before the layout below, which takes the length or the stretch from
    // it.
    m_barRendererTextureSize = m_pBarRenderer->getContentSize();
    if (m_nBarType == LoadingBarTypeLeft || m_nBarType == LoadingBarTypeRight) applyDirection();
    barRendererScaleChangedWithSize();
}

void UILoadingBar::setScale9Enabled(bool enabled) {
    if (m_bScale9Enabled == enabled || m_pRenderer == nullptr) return;
    // The exit handlers of the render nodes taken off may let this widget go.
    ScopedRetain keep(this);
    m_bScale9Enabled = enabled;
    // Counted before the removal, so a nested switch shows: this call takes turn 5, a handler's
    // call makes it 6, and this one stops below.
    const unsigned int turn = ++m_uRendererSwitches;
    m_pRenderer->removeChild(m_pBarRenderer, true);
    // A handler of the node taken off switched again: that switch stands.
    if (turn != m_uRendererSwitches) return;
    holdNode(m_pBarRenderer, createImageNode(enabled));
    // loadTexture may write to m_strTextureFile, so it gets the text of a copy and not a pointer
    // into the string being changed.
    const std::string file = m_strTextureFile;
    loadTexture(file.c_str(), m_eRenderBarTexType);
    m_pRenderer->addChild(m_pBarRenderer);
    adaptSizeToScale9(m_bScale9Enabled, &m_bPrevIgnoreSize);
    // The new node knows nothing of insets set earlier, so the stored ones are applied again.
    setCapInsets(m_capInsets);
}

void UILoadingBar::setScale9Size(const CCSize& size) {
    // Nine-slice mode comes first so that the new size is laid out by width and not by scaling a
    // sprite.
    setScale9Enabled(true);
    setSize(size);
}

void UILoadingBar::setCapInsets(const CCRect& capInsets) {
    m_capInsets = capInsets;
    // The namespace is spelled out because the member of the same name hides the helper.
    if (m_bScale9Enabled) widget_images::setCapInsets(m_pBarRenderer, capInsets);
}

void UILoadingBar::setPercent(int percent) {
    if (percent < 0 || percent > 100) return;
    // Without a length the value is dropped, not kept for later: getPercent still returns the old
    // one.
    if (m_fTotalLength <= 0.0f || m_pBarRenderer == nullptr) return;
    m_nPercent = percent;
    const float res = static_cast<float>(static_cast<double>(m_nPercent) / 100.0);
    if (m_bScale9Enabled) {
        setScale9Scale();
        return;
    }
    cropToFraction(static_cast<CCSprite*>(m_pBarRenderer), m_barRendererTextureSize, res, m_eRenderBarTexType);
}

void UILoadingBar::setScale9Scale() {
    // 25 percent of a length of 200 gives a width of 50; the height stays that of the texture.
    const float width = static_cast<float>(m_nPercent) / 100.0f * m_fTotalLength;
    setPreferredSize(m_pBarRenderer, CCSize(width, m_barRendererTextureSize.height));
}

void UILoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    ignoreContentAdaptUnlessScale9(m_bScale9Enabled, ignore, &m_bPrevIgnoreSize);
}

void UILoadingBar::onSizeChanged() { barRendererScaleChangedWithSize(); }

void UILoadingBar::barRendererScaleChangedWithSize() {
    if (m_pBarRenderer == nullptr) return;
    if (m_bIgnoreSize) {
        // A nine-slice that ignores the widget's size keeps its length here, and only its position
        // is set again below.
        if (!m_bScale9Enabled) {
            m_fTotalLength = m_barRendererTextureSize.width;
            m_pBarRenderer->setScale(1.0f);
            m_size = m_barRendererTextureSize;
        }
    } else {
        m_fTotalLength = m_size.width;
        if (m_bScale9Enabled) {
            setScale9Scale();
        } else {
            // The sprite shows only the percent's part of its texture: the
            // stretch is that of the whole texture to the whole length.
            const CCSize textureSize = m_barRendererTextureSize;
            // An empty texture gives no ratio to stretch by. The return also leaves the position
            // alone.
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
                m_pBarRenderer->setScale(1.0f);
                return;
            }
            stretchFrom(m_pBarRenderer, textureSize, m_size);
        }
    }
    switch (m_nBarType) {
        case LoadingBarTypeLeft: m_pBarRenderer->setPosition(ccp(-m_fTotalLength * 0.5f, 0.0f)); break;
        case LoadingBarTypeRight: m_pBarRenderer->setPosition(ccp(m_fTotalLength * 0.5f, 0.0f)); break;
        default: break;
    }
}

CCNode* UILoadingBar::getVirtualRenderer() { return m_pBarRenderer; }

// This is the size of the loaded texture, which can differ from the widget's own m_size.
const CCSize& UILoadingBar::getContentSize() { return m_barRendererTextureSize; }

const char* UILoadingBar::getDescription() const { return "LoadingBar"; }

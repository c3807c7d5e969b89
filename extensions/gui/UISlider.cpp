// UISlider.cpp: the slider.
#include "gui/UISlider.h"

#include <cmath>

#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "gui/ScopedRetain.h"
#include "gui/WidgetImages.h"
#include "nodes/CCNode.h"
#include "nodes/CCNodeRGBA.h"
#include "sprite_nodes/CCSprite.h"

using namespace widget_images;

namespace {

// Builds a horizontal slider out of a bar, a progress bar and a ball, and keeps the three in step
// with one whole percentage. The bar's layout settles the widget size and the bar length; the
// progress bar and the ball are then placed from that length, so the bar is laid out first.
// Touches become a percentage through percentAt, go through setPercent, which clamps and redraws,
// and end in percentChangedEvent, which tells the listeners and the script. Switching nine-slice
// mode swaps both bar nodes and reloads their images from the stored names, while the ball nodes
// stay.
const int kBarZ = -1;

// The truncated percentage, kept inside int whatever a float gives (a bar of
// length 0, or a far-off touch).
int truncatedPercent(float value) {
    // Casting a float that int cannot hold is undefined, so NaN and infinity become 0 and huge
    // values stop at a million before the cast. The cast drops the fraction towards zero: 37.9
    // gives 37 and -0.5 gives 0.
    if (!std::isfinite(value)) return 0;
    if (value >= 1.0e6f) return 1000000;
    if (value <= -1.0e6f) return -1000000;
    return static_cast<int>(value);
}

}  // namespace

// The node pointers stay null until initRenderer runs, which is why the layout and press-state
// methods test them. A bar length of 0 also makes percentAt answer 0 until an image or a size
// arrives.
UISlider::UISlider()
    : m_pBarRenderer(nullptr),
      m_pProgressBarRenderer(nullptr),
      m_ProgressBarTextureSize(CCSizeZero),
      m_pSlidBallNormalRenderer(nullptr),
      m_pSlidBallPressedRenderer(nullptr),
      m_pSlidBallDisabledRenderer(nullptr),
      m_pSlidBallRenderer(nullptr),
      m_fBarLength(0.0f),
      m_nPercent(0),
      m_bScale9Enabled(false),
      m_bPrevIgnoreSize(true),
      m_capInsetsBarRenderer(CCRectZero),
      m_capInsetsProgressBarRenderer(CCRectZero),
      m_pSlidPercentListener(nullptr),
      m_pfnSlidPercentSelector(nullptr),
      m_eBarTexType(UI_TEX_TYPE_LOCAL),
      m_eProgressBarTexType(UI_TEX_TYPE_LOCAL),
      m_eBallNTexType(UI_TEX_TYPE_LOCAL),
      m_eBallPTexType(UI_TEX_TYPE_LOCAL),
      m_eBallDTexType(UI_TEX_TYPE_LOCAL),
      m_pPercentListener(nullptr),
      m_pfnPercentSelector(nullptr) {}

// Gives up the slider's own references to its nodes. The listeners are not released here because
// the slider never retained them.
UISlider::~UISlider() {
    CC_SAFE_RELEASE_NULL(m_pBarRenderer);
    CC_SAFE_RELEASE_NULL(m_pProgressBarRenderer);
    CC_SAFE_RELEASE_NULL(m_pSlidBallNormalRenderer);
    CC_SAFE_RELEASE_NULL(m_pSlidBallPressedRenderer);
    CC_SAFE_RELEASE_NULL(m_pSlidBallDisabledRenderer);
    CC_SAFE_RELEASE_NULL(m_pSlidBallRenderer);
}

UISlider* UISlider::create() {
    UISlider* widget = new UISlider();
    return autoreleasedOrDeleted(widget, widget->init());
}

void UISlider::initRenderer() {
    // Runs once: a second call would otherwise build another set of nodes beside the first.
    if (m_pRenderer != nullptr) return;
    UIWidget::initRenderer();
    if (m_pRenderer == nullptr) return;
    holdNode(m_pBarRenderer, CCSprite::create());
    holdNode(m_pProgressBarRenderer, CCSprite::create());
    // Anchored at the middle of its left edge, the progress bar stays fixed on the left and grows
    // to the right.
    m_pProgressBarRenderer->setAnchorPoint(ccp(0.0f, 0.5f));
    m_pRenderer->addChild(m_pBarRenderer, kBarZ);
    // Both bars share one z order, so the order of adding decides: the progress bar is drawn over
    // the bar. The ball, added with the default order 0, lies above both.
    m_pRenderer->addChild(m_pProgressBarRenderer, kBarZ);
    holdNode(m_pSlidBallNormalRenderer, CCSprite::create());
    holdNode(m_pSlidBallPressedRenderer, CCSprite::create());
    m_pSlidBallPressedRenderer->setVisible(false);
    holdNode(m_pSlidBallDisabledRenderer, CCSprite::create());
    m_pSlidBallDisabledRenderer->setVisible(false);
    // A node that passes the widget's colour and opacity on to the ball's looks:
    // a faded slider fades its ball too.
    CCNodeRGBA* ball = CCNodeRGBA::create();
    if (ball != nullptr) {
        ball->setCascadeColorEnabled(true);
        ball->setCascadeOpacityEnabled(true);
    }
    holdNode(m_pSlidBallRenderer, ball);
    m_pSlidBallRenderer->addChild(m_pSlidBallNormalRenderer);
    m_pSlidBallRenderer->addChild(m_pSlidBallPressedRenderer);
    m_pSlidBallRenderer->addChild(m_pSlidBallDisabledRenderer);
    m_pRenderer->addChild(m_pSlidBallRenderer);
}

void UISlider::loadBarTexture(const char* fileName, int texType) {
    // Loading or stretching a nine-slice image takes its old slices off: their
    // exit handlers may take this widget off its parent, dropping its last owner.
    ScopedRetain keep(this);
    if (!loadWidgetImage(this, m_pBarRenderer, m_bScale9Enabled, fileName, texType, &m_strTextureFile,
                         &m_eBarTexType)) {
        return;
    }
    barRendererScaleChangedWithSize();
    // The bar may have given the slider its size and length: a progress bar
    // loaded before it follows them.
    progressBarRendererScaleChangedWithSize();
}

void UISlider::loadProgressBarTexture(const char* fileName, int texType) {
    ScopedRetain keep(this);  // as in loadBarTexture
    if (!loadWidgetImage(this, m_pProgressBarRenderer, m_bScale9Enabled, fileName, texType,
                         &m_strProgressBarTextureFile, &m_eProgressBarTexType)) {
        return;
    }
    m_pProgressBarRenderer->setAnchorPoint(ccp(0.0f, 0.5f));
    // The whole image is measured here, before the layout below calls setPercent, which may crop
    // the sprite. Later stretching and cropping both start from this size.
    m_ProgressBarTextureSize = m_pProgressBarRenderer->getContentSize();
    progressBarRendererScaleChangedWithSize();
}

void UISlider::loadSlidBallTextures(const char* normal, const char* pressed, const char* disabled, int texType) {
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

// The ball is never nine-slice.
void UISlider::loadSlidBallTextureNormal(const char* normal, int texType) {
    loadWidgetImage(this, m_pSlidBallNormalRenderer, false, normal, texType, &m_strSlidBallNormalTextureFile,
                    &m_eBallNTexType);
}

void UISlider::loadSlidBallTexturePressed(const char* pressed, int texType) {
    loadWidgetImage(this, m_pSlidBallPressedRenderer, false, pressed, texType, &m_strSlidBallPressedTextureFile,
                    &m_eBallPTexType);
}

void UISlider::loadSlidBallTextureDisabled(const char* disabled, int texType) {
    loadWidgetImage(this, m_pSlidBallDisabledRenderer, false, disabled, texType, &m_strSlidBallDisabledTextureFile,
                    &m_eBallDTexType);
}

void UISlider::setScale9Enabled(bool able) {
    if (m_bScale9Enabled == able || m_pRenderer == nullptr) return;
    // The exit handlers of the render nodes taken off may let this widget go.
    ScopedRetain keep(this);
    m_bScale9Enabled = able;
    // Each switch takes a new number so that a nested one can be noticed. If this one takes 6 and
    // an exit handler switches again, the counter reads 7 after removeChild, and the outer call
    // returns without touching the nodes the inner one installed.
    const unsigned int turn = ++m_uRendererSwitches;
    for (CCNode* old : {m_pBarRenderer, m_pProgressBarRenderer}) {
        m_pRenderer->removeChild(old, true);
        // A handler of the node taken off switched again: that switch stands.
        if (turn != m_uRendererSwitches) return;
    }
    holdNode(m_pBarRenderer, createImageNode(able));
    holdNode(m_pProgressBarRenderer, createImageNode(able));
    m_pProgressBarRenderer->setAnchorPoint(ccp(0.0f, 0.5f));
    // Copies are needed because the load methods hand the address of these same members to the
    // loader as the place for the name; c_str() of the member itself could change under the call.
    const std::string bar = m_strTextureFile, progress = m_strProgressBarTextureFile;
    loadBarTexture(bar.c_str(), m_eBarTexType);
    loadProgressBarTexture(progress.c_str(), m_eProgressBarTexType);
    m_pRenderer->addChild(m_pBarRenderer, kBarZ);
    m_pRenderer->addChild(m_pProgressBarRenderer, kBarZ);
    adaptSizeToScale9(m_bScale9Enabled, &m_bPrevIgnoreSize);
    // The insets were remembered even while nine-slice was off, so they are applied now to the
    // newly made nodes.
    setCapInsetsBarRenderer(m_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(m_capInsetsProgressBarRenderer);
}

void UISlider::setScale9Size(const CCSize& size) {
    // Switching first lets the size reach nine-slice nodes, which take it as a preferred size,
    // rather than sprites, which would be scaled.
    setScale9Enabled(true);
    setSize(size);
}

void UISlider::ignoreContentAdaptWithSize(bool ignore) {
    ignoreContentAdaptUnlessScale9(m_bScale9Enabled, ignore, &m_bPrevIgnoreSize);
}

void UISlider::setCapInsets(const CCRect& capInsets) {
    ScopedRetain keep(this);  // as in loadBarTexture
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

// The insets are stored in either mode but reach the node only in nine-slice mode;
// setScale9Enabled passes them on after a later switch.
void UISlider::setCapInsetsBarRenderer(const CCRect& capInsets) {
    m_capInsetsBarRenderer = capInsets;
    if (m_bScale9Enabled) widget_images::setCapInsets(m_pBarRenderer, capInsets);
}

void UISlider::setCapInsetProgressBarRebderer(const CCRect& capInsets) {
    m_capInsetsProgressBarRenderer = capInsets;
    if (m_bScale9Enabled) widget_images::setCapInsets(m_pProgressBarRenderer, capInsets);
}

// Clamps and stores the percentage, then redraws from it without raising an event, so a listener
// may call it without causing a loop. Before the ball exists only the number is kept, and a later
// layout applies it.
void UISlider::setPercent(int percent) {
    if (percent > 100) percent = 100;
    if (percent < 0) percent = 0;
    m_nPercent = percent;
    if (m_pSlidBallRenderer == nullptr) return;
    // The bar is centred on x = 0. With a length of 200 and 25 percent the distance is 50, and the
    // ball goes to -100 + 50 = -50.
    const float distance = m_fBarLength * (static_cast<float>(percent) / 100.0f);
    m_pSlidBallRenderer->setPosition(ccp(-m_fBarLength / 2.0f + distance, 0.0f));
    if (m_bScale9Enabled) {
        // A nine-slice progress bar is resized to the covered distance, keeping its end caps
        // whole; a plain one is cropped below instead. The cast to CCSprite there relies on this
        // branch having returned.
        setPreferredSize(m_pProgressBarRenderer, CCSize(distance, m_ProgressBarTextureSize.height));
        return;
    }
    cropToFraction(static_cast<CCSprite*>(m_pProgressBarRenderer), m_ProgressBarTextureSize,
                   static_cast<float>(percent) / 100.0f, m_eProgressBarTexType);
}

// Works in the renderer's own space, so the slider's position and scale are already accounted for.
// With a length of 200, x = 50 gives (50 + 100) / 200 * 100 = 75. A touch beyond the right end at
// x = 150 gives 125, which setPercent brings down to 100.
int UISlider::percentAt(const CCPoint& touchPoint) {
    // A slider without length has no position to take a percentage from.
    if (m_fBarLength <= 0.0f || m_pRenderer == nullptr) return 0;
    const CCPoint nsp = m_pRenderer->convertToNodeSpace(touchPoint);
    return truncatedPercent((nsp.x + m_fBarLength / 2.0f) / m_fBarLength * 100.0f);
}

bool UISlider::onTouchBegan(const CCPoint& touchPoint) {
    // Listeners called below may drop the last reference to the slider, so it is held until the
    // method returns.
    ScopedRetain keep(this);
    const bool pass = UIWidget::onTouchBegan(touchPoint);
    setPercent(percentAt(touchPoint));
    percentChangedEvent();
    return pass;
}

void UISlider::onTouchMoved(const CCPoint& touchPoint) {
    ScopedRetain keep(this);
    if (m_pRenderer != nullptr && m_pSlidBallRenderer != nullptr) {
        const CCPoint nsp = m_pRenderer->convertToNodeSpace(touchPoint);
        m_pSlidBallRenderer->setPosition(ccp(nsp.x, 0.0f));
    }
    // setPercent has the last word on where the ball stands: it is kept between the bar's ends and
    // on whole percents, whatever the raw touch position was.
    setPercent(percentAt(touchPoint));
    percentChangedEvent();
}

void UISlider::onTouchEnded(const CCPoint& touchPoint) { UIWidget::onTouchEnded(touchPoint); }

void UISlider::onTouchCancelled(const CCPoint& touchPoint) { UIWidget::onTouchCancelled(touchPoint); }

// Replaces the previous listener. The target is not retained, so it must outlive the slider or be
// cleared by passing nullptr.
void UISlider::addEventListener(CCObject* target, SEL_SlidPercentChangedEvent selector) {
    m_pSlidPercentListener = target;
    m_pfnSlidPercentSelector = selector;
}

// Raised for each touch that begins or moves, even when the percentage came out the same. The
// native listeners run before the script, and the slider is held throughout because one of them
// may let it go.
void UISlider::percentChangedEvent() {
    ScopedRetain keep(this);
    if (m_pPercentListener != nullptr && m_pfnPercentSelector != nullptr) {
        (m_pPercentListener->*m_pfnPercentSelector)(this);
    }
    if (m_pSlidPercentListener != nullptr && m_pfnSlidPercentSelector != nullptr) {
        (m_pSlidPercentListener->*m_pfnSlidPercentSelector)(this, SLIDER_PERCENTCHANGED);
    }
    executeScriptEvent("percentChanged");
}

void UISlider::onSizeChanged() {
    barRendererScaleChangedWithSize();
    progressBarRendererScaleChangedWithSize();
}

// When the content size is ignored the bar's image dictates the widget size; otherwise the widget
// size dictates the bar, through a preferred size for nine-slice or a scale for a sprite. Either
// way the length is settled before setPercent places the ball by it.
void UISlider::barRendererScaleChangedWithSize() {
    if (m_pBarRenderer == nullptr) return;
    if (m_bIgnoreSize) {
        m_pBarRenderer->setScale(1.0f);
        m_size = m_pBarRenderer->getContentSize();
        m_fBarLength = m_size.width;
    } else {
        m_fBarLength = m_size.width;
        if (m_bScale9Enabled) {
            setPreferredSize(m_pBarRenderer, m_size);
        } else {
            const CCSize btextureSize = m_pBarRenderer->getContentSize();
            // An image without width or height offers nothing to compute a scale from, so the
            // scale stays at 1.
            if (btextureSize.width <= 0.0f || btextureSize.height <= 0.0f) {
                m_pBarRenderer->setScale(1.0f);
                return;
            }
            stretchFrom(m_pBarRenderer, btextureSize, m_size);
        }
    }
    setPercent(m_nPercent);
}

// Needs m_size and m_fBarLength up to date, so it runs after the bar's method. A plain sprite is
// stretched to m_size even when content size is ignored, since m_size then holds the bar image's
// size.
void UISlider::progressBarRendererScaleChangedWithSize() {
    if (m_pProgressBarRenderer == nullptr) return;
    if (!m_bIgnoreSize && m_bScale9Enabled) {
        setPreferredSize(m_pProgressBarRenderer, m_size);
    } else if (!m_bScale9Enabled) {
        if (m_ProgressBarTextureSize.width <= 0.0f || m_ProgressBarTextureSize.height <= 0.0f) {
            m_pProgressBarRenderer->setScale(1.0f);
            return;
        }
        // Stretches from the remembered full size, not the current content size, which cropping
        // may have reduced.
        stretchFrom(m_pProgressBarRenderer, m_ProgressBarTextureSize, m_size);
    }
    m_pProgressBarRenderer->setPosition(ccp(-m_fBarLength * 0.5f, 0.0f));
    setPercent(m_nPercent);
}

void UISlider::onPressStateChangedToNormal() {
    // initRenderer makes the three looks together, so testing one stands for all of them.
    if (m_pSlidBallNormalRenderer == nullptr) return;
    showOnly(m_pSlidBallNormalRenderer, m_pSlidBallNormalRenderer, m_pSlidBallPressedRenderer,
             m_pSlidBallDisabledRenderer);
}

void UISlider::onPressStateChangedToPressed() {
    if (m_pSlidBallNormalRenderer == nullptr) return;
    showOnly(m_pSlidBallPressedRenderer, m_pSlidBallNormalRenderer, m_pSlidBallPressedRenderer,
             m_pSlidBallDisabledRenderer);
}

void UISlider::onPressStateChangedToDisabled() {
    if (m_pSlidBallNormalRenderer == nullptr) return;
    showOnly(m_pSlidBallDisabledRenderer, m_pSlidBallNormalRenderer, m_pSlidBallPressedRenderer,
             m_pSlidBallDisabledRenderer);
}

CCNode* UISlider::getVirtualRenderer() { return m_pBarRenderer; }

// Reports the bar node's own size, without its scale: a 100-wide image stretched to 200 still
// reports 100, while m_size holds 200.
const CCSize& UISlider::getContentSize() { return m_pBarRenderer != nullptr ? m_pBarRenderer->getContentSize() : m_size; }

const char* UISlider::getDescription() const { return "Slider"; }

// UIImageView.cpp: the image widget.
#include "gui/UIImageView.h"

#include "base/CCCreateHelpers.h"
#include "gui/ScopedRetain.h"
#include "gui/TimeStep.h"
#include "gui/WidgetImages.h"
#include "nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"

using namespace widget_images;

namespace {
// Shows one image through a render node that is either a plain sprite or a nine-slice, and swaps
// that node when scale-9 mode changes. Loading a texture records its source and natural size, then
// applies the anchor and fits the node to the widget; a change of size runs the same fitting
// again. With double-click on, presses are counted in the touch methods, and a single release is
// held back until checkDoubleClick finds the window over. The caller must keep calling that clock,
// or single taps are never reported.
const float kDoubleClickWindow = 200.0f;
}

UIImageView::UIImageView()
    : m_nClickCount(0),
      m_fClickTimeInterval(0.0f),
      m_bStartCheckDoubleClick(false),
      m_touchRelease(false),
      m_bDoubleClickEnabled(false),
      m_bScale9Enabled(false),
      m_bPrevIgnoreSize(true),
      m_capInsets(CCRectZero),
      m_pImageRenderer(nullptr),
      m_strTextureFile(""),
      m_eImageTexType(UI_TEX_TYPE_LOCAL),
      m_imageTextureSize(CCSizeZero) {}

UIImageView::~UIImageView() {
    CC_SAFE_RELEASE_NULL(m_pImageRenderer);
}

UIImageView* UIImageView::create() {
    UIImageView* widget = new UIImageView();
    return autoreleasedOrDeleted(widget, widget->init());
}

void UIImageView::initRenderer() {
    // A second call must not build another image node on top of the first.
    if (m_pRenderer != nullptr) return;
    UIWidget::initRenderer();
    // The base call may leave no renderer, and then there is nothing to attach the image to.
    if (m_pRenderer == nullptr) return;
    holdNode(m_pImageRenderer, CCSprite::create());
    if (m_pImageRenderer != nullptr) m_pRenderer->addChild(m_pImageRenderer);
}

void UIImageView::loadTexture(const char* fileName, int texType) {
    // Loading or stretching a nine-slice image takes its old slices off: their
    // exit handlers may take this widget off its parent, dropping its last owner.
    ScopedRetain keep(this);
    // On failure the recorded size, the anchor and the scale are left alone by this method.
    if (!loadWidgetImage(this, m_pImageRenderer, m_bScale9Enabled, fileName, texType, &m_strTextureFile,
                         &m_eImageTexType)) {
        return;
    }
    m_imageTextureSize = m_pImageRenderer->getContentSize();
    // The image node may have just been created by setScale9Enabled, so it needs the widget's
    // anchor before it is fitted.
    setAnchorPoint(m_anchorPoint);
    updateImageScale();
}

// Only the sprite's visible part changes. m_imageTextureSize keeps the size measured at loading,
// so getContentSize() does not follow the rect.
void UIImageView::setTextureRect(const CCRect& rect) {
    if (m_bScale9Enabled || m_pImageRenderer == nullptr) return;
    static_cast<CCSprite*>(m_pImageRenderer)->setTextureRect(rect);
}

void UIImageView::setScale9Enabled(bool able) {
    if (m_bScale9Enabled == able || m_pRenderer == nullptr) return;
    // The exit handlers of the render nodes taken off may let this widget go.
    ScopedRetain keep(this);
    // Set before the old node goes, so a handler asking for the same mode again returns at the
    // first check.
    m_bScale9Enabled = able;
    // Marks this switch. If it takes number 1 and an exit handler switches again, the counter
    // reads 2, the numbers differ, and this call stops before it replaces the newer node.
    const unsigned int turn = ++m_uRendererSwitches;
    if (m_pImageRenderer != nullptr) m_pRenderer->removeChild(m_pImageRenderer, true);
    // A handler of the node taken off switched again: that switch stands.
    if (turn != m_uRendererSwitches) return;
    holdNode(m_pImageRenderer, createImageNode(m_bScale9Enabled));
    // loadTexture reads m_strTextureFile's buffer: pass a copy.
    const std::string file = m_strTextureFile;
    // The new node starts without the picture, so the recorded file is loaded again into it.
    loadTexture(file.c_str(), m_eImageTexType);
    m_pRenderer->addChild(m_pImageRenderer);
    adaptSizeToScale9(m_bScale9Enabled, &m_bPrevIgnoreSize);
    // Insets set while the mode was off were only stored; this hands them to the new nine-slice.
    setCapInsets(m_capInsets);
}

void UIImageView::setScale9Size(const CCSize& size) {
    // The mode comes first so that the size is applied with the nine-slice node already in place.
    setScale9Enabled(true);
    setSize(size);
}

// Kept in either mode, so the insets survive until scale-9 is next switched on.
void UIImageView::setCapInsets(const CCRect& capInsets) {
    m_capInsets = capInsets;
    if (m_bScale9Enabled) widget_images::setCapInsets(m_pImageRenderer, capInsets);
}

void UIImageView::ignoreContentAdaptWithSize(bool ignore) {
    ignoreContentAdaptUnlessScale9(m_bScale9Enabled, ignore, &m_bPrevIgnoreSize);
}

void UIImageView::setDoubleClickEnabled(bool able) {
    if (able == m_bDoubleClickEnabled) return;
    m_bDoubleClickEnabled = able;
}

bool UIImageView::onTouchBegan(const CCPoint& touchPoint) {
    // The press handler may let go of the view's last owner.
    ScopedRetain keep(this);
    const bool passed = UIWidget::onTouchBegan(touchPoint);
    if (m_bDoubleClickEnabled) {
        // Each press restarts the window, so it is measured from the latest press and not from the
        // first.
        m_fClickTimeInterval = 0.0f;
        m_bStartCheckDoubleClick = true;
        m_nClickCount++;
        // Withdraws the pending release of an earlier tap, so the first half of a double tap is
        // not reported as a single one.
        m_touchRelease = false;
    }
    return passed;
}

// With double-click on, the base handler is not called. The first release only sets
// m_touchRelease; a second press within the window makes the count 2, and its release fires
// doubleClickEvent() at once.
void UIImageView::onTouchEnded(const CCPoint& touchPoint) {
    if (!m_bDoubleClickEnabled) {
        UIWidget::onTouchEnded(touchPoint);
        return;
    }
    if (m_nClickCount >= 2) {
        doubleClickEvent();
        m_nClickCount = 0;
        m_bStartCheckDoubleClick = false;
    } else {
        m_touchRelease = true;
    }
}

// Empty hook for subclasses; it runs on the second release.
void UIImageView::doubleClickEvent() {}

// Closing the window and reporting the tap take separate calls. After a quick tap with steps of
// 100, the second call reaches 200, lowers the count from 1 to 0 and stops the timer; the third
// calls releaseUpEvent(). If the finger is still down by then, the report waits for the first call
// after the release.
void UIImageView::checkDoubleClick(float dt) {
    if (!widget_time::isUsableTimeStep(dt, "UIImageView:checkDoubleClick")) return;
    // The release handler may let go of the view's last owner (close its panel).
    ScopedRetain keep(this);
    if (m_bStartCheckDoubleClick) {
        m_fClickTimeInterval += dt;
        if (m_fClickTimeInterval >= kDoubleClickWindow && m_nClickCount > 0) {
            m_fClickTimeInterval = 0.0f;
            m_nClickCount--;
            m_bStartCheckDoubleClick = false;
        }
    } else if (m_nClickCount <= 1 && m_touchRelease) {
        // The fields below are written after the handler returns, which is why the widget has to
        // outlive it.
        releaseUpEvent();
        m_fClickTimeInterval = 0.0f;
        m_nClickCount = 0;
        m_touchRelease = false;
    }
}

// The anchor can be set before initRenderer() has made the node; the base keeps the value and
// loadTexture applies it later.
void UIImageView::setAnchorPoint(const CCPoint& pt) {
    UIWidget::setAnchorPoint(pt);
    if (m_pImageRenderer != nullptr) m_pImageRenderer->setAnchorPoint(pt);
}

// The flip lives in the sprite alone, with no field here to remember it, and a nine-slice ignores
// the call. Set it again after a mode switch, since that creates a new node.
void UIImageView::setFlipX(bool flipX) {
    if (m_bScale9Enabled || m_pImageRenderer == nullptr) return;
    static_cast<CCSprite*>(m_pImageRenderer)->setFlipX(flipX);
}

bool UIImageView::isFlipX() {
    if (m_bScale9Enabled || m_pImageRenderer == nullptr) return false;
    return static_cast<CCSprite*>(m_pImageRenderer)->isFlipX();
}

void UIImageView::setFlipY(bool flipY) {
    if (m_bScale9Enabled || m_pImageRenderer == nullptr) return;
    static_cast<CCSprite*>(m_pImageRenderer)->setFlipY(flipY);
}

bool UIImageView::isFlipY() {
    if (m_bScale9Enabled || m_pImageRenderer == nullptr) return false;
    return static_cast<CCSprite*>(m_pImageRenderer)->isFlipY();
}

CCNode* UIImageView::getVirtualRenderer() { return m_pImageRenderer; }

// The size of the loaded image, not the size the widget is drawn at, which is m_size.
const CCSize& UIImageView::getContentSize() { return m_imageTextureSize; }

const char* UIImageView::getDescription() const { return "ImageView"; }

void UIImageView::onSizeChanged() { updateImageScale(); }

// Either the widget takes the image's size or the image takes the widget's. For a 64x32 image in a
// widget set to 128x32, ignoring the size resets the scale to 1 and makes m_size 64x32; otherwise
// the sprite is stretched to 128x32. A nine-slice with the size ignored is left as it is.
void UIImageView::updateImageScale() {
    if (m_pImageRenderer == nullptr) return;
    if (m_bIgnoreSize) {
        if (!m_bScale9Enabled) {
            m_pImageRenderer->setScale(1.0f);
            // Assigned directly and not through setSize(), so this does not set off another size
            // change.
            m_size = m_imageTextureSize;
        }
        return;
    }
    if (m_bScale9Enabled) {
        // A nine-slice gets a preferred size and not a scale, so its corners are not distorted.
        setPreferredSize(m_pImageRenderer, m_size);
        return;
    }
    stretchTo(m_pImageRenderer, m_size);
}

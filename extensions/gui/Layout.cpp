// Layout.cpp: the container's background, clipping and the placement of children.
#include "gui/Layout.h"

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/ccMacros.h"
#include "control/CCScale9Sprite.h"
#include "director/CCDirector.h"
#include "gui/LayoutParameter.h"
#include "gui/RectClippingNode.h"
#include "gui/ScopedRetain.h"
#include "gui/UIHelper.h"
#include "layers_scenes/CCLayer.h"
#include "platform/CCCommon.h"
#include "scheduler/CCScheduler.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

namespace {

// A plain widget is placed by its anchor point, a container by its lower-left
// corner: these are the anchor's share of the size and the rest of it.
float anchorPart(UIWidget* child, float anchor, float extent) {
    // With an extent of 100 and an anchor of 0.5, a plain widget gives 50, while a container gives
    // 0 whatever its anchor.
    return child->getWidgetType() == WidgetTypeContainer ? 0.0f : anchor * extent;
}

// Together with anchorPart this adds up to the extent, so subtracting it from a boundary puts the
// child's right or top edge exactly there. An extent of 40 with an anchor of 0.25 gives 30, and a
// container gives the full 40.
float restPart(UIWidget* child, float anchor, float extent) {
    return child->getWidgetType() == WidgetTypeContainer ? extent : (1.0f - anchor) * extent;
}

// Gives the position, not the edge, that centres the child. In a parent of 200, a plain widget of
// 40 with anchor 1 gets 100 + 20 = 120 and so spans 80 to 120. A container of the same size gets
// its lower-left corner at 80, which is the same span.
float centred(UIWidget* child, float parentExtent, float extent, float anchor) {
    if (child->getWidgetType() == WidgetTypeContainer) return (parentExtent - extent) * 0.5f;
    return parentExtent * 0.5f - extent * (0.5f - anchor);
}

}  // namespace

Layout::Layout()
    : m_bClippingEnabled(false),
      m_bBackGroundScale9Enabled(false),
      m_pBackGroundImage(nullptr),
      m_backGroundImageCapInsets(CCRectZero),
      m_colorType(LAYOUT_COLOR_NONE),
      m_eBGImageTexType(UI_TEX_TYPE_LOCAL),
      m_pColorRender(nullptr),
      m_pGradientRender(nullptr),
      m_cColor(ccWHITE),
      m_gStartColor(ccWHITE),
      m_gEndColor(ccWHITE),
      m_AlongVector(ccp(0.0f, -1.0f)),
      m_nCOpacity(255),
      m_backGroundImageTextureSize(CCSizeZero),
      m_eLayoutType(LAYOUT_ABSOLUTE) {
    // This type is what makes the placement helpers above treat a layout nested in another one by
    // its lower-left corner.
    m_WidgetType = WidgetTypeContainer;
}

// Drops this layout's own references to the background nodes, which are separate from those the
// render node holds as their parent.
Layout::~Layout() {
    CC_SAFE_RELEASE_NULL(m_pBackGroundImage);
    CC_SAFE_RELEASE_NULL(m_pColorRender);
    CC_SAFE_RELEASE_NULL(m_pGradientRender);
}

Layout* Layout::create() {
    Layout* layout = new Layout();
    return autoreleasedOrDeleted(layout, layout->init());
}

bool Layout::init() {
    // An existing render node marks the widget as already initialised, so a repeated call neither
    // resets its state nor retains the scheduler again.
    if (m_pRenderer != nullptr) return true;
    if (!initChildrenAndRenderer()) return false;
    ignoreContentAdaptWithSize(false);
    setSize(CCSizeZero);
    setBright(true);
    setAnchorPoint(CCPointZero);
    m_pScheduler = CCDirector::sharedDirector()->getScheduler();
    CC_SAFE_RETAIN(m_pScheduler);
    return true;
}

// The render node is a clipping node from the start, so clipping can later be switched on and off
// without moving the children to another node.
void Layout::initRenderer() {
    if (m_pRenderer != nullptr) return;
    m_pRenderer = RectClippingNode::create();
}

void Layout::setClippingEnabled(bool enabled) {
    m_bClippingEnabled = enabled;
    // The cast gives null for a missing render node as well as for one of another type. The flag
    // is then still stored, and isClippingEnabled reports it.
    if (RectClippingNode* clipper = dynamic_cast<RectClippingNode*>(m_pRenderer)) {
        clipper->setClippingEnabled(enabled);
    }
}

bool Layout::isClippingEnabled() { return m_bClippingEnabled; }

// The point is brought into the render node's own space, so its position, scale and rotation are
// accounted for. The edges count as inside: with a size of 100 by 50, the point (100, 50) hits and
// (101, 50) does not.
bool Layout::hitTest(const CCPoint& pt) {
    if (m_pRenderer == nullptr) return false;
    const CCPoint nsp = m_pRenderer->convertToNodeSpace(pt);
    return nsp.x >= 0 && nsp.x <= m_size.width && nsp.y >= 0 && nsp.y <= m_size.height;
}

bool Layout::showsChildrenAt(const CCPoint& pt) {
    if (!isClippingEnabled()) return true;
    const CCClippingNode* clipper = dynamic_cast<CCClippingNode*>(m_pRenderer);
    // The inequality works as an exclusive or: a point inside shows children unless the clipping
    // is inverted, and a point outside shows them only if it is. A render node that is no clipping
    // node counts as not inverted.
    return hitTest(pt) != (clipper != nullptr && clipper->isInverted());
}

const CCSize& Layout::getContentSize() {
    // The result is a reference, so before the render node exists it has to refer to the member
    // m_size.
    return m_pRenderer != nullptr ? m_pRenderer->getContentSize() : m_size;
}

// Passes a new m_size on to everything derived from it: the clipping rectangle, the children's
// places and the background nodes. A background node added here later needs its own update as
// well.
void Layout::onSizeChanged() {
    if (RectClippingNode* clipper = dynamic_cast<RectClippingNode*>(m_pRenderer)) {
        clipper->setClippingSize(m_size);
    }
    // Children are placed from the top and right edges, so even those whose own size is unchanged
    // may have to move.
    doLayout();
    if (m_pBackGroundImage != nullptr) {
        m_pBackGroundImage->setPosition(ccp(m_size.width / 2.0f, m_size.height / 2.0f));
        if (m_bBackGroundScale9Enabled) {
            // The cast is unchecked and relies on the flag matching the node's real type. That
            // holds because setBackGroundImageScale9Enabled replaces the node whenever it changes
            // the flag.
            static_cast<CCScale9Sprite*>(m_pBackGroundImage)->setPreferredSize(m_size);
        }
    }
    if (m_pColorRender != nullptr) m_pColorRender->setContentSize(m_size);
    if (m_pGradientRender != nullptr) m_pGradientRender->setContentSize(m_size);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (m_bBackGroundScale9Enabled == enabled) return;
    // The exit handlers of the image taken off may let this layout go.
    ScopedRetain keep(this);
    if (m_pBackGroundImage != nullptr && m_pRenderer != nullptr) {
        m_pRenderer->removeChild(m_pBackGroundImage, true);
    }
    // The old node has to be gone before the flag changes, since other methods choose their
    // static_cast of this pointer by the flag.
    CC_SAFE_RELEASE_NULL(m_pBackGroundImage);
    m_bBackGroundScale9Enabled = enabled;
    // Creates an empty node of the new kind even if no image was ever set; the reload below then
    // returns at once for the empty name.
    addBackGroundImage();
    // Copies: the reload below stores them again.
    const std::string fileName = m_strBackGroundImageFileName;
    const CCRect insets = m_backGroundImageCapInsets;
    setBackGroundImage(fileName.c_str(), m_eBGImageTexType);
    setBackGroundImageCapInsets(insets);
}

// Initialises the existing background node again in place, so the caller must have created it
// first. A texture type other than the two handled here loads nothing and gives false.
bool Layout::loadBackGroundImage(const char* fileName, int texType) {
    if (m_bBackGroundScale9Enabled) {
        CCScale9Sprite* image = static_cast<CCScale9Sprite*>(m_pBackGroundImage);
        bool loaded = false;
        if (texType == UI_TEX_TYPE_LOCAL) {
            loaded = image->initWithFile(fileName);
        } else if (texType == UI_TEX_TYPE_PLIST) {
            loaded = image->initWithSpriteFrameName(fileName);
        }
        // Comes after the load, so that the image is stretched to the layout whatever size the
        // load gave it.
        image->setPreferredSize(m_size);
        return loaded;
    }
    CCSprite* image = static_cast<CCSprite*>(m_pBackGroundImage);
    if (texType == UI_TEX_TYPE_LOCAL) return image->initWithFile(fileName);
    if (texType == UI_TEX_TYPE_PLIST) {
        // Initialising a sprite from a frame that is not cached would leave it half made.
        if (CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(fileName) == nullptr) return false;
        return image->initWithSpriteFrameName(fileName);
    }
    return false;
}

void Layout::setBackGroundImage(const char* fileName, int texType) {
    // An empty name leaves the current background as it is; taking it off is the job of
    // removeBackGroundImage.
    if (fileName == nullptr || fileName[0] == '\0' || m_pRenderer == nullptr) return;
    // Loading a nine-slice image takes its old slices off: their exit handlers
    // may take this layout off its parent, dropping its last owner.
    ScopedRetain keep(this);
    if (m_pBackGroundImage == nullptr) addBackGroundImage();
    // Name and type are stored before the load and kept if it fails, so a later switch of the
    // nine-slice mode tries the same image again.
    m_strBackGroundImageFileName = fileName;
    m_eBGImageTexType = texType;
    if (!loadBackGroundImage(fileName, texType)) {
        CCLog("Layout: no background image %s", ccTextForLog(fileName).c_str());
    }
    // The node may be new or freshly initialised, so the widget's current colour and opacity are
    // applied to it again.
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pBackGroundImage)) {
        rgba->setColor(getColor());
        rgba->setOpacity(static_cast<GLubyte>(getOpacity()));
    }
    m_backGroundImageTextureSize = m_pBackGroundImage->getContentSize();
    m_pBackGroundImage->setPosition(ccp(m_size.width / 2.0f, m_size.height / 2.0f));
}

// The insets are kept in plain mode too, where they have no effect, and are applied when
// nine-slice mode is switched on.
void Layout::setBackGroundImageCapInsets(const CCRect& capInsets) {
    m_backGroundImageCapInsets = capInsets;
    if (m_bBackGroundScale9Enabled && m_pBackGroundImage != nullptr) {
        static_cast<CCScale9Sprite*>(m_pBackGroundImage)->setCapInsets(capInsets);
    }
}

// Callers make sure that m_pBackGroundImage is null first. Otherwise the previous node would
// remain a child of the render node while this layout no longer pointed to it.
void Layout::addBackGroundImage() {
    if (m_pRenderer == nullptr) return;
    if (m_bBackGroundScale9Enabled) {
        CCScale9Sprite* image = CCScale9Sprite::create();
        image->setPreferredSize(m_size);
        holdNode(m_pBackGroundImage, image);
    } else {
        holdNode(m_pBackGroundImage, CCSprite::create());
    }
    // Order -1 draws the image over the colour layer, which is added at -2, and under children of
    // order 0 and above.
    m_pRenderer->addChild(m_pBackGroundImage, -1);
    m_pBackGroundImage->setPosition(ccp(m_size.width / 2.0f, m_size.height / 2.0f));
}

void Layout::removeBackGroundImage() {
    if (m_pBackGroundImage == nullptr) return;
    ScopedRetain keep(this);  // as in setBackGroundImageScale9Enabled
    if (m_pRenderer != nullptr) m_pRenderer->removeChild(m_pBackGroundImage, true);
    CC_SAFE_RELEASE_NULL(m_pBackGroundImage);
    // With the name cleared, a later change of the nine-slice mode does not bring the image back.
    // The mode itself and the cap insets are kept for the next image.
    m_strBackGroundImageFileName = "";
    m_backGroundImageTextureSize = CCSizeZero;
}

// Works in two steps: the node of the old type is taken off and released, then the node of the new
// type is built from the stored colours, opacity and vector. Without a render node the type is not
// even stored, so the call must come after init.
void Layout::setBackGroundColorType(int type) {
    if (m_colorType == type || m_pRenderer == nullptr) return;
    ScopedRetain keep(this);  // as in setBackGroundImageScale9Enabled
    switch (m_colorType) {
        case LAYOUT_COLOR_NONE:
            if (m_pColorRender != nullptr) m_pRenderer->removeChild(m_pColorRender, true);
            CC_SAFE_RELEASE_NULL(m_pColorRender);
            if (m_pGradientRender != nullptr) m_pRenderer->removeChild(m_pGradientRender, true);
            CC_SAFE_RELEASE_NULL(m_pGradientRender);
            break;
        case LAYOUT_COLOR_SOLID:
            if (m_pColorRender != nullptr) m_pRenderer->removeChild(m_pColorRender, true);
            CC_SAFE_RELEASE_NULL(m_pColorRender);
            break;
        case LAYOUT_COLOR_GRADIENT:
            if (m_pGradientRender != nullptr) m_pRenderer->removeChild(m_pGradientRender, true);
            CC_SAFE_RELEASE_NULL(m_pGradientRender);
            break;
        default: break;
    }
    // A value outside the enum is stored too, but matches no case below and so shows no colour.
    m_colorType = type;
    switch (m_colorType) {
        case LAYOUT_COLOR_SOLID:
            holdNode(m_pColorRender, CCLayerColor::create());
            // The node starts with none of this layout's settings, so values given to the setters
            // while another type was active take effect here.
            m_pColorRender->setContentSize(m_size);
            m_pColorRender->setOpacity(static_cast<GLubyte>(m_nCOpacity));
            m_pColorRender->setColor(m_cColor);
            m_pRenderer->addChild(m_pColorRender, -2);
            break;
        case LAYOUT_COLOR_GRADIENT:
            holdNode(m_pGradientRender, CCLayerGradient::create());
            m_pGradientRender->setContentSize(m_size);
            m_pGradientRender->setOpacity(static_cast<GLubyte>(m_nCOpacity));
            m_pGradientRender->setStartColor(m_gStartColor);
            m_pGradientRender->setEndColor(m_gEndColor);
            m_pGradientRender->setVector(m_AlongVector);
            m_pRenderer->addChild(m_pGradientRender, -2);
            break;
        default: break;
    }
}

// Sets the colour of the solid type only. It is stored in any case and reaches the screen at once
// if the solid layer exists, otherwise when setBackGroundColorType creates it.
void Layout::setBackGroundColor(const ccColor3B& color) {
    m_cColor = color;
    if (m_pColorRender != nullptr) m_pColorRender->setColor(color);
}

// This overload serves the gradient type and leaves the solid colour untouched; neither overload
// changes the type.
void Layout::setBackGroundColor(const ccColor3B& startColor, const ccColor3B& endColor) {
    m_gStartColor = startColor;
    if (m_pGradientRender != nullptr) m_pGradientRender->setStartColor(startColor);
    m_gEndColor = endColor;
    if (m_pGradientRender != nullptr) m_pGradientRender->setEndColor(endColor);
}

// One opacity serves both the solid and the gradient layer, so it survives a change between them.
// The layers take it as a byte, so the range is 0 to 255.
void Layout::setBackGroundColorOpacity(int opacity) {
    m_nCOpacity = opacity;
    switch (m_colorType) {
        case LAYOUT_COLOR_SOLID:
            if (m_pColorRender != nullptr) m_pColorRender->setOpacity(static_cast<GLubyte>(opacity));
            break;
        case LAYOUT_COLOR_GRADIENT:
            if (m_pGradientRender != nullptr) m_pGradientRender->setOpacity(static_cast<GLubyte>(opacity));
            break;
        default: break;
    }
}

void Layout::setBackGroundColorVector(const CCPoint& vector) {
    m_AlongVector = vector;
    if (m_pGradientRender != nullptr) m_pGradientRender->setVector(vector);
}

// Tints the background image along with the widget. The solid and gradient layers keep the colours
// set through setBackGroundColor.
void Layout::setColor(const ccColor3B& color) {
    UIWidget::setColor(color);
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pBackGroundImage)) rgba->setColor(color);
}

// Reaches the background image but not the colour layers, whose opacity is the separate
// m_nCOpacity.
void Layout::setOpacity(int opacity) {
    UIWidget::setOpacity(opacity);
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pBackGroundImage)) {
        rgba->setOpacity(static_cast<GLubyte>(opacity));
    }
}

// Only stores the type: the children stay where they are until doLayout runs, either called
// directly or after a change of size.
void Layout::setLayoutType(int type) { m_eLayoutType = type; }

int Layout::getLayoutType() const { return m_eLayoutType; }

const char* Layout::getDescription() const { return "Layout"; }

// Places the children in the layout's own coordinates, with the origin at the lower left and y
// growing upwards. Each arrangement handles just the children that carry its own kind of layout
// parameter.
void Layout::doLayout() {
    if (m_children == nullptr) return;
    const float W = m_size.width;
    const float H = m_size.height;
    // A child's parameter may be replaced while we walk; a snapshot keeps the walk sound.
    CCArray* children = CCArray::createWithArray(m_children);
    CCObject* object = nullptr;
    switch (m_eLayoutType) {
        case LAYOUT_LINEAR_VERTICAL: {
            // The upper limit for the next child, moving down from the top edge. With H = 300, a
            // plain child 40 high with anchor 0.5, top margin 10 and bottom margin 5 gets y = 300
            // - 20 - 10 = 270. Its bottom edge is then at 250, and the next child starts from 245.
            float topBoundary = H;
            CCARRAY_FOREACH(children, object) {
                UIWidget* child = static_cast<UIWidget*>(object);
                LinearLayoutParameter* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
                // A child without a linear parameter keeps its position and takes up no room in
                // the column.
                if (parameter == nullptr) continue;
                const CCSize cs = child->getSize();
                const CCPoint ap = child->getAnchorPoint();
                float x = anchorPart(child, ap.x, cs.width);
                float y = topBoundary - restPart(child, ap.y, cs.height);
                switch (parameter->getGravity()) {
                    case LINEAR_GRAVITY_CENTER_HORIZONTAL: x = centred(child, W, cs.width, ap.x); break;
                    case LINEAR_GRAVITY_RIGHT: x = W - restPart(child, ap.x, cs.width); break;
                    default: break;
                }
                const UIMargin margin = parameter->getMargin();
                // The margins shift the child from the place its gravity gave it, to the right and
                // downwards.
                x += margin.left;
                y -= margin.top;
                child->setPosition(ccp(x, y));
                // Read back from the child, so it must follow setPosition; before that the child
                // would still report its old edge.
                topBoundary = child->getBottomInParent() - margin.bottom;
            }
            break;
        }
        case LAYOUT_LINEAR_HORIZONTAL: {
            // The counterpart of topBoundary, moving right. A first plain child 100 wide with
            // anchor 0.5, left margin 8 and right margin 4 gets x = 50 + 8 = 58. Its right edge is
            // at 108, and the next child starts from 112.
            float leftBoundary = 0.0f;
            CCARRAY_FOREACH(children, object) {
                UIWidget* child = static_cast<UIWidget*>(object);
                LinearLayoutParameter* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
                if (parameter == nullptr) continue;
                const CCSize cs = child->getSize();
                const CCPoint ap = child->getAnchorPoint();
                float x = leftBoundary + anchorPart(child, ap.x, cs.width);
                // Top alignment is the default; the gravity cases below replace y but leave x,
                // which follows from the children before.
                float y = H - restPart(child, ap.y, cs.height);
                switch (parameter->getGravity()) {
                    case LINEAR_GRAVITY_BOTTOM: y = anchorPart(child, ap.y, cs.height); break;
                    case LINEAR_GRAVITY_CENTER_VERTICAL: y = centred(child, H, cs.height, ap.y); break;
                    default: break;
                }
                const UIMargin margin = parameter->getMargin();
                x += margin.left;
                y -= margin.top;
                child->setPosition(ccp(x, y));
                leftBoundary = child->getRightInParent() + margin.right;
            }
            break;
        }
        case LAYOUT_RELATIVE: {
            CCARRAY_FOREACH(children, object) {
                UIWidget* child = static_cast<UIWidget*>(object);
                RelativeLayoutParameter* parameter =
                    dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
                if (parameter == nullptr) continue;
                const CCSize cs = child->getSize();
                const CCPoint ap = child->getAnchorPoint();
                const float ax = anchorPart(child, ap.x, cs.width);
                const float ay = anchorPart(child, ap.y, cs.height);
                const float rx = restPart(child, ap.x, cs.width);
                const float ry = restPart(child, ap.y, cs.height);
                // The starting place is the parent's top left corner. It stands when no case below
                // applies, for instance when the named widget is not found.
                float x = ax;
                float y = H - ry;

                UIWidget* relative = nullptr;
                const char* relativeName = parameter->getRelativeToWidgetName();
                if (relativeName != nullptr && relativeName[0] != '\0') {
                    relative = UIHelper::instance()->seekWidgetByRelativeName(this, relativeName);
                }
                float L = 0, R = 0, T = 0, B = 0;
                UIMargin relativeMargin;
                if (relative != nullptr) {
                    // These are the edges the other widget has at this moment. Children are placed
                    // in order, so one that refers to a sibling should come after it to see the
                    // position from this pass.
                    L = relative->getLeftInParent();
                    R = relative->getRightInParent();
                    T = relative->getTopInParent();
                    B = relative->getBottomInParent();
                    // The margin belongs to the base parameter class, so the other widget's
                    // parameter may be of any kind; without one, the default margin stays.
                    if (LayoutParameter* rp = relative->getLayoutParameter()) relativeMargin = rp->getMargin();
                }
                const UIMargin margin = parameter->getMargin();
                const int align = parameter->getAlign();
                switch (align) {
                    // With W = 200, a plain child 40 wide with anchor 0.5 has rx = 20 and gets x =
                    // 180, so it spans 160 to 200.
                    case RELATIVE_ALIGN_PARENT_RIGHT: x = W - rx; break;
                    case RELATIVE_ALIGN_PARENT_BOTTOM: y = ay; break;
                    case RELATIVE_CENTER_IN_PARENT:
                        x = centred(child, W, cs.width, ap.x);
                        y = centred(child, H, cs.height, ap.y);
                        break;
                    case RELATIVE_CENTER_HORIZONTAL: x = centred(child, W, cs.width, ap.x); break;
                    case RELATIVE_CENTER_VERTICAL: y = centred(child, H, cs.height, ap.y); break;
                    default: break;
                }
                if (relative != nullptr) {
                    // Puts the child edge to edge with the other widget. With L = 100 and T = 200,
                    // a plain child of 40 by 20 with anchor (0.5, 0.5), placed left of it and
                    // aligned at the top, gets x = 100 - 20 = 80 and y = 200 - 10 = 190.
                    switch (align) {
                        case RELATIVE_LOCATION_LEFT_OF_TOPALIGN: x = L - rx; y = T - ry; break;
                        case RELATIVE_LOCATION_LEFT_OF_BOTTOMALIGN: x = L - rx; y = B + ay; break;
                        case RELATIVE_LOCATION_RIGHT_OF_TOPALIGN: x = R + ax; y = T - ry; break;
                        case RELATIVE_LOCATION_RIGHT_OF_BOTTOMALIGN: x = R + ax; y = B + ay; break;
                        case RELATIVE_LOCATION_ABOVE_LEFTALIGN: x = L + ax; y = T + ay; break;
                        case RELATIVE_LOCATION_ABOVE_RIGHTALIGN: x = R - rx; y = T + ay; break;
                        case RELATIVE_LOCATION_BELOW_LEFTALIGN: x = L + ax; y = B - ry; break;
                        case RELATIVE_LOCATION_BELOW_RIGHTALIGN: x = R - rx; y = B - ry; break;
                        default: break;
                    }
                    // Opens a gap between the two facing edges that is the sum of both margins,
                    // not the larger one. In the example above, a left margin of 5 on the other
                    // widget and a right margin of 3 on the child move x from 80 to 72.
                    switch (align) {
                        case RELATIVE_LOCATION_LEFT_OF_TOPALIGN:
                        case RELATIVE_LOCATION_LEFT_OF_CENTER:
                        case RELATIVE_LOCATION_LEFT_OF_BOTTOMALIGN:
                            x -= relativeMargin.left + margin.right;
                            break;
                        case RELATIVE_LOCATION_RIGHT_OF_TOPALIGN:
                        case RELATIVE_LOCATION_RIGHT_OF_CENTER:
                        case RELATIVE_LOCATION_RIGHT_OF_BOTTOMALIGN:
                            x += relativeMargin.right + margin.left;
                            break;
                        case RELATIVE_LOCATION_ABOVE_LEFTALIGN:
                        case RELATIVE_LOCATION_ABOVE_CENTER:
                        case RELATIVE_LOCATION_ABOVE_RIGHTALIGN:
                            y += relativeMargin.top + margin.bottom;
                            break;
                        case RELATIVE_LOCATION_BELOW_LEFTALIGN:
                        case RELATIVE_LOCATION_BELOW_CENTER:
                        case RELATIVE_LOCATION_BELOW_RIGHTALIGN:
                            y -= relativeMargin.bottom + margin.top;
                            break;
                        default: break;
                    }
                }
                child->setPosition(ccp(x, y));
            }
            break;
        }
        // LAYOUT_ABSOLUTE ends up here, and the children keep the positions they were given.
        default: break;
    }
}

// UIWidget.h: the base of every GUI widget. A widget is a reference-counted object,
// not a node: it keeps a tree of child widgets and owns one render node through
// which it is drawn, each child's render node a child of its parent's. It adds to
// the node tree enabled, bright and touch state, sizes and positions that may be
// fractions of the parent's size, names and tags, a layout parameter and the
// listeners of its touch events.
#ifndef EXTENSIONS_GUI_UIWIDGET_H
#define EXTENSIONS_GUI_UIWIDGET_H

#include <string>

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "base/ccTypes.h"

class CCAction;
class CCActionManager;
class CCArray;
class CCNode;
class CCScheduler;
class LayoutParameter;

enum BrightStyle {
    BRIGHT_NONE = -1,
    BRIGHT_NORMAL = 0,
    BRIGHT_HIGHLIGHT = 1,
};

enum WidgetType {
    WidgetTypeWidget = 0,
    WidgetTypeContainer = 1,
};

enum TextureResType {
    UI_TEX_TYPE_LOCAL = 0,  // an image file name
    UI_TEX_TYPE_PLIST = 1,  // a frame already in the sprite-frame cache
};

enum TouchEventType {
    TOUCH_EVENT_BEGAN = 0,
    TOUCH_EVENT_MOVED = 1,
    TOUCH_EVENT_ENDED = 2,
    TOUCH_EVENT_CANCELED = 3,
};

enum SizeType {
    SIZE_ABSOLUTE = 0,
    SIZE_PERCENT = 1,
};

enum PositionType {
    POSITION_ABSOLUTE = 0,
    POSITION_PERCENT = 1,
};

typedef void (CCObject::*SEL_TouchEvent)(CCObject*, TouchEventType);
#define toucheventselector(_SELECTOR) (SEL_TouchEvent)(&_SELECTOR)

class UIWidget : public CCObject {
public:
    UIWidget();
    // Gives back the script handler it still keeps.
    ~UIWidget() override;

    // Autoreleased, or null.
    static UIWidget* create();

    virtual void setEnabled(bool enabled);
    virtual void setTouchEnabled(bool enabled);
    // False for null or a widget that already has a parent.
    virtual bool addChild(UIWidget* child);
    // Whether UIWidget::addChild would take the child (said in the log when it is
    // this widget or above it, or would nest too deep); nothing changes.
    bool canAddChild(UIWidget* child);
    // False for null or a widget that is not a child; the child may be destroyed.
    virtual bool removeChild(UIWidget* child);
    virtual void removeFromParent();
    virtual void removeAllChildren();
    virtual void reorderChild(UIWidget* child);
    // The widget's own array (null before init).
    virtual CCArray* getChildren();
    virtual void setAnchorPoint(const CCPoint& pt);
    virtual void setScale(float fScale);
    virtual void setScaleX(float fScaleX);
    virtual void setScaleY(float fScaleY);
    virtual void setFlipX(bool flipX);
    virtual bool isFlipX();
    virtual void setFlipY(bool flipY);
    virtual bool isFlipY();
    virtual void setColor(const ccColor3B& color);
    virtual const ccColor3B& getColor();
    virtual void setOpacity(int opacity);
    virtual int getOpacity();
    virtual bool isCascadeOpacityEnabled();
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual bool isCascadeColorEnabled();
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCActionManager* getActionManager();
    // handleState: 0 began, 1 moved, 2 ended. The base passes it up to the root.
    virtual void checkChildInfo(int handleState, UIWidget* sender, const CCPoint& touchPoint);
    virtual void setSize(const CCSize& size);
    virtual void setSizePercent(const CCPoint& percent);
    virtual bool hitTest(const CCPoint& pt);
    virtual bool onTouchBegan(const CCPoint& touchPoint);
    virtual void onTouchMoved(const CCPoint& touchPoint);
    virtual void onTouchEnded(const CCPoint& touchPoint);
    virtual void onTouchCancelled(const CCPoint& touchPoint);
    virtual void onTouchLongClicked(const CCPoint& touchPoint);
    virtual void ignoreContentAdaptWithSize(bool ignore);
    virtual CCNode* getVirtualRenderer();
    virtual const CCSize& getContentSize();
    virtual const char* getDescription() const;
    virtual void onEnter();
    virtual void onExit();

protected:
    virtual void onSizeChanged();
    // Both build a widget once. Called again on a built widget (scripts reach
    // them) they change nothing: its render node and children are in use, and
    // building anew would drop them while the tree still points at them.
    virtual bool init();
    virtual void initRenderer();
    virtual void onPressStateChangedToNormal();
    virtual void onPressStateChangedToPressed();
    virtual void onPressStateChangedToDisabled();
    virtual void releaseResources();

public:
    bool isEnabled() const { return m_bEnabled; }
    bool isTouchEnabled() const { return m_bTouchEnabled; }
    void setVisible(bool visible);
    bool isVisible() const { return m_bVisible; }
    void setBright(bool bright);
    bool isBright() const { return m_bBright; }
    void setBrightStyle(int style);
    int getBrightStyle() const { return m_nBrightStyle; }
    void setFocused(bool fucosed);
    bool isFocused() const { return m_bFocus; }
    void setZOrder(int z);
    int getZOrder() const { return m_nWidgetZOrder; }

    float getLeftInParent();
    float getBottomInParent();
    float getRightInParent();
    float getTopInParent();

    UIWidget* getChildByName(const char* name);
    UIWidget* getChildByTag(int tag);
    void disableUpdate();

    CCNode* getRenderer() { return m_pRenderer; }
    void addRenderer(CCNode* renderer, int zOrder);
    void removeRenderer(CCNode* renderer, bool cleanup);

    void setParent(UIWidget* parent) { m_pWidgetParent = parent; }
    UIWidget* getParent() { return m_pWidgetParent; }

    // Replaces the native receiver; called as (widget, touch event type).
    void addTouchEventListener(CCObject* target, SEL_TouchEvent selector);

    void setPosition(const CCPoint& pos);
    void setPositionPercent(const CCPoint& percent);
    const CCPoint& getPosition();
    const CCPoint& getPositionPercent() { return m_positionPercent; }
    void setPositionType(int type) { m_ePositionType = type; }
    int getPositionType() const { return m_ePositionType; }
    const CCPoint& getAnchorPoint() { return m_anchorPoint; }

    float getScale();
    float getScaleX();
    float getScaleY();
    void setRotation(float rotation);
    float getRotation();
    void setRotationX(float rotationX);
    float getRotationX();
    void setRotationY(float rotationY);
    float getRotationY();
    void setBlendFunc(ccBlendFunc blendFunc);

    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);

    bool clippingParentAreaContainPoint(const CCPoint& pt);
    bool isAffectByClipping() const { return m_bAffectByClipping; }
    virtual void didNotSelectSelf();

    const CCPoint& getTouchStartPos() { return m_touchStartPos; }
    const CCPoint& getTouchMovePos() { return m_touchMovePos; }
    const CCPoint& getTouchEndPos() { return m_touchEndPos; }

    void setTag(int tag) { m_nWidgetTag = tag; }
    int getTag() const { return m_nWidgetTag; }
    void setName(const char* name);
    const char* getName() const { return m_strName.c_str(); }
    int getWidgetType() const { return m_WidgetType; }
    void setActionTag(int tag) { m_nActionTag = tag; }
    int getActionTag() const { return m_nActionTag; }

    const CCSize& getSize() const { return m_size; }
    const CCSize& getCustomSize() const { return m_customSize; }
    const CCPoint& getSizePercent() const { return m_sizePercent; }
    void setSizeType(int type) { m_eSizeType = type; }
    int getSizeType() const { return m_eSizeType; }
    bool isIgnoreContentAdaptWithSize() const { return m_bIgnoreSize; }

    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() { return m_pLayoutParameter; }

    CCPoint getWorldPosition();
    CCPoint convertToWorldSpace(const CCPoint& pt);

    void setUpdateEnabled(bool enable);
    bool isUpdateEnabled() const { return m_bUpdateEnabled; }
    bool isRunning() const { return m_bIsRunning; }

    // Drops the handler kept before (the script engine releases it).
    void registerEventScript(int nHandler);
    void unregisterEventScript();
    int getScriptHandler() const { return m_nScriptHandler; }

    // Older names, kept for the scripts.
    void setTouchEnable(bool enabled, bool containChildren = false);
    void setBright(bool bright, bool containChild);
    void disable(bool containChildren = false);
    void active(bool containChildren = false);
    bool isActive() const { return isBright(); }
    CCRect getRect();
    CCNode* getValidNode() { return getVirtualRenderer(); }
    CCNode* getContainerNode() { return getRenderer(); }
    void setWidgetZOrder(int z) { setZOrder(z); }
    int getWidgetZOrder() const { return getZOrder(); }
    void setWidgetTag(int tag) { setTag(tag); }
    int getWidgetTag() const { return getTag(); }
    void setWidgetParent(UIWidget* parent) { setParent(parent); }
    UIWidget* getWidgetParent() { return getParent(); }
    float getRelativeLeftPos() { return getLeftInParent(); }
    float getRelativeBottomPos() { return getBottomInParent(); }
    float getRelativeRightPos() { return getRightInParent(); }
    float getRelativeTopPos() { return getTopInParent(); }
    void addCCNode(CCNode* node) { addRenderer(node, 0); }
    // Removes the nodes added with addCCNode (those at z order 0 that are not
    // render nodes of child widgets).
    void removeCCNode(bool cleanup);
    bool removeChild(UIWidget* child, bool cleanup);
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildrenAndCleanUp(bool cleanup);

protected:
    void updateSizeAndPosition();
    void pushDownEvent();
    void moveEvent();
    void releaseUpEvent();
    void cancelUpEvent();
    void longClickEvent();
    // The native receiver (when given a touch event type) and then the script.
    void raiseEvent(int touchEventType, const char* scriptEventName);
    // Runs the script handler with the event name; the widget stays alive meanwhile.
    void executeScriptEvent(const char* eventName);
    void insertChildByZOrder(UIWidget* child);
    // A widget taken off its parent stops its updates and those of its
    // descendants (the scheduler would keep them alive, and updating), and
    // starts again those that were on when it is added to a parent.
    void suspendUpdate();
    void resumeUpdate();
    CCSize parentSize();
    // The first steps of init: the children array and the render node (false
    // when initRenderer made none).
    bool initChildrenAndRenderer();
    // For the widgets with a nine-slice mode, which always take the set size
    // while it is on: switching it on stops ignoring the set size and keeps the
    // widget's choice in *prevIgnoreSize, switching it off brings the choice back.
    void adaptSizeToScale9(bool scale9, bool* prevIgnoreSize);
    // Their ignoreContentAdaptWithSize: refused while nine-slice is on, else
    // applied and kept as the choice.
    void ignoreContentAdaptUnlessScale9(bool scale9, bool ignore, bool* prevIgnoreSize);

    bool m_bEnabled;
    bool m_bVisible;
    bool m_bBright;
    bool m_bTouchEnabled;
    bool m_bTouchPassed;
    bool m_bFocus;
    int m_nWidgetZOrder;
    CCPoint m_anchorPoint;
    UIWidget* m_pWidgetParent;
    int m_nBrightStyle;
    bool m_bUpdateEnabled;
    // Taken off its parent with its updates on: they come back when it is added again.
    bool m_bUpdateSuspended;
    CCNode* m_pRenderer;
    CCPoint m_touchStartPos;
    CCPoint m_touchMovePos;
    CCPoint m_touchEndPos;
    CCObject* m_pTouchEventListener;
    SEL_TouchEvent m_pfnTouchEventSelector;
    int m_nScriptHandler;
    int m_nWidgetTag;
    std::string m_strName;
    int m_WidgetType;
    int m_nActionTag;
    CCSize m_size;
    CCSize m_customSize;
    LayoutParameter* m_pLayoutParameter;
    bool m_bIgnoreSize;
    CCArray* m_children;
    bool m_bAffectByClipping;
    CCScheduler* m_pScheduler;
    int m_eSizeType;
    CCPoint m_sizePercent;
    int m_ePositionType;
    CCPoint m_positionPercent;
    bool m_bIsRunning;
    // Counts the switches of render nodes (nine-slice on or off): a handler of
    // a node one switch takes off may switch again, and the switch asked last
    // stands; the one it overtook stops there.
    unsigned int m_uRendererSwitches = 0;

private:
    // The widget whose children array holds this one: the parent, and while
    // the parent takes it off, the parent still (the parent link is gone by
    // then). Answers "is it a child?" without a walk through the siblings.
    UIWidget* m_pHolder = nullptr;
};

#endif  // EXTENSIONS_GUI_UIWIDGET_H

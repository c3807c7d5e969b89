// CCLayer.h: layers, the nodes that receive input (touches, keypad, accelerometer,
// also through script handlers), and the drawing layers built on them: a solid
// colour, a four-corner gradient, and a multiplex showing one of several layers.
#ifndef ENGINE_LAYERS_SCENES_CCLAYER_H
#define ENGINE_LAYERS_SCENES_CCLAYER_H

#include <cstdarg>
#include <vector>

#include "base/ccTypes.h"
#include "input/CCAccelerometerDelegate.h"
#include "input/CCGamepadDispatcher.h"
#include "input/CCKeyboardDispatcher.h"
#include "input/CCKeypadDelegate.h"
#include "input/CCMouseDispatcher.h"
#include "input/CCTouchDelegateProtocol.h"
#include "nodes/CCNodeRGBA.h"
#include "textures/CCProtocols.h"

class CCDirector;

class CCArray;
class CCScriptHandlerEntry;
class CCTouchScriptHandlerEntry;

class CCLayer : public CCNode,
                public CCTouchDelegate,
                public CCAccelerometerDelegate,
                public CCKeypadDelegate,
                public CCKeyboardDelegate,
                public CCMouseDelegate,
                public CCGamepadDelegate {
public:
    CCLayer();
    ~CCLayer() override;

    // Autoreleased, or null.
    static CCLayer* create();
    // Takes the director's window size.
    bool init() override;

    void onEnter() override;
    void onExit() override;
    void onEnterTransitionDidFinish() override;

    // Without a script engine a layer claims every touch that begins.
    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) override;
    void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) override;
    void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) override;
    void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) override;
    void didAccelerate(CCAcceleration* pAccelerationValue) override;

    virtual void registerWithTouchDispatcher();
    // The entry takes effect the next time the layer registers for touches.
    virtual void registerScriptTouchHandler(int nHandler, bool bIsMultiTouches = false,
                                            int nPriority = 0, bool bSwallowsTouches = false);
    virtual void unregisterScriptTouchHandler();

    virtual bool isTouchEnabled();
    virtual void setTouchEnabled(bool value);
    virtual void setTouchMode(int mode);
    virtual int getTouchMode();
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority();
    virtual bool isAccelerometerEnabled();
    virtual void setAccelerometerEnabled(bool value);
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeypadEnabled();
    virtual void setKeypadEnabled(bool value);
    void keyBackClicked() override;
    void keyMenuClicked() override;

    void registerScriptKeypadHandler(int nHandler);
    void unregisterScriptKeypadHandler();

    // Every key, the mouse beyond touch 0, and gamepads, while enabled and running
    // (like the keypad), to the script handler registered for them.
    virtual bool isKeyboardEnabled() { return m_bKeyboardEnabled; }
    virtual void setKeyboardEnabled(bool value);
    virtual bool isMouseEnabled() { return m_bMouseEnabled; }
    virtual void setMouseEnabled(bool value);
    virtual bool isGamepadEnabled() { return m_bGamepadEnabled; }
    virtual void setGamepadEnabled(bool value);
    void keyboardEvent(const CCKeyboardEvent& event) override;
    void mouseEvent(const CCMouseEvent& event) override;
    void gamepadEvent(const CCGamepadEvent& event) override;
    void registerScriptKeyboardHandler(int nHandler);
    void unregisterScriptKeyboardHandler();
    void registerScriptMouseHandler(int nHandler);
    void unregisterScriptMouseHandler();
    void registerScriptGamepadHandler(int nHandler);
    void unregisterScriptGamepadHandler();
    CCScriptHandlerEntry* getScriptKeyboardHandlerEntry() { return m_pScriptKeyboardHandlerEntry; }
    CCScriptHandlerEntry* getScriptMouseHandlerEntry() { return m_pScriptMouseHandlerEntry; }
    CCScriptHandlerEntry* getScriptGamepadHandlerEntry() { return m_pScriptGamepadHandlerEntry; }
    void registerScriptAccelerateHandler(int nHandler);
    void unregisterScriptAccelerateHandler();

    CCTouchScriptHandlerEntry* getScriptTouchHandlerEntry() { return m_pScriptTouchHandlerEntry; }
    CCScriptHandlerEntry* getScriptKeypadHandlerEntry() { return m_pScriptKeypadHandlerEntry; }
    CCScriptHandlerEntry* getScriptAccelerateHandlerEntry() {
        return m_pScriptAccelerateHandlerEntry;
    }

protected:
    bool m_bTouchEnabled;
    bool m_bAccelerometerEnabled;
    bool m_bKeypadEnabled;
    bool m_bKeyboardEnabled = false;
    bool m_bMouseEnabled = false;
    bool m_bGamepadEnabled = false;

private:
    // Registers again with the touch mode and priority now set, when touch is on.
    void reregisterWithTouchDispatcher();
    // Clears the accelerometer's receiver when it is this layer.
    void releaseAccelerometer(CCDirector* director);
    // Joins or leaves the keyboard, mouse and gamepad dispatchers that are enabled.
    void registerDesktopInput(CCDirector* director, bool join);

    CCScriptHandlerEntry* m_pScriptKeyboardHandlerEntry = nullptr;
    CCScriptHandlerEntry* m_pScriptMouseHandlerEntry = nullptr;
    CCScriptHandlerEntry* m_pScriptGamepadHandlerEntry = nullptr;

    CCTouchScriptHandlerEntry* m_pScriptTouchHandlerEntry;
    CCScriptHandlerEntry* m_pScriptKeypadHandlerEntry;
    CCScriptHandlerEntry* m_pScriptAccelerateHandlerEntry;
    int m_nTouchPriority;
    int m_eTouchMode;
};

// A layer with colour and opacity that may cascade to its children.
class CCLayerRGBA : public CCLayer, public CCRGBAProtocol {
public:
    CCLayerRGBA();
    ~CCLayerRGBA() override;

    static CCLayerRGBA* create();
    bool init() override;

    GLubyte getOpacity() override;
    GLubyte getDisplayedOpacity() override;
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    bool isCascadeOpacityEnabled() override;
    void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) override;

    const ccColor3B& getColor() override;
    const ccColor3B& getDisplayedColor() override;
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    bool isCascadeColorEnabled() override;
    void setCascadeColorEnabled(bool cascadeColorEnabled) override;

    void setOpacityModifyRGB(bool bValue) override { (void)bValue; }
    bool isOpacityModifyRGB() override { return false; }

protected:
    GLubyte _displayedOpacity;
    GLubyte _realOpacity;
    ccColor3B _displayedColor;
    ccColor3B _realColor;
    bool _cascadeOpacityEnabled;
    bool _cascadeColorEnabled;
};

// A solid coloured rectangle the size of the layer.
class CCLayerColor : public CCLayerRGBA, public CCBlendProtocol {
public:
    CCLayerColor();
    ~CCLayerColor() override;

    static CCLayerColor* create();
    static CCLayerColor* create(const ccColor4B& color, GLfloat width, GLfloat height);
    static CCLayerColor* create(const ccColor4B& color);

    bool init() override;
    virtual bool initWithColor(const ccColor4B& color, GLfloat width, GLfloat height);
    virtual bool initWithColor(const ccColor4B& color);

    void draw() override;
    void setContentSize(const CCSize& size) override;

    void changeWidth(GLfloat w);
    void changeHeight(GLfloat h);
    void changeWidthAndHeight(GLfloat w, GLfloat h);

    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override;

    void setColor(const ccColor3B& color) override;
    void setOpacity(GLubyte opacity) override;
    // What a cascading parent passes on is drawn too, not only stored.
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;

    // The four corners' vertices and colours, as drawn (for tests and subclasses).
    const ccVertex2F* getSquareVertices() const { return m_pSquareVertices; }
    const ccColor4F* getSquareColors() const { return m_pSquareColors; }
    // True when its four corners have one colour (not a gradient's).
    bool isOneColour() const;

protected:
    virtual void updateColor();

    ccVertex2F m_pSquareVertices[4];
    ccColor4F m_pSquareColors[4];
    ccBlendFunc m_tBlendFunc;
};

// A gradient from the layer's colour (the start) to an end colour along a vector.
class CCLayerGradient : public CCLayerColor {
public:
    CCLayerGradient();
    ~CCLayerGradient() override;

    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end);
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);
    static CCLayerGradient* create();

    bool init() override;
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end);
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);
    using CCLayerColor::initWithColor;

    virtual const ccColor3B& getStartColor();
    virtual void setStartColor(const ccColor3B& color);
    virtual const ccColor3B& getEndColor();
    virtual void setEndColor(const ccColor3B& color);
    virtual GLubyte getStartOpacity();
    virtual void setStartOpacity(GLubyte o);
    virtual GLubyte getEndOpacity();
    virtual void setEndOpacity(GLubyte o);
    virtual const CCPoint& getVector();
    virtual void setVector(const CCPoint& alongVector);
    virtual void setCompressedInterpolation(bool bCompressedInterpolation);
    virtual bool isCompressedInterpolation();

protected:
    void updateColor() override;
    // Logs a vector with an infinite or NaN coordinate: it gives no gradient.
    static void warnIfNoDirection(const char* call, const CCPoint& v);

    ccColor3B m_startColor;
    ccColor3B m_endColor;
    GLubyte m_cStartOpacity;
    GLubyte m_cEndOpacity;
    CCPoint m_AlongVector;
    bool m_bCompressedInterpolation;
};

// Holds several layers and shows one of them at a time.
class CCLayerMultiplex : public CCLayer {
public:
    CCLayerMultiplex();
    ~CCLayerMultiplex() override;

    // No layers yet.
    static CCLayerMultiplex* create();
    // A null-terminated list; the first must not be null.
    static CCLayerMultiplex* create(CCLayer* layer, ...);
    static CCLayerMultiplex* createWithLayer(CCLayer* layer);
    static CCLayerMultiplex* createWithArray(CCArray* arrayOfLayers);

    bool initWithLayers(CCLayer* layer, va_list params);
    bool initWithArray(CCArray* arrayOfLayers);

    void addLayer(CCLayer* layer);
    // An index that names no layer is ignored. A switch that the leaving
    // layer's handlers ask for meanwhile wins.
    void switchTo(unsigned int n);
    // As switchTo, and the layer shown until now is released; its place stays
    // empty so that the other indices keep their layers.
    void switchToAndReleaseMe(unsigned int n);

    unsigned int getEnabledLayer() const { return m_nEnabledLayer; }
    // Places, empty ones included.
    unsigned int getLayerCount() const { return static_cast<unsigned int>(m_layers.size()); }

protected:
    // Adds the enabled layer, unless it is a child already.
    void showEnabledLayer();

    unsigned int m_nEnabledLayer;
    // Retained; a released place holds null.
    std::vector<CCLayer*> m_layers;
};

// Its draw() queues its rectangle, or draws it through the state cache.
template <>
struct ccDrawOnlyQueues<CCLayerColor> : std::true_type {};

#endif  // ENGINE_LAYERS_SCENES_CCLAYER_H

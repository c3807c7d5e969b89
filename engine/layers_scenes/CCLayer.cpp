// CCLayer.cpp: input registration and script events of layers, colour cascading,
// and the colour, gradient and multiplex layers.
#include "layers_scenes/CCLayer.h"

#include <cmath>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCScopedRetain.h"
#include "director/CCDirector.h"
#include "input/CCKeypadDispatcher.h"
#include "input/CCTouchDispatcher.h"
#include "platform/CCAccelerometer.h"
#include "script_support/CCScriptSupport.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"

// Ties a node's input to its time on the stage: the enable flags are remembered while it is off
// it, entering registers with the director's dispatchers for those that are set, and exiting
// unregisters. A setter called while running changes flag and registration together, so the exit
// can trust the flags. Incoming events are handed on to the script engine. The colour layers keep
// a real colour and opacity beside the displayed ones scaled by the parent, and turn the displayed
// values into corner colours for a four-vertex quad. The multiplex retains a list of layers and
// keeps at most the enabled one as its child.
CCLayer::CCLayer()
    : m_bTouchEnabled(false),
      m_bAccelerometerEnabled(false),
      m_bKeypadEnabled(false),
      m_pScriptTouchHandlerEntry(nullptr),
      m_pScriptKeypadHandlerEntry(nullptr),
      m_pScriptAccelerateHandlerEntry(nullptr),
      m_nTouchPriority(0),
      m_eTouchMode(kCCTouchesAllAtOnce) {
    // The position places the layer's lower left corner, while scaling and rotation still turn
    // about the anchor at its centre.
    CCNode::ignoreAnchorPointForPosition(true);
    CCNode::setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCLayer::~CCLayer() {
    // An entry is null unless a script registered a handler; the releases balance the retains made
    // at registration.
    CC_SAFE_RELEASE(m_pScriptTouchHandlerEntry);
    CC_SAFE_RELEASE(m_pScriptKeypadHandlerEntry);
    CC_SAFE_RELEASE(m_pScriptAccelerateHandlerEntry);
    CC_SAFE_RELEASE(m_pScriptKeyboardHandlerEntry);
    CC_SAFE_RELEASE(m_pScriptMouseHandlerEntry);
    CC_SAFE_RELEASE(m_pScriptGamepadHandlerEntry);
}

CCLayer* CCLayer::create() {
    CCLayer* layer = new CCLayer();
    return autoreleasedOrDeleted(layer, layer->init());
}

// May run again on a layer in use. It fails without a director, before anything has been changed.
bool CCLayer::init() {
    CCDirector* director = CCDirector::sharedDirector();
    if (director == nullptr) return false;
    setContentSize(director->getWinSize());
    // Initialised again while running, the layer also leaves the touch
    // dispatcher and the accelerometer it registered with: its exit would no
    // longer unregister it.
    setTouchEnabled(false);
    if (m_bAccelerometerEnabled && m_stage.isRunning()) releaseAccelerometer(director);
    // Cleared directly, not through setAccelerometerEnabled, which would take the receiver away
    // from whichever layer holds it.
    m_bAccelerometerEnabled = false;
    return true;
}

// Picks the kind of delegate: a script touch handler decides if there is one, otherwise the touch
// mode does. Both setTouchEnabled and onEnter come here, and so does the dispatcher when it
// carries out a delayed registration.
void CCLayer::registerWithTouchDispatcher() {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher == nullptr) return;
    if (m_pScriptTouchHandlerEntry != nullptr) {
        if (m_pScriptTouchHandlerEntry->isMultiTouches()) {
            // A standard delegate is added with priority 0 here and below; neither the handler's
            // priority nor m_nTouchPriority reaches it.
            dispatcher->addStandardDelegate(this, 0);
        } else {
            dispatcher->addTargetedDelegate(this, m_pScriptTouchHandlerEntry->getPriority(),
                                            m_pScriptTouchHandlerEntry->getSwallowsTouches());
        }
    } else if (m_eTouchMode == kCCTouchesOneByOne) {
        // One-by-one layers without a script handler swallow the touches they claim, so delegates
        // after them do not see those touches.
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
    } else {
        dispatcher->addStandardDelegate(this, 0);
    }
}

// Stores the handler without telling the dispatcher. Its mode, priority and swallowing are read in
// registerWithTouchDispatcher, so it has to be set before touches are enabled or the layer enters,
// or be followed by a new registration.
void CCLayer::registerScriptTouchHandler(int nHandler, bool bIsMultiTouches, int nPriority,
                                         bool bSwallowsTouches) {
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry =
        CCTouchScriptHandlerEntry::create(nHandler, bIsMultiTouches, nPriority, bSwallowsTouches);
    // Keeps the entry beyond the current autorelease pool; unregisterScriptTouchHandler or the
    // destructor gives this reference back.
    m_pScriptTouchHandlerEntry->retain();
}

void CCLayer::unregisterScriptTouchHandler() { CC_SAFE_RELEASE_NULL(m_pScriptTouchHandlerEntry); }

void CCLayer::registerScriptKeypadHandler(int nHandler) {
    // Drops the previous entry first, so that registering twice does not leak it.
    unregisterScriptKeypadHandler();
    m_pScriptKeypadHandlerEntry = CCScriptHandlerEntry::create(nHandler);
    m_pScriptKeypadHandlerEntry->retain();
}

void CCLayer::unregisterScriptKeypadHandler() {
    CC_SAFE_RELEASE_NULL(m_pScriptKeypadHandlerEntry);
}

void CCLayer::registerScriptAccelerateHandler(int nHandler) {
    unregisterScriptAccelerateHandler();
    m_pScriptAccelerateHandlerEntry = CCScriptHandlerEntry::create(nHandler);
    m_pScriptAccelerateHandlerEntry->retain();
}

void CCLayer::unregisterScriptAccelerateHandler() {
    CC_SAFE_RELEASE_NULL(m_pScriptAccelerateHandlerEntry);
}

bool CCLayer::isTouchEnabled() { return m_bTouchEnabled; }

// Off the stage only the flag changes, and onEnter registers later. An unchanged flag returns
// early, which keeps a running layer from being added twice.
void CCLayer::setTouchEnabled(bool enabled) {
    if (m_bTouchEnabled == enabled) return;
    m_bTouchEnabled = enabled;
    if (!m_stage.isRunning()) return;
    if (enabled) {
        CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
        if (dispatcher != nullptr && dispatcher->isLocked()) {
            // Switched off earlier in this dispatch and changed since: the new
            // registration, not the first one, serves the next touches.
            dispatcher->reregisterDelegate(this, [this] { registerWithTouchDispatcher(); });
        } else {
            registerWithTouchDispatcher();
        }
    } else {
        CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
        if (dispatcher != nullptr) dispatcher->removeDelegate(this);
    }
}

void CCLayer::setTouchMode(int mode) {
    if (m_eTouchMode == mode) return;
    m_eTouchMode = mode;
    reregisterWithTouchDispatcher();
}

int CCLayer::getTouchMode() { return m_eTouchMode; }

// Matters for a one-by-one layer without a script handler, the one case in which
// registerWithTouchDispatcher reads it.
void CCLayer::setTouchPriority(int priority) {
    if (m_nTouchPriority == priority) return;
    m_nTouchPriority = priority;
    reregisterWithTouchDispatcher();
}

// Makes a changed mode or priority take effect on a layer already registered. With touches
// disabled there is nothing to renew, because the next registration reads the new values anyway.
void CCLayer::reregisterWithTouchDispatcher() {
    if (!m_bTouchEnabled) return;
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher != nullptr && dispatcher->isLocked() && m_stage.isRunning()) {
        // Inside a touch call a removal and an add cancel out, and the layer would
        // keep its old mode or priority for good: the dispatcher puts the new
        // registration in place after the dispatch.
        dispatcher->reregisterDelegate(this, [this] { registerWithTouchDispatcher(); });
        return;
    }
    // Off and on again is a removal and a fresh add while running; off the stage the two calls
    // merely flip the flag and back.
    setTouchEnabled(false);
    setTouchEnabled(true);
}

int CCLayer::getTouchPriority() { return m_nTouchPriority; }

bool CCLayer::isAccelerometerEnabled() { return m_bAccelerometerEnabled; }

void CCLayer::setAccelerometerEnabled(bool enabled) {
    if (m_bAccelerometerEnabled == enabled) return;
    m_bAccelerometerEnabled = enabled;
    if (!m_stage.isRunning()) return;
    CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer();
    if (accelerometer != nullptr) accelerometer->setDelegate(enabled ? this : nullptr);
}

// The interval is not stored: a call made while the accelerometer is disabled or the layer is off
// the stage has no effect and has to be repeated after entering.
void CCLayer::setAccelerometerInterval(double interval) {
    if (!m_bAccelerometerEnabled || !m_stage.isRunning()) return;
    CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer();
    if (accelerometer != nullptr) accelerometer->setAccelerometerInterval(static_cast<float>(interval));
}

namespace {

// Enables or disables one kind of a running layer's input with its dispatcher.
template <class Dispatcher, class Delegate>
void joinDispatcher(Dispatcher* dispatcher, Delegate* delegate, bool join) {
    // The director may have no dispatcher of this kind; the layer's flag is then set without any
    // registration behind it.
    if (dispatcher == nullptr) return;
    if (join) {
        dispatcher->addDelegate(delegate);
    } else {
        dispatcher->removeDelegate(delegate);
    }
}

// The engine a layer's touches and accelerometer readings go to: none unless
// the layer registered a script handler for them.
CCScriptEngineProtocol* scriptEngineFor(ccScriptType kind) {
    // Null also when a script type is set but no engine is running, so callers need just the one
    // test.
    return kind != kScriptTypeNone ? currentScriptEngine() : nullptr;
}

// Takes the pointer by reference so that the layer's own member is replaced. The old entry is
// released before the new one is created and retained.
void replaceHandler(CCScriptHandlerEntry*& entry, int nHandler) {
    CC_SAFE_RELEASE_NULL(entry);
    entry = CCScriptHandlerEntry::create(nHandler);
    entry->retain();
}

}  // namespace

bool CCLayer::isKeypadEnabled() { return m_bKeypadEnabled; }

// Follows the pattern shared by the keypad, keyboard, mouse and gamepad setters: skip an unchanged
// value, remember the flag, and touch the dispatcher only while running.
void CCLayer::setKeypadEnabled(bool enabled) {
    if (m_bKeypadEnabled == enabled) return;
    m_bKeypadEnabled = enabled;
    if (!m_stage.isRunning()) return;
    joinDispatcher(CCDirector::sharedDirector()->getKeypadDispatcher(), this, enabled);
}

void CCLayer::setKeyboardEnabled(bool enabled) {
    if (m_bKeyboardEnabled == enabled) return;
    m_bKeyboardEnabled = enabled;
    if (!m_stage.isRunning()) return;
    // Converted to the one delegate base first, so that joinDispatcher is instantiated for that
    // type instead of CCLayer, which has several delegate bases.
    CCKeyboardDelegate* self = this;
    joinDispatcher(CCDirector::sharedDirector()->getKeyboardDispatcher(), self, enabled);
}

void CCLayer::setMouseEnabled(bool enabled) {
    if (m_bMouseEnabled == enabled) return;
    m_bMouseEnabled = enabled;
    if (!m_stage.isRunning()) return;
    CCMouseDelegate* self = this;
    joinDispatcher(CCDirector::sharedDirector()->getMouseDispatcher(), self, enabled);
}

void CCLayer::setGamepadEnabled(bool enabled) {
    if (m_bGamepadEnabled == enabled) return;
    m_bGamepadEnabled = enabled;
    if (!m_stage.isRunning()) return;
    CCGamepadDelegate* self = this;
    joinDispatcher(CCDirector::sharedDirector()->getGamepadDispatcher(), self, enabled);
}

// Serves both onEnter and onExit, with join telling them apart, so the same flags choose what is
// registered and what is removed.
void CCLayer::registerDesktopInput(CCDirector* director, bool join) {
    CCKeyboardDelegate* keys = this;
    CCMouseDelegate* mouse = this;
    CCGamepadDelegate* pads = this;
    if (m_bKeyboardEnabled) joinDispatcher(director->getKeyboardDispatcher(), keys, join);
    if (m_bMouseEnabled) joinDispatcher(director->getMouseDispatcher(), mouse, join);
    if (m_bGamepadEnabled) joinDispatcher(director->getGamepadDispatcher(), pads, join);
}

void CCLayer::registerScriptKeyboardHandler(int nHandler) {
    replaceHandler(m_pScriptKeyboardHandlerEntry, nHandler);
}
void CCLayer::unregisterScriptKeyboardHandler() { CC_SAFE_RELEASE_NULL(m_pScriptKeyboardHandlerEntry); }
void CCLayer::registerScriptMouseHandler(int nHandler) { replaceHandler(m_pScriptMouseHandlerEntry, nHandler); }
void CCLayer::unregisterScriptMouseHandler() { CC_SAFE_RELEASE_NULL(m_pScriptMouseHandlerEntry); }
void CCLayer::registerScriptGamepadHandler(int nHandler) {
    replaceHandler(m_pScriptGamepadHandlerEntry, nHandler);
}
void CCLayer::unregisterScriptGamepadHandler() { CC_SAFE_RELEASE_NULL(m_pScriptGamepadHandlerEntry); }

// Needs both an engine and a registered handler; otherwise the event is dropped. The mouse and
// gamepad events below follow the same rule.
void CCLayer::keyboardEvent(const CCKeyboardEvent& event) {
    CCScriptEngineProtocol* engine = currentScriptEngine();
    if (engine != nullptr && m_pScriptKeyboardHandlerEntry != nullptr) {
        engine->executeLayerKeyboardEvent(this, event);
    }
}

void CCLayer::mouseEvent(const CCMouseEvent& event) {
    CCScriptEngineProtocol* engine = currentScriptEngine();
    if (engine != nullptr && m_pScriptMouseHandlerEntry != nullptr) engine->executeLayerMouseEvent(this, event);
}

void CCLayer::gamepadEvent(const CCGamepadEvent& event) {
    CCScriptEngineProtocol* engine = currentScriptEngine();
    if (engine != nullptr && m_pScriptGamepadHandlerEntry != nullptr) {
        engine->executeLayerGamepadEvent(this, event);
    }
}

// Shared by init and onExit. The accelerometer has a single receiver, so a layer may still have
// its flag set after another layer has become the receiver.
void CCLayer::releaseAccelerometer(CCDirector* director) {
    // Only this layer's own registration is dropped: clearing the receiver
    // whoever holds it would silence a layer that took it over since.
    if (director->getAccelerometer() != nullptr &&
        AccelerometerDispatcher::sharedAccelerometerDispather()->delegate() ==
            static_cast<CCAccelerometerDelegate*>(this)) {
        director->getAccelerometer()->setDelegate(nullptr);
    }
}

void CCLayer::onEnter() {
    CCDirector* director = CCDirector::sharedDirector();
    // Touches are registered before enterNode, the other inputs after it. A handler run during the
    // enter can therefore already change the touch registration through the setters.
    if (m_bTouchEnabled) registerWithTouchDispatcher();
    // Exited before this enter was over (taken off the stage by a handler
    // below it, or by its own enter handler), its exit unregistered it; entered
    // again meanwhile, that enter registered it.
    if (!enterNode()) return;
    if (m_bAccelerometerEnabled && director->getAccelerometer() != nullptr) {
        director->getAccelerometer()->setDelegate(this);
    }
    if (m_bKeypadEnabled) joinDispatcher(director->getKeypadDispatcher(), this, true);
    // Reached only when enterNode reports success; joining after an exit would leave a layer that
    // is off the stage in the dispatchers.
    registerDesktopInput(director, true);
}

// Undoes the registrations of onEnter and of the setters, going by the flags, before CCNode's own
// exit work runs.
void CCLayer::onExit() {
    CCDirector* director = CCDirector::sharedDirector();
    if (m_bTouchEnabled && director->getTouchDispatcher() != nullptr) {
        director->getTouchDispatcher()->removeDelegate(this);
    }
    if (m_bAccelerometerEnabled) releaseAccelerometer(director);
    if (m_bKeypadEnabled) joinDispatcher(director->getKeypadDispatcher(), this, false);
    registerDesktopInput(director, false);
    CCNode::onExit();
}

// Claims the accelerometer a second time: during a transition another layer may have entered later
// and become its single receiver. It is done before the CCNode call, which passes the event to the
// children, so a child that wants the accelerometer can still take it.
void CCLayer::onEnterTransitionDidFinish() {
    CCDirector* director = CCDirector::sharedDirector();
    if (m_bAccelerometerEnabled && director->getAccelerometer() != nullptr) {
        director->getAccelerometer()->setDelegate(this);
    }
    CCNode::onEnterTransitionDidFinish();
}

// The result tells the dispatcher whether this layer claims the touch. Without a script type it
// claims every touch offered; with one, the script's non-zero answer claims it, and a missing
// engine means no claim.
bool CCLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    (void)pEvent;
    if (m_eScriptType == kScriptTypeNone) return true;
    CCScriptEngineProtocol* engine = currentScriptEngine();
    return engine != nullptr && engine->executeLayerTouchEvent(this, kCCTouchBegan, pTouch) != 0;
}

// Moved, ended and cancelled touches need no answer, so without a script engine they simply pass
// without effect.
void CCLayer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    (void)pEvent;
    if (CCScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType)) {
        engine->executeLayerTouchEvent(this, kCCTouchMoved, pTouch);
    }
}

void CCLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    (void)pEvent;
    if (CCScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType)) {
        engine->executeLayerTouchEvent(this, kCCTouchEnded, pTouch);
    }
}

void CCLayer::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    (void)pEvent;
    if (CCScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType)) {
        engine->executeLayerTouchEvent(this, kCCTouchCancelled, pTouch);
    }
}

// The standard, all-at-once form: the whole set goes to the script in one call, and there is no
// claim to return.
void CCLayer::ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) {
    (void)pEvent;
    if (CCScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType)) {
        engine->executeLayerTouchesEvent(this, kCCTouchBegan, pTouches);
    }
}

void CCLayer::ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) {
    (void)pEvent;
    if (CCScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType)) {
        engine->executeLayerTouchesEvent(this, kCCTouchMoved, pTouches);
    }
}

void CCLayer::ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) {
    (void)pEvent;
    if (CCScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType)) {
        engine->executeLayerTouchesEvent(this, kCCTouchEnded, pTouches);
    }
}

void CCLayer::ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) {
    (void)pEvent;
    if (CCScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType)) {
        engine->executeLayerTouchesEvent(this, kCCTouchCancelled, pTouches);
    }
}

void CCLayer::didAccelerate(CCAcceleration* pAccelerationValue) {
    if (CCScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType)) {
        engine->executeAccelerometerEvent(this, pAccelerationValue);
    }
}

// The back key also reaches the script without a registered handler when the script type is
// kScriptTypeOther; the menu key below always needs a handler.
void CCLayer::keyBackClicked() {
    CCScriptEngineProtocol* engine = currentScriptEngine();
    if (engine != nullptr &&
        (m_pScriptKeypadHandlerEntry != nullptr || m_eScriptType == kScriptTypeOther)) {
        engine->executeLayerKeypadEvent(this, kTypeBackClicked);
    }
}

void CCLayer::keyMenuClicked() {
    CCScriptEngineProtocol* engine = currentScriptEngine();
    if (engine != nullptr && m_pScriptKeypadHandlerEntry != nullptr) {
        engine->executeLayerKeypadEvent(this, kTypeMenuClicked);
    }
}

// CCLayerRGBA

CCLayerRGBA::CCLayerRGBA()
    : _displayedOpacity(255),
      _realOpacity(255),
      _displayedColor(ccWHITE),
      _realColor(ccWHITE),
      _cascadeOpacityEnabled(false),
      _cascadeColorEnabled(false) {}

CCLayerRGBA::~CCLayerRGBA() {}

CCLayerRGBA* CCLayerRGBA::create() {
    CCLayerRGBA* layer = new CCLayerRGBA();
    return autoreleasedOrDeleted(layer, layer->init());
}

// Returns the layer to opaque white with both cascades off, so initialising again discards earlier
// colours.
bool CCLayerRGBA::init() {
    if (!CCLayer::init()) return false;
    _displayedOpacity = _realOpacity = 255;
    _displayedColor = _realColor = ccWHITE;
    setCascadeOpacityEnabled(false);
    setCascadeColorEnabled(false);
    return true;
}

// Returns the value that was set, not the one shown: under a cascading parent the two can differ.
GLubyte CCLayerRGBA::getOpacity() { return _realOpacity; }

GLubyte CCLayerRGBA::getDisplayedOpacity() { return _displayedOpacity; }

// The displayed value first equals the set one. With cascading on it is then recomputed against
// the parent's opacity, which also passes the result to the children.
void CCLayerRGBA::setOpacity(GLubyte opacity) {
    _displayedOpacity = _realOpacity = opacity;
    if (_cascadeOpacityEnabled) updateDisplayedOpacity(ccInheritedOpacity(m_pParent));
}

void CCLayerRGBA::updateDisplayedOpacity(GLubyte parentOpacity) {
    // Computed from the real opacity, never from the last displayed one, so repeated updates from
    // the parent do not fade the layer further and further.
    _displayedOpacity = ccScaledOpacity(_realOpacity, parentOpacity);
    if (_cascadeOpacityEnabled) ccPassOpacityToChildren(m_pChildren, _displayedOpacity);
}

bool CCLayerRGBA::isCascadeOpacityEnabled() { return _cascadeOpacityEnabled; }

// Changes just the flag: what the layer and its children show stays as it is until the next
// setOpacity or updateDisplayedOpacity.
void CCLayerRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCLayerRGBA::getColor() { return _realColor; }

const ccColor3B& CCLayerRGBA::getDisplayedColor() { return _displayedColor; }

// Works as setOpacity does, with the colour cascade's own flag; the two cascades can be switched
// independently.
void CCLayerRGBA::setColor(const ccColor3B& color) {
    _displayedColor = _realColor = color;
    if (_cascadeColorEnabled) updateDisplayedColor(ccInheritedColor(m_pParent));
}

void CCLayerRGBA::updateDisplayedColor(const ccColor3B& parentColor) {
    _displayedColor = ccScaledColor(_realColor, parentColor);
    if (_cascadeColorEnabled) ccPassColorToChildren(m_pChildren, _displayedColor);
}

bool CCLayerRGBA::isCascadeColorEnabled() { return _cascadeColorEnabled; }

void CCLayerRGBA::setCascadeColorEnabled(bool cascadeColorEnabled) {
    _cascadeColorEnabled = cascadeColorEnabled;
}

// CCLayerColor

CCLayerColor::CCLayerColor() : m_pSquareVertices(), m_pSquareColors(), m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} {}

CCLayerColor::~CCLayerColor() {}

CCLayerColor* CCLayerColor::create() {
    CCLayerColor* layer = new CCLayerColor();
    return autoreleasedOrDeleted(layer, layer->init());
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, GLfloat width, GLfloat height) {
    CCLayerColor* layer = new CCLayerColor();
    return autoreleasedOrDeleted(layer, layer->initWithColor(color, width, height));
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color) {
    CCLayerColor* layer = new CCLayerColor();
    return autoreleasedOrDeleted(layer, layer->initWithColor(color));
}

bool CCLayerColor::init() {
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(ccc4(0, 0, 0, 0), size.width, size.height);
}

// Sets the real and displayed values itself after the basic layer init, and replaces the blend
// function, so one chosen earlier does not survive a second init.
bool CCLayerColor::initWithColor(const ccColor4B& color, GLfloat width, GLfloat height) {
    if (!CCLayer::init()) return false;
    // The vertex colours are not multiplied by their alpha, so the source has to be weighted by
    // alpha when blending.
    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    // setContentSize writes only the coordinates that depend on the size; the others have to be
    // zero already for the quad to start at the origin.
    for (ccVertex2F& vertex : m_pSquareVertices) vertex = vertex2(0, 0);
    // In a gradient this call runs the gradient's override, which is why its own fields are filled
    // before it calls this init.
    updateColor();
    setContentSize(CCSize(width, height));
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    // Without a shader cache the layer still initialises, but draw returns at once for lack of a
    // program.
    setShaderProgram(shaders != nullptr ? shaders->programForKey(kCCShader_PositionColor) : nullptr);
    return true;
}

bool CCLayerColor::initWithColor(const ccColor4B& color) {
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

// Keeps the quad in step with the node's size. For 480 x 320 the corners become (0, 0), (480, 0),
// (0, 320) and (480, 320), in the order a triangle strip needs.
void CCLayerColor::setContentSize(const CCSize& size) {
    // Such a size is kept (a finite one later draws again), but it puts the
    // quad's corners nowhere.
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) {
        // The fabs drops the sign of a NaN, which some C libraries would print as "-nan".
        CCLogCallOncePerPlace("CCLayerColor: the size %g x %g is not finite; the layer draws nothing until it has one",
                              std::isnan(size.width) ? std::fabs(size.width) : size.width,
                              std::isnan(size.height) ? std::fabs(size.height) : size.height);
    }
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3].x = size.width;
    m_pSquareVertices[3].y = size.height;
    CCLayerRGBA::setContentSize(size);
}

void CCLayerColor::changeWidthAndHeight(GLfloat w, GLfloat h) { setContentSize(CCSize(w, h)); }

// Goes through setContentSize with the other side unchanged, so the corners and the stored size
// cannot drift apart.
void CCLayerColor::changeWidth(GLfloat w) { setContentSize(CCSize(w, m_obContentSize.height)); }

void CCLayerColor::changeHeight(GLfloat h) { setContentSize(CCSize(m_obContentSize.width, h)); }

// Copies the displayed colour and opacity to the four corners as fractions of 255; a byte of 51
// becomes 0.2. It has to run after any change of the displayed values, since draw reads just the
// corner colours.
void CCLayerColor::updateColor() {
    for (ccColor4F& color : m_pSquareColors) {
        color.r = _displayedColor.r / 255.0f;
        color.g = _displayedColor.g / 255.0f;
        color.b = _displayedColor.b / 255.0f;
        color.a = _displayedOpacity / 255.0f;
    }
}

// Exact comparison is enough: a plain layer's corners are written from the same values. A gradient
// whose two ends are equal passes as well, because the difference it interpolates is zero.
bool CCLayerColor::isOneColour() const {
    const ccColor4F& first = m_pSquareColors[0];
    for (const ccColor4F& c : m_pSquareColors) {
        if (c.r != first.r || c.g != first.g || c.b != first.b || c.a != first.a) return false;
    }
    return true;
}

void CCLayerColor::draw() {
    CCGLProgram* program = getShaderProgram();
    if (program == nullptr) return;
    // Queued with its neighbours when it can be: one draw for a run of layers.
    // Only a layer of one colour: its corners are moved by the queue, not by the
    // program, and a colour that changes across the layer (a gradient) would be
    // spread from corners a rounding away, which can change a pixel's colour.
    if (isOneColour() && ccQuadQueueAddColorRect(program, m_tBlendFunc, m_pSquareVertices, m_pSquareColors)) return;
    // From here on the layer draws itself, either because its corners differ or because the queue
    // did not take it.
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    program->use();
    // Uniforms are written to the program in use, so this has to follow use().
    program->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    // The arrays lie in the layer's own memory. With a buffer still bound, GL would read the
    // pointers below as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // Four vertices as a strip give two triangles, corners 0-1-2 and 1-2-3, which share the
    // diagonal.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    CC_INCREMENT_GL_DRAWS(1);
}

// The base class changes the displayed colour but knows nothing of the corners, so they are
// refreshed here. The three setters and updates below do the same.
void CCLayerColor::setColor(const ccColor3B& color) {
    CCLayerRGBA::setColor(color);
    updateColor();
}

void CCLayerColor::setOpacity(GLubyte opacity) {
    CCLayerRGBA::setOpacity(opacity);
    updateColor();
}

// This is the way a cascading parent's colour reaches the quad.
void CCLayerColor::updateDisplayedColor(const ccColor3B& parentColor) {
    CCLayerRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void CCLayerColor::updateDisplayedOpacity(GLubyte parentOpacity) {
    CCLayerRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

// CCLayerGradient

CCLayerGradient::CCLayerGradient()
    : m_startColor(ccBLACK),
      m_endColor(ccBLACK),
      m_cStartOpacity(0),
      m_cEndOpacity(0),
      m_AlongVector(0, 0),
      m_bCompressedInterpolation(false) {}

CCLayerGradient::~CCLayerGradient() {}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end) {
    CCLayerGradient* layer = new CCLayerGradient();
    return autoreleasedOrDeleted(layer, layer->initWithColor(start, end));
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end,
                                         const CCPoint& v) {
    CCLayerGradient* layer = new CCLayerGradient();
    return autoreleasedOrDeleted(layer, layer->initWithColor(start, end, v));
}

CCLayerGradient* CCLayerGradient::create() {
    CCLayerGradient* layer = new CCLayerGradient();
    return autoreleasedOrDeleted(layer, layer->init());
}

// Both ends are opaque black, unlike the transparent black of a plain colour layer.
bool CCLayerGradient::init() { return initWithColor(ccc4(0, 0, 0, 255), ccc4(0, 0, 0, 255)); }

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end) {
    // The default direction points down: the start colour is at the top and the end colour at the
    // bottom.
    return initWithColor(start, end, CCPoint(0, -1));
}

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end,
                                    const CCPoint& v) {
    // The end colour, opacities and vector are stored before the base init, because that init
    // already computes the corner colours from them.
    m_endColor.r = end.r;
    m_endColor.g = end.g;
    m_endColor.b = end.b;
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    warnIfNoDirection("CCLayerGradient::initWithColor", v);
    m_AlongVector = v;
    m_bCompressedInterpolation = true;
    // The start's alpha is kept in m_cStartOpacity and the layer's own opacity begins at 255.
    // Passing the alpha here too would apply it twice: 128 would come out as about 64.
    return CCLayerColor::initWithColor(ccc4(start.r, start.g, start.b, 255));
}

// Only reports; the callers store the vector all the same. A zero vector is finite and so passes
// without a message, though updateColor gives it the plain colour too.
void CCLayerGradient::warnIfNoDirection(const char* call, const CCPoint& v) {
    if (std::isfinite(v.x) && std::isfinite(v.y)) return;
    // A script may set it every frame: said once for each place that does.
    CCLogCallOncePerPlace("%s: the vector (%g, %g) has no direction; the layer shows its plain colour", call, v.x,
                          v.y);
}

void CCLayerGradient::updateColor() {
    // Fills the corners with the plain colour first, which is what remains when the vector has no
    // usable direction and the method returns early.
    CCLayerColor::updateColor();

    // In double: squared in float, a vector shorter than about 1e-19 has length 0
    // and one longer than about 1e19 an infinite one, and either lost its direction.
    const double h = std::hypot(static_cast<double>(m_AlongVector.x), static_cast<double>(m_AlongVector.y));
    // A vector with an infinite or NaN coordinate has no direction either.
    if (!(h > 0) || !std::isfinite(h)) return;

    // The square root of 2 is the farthest a corner (±1, ±1) can lie along a unit vector, so it
    // sets the scale of the weights below.
    const float c = std::sqrt(2.0f);
    CCPoint u(static_cast<float>(m_AlongVector.x / h), static_cast<float>(m_AlongVector.y / h));
    if (m_bCompressedInterpolation) {
        // Stretches u until its coordinates' absolute values add up to c, so that the extreme
        // corners get exactly the pure colours. For (0, -1), u becomes (0, -1.414) and the weights
        // are 0, 0, 1, 1. Uncompressed they would be about 0.146 and 0.854, leaving both ends
        // slightly mixed.
        const float h2 = 1 / (std::fabs(u.x) + std::fabs(u.y));
        u = CCPoint(u.x * h2 * c, u.y * h2 * c);
    }

    // The layer's opacity scales both ends: a start opacity of 128 under a displayed opacity of
    // 128 gives an alpha of about 0.25.
    const float opacityf = _displayedOpacity / 255.0f;
    const ccColor4F S = {_displayedColor.r / 255.0f, _displayedColor.g / 255.0f,
                         _displayedColor.b / 255.0f, m_cStartOpacity * opacityf / 255.0f};
    const ccColor4F E = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                         m_cEndOpacity * opacityf / 255.0f};
    // The share of the start colour at each corner, in the order of m_pSquareVertices: 1 is all
    // start, 0 all end. For the vector (1, 1) the weights are 1, 0.5, 0.5 and 0, so the start
    // colour sits at the lower left.
    const float t[4] = {
        (c + u.x + u.y) / (2.0f * c),
        (c - u.x + u.y) / (2.0f * c),
        (c + u.x - u.y) / (2.0f * c),
        (c - u.x - u.y) / (2.0f * c),
    };
    for (int i = 0; i < 4; ++i) {
        m_pSquareColors[i].r = E.r + (S.r - E.r) * t[i];
        m_pSquareColors[i].g = E.g + (S.g - E.g) * t[i];
        m_pSquareColors[i].b = E.b + (S.b - E.b) * t[i];
        m_pSquareColors[i].a = E.a + (S.a - E.a) * t[i];
    }
}

// The start colour is the layer's own colour, so setColor and setStartColor change the same value;
// this returns it without the parent's tint.
const ccColor3B& CCLayerGradient::getStartColor() { return _realColor; }

void CCLayerGradient::setStartColor(const ccColor3B& color) { setColor(color); }

const ccColor3B& CCLayerGradient::getEndColor() { return m_endColor; }

void CCLayerGradient::setEndColor(const ccColor3B& color) {
    m_endColor = color;
    updateColor();
}

GLubyte CCLayerGradient::getStartOpacity() { return m_cStartOpacity; }

// Separate from setOpacity, which fades the start and the end together.
void CCLayerGradient::setStartOpacity(GLubyte o) {
    m_cStartOpacity = o;
    updateColor();
}

GLubyte CCLayerGradient::getEndOpacity() { return m_cEndOpacity; }

void CCLayerGradient::setEndOpacity(GLubyte o) {
    m_cEndOpacity = o;
    updateColor();
}

const CCPoint& CCLayerGradient::getVector() { return m_AlongVector; }

void CCLayerGradient::setVector(const CCPoint& alongVector) {
    warnIfNoDirection("CCLayerGradient::setVector", alongVector);
    m_AlongVector = alongVector;
    updateColor();
}

void CCLayerGradient::setCompressedInterpolation(bool bCompressedInterpolation) {
    m_bCompressedInterpolation = bCompressedInterpolation;
    updateColor();
}

bool CCLayerGradient::isCompressedInterpolation() { return m_bCompressedInterpolation; }

// CCLayerMultiplex

CCLayerMultiplex::CCLayerMultiplex() : m_nEnabledLayer(0) {}

CCLayerMultiplex::~CCLayerMultiplex() {
    // Places can be empty, from an array item that was no layer or from switchToAndReleaseMe,
    // hence the null-tolerant release.
    for (CCLayer* layer : m_layers) CC_SAFE_RELEASE(layer);
}

CCLayerMultiplex* CCLayerMultiplex::create() {
    CCLayerMultiplex* multiplex = new CCLayerMultiplex();
    return autoreleasedOrDeleted(multiplex, multiplex->init());
}

// The arguments have to end with a null CCLayer pointer, which is how initWithLayers finds the end
// of the list.
CCLayerMultiplex* CCLayerMultiplex::create(CCLayer* layer, ...) {
    va_list args;
    va_start(args, layer);
    CCLayerMultiplex* multiplex = new CCLayerMultiplex();
    const bool ok = multiplex->initWithLayers(layer, args);
    va_end(args);
    return autoreleasedOrDeleted(multiplex, ok);
}

CCLayerMultiplex* CCLayerMultiplex::createWithLayer(CCLayer* layer) {
    // The terminator is typed: a plain 0 passed through variable arguments is an int and need not
    // have a pointer's width.
    return create(layer, static_cast<CCLayer*>(nullptr));
}

CCLayerMultiplex* CCLayerMultiplex::createWithArray(CCArray* arrayOfLayers) {
    CCLayerMultiplex* multiplex = new CCLayerMultiplex();
    return autoreleasedOrDeleted(multiplex, multiplex->initWithArray(arrayOfLayers));
}

bool CCLayerMultiplex::initWithLayers(CCLayer* layer, va_list params) {
    if (!CCLayer::init() || layer == nullptr) return false;
    m_layers.reserve(5);
    for (CCLayer* next = layer; next != nullptr; next = va_arg(params, CCLayer*)) {
        // The list holds its own reference besides the one the parent takes, so a layer survives
        // being removed from the stage by switchTo.
        next->retain();
        m_layers.push_back(next);
    }
    m_nEnabledLayer = 0;
    addChild(m_layers[0]);
    return true;
}

bool CCLayerMultiplex::initWithArray(CCArray* arrayOfLayers) {
    if (!CCLayer::init() || arrayOfLayers == nullptr || arrayOfLayers->count() == 0) return false;
    m_layers.reserve(arrayOfLayers->count());
    bool anyLayer = false;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(arrayOfLayers, object) {
        CCLayer* layer = dynamic_cast<CCLayer*>(object);
        // Its place stays, empty, so that the layers after it keep the indices
        // the caller knows them by.
        if (layer == nullptr) {
            CCLogCall("CCLayerMultiplex::createWithArray: item %u is not a layer; its place stays empty",
                      static_cast<unsigned int>(m_layers.size()));
        } else {
            layer->retain();
            anyLayer = true;
        }
        m_layers.push_back(layer);
    }
    // Fails when no item was a layer. If just the first place is empty, the multiplex is valid but
    // shows nothing until switchTo picks another.
    if (!anyLayer) return false;
    m_nEnabledLayer = 0;
    showEnabledLayer();
    return true;
}

// Appends without showing: the new layer's index is the previous count, and switchTo has to be
// called with it.
void CCLayerMultiplex::addLayer(CCLayer* layer) {
    if (layer == nullptr) return;
    // It could never be shown, and holding itself the multiplex would never go.
    if (layer == this) {
        CCLogCall("CCLayerMultiplex::addLayer: a multiplex cannot be one of its own layers");
        return;
    }
    layer->retain();
    m_layers.push_back(layer);
}

// An index out of range or an empty place is ignored. Naming the layer already enabled restarts
// it: it is removed with cleanup and then added again.
void CCLayerMultiplex::switchTo(unsigned int n) {
    if (n >= m_layers.size() || m_layers[n] == nullptr) return;
    // The layers' exit, cleanup and enter handlers may take this multiplex off
    // the stage, dropping its last owner.
    ScopedRetain keep(this);
    // The leaving layer's exit handlers may switch again: the switch asked
    // last wins, so the state is settled before they run.
    CCLayer* leaving = m_nEnabledLayer < m_layers.size() ? m_layers[m_nEnabledLayer] : nullptr;
    m_nEnabledLayer = n;
    // Removed with cleanup, which stops the layer's actions and scheduled calls; the list's
    // reference keeps the layer itself for a later switch.
    if (leaving != nullptr) removeChild(leaving, true);
    showEnabledLayer();
}

// Unlike switchTo, gives up the leaving layer for good. Its place stays in the list as null, so
// the other indices hold and switching back to it is refused. The current index is refused as
// well, since the layer to show would be the one released.
void CCLayerMultiplex::switchToAndReleaseMe(unsigned int n) {
    if (n >= m_layers.size() || m_layers[n] == nullptr || n == m_nEnabledLayer) return;
    ScopedRetain keep(this);  // as in switchTo
    // As in switchTo; the place is emptied first, so that a switch from the
    // exit handlers cannot release the leaving layer a second time.
    CCLayer* leaving = nullptr;
    if (m_nEnabledLayer < m_layers.size()) {
        leaving = m_layers[m_nEnabledLayer];
        m_layers[m_nEnabledLayer] = nullptr;
    }
    m_nEnabledLayer = n;
    if (leaving != nullptr) {
        removeChild(leaving, true);
        // Comes after the removal, so the layer stays alive while its exit handlers run.
        leaving->release();
    }
    showEnabledLayer();
}

void CCLayerMultiplex::showEnabledLayer() {
    if (m_nEnabledLayer >= m_layers.size()) return;
    CCLayer* layer = m_layers[m_nEnabledLayer];
    // The parent check covers nested switches. If switchTo(1) removes layer 0 and its exit handler
    // calls switchTo(2), the inner call adds layer 2; the outer one then finds 2 enabled and
    // already a child, and must not add it twice.
    if (layer != nullptr && layer->getParent() != this) addChild(layer);
}

void CCLayerColor::setBlendFunc(ccBlendFunc blendFunc) {
    // A combination that is not accepted leaves the previous blend function in place.
    if (ccGLBlendFuncAccepted("CCLayerColor::setBlendFunc", blendFunc.src, blendFunc.dst)) m_tBlendFunc = blendFunc;
}

// UITextField.cpp: the text-input widget. Keyboard text arrives through the IME
// dispatcher (SDL text input on this platform); the field limits it, masks it
// in password mode and keeps itself above an on-screen keyboard when there is one.
#include "gui/UITextField.h"

#include <cstring>

#include "actions/CCActionInterval.h"
#include "actions/CCActionProperty.h"
#include "base/CCAffineTransform.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "director/CCDirector.h"
#include "gui/ScopedRetain.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes/CCScene.h"
#include "support/ccUtf8Check.h"

namespace {

// Characters as the field draws them (a stray byte is one).
int utf8Count(const char* text, int len) {
    // The caller clamps len to a positive count within the text first; a negative one would turn
    // into a huge size in this cast.
    return static_cast<int>(ccUtf8DrawnCharacters(text, static_cast<std::size_t>(len)));
}

}  // namespace

// The scene's position is read here, at construction, and serves as the resting place that
// keyboardWillShow shifts from and keyboardWillHide returns to.
UICCTextField::UICCTextField()
    : m_bSceneShiftArmed(false),
      m_bMaxLengthEnabled(false),
      m_nMaxLength(0),
      m_fSavedSceneY(0.0f),
      m_fSavedSceneX(0.0f),
      m_bPasswordEnabled(false),
      m_strPasswordStyleText("*"),
      m_bAttachWithIME(false),
      m_bDetachWithIME(false),
      m_bInsertText(false),
      m_bDeleteBackward(false) {
    // With no scene running the keyboard moves nothing back to a stale place: (0, 0).
    if (CCScene* scene = CCDirector::sharedDirector()->getRunningScene()) {
        m_fSavedSceneX = scene->getPosition().x;
        m_fSavedSceneY = scene->getPosition().y;
    }
}

UICCTextField::~UICCTextField() = default;

// The field starts with an empty input, and the placeholder is set separately so that it does not
// count as typed text. The result is autoreleased: a caller that wants to keep it has to retain it
// or add it to a parent.
UICCTextField* UICCTextField::create(const char* placeholder, const char* fontName, float fontSize) {
    UICCTextField* field = new UICCTextField();
    // On failure the field has not been autoreleased yet, so it is deleted directly.
    if (!field->initWithString("", fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    // Its own delegate from the start, so typing works whether or not it has
    // entered a running scene yet.
    field->setDelegate(field);
    if (placeholder != nullptr) field->setPlaceHolder(placeholder);
    return field;
}

void UICCTextField::onEnter() {
    // The base runs too: without it the node's actions and schedules would stay paused.
    CCTextFieldTTF::onEnter();
    // Entering makes the field its own delegate again, replacing another one set in the meantime.
    // The onTextField hooks below depend on this.
    setDelegate(this);
}

// Takes or drops a chunk as a whole; it is not cut down to fit. With a limit of 5 and 3 characters
// present, a chunk of 2 goes in (3 + 2 = 5), while a chunk of 3 is dropped (6 > 5).
void UICCTextField::insertText(const char* text, int len) {
    if (text == nullptr || len <= 0) return;
    // A script passes the length: never read past the text.
    const int available = static_cast<int>(std::strlen(text));
    if (len > available) len = available;
    // An empty text passes the first test when len is positive and is clamped to 0 above, so the
    // length is tested a second time.
    if (len <= 0) return;
    // A line break alone adds no character: a full field still ends editing on it.
    const std::string typed(text, static_cast<size_t>(len));
    // The whole chunk has to be the line break. Text such as "a\n" is counted against the limit
    // like other input.
    const bool newline = typed == "\n" || typed == "\r" || typed == "\r\n";
    if (!newline && m_bMaxLengthEnabled) {
        if (getCharCount() + utf8Count(text, len) > m_nMaxLength) return;
    }
    // The base consults the delegate, which is this object, through onTextFieldInsertText before
    // it takes the text.
    CCTextFieldTTF::insertText(text, len);
}

void UICCTextField::deleteBackward() { CCTextFieldTTF::deleteBackward(); }

// The base goes first because it stores the input and its count, which the masking step then
// reads. An empty input is left unmasked, so what the base shows for an empty field, such as the
// placeholder, stays visible.
void UICCTextField::setString(const char* text) {
    CCTextFieldTTF::setString(text);
    if (m_bPasswordEnabled && getCharCount() > 0) setPasswordText(m_inputText.c_str());
}

void UICCTextField::setPasswordEnabled(bool enable) {
    m_bPasswordEnabled = enable;
    // Re-show the input under the new mode; the secret never stays on screen.
    if (getCharCount() > 0) {
        if (enable) {
            setPasswordText(m_inputText.c_str());
        } else {
            // Off, the input shows as the field itself has it (masked by secure entry).
            const std::string input = m_inputText;
            // A copy is passed because the base rewrites m_inputText during the call, and a
            // pointer into that same string could go stale.
            CCTextFieldTTF::setString(input.c_str());
        }
    }
}

// Accepts exactly one visible ASCII character and ignores other input, keeping the old mask. A
// null pointer or a longer string fails the first test, and an empty string fails the range test
// because its first byte is 0.
void UICCTextField::setPasswordStyleText(const char* styleText) {
    if (styleText == nullptr || std::strlen(styleText) > 1) return;
    const signed char value = static_cast<signed char>(styleText[0]);
    // 33 is '!' and 126 is '~', so a space (32) is refused. Bytes from 128 up are negative as
    // signed char and fail the lower bound.
    if (value < 33 || value > 126) return;
    m_strPasswordStyleText = styleText;
    // Text already on screen is masked again with the new character.
    if (m_bPasswordEnabled && getCharCount() > 0) setPasswordText(m_inputText.c_str());
}

// Builds one mask character for each byte, so "abc" gives three, and so does a single character of
// three UTF-8 bytes. A null text gives an empty mask.
void UICCTextField::setPasswordText(const char* text) {
    std::string masked;
    const size_t bytes = text != nullptr ? std::strlen(text) : 0;
    for (size_t i = 0; i < bytes; ++i) masked += m_strPasswordStyleText;
    // The label's setString is called directly so that only the drawn text changes. This class's
    // own setString would store the mask as the input and come back here without end.
    CCLabelTTF::setString(masked.c_str());
}

// Records the attach for UITextField::update to report on a later frame. Returning false lets the
// base go on with it, as in the other hooks.
bool UICCTextField::onTextFieldAttachWithIME(CCTextFieldTTF*) {
    m_bAttachWithIME = true;
    return false;
}

bool UICCTextField::onTextFieldDetachWithIME(CCTextFieldTTF*) {
    m_bDetachWithIME = true;
    return false;
}

bool UICCTextField::onTextFieldInsertText(CCTextFieldTTF*, const char* text, int nLen) {
    // A lone line break is let through without setting the flag, so pressing Enter raises no
    // insert event and works on a full field too.
    if (nLen == 1 && text != nullptr && std::strcmp(text, "\n") == 0) return false;
    m_bInsertText = true;
    // True refuses the text. insertText has already dropped chunks that do not fit; this test
    // turns input away once the field is full.
    return m_bMaxLengthEnabled && getCharCount() >= m_nMaxLength;
}

bool UICCTextField::onTextFieldDeleteBackward(CCTextFieldTTF*, const char*, int) {
    m_bDeleteBackward = true;
    return false;
}

// Slides the running scene up when the keyboard would cover the field. The field's rectangle is
// taken to world space first, because the keyboard's rectangle is compared with it there.
void UICCTextField::keyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    CCRect rect(0.0f, 0.0f, getContentSize().width, getContentSize().height);
    rect = CCRectApplyAffineTransform(rect, nodeToWorldTransform());
    // Lowering the rectangle by 40 leaves a gap under the field and makes a field just above the
    // keyboard count as covered.
    rect.origin.y -= 40.0f;
    // An empty keyboard rectangle (no on-screen keyboard) covers nothing.
    if (info.end.size.width <= 0.0f || info.end.size.height <= 0.0f) return;
    // A touch on the widget arms the shift, so an unarmed field that gets the same notice leaves
    // the scene alone.
    if (!rect.intersectsRect(info.end) || !m_bSceneShiftArmed) return;
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    if (scene == nullptr) return;
    // With the scene at rest, a field bottom at 100 and a keyboard top at 300, the lowered bottom
    // is 60 and d is 240. The field then ends up at 340, which is 40 above the keyboard.
    const float d = info.end.getMaxY() - rect.getMinY();
    scene->runAction(CCMoveTo::create(info.duration, ccp(m_fSavedSceneX, m_fSavedSceneY + d)));
}

void UICCTextField::keyboardDidShow(CCIMEKeyboardNotificationInfo&) {}

// Returns the scene to its saved position over the keyboard's own duration. An unarmed field does
// nothing.
void UICCTextField::keyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    if (!m_bSceneShiftArmed) return;
    if (CCScene* scene = CCDirector::sharedDirector()->getRunningScene()) {
        scene->runAction(CCMoveTo::create(info.duration, ccp(m_fSavedSceneX, m_fSavedSceneY)));
    }
    // Disarmed even if no scene was running, so a later hide that belongs to another field does
    // not move the scene. The next touch arms it again.
    m_bSceneShiftArmed = false;
}

void UICCTextField::keyboardDidHide(CCIMEKeyboardNotificationInfo&) {}

UITextField::UITextField()
    : m_pCursor(nullptr),
      m_pTextFieldRenderer(nullptr),
      m_fTouchWidth(0.0f),
      m_fTouchHeight(0.0f),
      m_bUseTouchArea(false),
      m_pEventListener(nullptr),
      m_pfnEventSelector(nullptr) {}

// Gives back this class's own references. The render node still holds both nodes as children until
// the base destructor empties it.
UITextField::~UITextField() {
    CC_SAFE_RELEASE_NULL(m_pCursor);
    CC_SAFE_RELEASE_NULL(m_pTextFieldRenderer);
}

UITextField* UITextField::create() {
    UITextField* widget = new UITextField();
    return autoreleasedOrDeleted(widget, widget->init());
}

bool UITextField::init() {
    if (m_pRenderer != nullptr) return true;
    if (!UIWidget::init()) return false;
    // This has to follow the base init, which fetches the scheduler; before that the call would
    // only set a flag. The per-frame update is what turns the field's flags into events.
    setUpdateEnabled(true);
    return true;
}

// Runs from the base init. The cursor and the field node become children of the base's render
// node, so they move, scale and fade with the widget.
void UITextField::initRenderer() {
    if (m_pRenderer != nullptr) return;
    UIWidget::initRenderer();
    if (m_pRenderer == nullptr) return;
    holdNode(m_pCursor, CCLabelTTF::create("|", "Thonburi", 18));
    if (m_pCursor != nullptr) {
        m_pRenderer->addChild(m_pCursor);
        // The fades take no time and the delays half a second each, so the cursor blinks with a
        // period of one second.
        m_pCursor->runAction(CCRepeatForever::create(CCSequence::create(
            CCFadeIn::create(0.0f), CCDelayTime::create(0.5f), CCFadeOut::create(0.0f), CCDelayTime::create(0.5f),
            nullptr)));
    }
    holdNode(m_pTextFieldRenderer, UICCTextField::create("input words here", "Thonburi", 18));
    if (m_pTextFieldRenderer != nullptr) m_pRenderer->addChild(m_pTextFieldRenderer);
}

void UITextField::setTouchSize(const CCSize& size) {
    m_bUseTouchArea = true;
    m_fTouchWidth = size.width;
    m_fTouchHeight = size.height;
}

void UITextField::setText(const char* text) {
    if (text == nullptr || m_pTextFieldRenderer == nullptr) return;
    // The field's own setString masks the text in password mode.
    m_pTextFieldRenderer->setString(text);
    // New text changes the content width that the scroll offset and the cursor position are
    // computed from. The placeholder and font setters lay out again for the same reason.
    updateTextRendererLayout();
}

void UITextField::setPlaceHolder(const char* value) {
    if (m_pTextFieldRenderer == nullptr) return;
    m_pTextFieldRenderer->setPlaceHolder(value);
    updateTextRendererLayout();
}

void UITextField::setFontSize(int size) {
    if (m_pTextFieldRenderer == nullptr) return;
    m_pTextFieldRenderer->setFontSize(static_cast<float>(size));
    updateTextRendererLayout();
}

void UITextField::setFontName(const char* name) {
    if (m_pTextFieldRenderer == nullptr || name == nullptr) return;
    m_pTextFieldRenderer->setFontName(name);
    updateTextRendererLayout();
}

// Gives an empty string, not null, when there is no field node.
const char* UITextField::getStringValue() {
    return m_pTextFieldRenderer != nullptr ? m_pTextFieldRenderer->getString() : "";
}

// This and the forwards below do nothing, or answer false or 0, while there is no field node.
void UITextField::setMaxLengthEnabled(bool enable) {
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setMaxLengthEnabled(enable);
}
bool UITextField::isMaxLengthEnabled() {
    return m_pTextFieldRenderer != nullptr && m_pTextFieldRenderer->isMaxLengthEnabled();
}
// The limit is applied to typed input. A lower limit does not cut text already present, and
// setText is not held to it.
void UITextField::setMaxLength(int length) {
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setMaxLength(length);
}
int UITextField::getMaxLength() { return m_pTextFieldRenderer != nullptr ? m_pTextFieldRenderer->getMaxLength() : 0; }
void UITextField::setPasswordEnabled(bool enable) {
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setPasswordEnabled(enable);
}
bool UITextField::isPasswordEnabled() {
    return m_pTextFieldRenderer != nullptr && m_pTextFieldRenderer->isPasswordEnabled();
}
void UITextField::setPasswordStyleText(const char* styleText) {
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setPasswordStyleText(styleText);
}
bool UITextField::getAttachWithIME() {
    return m_pTextFieldRenderer != nullptr && m_pTextFieldRenderer->getAttachWithIME();
}
void UITextField::setAttachWithIME(bool attach) {
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setAttachWithIME(attach);
}
bool UITextField::getDetachWithIME() {
    return m_pTextFieldRenderer != nullptr && m_pTextFieldRenderer->getDetachWithIME();
}
void UITextField::setDetachWithIME(bool detach) {
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setDetachWithIME(detach);
}
bool UITextField::getInsertText() { return m_pTextFieldRenderer != nullptr && m_pTextFieldRenderer->getInsertText(); }
void UITextField::setInsertText(bool insertText) {
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setInsertText(insertText);
}
bool UITextField::getDeleteBackward() {
    return m_pTextFieldRenderer != nullptr && m_pTextFieldRenderer->getDeleteBackward();
}
void UITextField::setDeleteBackward(bool deleteBackward) {
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setDeleteBackward(deleteBackward);
}

// The three share one anchor so that they line up; updateCursorPosition computes with the anchors
// of the field and the cursor.
void UITextField::setAnchorPoint(const CCPoint& pt) {
    UIWidget::setAnchorPoint(pt);
    if (m_pCursor != nullptr) m_pCursor->setAnchorPoint(pt);
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setAnchorPoint(pt);
}

void UITextField::setColor(const ccColor3B& color) {
    UIWidget::setColor(color);
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setColor(color);
}

void UITextField::setOpacity(int opacity) {
    UIWidget::setOpacity(opacity);
    // Keeps the low byte, which matches the cast in the base: 300 becomes 44 in both places.
    if (m_pTextFieldRenderer != nullptr) m_pTextFieldRenderer->setOpacity(static_cast<GLubyte>(opacity & 0xFF));
}

// Unlike the base, takes the size as given even while the content size is in charge, and neither
// derives a percentage nor lays out. Since getContentSize returns m_size here, a later
// updateSizeAndPosition in that mode keeps the value.
void UITextField::setSize(const CCSize& size) {
    m_size = size;
    m_customSize = size;
}

bool UITextField::onTouchBegan(const CCPoint& touchPoint) {
    // The touch handlers and the listener may drop the last owner of this widget while the method
    // still needs it.
    ScopedRetain hold(this);
    const bool pass = UIWidget::onTouchBegan(touchPoint);
    // Raised before the keyboard is attached, so a listener can still prepare the field.
    raiseTextFieldEvent(0, "attachReady");
    if (m_pTextFieldRenderer != nullptr) {
        // Armed before attaching, because attaching may bring keyboardWillShow at once, and that
        // tests the flag.
        m_pTextFieldRenderer->setSceneShiftArmed(true);
        m_pTextFieldRenderer->attachWithIME();
    }
    return pass;
}

CCNode* UITextField::getVirtualRenderer() { return m_pTextFieldRenderer; }

const CCSize& UITextField::getContentSize() { return m_size; }

const char* UITextField::getDescription() const { return "TextField"; }

void UITextField::didNotSelectSelf() {}

void UITextField::onSizeChanged() { updateTextRendererLayout(); }

// Reports what the field's hooks recorded since the last frame. Several insertions within one
// frame become one event, so a listener should read the whole text and not count events.
void UITextField::update(float) {
    if (m_pTextFieldRenderer == nullptr) return;
    ScopedRetain hold(this);
    UICCTextField* field = m_pTextFieldRenderer;
    // A listener may make the widget let go of its field node, and the local pointer is still used
    // after the events.
    ScopedRetain holdField(field);
    if (field->getAttachWithIME()) {
        raiseTextFieldEvent(TEXTFIELD_EVENT_ATTACH_WITH_IME, "attachWithIME");
        // The flag is cleared after the event, so an attach caused by the listener itself is not
        // reported again. The three cases below work the same way, which keeps a listener that
        // edits the text from raising insert events forever.
        field->setAttachWithIME(false);
    }
    if (field->getDetachWithIME()) {
        raiseTextFieldEvent(TEXTFIELD_EVENT_DETACH_WITH_IME, "detachWithIME");
        field->setDetachWithIME(false);
    }
    if (field->getInsertText()) {
        raiseTextFieldEvent(TEXTFIELD_EVENT_INDERT_TEXT, "insertText");
        field->setInsertText(false);
        // Laid out after the event so that changes made by the listener are included.
        updateTextRendererLayout();
    }
    if (field->getDeleteBackward()) {
        raiseTextFieldEvent(TEXTFIELD_EVENT_DELETE_BACKWARD, "deleteBackward");
        field->setDeleteBackward(false);
        updateTextRendererLayout();
    }
}

void UITextField::updateTextRendererLayout() {
    if (m_pTextFieldRenderer == nullptr) return;
    if (m_bIgnoreSize) {
        m_pTextFieldRenderer->setScale(1.0f);
        const float w = m_size.width;
        const float contentWidth = m_pTextFieldRenderer->getContentSize().width;
        const CCPoint pos = m_pTextFieldRenderer->getPosition();
        // Text wider than the widget is shifted left: with a width of 100 and a content width of
        // 130, x becomes -30. A width of 0 means no width was set, so nothing is shifted.
        m_pTextFieldRenderer->setPosition(ccp(w > 0.0f && contentWidth > w ? w - contentWidth : 0.0f, pos.y));
        updateCursorPosition();
        return;
    }
    m_pTextFieldRenderer->setScale(1.0f);
}

void UITextField::updateCursorPosition() {
    if (m_pCursor == nullptr || m_pTextFieldRenderer == nullptr) return;
    // The first two terms give the text's right edge, and the third puts the cursor's left edge
    // there. With x 0, a text width of 80, a cursor width of 4 and both anchors at 0.5, the result
    // is 0 + 40 + 2 = 42, so the cursor spans 40 to 44.
    const float x = m_pTextFieldRenderer->getPosition().x +
                    m_pTextFieldRenderer->getContentSize().width * (1.0f - m_pTextFieldRenderer->getAnchorPoint().x) +
                    m_pCursor->getContentSize().width * m_pCursor->getAnchorPoint().x;
    m_pCursor->setPosition(ccp(x, m_pCursor->getPosition().y));
}

// The C++ listener runs first, then the script handler; the widget is held because the listener
// may release it.
void UITextField::raiseTextFieldEvent(int type, const char* name) {
    ScopedRetain hold(this);
    if (m_pEventListener != nullptr && m_pfnEventSelector != nullptr) (m_pEventListener->*m_pfnEventSelector)(this, type);
    executeScriptEvent(name);
}

// Keeps one listener, replacing the previous one, and does not retain it. The target has to clear
// itself with null before it dies.
void UITextField::addEventListener(CCObject* target, SEL_TextFieldEvent selector) {
    m_pEventListener = target;
    m_pfnEventSelector = selector;
}

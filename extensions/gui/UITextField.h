// UITextField.h: the text-input widget and the text-field node it shows. The
// node records each keyboard event in a flag; the widget turns the flags into
// widget events on its next frame.
#ifndef EXTENSIONS_GUI_UITEXTFIELD_H
#define EXTENSIONS_GUI_UITEXTFIELD_H

#include <string>

#include "gui/UIWidget.h"
#include "text_input_node/CCTextFieldTTF.h"

class CCLabelTTF;

// A text field that acts as its own delegate: the base calls the onTextField hooks on this same
// object, and they leave flags behind. It keeps the real input in the base and changes just the
// drawn label when masking.
class UICCTextField : public CCTextFieldTTF, public CCTextFieldDelegate {
public:
    UICCTextField();
    ~UICCTextField() override;
    static UICCTextField* create(const char* placeholder, const char* fontName, float fontSize);

    void onEnter() override;
    void insertText(const char* text, int len) override;
    void deleteBackward() override;
    // Shows the mask instead of the input while password display is on.
    void setString(const char* text) override;

    // In these four hooks the returned value is a veto: false lets the base carry on, true stops
    // the operation.
    bool onTextFieldAttachWithIME(CCTextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(CCTextFieldTTF* sender) override;
    bool onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen) override;
    bool onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen) override;

    // Attaching this way does not arm the scene shift; that happens on a touch of the widget.
    void openIME() { attachWithIME(); }
    void closeIME() { detachWithIME(); }
    void setMaxLengthEnabled(bool enable) { m_bMaxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return m_bMaxLengthEnabled; }
    // Counted in drawn characters, not bytes, and without effect until setMaxLengthEnabled(true).
    void setMaxLength(int length) { m_nMaxLength = length; }
    int getMaxLength() const { return m_nMaxLength; }
    int getCharCount() override { return CCTextFieldTTF::getCharCount(); }
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const { return m_bPasswordEnabled; }
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return m_strPasswordStyleText.c_str(); }
    // Draws a mask as long as the given text; the stored input stays as it is.
    void setPasswordText(const char* text);
    // The setters of these four flags let the widget clear them after reporting; reading a flag
    // does not reset it.
    void setAttachWithIME(bool attach) { m_bAttachWithIME = attach; }
    bool getAttachWithIME() const { return m_bAttachWithIME; }
    void setDetachWithIME(bool detach) { m_bDetachWithIME = detach; }
    bool getDetachWithIME() const { return m_bDetachWithIME; }
    void setInsertText(bool insert) { m_bInsertText = insert; }
    bool getInsertText() const { return m_bInsertText; }
    void setDeleteBackward(bool deleteBackward) { m_bDeleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return m_bDeleteBackward; }
    void setSceneShiftArmed(bool armed) { m_bSceneShiftArmed = armed; }
    bool isSceneShiftArmed() const { return m_bSceneShiftArmed; }

protected:
    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) override;

    // Set by a touch on the widget and cleared when the keyboard hides; while false, keyboard
    // notices leave the scene where it is.
    bool m_bSceneShiftArmed;
    bool m_bMaxLengthEnabled;
    int m_nMaxLength;
    // Resting position of the scene, taken when the field was constructed.
    float m_fSavedSceneY;
    float m_fSavedSceneX;
    bool m_bPasswordEnabled;
    // Holds one visible ASCII character, "*" until changed.
    std::string m_strPasswordStyleText;
    // These four flags are raised by the hooks and lowered by UITextField::update after the
    // matching event.
    bool m_bAttachWithIME;
    bool m_bDetachWithIME;
    bool m_bInsertText;
    bool m_bDeleteBackward;
};

// These numbers are what a listener receives as its second argument, so changing them would break
// listeners that compare with plain integers.
enum TextFiledEventType {
    TEXTFIELD_EVENT_ATTACH_WITH_IME = 1,
    TEXTFIELD_EVENT_DETACH_WITH_IME = 2,
    TEXTFIELD_EVENT_INDERT_TEXT = 3,
    TEXTFIELD_EVENT_DELETE_BACKWARD = 4,
};

// type 0 is the attach-ready event, raised at the touch itself.
typedef void (CCObject::*SEL_TextFieldEvent)(CCObject*, int);
// The cast lets a method of a class derived from CCObject be passed, but it also silences the
// compiler: the method must really take (CCObject*, int) and return void.
#define textfieldeventselector(_SELECTOR) (SEL_TextFieldEvent)(&_SELECTOR)

// The widget around a UICCTextField and a blinking cursor label. Settings are forwarded to the
// field node, and keyboard activity comes back through flags that update polls, so listeners run
// from the frame update and not inside the keyboard callback.
class UITextField : public UIWidget {
public:
    UITextField();
    ~UITextField() override;
    static UITextField* create();
    bool init() override;
    void initRenderer() override;

    void setTouchSize(const CCSize& size);
    const CCSize getTouchSize() const { return CCSize(m_fTouchWidth, m_fTouchHeight); }
    bool isTouchAreaInUse() const { return m_bUseTouchArea; }
    void setText(const char* text);
    void setPlaceHolder(const char* value);
    void setFontSize(int size);
    void setFontName(const char* name);
    const char* getStringValue();
    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled();
    void setMaxLength(int length);
    int getMaxLength();
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled();
    void setPasswordStyleText(const char* styleText);
    // Second spelling of setMaxLengthEnabled, as the next one is of setPasswordEnabled.
    void setMaxLengthEnable(bool enable) { setMaxLengthEnabled(enable); }
    void setPasswordEnable(bool enable) { setPasswordEnabled(enable); }
    bool getAttachWithIME();
    void setAttachWithIME(bool attach);
    bool getDetachWithIME();
    void setDetachWithIME(bool detach);
    bool getInsertText();
    void setInsertText(bool insertText);
    bool getDeleteBackward();
    void setDeleteBackward(bool deleteBackward);
    // Borrowed pointers: the widget keeps the references, and both may be null if initRenderer
    // could not create the node.
    CCLabelTTF* getCursor() { return m_pCursor; }
    UICCTextField* getTextRenderer() { return m_pTextFieldRenderer; }

    void addEventListener(CCObject* target, SEL_TextFieldEvent selector);

    void update(float dt) override;
    void setAnchorPoint(const CCPoint& pt) override;
    void setColor(const ccColor3B& color) override;
    void setOpacity(int opacity) override;
    void setSize(const CCSize& size) override;
    bool onTouchBegan(const CCPoint& touchPoint) override;
    CCNode* getVirtualRenderer() override;
    const CCSize& getContentSize() override;
    const char* getDescription() const override;
    void didNotSelectSelf() override;

protected:
    void onSizeChanged() override;
    // Has to run after a change of text, font or size, because the cursor position is derived from
    // the result.
    void updateTextRendererLayout();
    void updateCursorPosition();
    void raiseTextFieldEvent(int type, const char* name);

    // Both nodes carry a reference of this class that the destructor releases, besides the one the
    // render node has as their parent.
    CCLabelTTF* m_pCursor;
    UICCTextField* m_pTextFieldRenderer;
    float m_fTouchWidth;
    float m_fTouchHeight;
    bool m_bUseTouchArea;
    // Not retained; an event reaches it when both the target and the selector are set.
    CCObject* m_pEventListener;
    SEL_TextFieldEvent m_pfnEventSelector;
};

#endif  // EXTENSIONS_GUI_UITEXTFIELD_H

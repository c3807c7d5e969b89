// CCTextFieldTTF.h: a system-font label that takes keyboard text while it is
// attached to the IME dispatcher, shows a placeholder in its own colour while
// empty, and can mask its text. A CCTextFieldDelegate may veto or take over
// attaching, detaching, insertion, deletion and drawing.
#ifndef ENGINE_TEXT_INPUT_NODE_CCTEXTFIELDTTF_H
#define ENGINE_TEXT_INPUT_NODE_CCTEXTFIELDTTF_H

#include <string>

#include "label_nodes/CCLabelTTF.h"
#include "platform/CCIMEDelegate.h"

class CCTextFieldTTF;

// Every answer true means: refused (attach, detach) or handled by the delegate
// (the field does not go on). A delegate may let go of the field from any of
// these: the field lives to the end of the call that asked.
class CCTextFieldDelegate {
public:
    virtual ~CCTextFieldDelegate() = default;

    virtual bool onTextFieldAttachWithIME(CCTextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    virtual bool onTextFieldDetachWithIME(CCTextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    virtual bool onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen) {
        (void)sender;
        (void)text;
        (void)nLen;
        return false;
    }
    // delText: a copy of the character about to go, nLen bytes.
    virtual bool onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen) {
        (void)sender;
        (void)delText;
        (void)nLen;
        return false;
    }
    virtual bool onDraw(CCTextFieldTTF* sender) {
        (void)sender;
        return false;
    }
};

class CCTextFieldTTF : public CCLabelTTF, public CCIMEDelegate {
public:
    CCTextFieldTTF();
    // An attached field closes the keyboard as it goes.
    ~CCTextFieldTTF() override;

    // Null when the label cannot be initialised; the placeholder is set when given.
    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                    CCTextAlignment alignment, const char* fontName,
                                                    float fontSize);
    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const char* fontName,
                                                    float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const CCSize& dimensions, CCTextAlignment alignment,
                             const char* fontName, float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);

    // Open or close the keyboard (SDL text input) when the dispatcher agrees.
    bool attachWithIME() override;
    bool detachWithIME() override;

    // Not retained: the delegate outlives the field or clears itself.
    virtual CCTextFieldDelegate* getDelegate() { return m_pDelegate; }
    virtual void setDelegate(CCTextFieldDelegate* delegate) { m_pDelegate = delegate; }
    // UTF-8 characters in the input text.
    virtual int getCharCount() { return m_nCharCount; }
    virtual const ccColor3B& getColorSpaceHolder() { return m_ColorSpaceHolder; }
    virtual void setColorSpaceHolder(const ccColor3B& color) { m_ColorSpaceHolder = color; }
    // Null counts as empty.
    virtual void setPlaceHolder(const char* text);
    virtual const char* getPlaceHolder() { return m_placeHolder.c_str(); }
    // Masked text shows one bullet per character and is never the label's text.
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() { return m_bSecureTextEntry; }

    // The input text (null counts as empty); the label shows it, its mask or the
    // placeholder.
    void setString(const char* text) override;
    const char* getString() override;

    // A field that leaves the scene while it has the keyboard detaches (the
    // delegate may refuse), so typing does not go on into a field not shown.
    void onExit() override;

    // Held while it is visited: its delegate's onDraw may take it off its parent.
    void visit() override;
    void draw() override;

protected:
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    // Text up to a line break ("\n", "\r") is appended; the break ends editing.
    void insertText(const char* text, int len) override;
    // Removes the last UTF-8 character.
    void deleteBackward() override;
    const char* getContentText() override;

    CCTextFieldDelegate* m_pDelegate;
    int m_nCharCount;
    std::string m_inputText;
    std::string m_placeHolder;
    ccColor3B m_ColorSpaceHolder;
    bool m_bSecureTextEntry;
};

#endif  // ENGINE_TEXT_INPUT_NODE_CCTEXTFIELDTTF_H

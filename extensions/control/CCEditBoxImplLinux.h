// CCEditBoxImplLinux.h: the platform side of an edit box on Linux. Text comes
// from SDL text input through the engine's IME dispatcher; the glue keeps the
// text of its (invisible) platform field and reports editing to its owner in
// the order the owner protocol expects.
#ifndef EXTENSIONS_CONTROL_CCEDITBOXIMPLLINUX_H
#define EXTENSIONS_CONTROL_CCEDITBOXIMPLLINUX_H

#include <string>

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "control/CCEditBoxImpl.h"
#include "platform/CCIMEDelegate.h"
#include "platform/CustomUITextField.h"

// While it edits, the glue is a field of the game view: a tap on the view with
// the keyboard up makes it give the keyboard up, which ends editing.
class EditBoxImplLinux : public CCObject, public CCIMEDelegate, public CustomUITextField {
public:
    EditBoxImplLinux();
    ~EditBoxImplLinux() override;
    // frame in design points; owner not retained.
    bool initWithFrame(const CCRect& frame, CCEditBoxImpl* owner);
    static EditBoxImplLinux* create(const CCRect& frame, CCEditBoxImpl* owner);

    // The area the text is drawn and edited in: the frame inset on every side.
    CCRect textRectForBounds(const CCRect& bounds);
    CCRect editingRectForBounds(const CCRect& bounds) { return textRectForBounds(bounds); }

    // Starts and stops SDL text input for this field.
    void openKeyboard();
    void closeKeyboard();

    // The view's field protocol.
    bool isFirstResponder() const override { return m_attached; }
    bool resignFirstResponder() override;

    void setPosition(const CCPoint& pos) { m_frame.origin = pos; }
    void setContentSize(const CCSize& size) { m_frame.size = size; }
    const CCRect& getFrame() { return m_frame; }
    void visit() {}

    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void animationSelector(float dt);

    bool isEditState() { return m_editState; }
    CCEditBoxImpl* getEditBox() { return m_pEditBox; }
    void setEditBox(CCEditBoxImpl* owner) { m_pEditBox = owner; }
    // The platform field's text.
    const std::string& getFieldText() { return m_fieldText; }
    void setFieldText(const std::string& text) { m_fieldText = text; }
    bool isHidden() { return m_hidden; }

    // The text-field protocol, called by the IME path below and by tests.
    bool textFieldShouldBeginEditing();
    bool textFieldShouldEndEditing();
    bool textFieldShouldReturn();
    // range in characters of the field's text.
    bool shouldChangeCharacters(int rangeLocation, int rangeLength, const std::string& replacement);
    void textChanged();

protected:
    bool canAttachWithIME() override { return true; }
    void didAttachWithIME() override;
    bool canDetachWithIME() override { return true; }
    void didDetachWithIME() override;
    void insertText(const char* text, int len) override;
    void deleteBackward() override;
    const char* getContentText() override { return m_fieldText.c_str(); }

private:
    void scriptEvent(const char* name);

    std::string m_fieldText;
    CCRect m_frame;
    CCEditBoxImpl* m_pEditBox;
    bool m_editState;
    bool m_hidden;
    bool m_attached;
};

#endif

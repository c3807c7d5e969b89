// CCEditBoxImplLinux.cpp: editing reports in the owner protocol's order.
#include "control/CCEditBoxImplLinux.h"

#include "base/CCCreateHelpers.h"
#include "base/CCScopedRetain.h"
#include "director/CCDirector.h"
#include "platform/CCEGLView.h"
#include "platform/EAGLView.h"
#include "scheduler/CCScheduler.h"
#include "script_support/CCScriptSupport.h"

namespace {

// Bytes of the character at `i`: a whole well-formed sequence, else 1. A byte
// that begins none (a stray continuation byte, a cut sequence, a byte no
// sequence starts with) is a character of its own: it counts against the
// length limit and backspace takes it away.
size_t utf8CharBytes(const std::string& text, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t n = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
    }
    if (n == 1 || i + n > text.size()) return 1;
    for (size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

int utf8Length(const std::string& text) {
    int n = 0;
    for (size_t i = 0; i < text.size(); i += utf8CharBytes(text, i)) ++n;
    return n;
}

// Byte offset of the character at index (the end when beyond it).
size_t utf8Offset(const std::string& text, int index) {
    int n = 0;
    for (size_t i = 0; i < text.size(); i += utf8CharBytes(text, i)) {
        if (n == index) return i;
        ++n;
    }
    return text.size();
}

// The owner's edit box, which a report holds: a delegate or script handler may
// take the box off the screen that alone holds it, and the report goes on to
// its next listener with the same box.
CCEditBox* boxOf(CCEditBoxImpl* owner) { return owner != nullptr ? owner->getCCEditBox() : nullptr; }

// Holds the glue across a report: a delegate or script handler may drop its
// last holder. Nothing is held while the glue is being destroyed, when its
// count is already 0.
class HoldGlue {
public:
    explicit HoldGlue(CCObject* glue) : m_hold(glue->retainCount() > 0 ? glue : nullptr) {}

private:
    ScopedRetain m_hold;
};

void setKeyboardOpen(bool open) {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director == nullptr) return;
    if (CCEGLView* view = director->getOpenGLView()) view->setIMEKeyboardState(open);
}

}  // namespace

CCEditBox::~CCEditBox() { unregisterScriptEditBoxHandler(); }

CCEditBox* CCEditBox::create() {
    CCEditBox* box = new CCEditBox();
    return autoreleasedOrDeleted(box, box->init());
}

void CCEditBox::registerScriptEditBoxHandler(int handler) {
    unregisterScriptEditBoxHandler();
    m_nScriptEditBoxHandler = handler;
}

void CCEditBox::unregisterScriptEditBoxHandler() {
    if (m_nScriptEditBoxHandler == 0) return;
    if (CCScriptEngineProtocol* engine = currentScriptEngine()) engine->removeScriptHandler(m_nScriptEditBoxHandler);
    m_nScriptEditBoxHandler = 0;
}

EditBoxImplLinux::EditBoxImplLinux()
    : m_pEditBox(nullptr), m_editState(false), m_hidden(true), m_attached(false) {}

EditBoxImplLinux::~EditBoxImplLinux() {
    // A scheduled keyboard move retains this glue, so none is pending here.
    // The owner may be gone already: nobody hears this end of editing.
    m_pEditBox = nullptr;
    if (m_attached) closeKeyboard();
}

bool EditBoxImplLinux::initWithFrame(const CCRect& frame, CCEditBoxImpl* owner) {
    m_editState = false;
    m_frame = frame;
    m_hidden = true;
    m_pEditBox = owner;
    return true;
}

EditBoxImplLinux* EditBoxImplLinux::create(const CCRect& frame, CCEditBoxImpl* owner) {
    EditBoxImplLinux* glue = new EditBoxImplLinux();
    if (!glue->initWithFrame(frame, owner)) {
        glue->release();
        return nullptr;
    }
    glue->autorelease();
    return glue;
}

CCRect EditBoxImplLinux::textRectForBounds(const CCRect& bounds) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    EAGLView* surface = EAGLView::sharedEGLView();
    const float scaleX = view != nullptr ? view->getScaleX() : 1.0f;
    const float d = surface != nullptr ? surface->windowScale().toUnits(5.0f * scaleX) : 5.0f * scaleX;
    return CCRect(bounds.origin.x + d, bounds.origin.y + d, bounds.size.width - 2 * d, bounds.size.height - 2 * d);
}

void EditBoxImplLinux::openKeyboard() { attachWithIME(); }

void EditBoxImplLinux::closeKeyboard() { detachWithIME(); }

bool EditBoxImplLinux::resignFirstResponder() {
    if (m_attached) closeKeyboard();
    return true;
}

void EditBoxImplLinux::didAttachWithIME() {
    HoldGlue keepGlue(this);
    m_attached = true;
    if (EAGLView* surface = EAGLView::sharedEGLView()) surface->addSubview(this);
    // Editing begins before the keyboard comes up, so that the begin sees whether
    // another field had it up already.
    textFieldShouldBeginEditing();
    if (m_attached) setKeyboardOpen(true);
}

void EditBoxImplLinux::didDetachWithIME() {
    HoldGlue keepGlue(this);
    m_attached = false;
    if (EAGLView* surface = EAGLView::sharedEGLView()) surface->removeSubview(this);
    setKeyboardOpen(false);
    if (m_editState) textFieldShouldEndEditing();
}

void EditBoxImplLinux::insertText(const char* text, int len) {
    HoldGlue keepGlue(this);
    if (text == nullptr || len <= 0) return;
    const std::string inserted(text, static_cast<size_t>(len));
    // A carriage return ("\r\n", or alone) is the return key as a newline is.
    const size_t newline = inserted.find_first_of("\r\n");
    const std::string typed = inserted.substr(0, newline);
    if (!typed.empty()) {
        const int at = utf8Length(m_fieldText);
        if (shouldChangeCharacters(at, 0, typed)) {
            m_fieldText += typed;
            textChanged();
        }
    }
    if (newline != std::string::npos) textFieldShouldReturn();
}

void EditBoxImplLinux::deleteBackward() {
    HoldGlue keepGlue(this);
    const int count = utf8Length(m_fieldText);
    if (count == 0 || !shouldChangeCharacters(count - 1, 1, "")) return;
    m_fieldText.erase(utf8Offset(m_fieldText, count - 1));
    textChanged();
}

void EditBoxImplLinux::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    if (EAGLView* surface = EAGLView::sharedEGLView()) surface->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void EditBoxImplLinux::animationSelector(float) {
    if (CCDirector* director = CCDirector::sharedDirectorIfAny()) {
        director->getScheduler()->unscheduleSelector(schedule_selector(EditBoxImplLinux::animationSelector), this);
    }
    if (EAGLView* surface = EAGLView::sharedEGLView()) surface->doAnimationWhenAnotherEditBeClicked();
}

void EditBoxImplLinux::scriptEvent(const char* name) {
    if (m_pEditBox == nullptr) return;
    CCEditBox* box = m_pEditBox->getCCEditBox();
    if (box == nullptr || box->getScriptEditBoxHandler() == 0) return;
    if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
        engine->executeEvent(box->getScriptEditBoxHandler(), name, box);
    }
}

bool EditBoxImplLinux::textFieldShouldBeginEditing() {
    HoldGlue keepGlue(this);
    m_editState = true;
    EAGLView* surface = EAGLView::sharedEGLView();
    if (surface != nullptr && surface->isKeyboardShown()) {
        // On the next frame, as a run-loop turn would.
        CCDirector::sharedDirector()->getScheduler()->scheduleSelector(
            schedule_selector(EditBoxImplLinux::animationSelector), this, 0, 0, 0, false);
    }
    if (m_pEditBox == nullptr) return true;
    ScopedRetain keep(boxOf(m_pEditBox));
    if (CCEditBoxDelegate* delegate = m_pEditBox->getDelegate()) delegate->editingDidBegin(m_pEditBox->getCCEditBox());
    scriptEvent("began");
    return true;
}

bool EditBoxImplLinux::textFieldShouldEndEditing() {
    HoldGlue keepGlue(this);
    m_editState = false;
    if (m_pEditBox == nullptr) return true;
    ScopedRetain keep(boxOf(m_pEditBox));
    // Refreshes the owner's shown text.
    const std::string text = m_pEditBox->getText() != nullptr ? m_pEditBox->getText() : "";
    m_pEditBox->setText(text.c_str());
    if (CCEditBoxDelegate* delegate = m_pEditBox->getDelegate()) {
        delegate->editingDidEnd(m_pEditBox->getCCEditBox());
        delegate->returnPressed(m_pEditBox->getCCEditBox());
    }
    scriptEvent("ended");
    scriptEvent("return");
    m_pEditBox->onEndEditing();
    return true;
}

bool EditBoxImplLinux::textFieldShouldReturn() {
    HoldGlue keepGlue(this);
    // Resigning ends editing through the detach path.
    if (m_attached) closeKeyboard();
    return false;
}

bool EditBoxImplLinux::shouldChangeCharacters(int rangeLocation, int rangeLength, const std::string& replacement) {
    (void)rangeLocation;
    if (m_pEditBox == nullptr) return true;
    const int maxLength = m_pEditBox->getMaxLength();
    if (maxLength < 0) return true;
    const int length = utf8Length(m_fieldText);
    const int newLength = length + utf8Length(replacement) - rangeLength;
    // A text already past the limit may still be shortened, or it could never
    // be edited back under it.
    return newLength <= maxLength || newLength <= length;
}

void EditBoxImplLinux::textChanged() {
    HoldGlue keepGlue(this);
    if (m_pEditBox == nullptr) return;
    ScopedRetain keep(boxOf(m_pEditBox));
    if (CCEditBoxDelegate* delegate = m_pEditBox->getDelegate()) {
        const char* text = m_pEditBox->getText();
        delegate->textDidChange(m_pEditBox->getCCEditBox(), text != nullptr ? text : "");
    }
    scriptEvent("changed");
}

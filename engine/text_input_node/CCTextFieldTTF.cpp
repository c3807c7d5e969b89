// CCTextFieldTTF.cpp: the editable system-font label.
#include "text_input_node/CCTextFieldTTF.h"

#include "base/CCCreateHelpers.h"
#include "base/CCScopedRetain.h"
#include "director/CCDirector.h"
#include "platform/CCEGLView.h"
#include "platform/CCIMEDispatcher.h"
#include "support/ccUtf8Check.h"

namespace {

// Characters as the label draws them: a byte of a script's text that starts no
// UTF-8 character shows as one and counts as one.
int utf8CharCount(const std::string& text) {
    return static_cast<int>(ccUtf8DrawnCharacters(text.data(), text.size()));
}

void setKeyboardOpen(bool open) {
    CCDirector* director = CCDirector::sharedDirector();
    if (director == nullptr) return;
    if (CCEGLView* view = director->getOpenGLView()) view->setIMEKeyboardState(open);
}

const char kBullet[] = "\xE2\x80\xA2";


}  // namespace

CCTextFieldTTF::CCTextFieldTTF()
    : m_pDelegate(nullptr),
      m_nCharCount(0),
      m_ColorSpaceHolder(ccc3(127, 127, 127)),
      m_bSecureTextEntry(false) {}

CCTextFieldTTF::~CCTextFieldTTF() {
    // The dispatcher forgets the field without a detach call; the keyboard would
    // stay open for a field that no longer exists.
    if (CCIMEDispatcher::sharedDispatcher()->attachedDelegate() == this) setKeyboardOpen(false);
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                         CCTextAlignment alignment, const char* fontName,
                                                         float fontSize) {
    CCTextFieldTTF* field = new CCTextFieldTTF();
    field = autoreleasedOrDeleted(field, field->initWithPlaceHolder("", dimensions, alignment, fontName, fontSize));
    if (field != nullptr && placeholder != nullptr) field->setPlaceHolder(placeholder);
    return field;
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const char* fontName,
                                                         float fontSize) {
    CCTextFieldTTF* field = new CCTextFieldTTF();
    field = autoreleasedOrDeleted(field, field->initWithString("", fontName, fontSize));
    if (field != nullptr && placeholder != nullptr) field->setPlaceHolder(placeholder);
    return field;
}

// The label starts with an empty text: its setString is this field's, which
// would take the placeholder for typed text.
bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                         CCTextAlignment alignment, const char* fontName, float fontSize) {
    m_placeHolder = placeholder != nullptr ? placeholder : "";
    if (!CCLabelTTF::initWithString("", fontName, fontSize, dimensions, alignment)) return false;
    setPlaceHolder(placeholder);
    return true;
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize) {
    m_placeHolder = placeholder != nullptr ? placeholder : "";
    if (!CCLabelTTF::initWithString("", fontName, fontSize)) return false;
    setPlaceHolder(placeholder);
    return true;
}

bool CCTextFieldTTF::attachWithIME() {
    ScopedRetain keep(this);  // the delegate may let go of this field
    const bool attached = CCIMEDelegate::attachWithIME();
    if (attached) setKeyboardOpen(true);
    return attached;
}

bool CCTextFieldTTF::detachWithIME() {
    ScopedRetain keep(this);  // the delegate may let go of this field
    const bool detached = CCIMEDelegate::detachWithIME();
    if (detached) setKeyboardOpen(false);
    return detached;
}

bool CCTextFieldTTF::canAttachWithIME() {
    return m_pDelegate == nullptr || !m_pDelegate->onTextFieldAttachWithIME(this);
}

bool CCTextFieldTTF::canDetachWithIME() {
    return m_pDelegate == nullptr || !m_pDelegate->onTextFieldDetachWithIME(this);
}

void CCTextFieldTTF::insertText(const char* text, int len) {
    if (text == nullptr || len <= 0) return;
    ScopedRetain keep(this);  // the delegate may let go of this field
    std::string inserted(text, static_cast<size_t>(len));
    // A carriage return ("\r\n", or alone) breaks the line as a newline does.
    const size_t newline = inserted.find_first_of("\r\n");
    if (newline != std::string::npos) inserted.resize(newline);

    if (!inserted.empty()) {
        if (m_pDelegate != nullptr &&
            m_pDelegate->onTextFieldInsertText(this, inserted.c_str(), static_cast<int>(inserted.size()))) {
            return;
        }
        setString((m_inputText + inserted).c_str());
    }
    if (newline == std::string::npos) return;
    if (m_pDelegate != nullptr && m_pDelegate->onTextFieldInsertText(this, "\n", 1)) return;
    detachWithIME();
}

void CCTextFieldTTF::deleteBackward() {
    if (m_inputText.empty()) return;
    ScopedRetain keep(this);  // the delegate may let go of this field
    // The last character drawn: a stray byte alone, not the character before it too.
    const size_t start = ccUtf8LastDrawnCharacter(m_inputText);
    // A copy: a delegate that changes the field's text must not be left reading
    // freed memory.
    const std::string deleted = m_inputText.substr(start);
    if (m_pDelegate != nullptr &&
        m_pDelegate->onTextFieldDeleteBackward(this, deleted.c_str(), static_cast<int>(deleted.size()))) {
        return;
    }
    if (start > 0) {
        setString(m_inputText.substr(0, start).c_str());
        return;
    }
    m_inputText.clear();
    m_nCharCount = 0;
    CCLabelTTF::setString(m_placeHolder.c_str());
}

const char* CCTextFieldTTF::getContentText() { return m_inputText.c_str(); }

void CCTextFieldTTF::setPlaceHolder(const char* text) {
    m_placeHolder = text != nullptr ? text : "";
    if (m_inputText.empty()) CCLabelTTF::setString(m_placeHolder.c_str());
}

void CCTextFieldTTF::setSecureTextEntry(bool value) {
    if (m_bSecureTextEntry == value) return;
    m_bSecureTextEntry = value;
    const std::string text = m_inputText;
    setString(text.c_str());
}

void CCTextFieldTTF::setString(const char* text) {
    m_inputText = text != nullptr ? text : "";
    m_nCharCount = utf8CharCount(m_inputText);
    if (m_inputText.empty()) {
        CCLabelTTF::setString(m_placeHolder.c_str());
        return;
    }
    if (!m_bSecureTextEntry) {
        CCLabelTTF::setString(m_inputText.c_str());
        return;
    }
    // One bullet per character: a bullet per byte would tell how many of the
    // characters are not ASCII.
    std::string masked;
    masked.reserve(static_cast<size_t>(m_nCharCount) * 3);
    for (int i = 0; i < m_nCharCount; ++i) masked += kBullet;
    CCLabelTTF::setString(masked.c_str());
}

const char* CCTextFieldTTF::getString() { return m_inputText.c_str(); }

void CCTextFieldTTF::onExit() {
    if (CCIMEDispatcher::sharedDispatcher()->attachedDelegate() == this) detachWithIME();
    CCLabelTTF::onExit();
}

void CCTextFieldTTF::visit() {
    // draw() asks the delegate, and the visit goes on after it with this field.
    ScopedRetain keep(this);  // the delegate may let go of this field
    CCLabelTTF::visit();
}

void CCTextFieldTTF::draw() {
    if (m_pDelegate != nullptr && m_pDelegate->onDraw(this)) return;
    if (!m_inputText.empty()) {
        CCSprite::draw();
        return;
    }
    const ccColor3B color = getColor();
    setColor(m_ColorSpaceHolder);
    CCSprite::draw();
    setColor(color);
}

// CCEditBoxImpl.h: what the platform edit-box glue needs of its owner: the
// edit box (its script handler), its delegate and the owner's text hooks.
#ifndef EXTENSIONS_CONTROL_CCEDITBOXIMPL_H
#define EXTENSIONS_CONTROL_CCEDITBOXIMPL_H

#include <string>

#include "nodes/CCNode.h"

class CCEditBox;

class CCEditBoxDelegate {
public:
    virtual ~CCEditBoxDelegate() = default;
    virtual void editingDidBegin(CCEditBox* editBox) { (void)editBox; }
    virtual void editingDidEnd(CCEditBox* editBox) { (void)editBox; }
    virtual void textDidChange(CCEditBox* editBox, const std::string& text) { (void)editBox, (void)text; }
    virtual void returnPressed(CCEditBox* editBox) { (void)editBox; }
};

// The node scripts attach their edit-box handler to.
class CCEditBox : public CCNode {
public:
    CCEditBox() : m_nScriptEditBoxHandler(0) {}
    ~CCEditBox() override;
    static CCEditBox* create();

    // A replaced handler is handed back to the script engine.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() { return m_nScriptEditBoxHandler; }

private:
    int m_nScriptEditBoxHandler;
};

class CCEditBoxImpl {
public:
    explicit CCEditBoxImpl(CCEditBox* editBox = nullptr) : m_pDelegate(nullptr), m_pEditBox(editBox) {}
    virtual ~CCEditBoxImpl() = default;

    CCEditBoxDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCEditBoxDelegate* delegate) { m_pDelegate = delegate; }
    CCEditBox* getCCEditBox() { return m_pEditBox; }

    // Maximum length in characters; negative: no limit.
    virtual int getMaxLength() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void onEndEditing() = 0;

protected:
    CCEditBoxDelegate* m_pDelegate;
    CCEditBox* m_pEditBox;
};

#endif

// UIHelper.cpp: the helper singleton, the sheet record and the tree searches.
#include "gui/UIHelper.h"

#include <cstring>

#include "base/CCArray.h"
#include "base/CCString.h"
#include "base/ccMacros.h"
#include "director/CCDirector.h"
#include "gui/LayoutParameter.h"
#include "gui/UIWidget.h"
#include "reader/CCSGUIReader.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

namespace {

// Keeps the shared helper, the record of loaded sprite sheets and the widget searches. The record
// is held twice, as an array that can be handed out and as a set for quick lookup, and the methods
// that change one change the other. Searches by tag, name and action tag share one recursive walk
// and differ only in the test they pass in; the search by relative name looks at a single level.
// Nothing here locks, so calls belong on one thread.
UIHelper* s_helper = nullptr;

// Tests a widget before its children and stops at the first match. With root A, children B and C,
// and D under B, the order is A, B, D, C. The live child array is walked, so the test must not add
// or remove widgets. Recursion goes as deep as the tree.
template <typename Match>
UIWidget* seekDepthFirst(UIWidget* root, const Match& match) {
    if (root == nullptr) return nullptr;
    if (match(root)) return root;
    CCArray* children = root->getChildren();
    if (children == nullptr) return nullptr;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(children, child) {
        // The cast is unchecked: child arrays must hold nothing but UIWidget objects.
        if (UIWidget* found = seekDepthFirst(static_cast<UIWidget*>(child), match)) return found;
    }
    return nullptr;
}

// Compares byte for byte, so another case or another spelling of the path counts as a different
// sheet.
int indexOfName(CCArray* names, const char* fileName) {
    for (unsigned int i = 0; i < names->count(); ++i) {
        if (std::strcmp(static_cast<CCString*>(names->objectAtIndex(i))->getCString(), fileName) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

// The constructor reads the director's window size, so the first call should come after the window
// is set up. A later change of window size does not alter the design size.
UIHelper* UIHelper::instance() {
    if (s_helper == nullptr) {
        s_helper = new UIHelper();
        s_helper->init();
    }
    return s_helper;
}

// The pointer is cleared before the delete, so an instance() call made during destruction gets a
// new helper and not the dying one. With no helper, the delete of null does nothing.
void UIHelper::purgeUIHelper() {
    UIHelper* helper = s_helper;
    s_helper = nullptr;
    delete helper;
}

// The record stays null until init(). On a helper built directly, the sheet methods return at once
// until init() has run.
UIHelper::UIHelper() : m_textureFiles(nullptr) {
    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    m_fFileDesignWidth = winSize.width;
    m_fFileDesignHeight = winSize.height;
}

UIHelper::~UIHelper() {
    // A helper made outside instance() must not leave the shared pointer dangling.
    if (s_helper == this) s_helper = nullptr;
    // Runs for every helper destroyed, including one that was never the shared one.
    CCSGUIReader::purgeCCSGUIReader();
    CC_SAFE_RELEASE_NULL(m_textureFiles);
    scriptSingletonDestroyed(this, "UIHelper");
}

// May be called again: the old record is dropped, but frames already in the cache stay there. The
// array comes autoreleased, hence the retain.
void UIHelper::init() {
    CC_SAFE_RELEASE(m_textureFiles);
    m_textureFiles = CCArray::create();
    m_textureFiles->retain();
    m_textureNames.clear();
}

UIWidget* UIHelper::createWidgetFromJsonFile(const char* fileName) {
    return CCSGUIReader::shareReader()->widgetFromJsonFile(fileName);
}

void UIHelper::addSpriteFrame(const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0' || m_textureFiles == nullptr) return;
    // The insert reports true only for a new name, which keeps the array free of duplicates and in
    // step with the set.
    if (m_textureNames.insert(fileName).second) m_textureFiles->addObject(CCString::create(fileName));
    // A recorded sheet is handed to the cache again: the cache skips a sheet it
    // holds, and loads one it has let go since (unused frames dropped, or the
    // cache purged), which layouts read from now on need.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fileName);
}

// The frames of the sheet go, not a frame that happens to carry the sheet's name.
void UIHelper::removeSpriteFrame(const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0' || m_textureFiles == nullptr) return;
    // The set answers for unknown names without a walk through the array.
    if (m_textureNames.count(fileName) == 0) return;
    const int index = indexOfName(m_textureFiles, fileName);
    if (index < 0) return;
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile(fileName);
    m_textureFiles->removeObjectAtIndex(static_cast<unsigned int>(index));
    m_textureNames.erase(fileName);
}

void UIHelper::removeAllSpriteFrame() {
    if (m_textureFiles == nullptr) return;
    CCObject* name = nullptr;
    CCARRAY_FOREACH(m_textureFiles, name) {
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile(
            static_cast<CCString*>(name)->getCString());
    }
    // Emptied only after the loop, which reads its file names from this array.
    m_textureFiles->removeAllObjects();
    m_textureNames.clear();
}

UIWidget* UIHelper::seekWidgetByTag(UIWidget* root, int tag) {
    return seekDepthFirst(root, [tag](UIWidget* w) { return w->getTag() == tag; });
}

UIWidget* UIHelper::seekWidgetByName(UIWidget* root, const char* name) {
    // Null must be caught here because strcmp cannot take it.
    if (name == nullptr) return nullptr;
    return seekDepthFirst(root, [name](UIWidget* w) { return std::strcmp(w->getName(), name) == 0; });
}

UIWidget* UIHelper::seekActionWidgetByActionTag(UIWidget* root, int tag) {
    return seekDepthFirst(root, [tag](UIWidget* w) { return w->getActionTag() == tag; });
}

UIWidget* UIHelper::seekWidgetByRelativeName(UIWidget* root, const char* name) {
    if (root == nullptr || name == nullptr || root->getChildren() == nullptr) return nullptr;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(root->getChildren(), object) {
        UIWidget* child = static_cast<UIWidget*>(object);
        // A child with no layout parameter, or with one of another kind, yields null from the cast
        // and is passed over.
        RelativeLayoutParameter* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
        if (parameter != nullptr && std::strcmp(parameter->getRelativeName(), name) == 0) return child;
    }
    return nullptr;
}

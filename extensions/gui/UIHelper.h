// UIHelper.h: the toolkit's small services: widget trees from layout files, the
// record of the sprite sheets layout files loaded, searches in a widget tree and
// the design size of the last layout file read.
#ifndef EXTENSIONS_GUI_UIHELPER_H
#define EXTENSIONS_GUI_UIHELPER_H

#include <set>
#include <string>

class CCArray;
class UIWidget;

class UIHelper {
public:
    // Never null; made on first use with the window size as design size.
    static UIHelper* instance();
    // Destroys the helper (and the layout reader with it); the next instance() makes a new one.
    static void purgeUIHelper();

    UIHelper();
    ~UIHelper();

    void init();
    // The root widget of the file, null when it cannot be read. Autoreleased.
    UIWidget* createWidgetFromJsonFile(const char* fileName);
    // Records a sprite sheet once per name and has the sprite-frame cache load it
    // (the cache loads it again only once it has let it go).
    void addSpriteFrame(const char* fileName);
    // Removes the frames of a recorded sheet from the sprite-frame cache.
    void removeSpriteFrame(const char* fileName);
    void removeAllSpriteFrame();

    // Depth first, root first, children in array order; null when none matches.
    UIWidget* seekWidgetByTag(UIWidget* root, int tag);
    UIWidget* seekWidgetByName(UIWidget* root, const char* name);
    UIWidget* seekActionWidgetByActionTag(UIWidget* root, int tag);
    // Only the root's direct children, by the relative name of their relative layout parameter.
    UIWidget* seekWidgetByRelativeName(UIWidget* root, const char* name);

    void setFileDesignWidth(float width) { m_fFileDesignWidth = width; }
    float getFileDesignWidth() const { return m_fFileDesignWidth; }
    void setFileDesignHeight(float height) { m_fFileDesignHeight = height; }
    float getFileDesignHeight() const { return m_fFileDesignHeight; }

    // The sheet names recorded so far (CCString each), to read: the helper
    // keeps the record.
    CCArray* getTextureFiles() const { return m_textureFiles; }

    UIHelper(const UIHelper&) = delete;
    UIHelper& operator=(const UIHelper&) = delete;

private:
    float m_fFileDesignWidth;
    float m_fFileDesignHeight;
    CCArray* m_textureFiles;
    // The same names, to find one without walking the record: a layout may
    // list many thousands.
    std::set<std::string> m_textureNames;
};

#endif  // EXTENSIONS_GUI_UIHELPER_H

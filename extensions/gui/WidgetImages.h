// WidgetImages.h: what the image-showing widgets share: loading a name into a
// plain or nine-slice sprite, giving it the widget's colour and opacity, and
// stretching a plain node to a size.
#ifndef EXTENSIONS_GUI_WIDGETIMAGES_H
#define EXTENSIONS_GUI_WIDGETIMAGES_H

#include <functional>
#include <string>

#include "base/CCGeometry.h"

class CCNode;
class CCSprite;
class UIWidget;

namespace widget_images {

// Where an image that does not load is said. Alone, a widget's line names the
// image only; while a layout file is read, its reader says it with the file
// and the widget, which the image's name alone does not tell. Installed for
// the life of the object (the previous one comes back after).
class ImageFailureReport {
public:
    explicit ImageFailureReport(std::function<void(const std::string&)> say);
    ~ImageFailureReport();
    ImageFailureReport(const ImageFailureReport&) = delete;
    ImageFailureReport& operator=(const ImageFailureReport&) = delete;

    void say(const std::string& what) const { m_say(what); }

private:
    std::function<void(const std::string&)> m_say;
    ImageFailureReport* m_previous;
};

// A new plain sprite or nine-slice sprite (autoreleased).
CCNode* createImageNode(bool scale9);
// Initialises the node from an image file (UI_TEX_TYPE_LOCAL) or a cached sprite
// frame (UI_TEX_TYPE_PLIST); another type loads nothing. False when nothing loaded
// (a frame missing from the cache is not looked for: it would leave a half-made
// sprite).
bool loadImage(CCNode* node, bool scale9, const char* name, int texType);
// The widget's colour and opacity on the node.
void takeWidgetLook(CCNode* node, UIWidget* widget);
// A widget's texture load: records the name (when nameField is given) and the
// type, loads the image into the node and gives it the widget's look. False,
// with nothing done, for an empty name or a missing node; the caller then does
// not adapt its size either.
bool loadWidgetImage(UIWidget* widget, CCNode* node, bool scale9, const char* name, int texType,
                     std::string* nameField, int* typeField);
// Shows `shown`, the image of the widget's state, and hides the other of its
// state images (any may be null).
void showOnly(CCNode* shown, CCNode* first, CCNode* second, CCNode* third);
// Shows the left `fraction` of the sprite's texture of full size `textureSize`.
// A sprite frame's rectangle keeps its place in the sheet (whole pixels); a file
// image is cut from its origin.
void cropToFraction(CCSprite* sprite, const CCSize& textureSize, float fraction, int texType);
// Scale 1 when the node has no area, else the scales that stretch its content
// size to `size`.
void stretchTo(CCNode* node, const CCSize& size);
// Same with a known source size instead of the node's content size.
void stretchFrom(CCNode* node, const CCSize& source, const CCSize& size);
// A renderer that sets the widget's size: at scale 1 when the widget ignores
// its set size (*size then takes the renderer's), else stretched to *size.
void followWidgetSize(CCNode* node, bool ignoreSize, CCSize* size);
// The preferred size of a nine-slice node.
void setPreferredSize(CCNode* node, const CCSize& size);
void setCapInsets(CCNode* node, const CCRect& insets);

}  // namespace widget_images

#endif  // EXTENSIONS_GUI_WIDGETIMAGES_H

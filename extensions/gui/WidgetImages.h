// WidgetImages.h: what the image-showing widgets share: loading a name into a
// plain or nine-slice sprite, giving it the widget's colour and opacity, and
// stretching a plain node to a size.
#ifndef EXTENSIONS_GUI_WIDGETIMAGES_H
#define EXTENSIONS_GUI_WIDGETIMAGES_H

#include "base/CCGeometry.h"

class CCNode;
class UIWidget;

namespace widget_images {

// A new plain sprite or nine-slice sprite (autoreleased).
CCNode* createImageNode(bool scale9);
// Initialises the node from an image file (UI_TEX_TYPE_LOCAL) or a cached sprite
// frame (UI_TEX_TYPE_PLIST); another type loads nothing. False when nothing loaded
// (a frame missing from the cache is not looked for: it would leave a half-made
// sprite).
bool loadImage(CCNode* node, bool scale9, const char* name, int texType);
// The widget's colour and opacity on the node.
void takeWidgetLook(CCNode* node, UIWidget* widget);
// Scale 1 when the node has no area, else the scales that stretch its content
// size to `size`.
void stretchTo(CCNode* node, const CCSize& size);
// Same with a known source size instead of the node's content size.
void stretchFrom(CCNode* node, const CCSize& source, const CCSize& size);
// The preferred size of a nine-slice node.
void setPreferredSize(CCNode* node, const CCSize& size);
void setCapInsets(CCNode* node, const CCRect& insets);

}  // namespace widget_images

#endif  // EXTENSIONS_GUI_WIDGETIMAGES_H

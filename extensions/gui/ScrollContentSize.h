// ScrollContentSize.h: the size the content of a scrolling container (the scroll
// view's, the drag panel's) takes when a script sets it.
#ifndef EXTENSIONS_GUI_SCROLLCONTENTSIZE_H
#define EXTENSIONS_GUI_SCROLLCONTENTSIZE_H

#include "base/CCGeometry.h"

namespace scroll_content {

// The content's size for `asked` in a view of `view`: each side at least the
// view's. A side that is no finite number takes the view's, as a smaller one
// does (an infinite one would put the content at minus infinity), and is said
// with `container` ("UIScrollView").
CCSize innerSizeFor(const CCSize& asked, const CCSize& view, const char* container);

}  // namespace scroll_content

#endif  // EXTENSIONS_GUI_SCROLLCONTENTSIZE_H

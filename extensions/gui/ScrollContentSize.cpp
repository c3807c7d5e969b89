// ScrollContentSize.cpp: the content size of the scrolling containers.
#include "gui/ScrollContentSize.h"

#include <algorithm>
#include <cmath>

#include "platform/CCCommon.h"

namespace scroll_content {

// Settles each side on its own: 300 x 900 asked in a view of 400 x 600 gives 400 x 900.
CCSize innerSizeFor(const CCSize& asked, const CCSize& view, const char* container) {
    if (!std::isfinite(asked.width) || !std::isfinite(asked.height)) {
        CCLogCall("%s:setInnerContainerSize: a side of %g x %g is not a finite number; it takes the view's", container,
                  static_cast<double>(asked.width), static_cast<double>(asked.height));
    }
    // The finite test must come first: a NaN compares false, so std::max would hand it back.
    return CCSize(std::isfinite(asked.width) ? std::max(asked.width, view.width) : view.width,
                  std::isfinite(asked.height) ? std::max(asked.height, view.height) : view.height);
}

}  // namespace scroll_content

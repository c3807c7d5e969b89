// ScrollTouches.cpp: measuring how far a child's touch has travelled, and the
// touches a drag passes over.
#include "gui/ScrollTouches.h"

#include <cmath>

#include "base/CCPointExtension.h"
#include "gui/UIScrollView.h"
#include "platform/CCCommon.h"

// Measures child touches and filters out numbers a drag cannot use. The travel chosen here goes to
// travelled, whose result routeChildTouch compares with the slop; kTravelNone measures 0, which
// exceeds no slop of 0 or more. The two checks log and answer false, and the caller then leaves
// the drag's position alone.
ScrollTouches::Travel ScrollTouches::travelAlong(int direction) {
    switch (direction) {
        case SCROLLVIEW_DIR_VERTICAL: return kTravelY;
        case SCROLLVIEW_DIR_HORIZONTAL: return kTravelX;
        default: return kTravelNone;
    }
}

// Needs a sender that is not null; routeChildTouch tests it first. From (10, 20) to (13, 24) the
// result is 3 along x, 4 along y and 5 any way.
float ScrollTouches::travelled(UIWidget* sender, const CCPoint& touchPoint, Travel travel) {
    const CCPoint start = sender->getTouchStartPos();
    switch (travel) {
        case kTravelX: return std::fabs(start.x - touchPoint.x);
        case kTravelY: return std::fabs(start.y - touchPoint.y);
        case kTravelAnyWay: return ccpDistance(start, touchPoint);
        default: return 0.0f;
    }
}

bool ScrollTouches::isPlace(const CCPoint& touchPoint, const char* container) {
    if (std::isfinite(touchPoint.x) && std::isfinite(touchPoint.y)) return true;
    CCLogCallOncePerPlace("%s: a touch at (%g, %g) is no place; the drag passes over it", container,
                          static_cast<double>(touchPoint.x), static_cast<double>(touchPoint.y));
    return false;
}

bool ScrollTouches::isDistance(float offset, const char* container) {
    if (std::isfinite(offset)) return true;
    CCLogCallOncePerPlace("%s: a move of %g from the last touch is no distance; the drag passes over it", container,
                          static_cast<double>(offset));
    return false;
}

// ScrollGlide.cpp: the drag direction, release speed and deceleration of the
// one-axis scrolling containers.
#include "gui/ScrollGlide.h"

#include <algorithm>
#include <cmath>

#include "gui/UIListView.h"
#include "gui/UIScrollView.h"

namespace {

// The helpers take either class's numbers.
constexpr bool same(int a, int b) { return a == b; }
// The functions below compare only with the scroll view's constants, so a list view's numbers work
// there just as long as they match. A change to one enum alone stops the build here.
static_assert(same(SCROLLVIEW_DIR_VERTICAL, LISTVIEW_DIR_VERTICAL) &&
                  same(SCROLLVIEW_DIR_HORIZONTAL, LISTVIEW_DIR_HORIZONTAL),
              "the scroll view and list view number their directions alike");
static_assert(same(SCROLLVIEW_MOVE_DIR_UP, LISTVIEW_MOVE_DIR_UP) &&
                  same(SCROLLVIEW_MOVE_DIR_DOWN, LISTVIEW_MOVE_DIR_DOWN) &&
                  same(SCROLLVIEW_MOVE_DIR_LEFT, LISTVIEW_MOVE_DIR_LEFT) &&
                  same(SCROLLVIEW_MOVE_DIR_RIGHT, LISTVIEW_MOVE_DIR_RIGHT),
              "the scroll view and list view number their move directions alike");

}  // namespace

namespace scroll_glide {

// An offset of 0 or NaN passes neither comparison, and a direction on neither axis enters no
// branch; both end at the last return.
int moveDirectionOf(int direction, float offset, int current) {
    if (direction == SCROLLVIEW_DIR_VERTICAL) {
        if (offset < 0.0f) return SCROLLVIEW_MOVE_DIR_DOWN;
        if (offset > 0.0f) return SCROLLVIEW_MOVE_DIR_UP;
    } else if (direction == SCROLLVIEW_DIR_HORIZONTAL) {
        if (offset < 0.0f) return SCROLLVIEW_MOVE_DIR_LEFT;
        if (offset > 0.0f) return SCROLLVIEW_MOVE_DIR_RIGHT;
    }
    return current;
}

bool movesAlong(int direction, int moveDirection) {
    if (direction == SCROLLVIEW_DIR_VERTICAL) {
        return moveDirection == SCROLLVIEW_MOVE_DIR_UP || moveDirection == SCROLLVIEW_MOVE_DIR_DOWN;
    }
    if (direction == SCROLLVIEW_DIR_HORIZONTAL) {
        return moveDirection == SCROLLVIEW_MOVE_DIR_LEFT || moveDirection == SCROLLVIEW_MOVE_DIR_RIGHT;
    }
    return false;
}

bool releaseSpeed(float start, float end, float slidTime, float* speed) {
    if (slidTime <= 0.016f) return false;
    // Subtracting as doubles keeps two distant floats from overflowing. A slide from 100 to 400 in
    // 0.25 gives 1200; in 0.1 it gives 3000, which is cut to 2000.
    const double measured = std::fabs(static_cast<double>(end) - start) / slidTime;
    *speed = static_cast<float>(std::min(measured, 2000.0));
    return true;
}

// The speed drops before the step is taken: speed 500 with acceleration 1000 and dt 0.1 becomes
// 400 and moves 40.
float glideStep(float* speed, bool* gliding, float acceleration, float dt, int moveDirection) {
    *speed -= acceleration * dt;
    float step = *speed * dt;
    // Stopping here keeps a speed that has fallen below 0 from scrolling the content back.
    if (step <= 0.0f) {
        step = 0.0f;
        *gliding = false;
        *speed = 0.0f;
    }
    // Up and right are positive, the same signs moveDirectionOf reads from an offset.
    const bool forward = moveDirection == SCROLLVIEW_MOVE_DIR_UP || moveDirection == SCROLLVIEW_MOVE_DIR_RIGHT;
    return forward ? step : -step;
}

}  // namespace scroll_glide

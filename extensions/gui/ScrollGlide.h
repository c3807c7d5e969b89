// ScrollGlide.h: the one-axis drag and glide the scroll view and the list view
// share: the move direction a drag takes from its offset, the speed a release
// starts the glide with, and the glide's deceleration frame by frame. Both
// classes number their directions alike (1 vertical, 2 horizontal) and their
// move directions alike (1 up, 2 down, 3 left, 4 right).
#ifndef EXTENSIONS_GUI_SCROLLGLIDE_H
#define EXTENSIONS_GUI_SCROLLGLIDE_H

namespace scroll_glide {

// The move direction of a drag by `offset` along `direction`: up or down when
// vertical, right or left when horizontal; no offset keeps `current`.
int moveDirectionOf(int direction, float offset, int current);

// Whether the move direction runs along the container's axis (a glide runs
// only then).
bool movesAlong(int direction, int moveDirection);

// The glide speed a release starts: the slide's length over its time, at most
// 2000 a second. False when the slide lasted no more than the press frame: it has
// no measurable time to divide by.
bool releaseSpeed(float start, float end, float slidTime, float* speed);

// One frame of the glide: slows *speed by `acceleration`, and answers the signed
// distance to scroll in `moveDirection`. A spent glide stops (*gliding false,
// *speed 0) and scrolls nothing.
float glideStep(float* speed, bool* gliding, float acceleration, float dt, int moveDirection);

}  // namespace scroll_glide

#endif  // EXTENSIONS_GUI_SCROLLGLIDE_H

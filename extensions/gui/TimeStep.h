// TimeStep.h: the check of a time step that a widget's update (or its
// double-click clock) takes. Scripts reach these calls with any number; a NaN
// or infinite step would carry a widget's motion or clock to NaN or infinity
// for good, and a step below 0 far out of reach.
#ifndef EXTENSIONS_GUI_TIMESTEP_H
#define EXTENSIONS_GUI_TIMESTEP_H

namespace widget_time {

// Whether dt can be a step of a widget's clock (a finite number of 0 or more);
// one that cannot is said once per calling place, with `caller`
// ("UIPageView:update").
bool isUsableTimeStep(float dt, const char* caller);

}  // namespace widget_time

#endif  // EXTENSIONS_GUI_TIMESTEP_H

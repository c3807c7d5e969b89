// TimeStep.cpp: the check of a widget's time step.
#include "gui/TimeStep.h"

#include <cmath>

#include "platform/CCCommon.h"

namespace widget_time {

bool isUsableTimeStep(float dt, const char* caller) {
    if (std::isfinite(dt)) return true;
    CCLogCallOncePerPlace("%s: the time step %g is not a finite number; ignored", caller, static_cast<double>(dt));
    return false;
}

}  // namespace widget_time

// TimeStep.cpp: the check of a widget's time step.
#include "gui/TimeStep.h"

#include <cmath>

#include "platform/CCCommon.h"

namespace widget_time {

bool isUsableTimeStep(float dt, const char* caller) {
    if (!std::isfinite(dt)) {
        CCLogCallOncePerPlace("%s: the time step %g is not a finite number; ignored", caller, static_cast<double>(dt));
        return false;
    }
    // Time does not run backwards: a huge step back leaves a clock or a page
    // turn that the frames after it can never bring back.
    if (dt < 0) {
        CCLogCallOncePerPlace("%s: the time step %g is below 0; ignored", caller, static_cast<double>(dt));
        return false;
    }
    return true;
}

}  // namespace widget_time

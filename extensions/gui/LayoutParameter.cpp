// LayoutParameter.cpp: the creators of the three layout parameters.
#include "gui/LayoutParameter.h"

// Each creator builds its own class with new and leaves that reference to the autorelease pool, so
// a caller that wants the parameter beyond the current pool must retain it.
LayoutParameter* LayoutParameter::create() {
    LayoutParameter* parameter = new LayoutParameter();
    parameter->autorelease();
    return parameter;
}

LinearLayoutParameter* LinearLayoutParameter::create() {
    LinearLayoutParameter* parameter = new LinearLayoutParameter();
    parameter->autorelease();
    return parameter;
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    RelativeLayoutParameter* parameter = new RelativeLayoutParameter();
    parameter->autorelease();
    return parameter;
}

// CCEvent.h: the platform event that goes with a touch. Touches arrive without one here,
// so receivers always get null; the type exists so their signatures read alike.
#ifndef ENGINE_INPUT_CCEVENT_H
#define ENGINE_INPUT_CCEVENT_H

#include "base/CCObject.h"

class CCEvent : public CCObject {};

#endif

// ccDevMode.cpp: the developer-mode switch.
#include "support/ccDevMode.h"

namespace {
bool s_devMode = false;
}

void ccSetDevMode(bool on) { s_devMode = on; }

bool ccDevMode() { return s_devMode; }

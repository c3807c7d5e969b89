// ccDevMode.cpp: the developer-mode switch.
#include "support/ccDevMode.h"

bool g_ccDevMode = false;

void ccSetDevMode(bool on) { g_ccDevMode = on; }

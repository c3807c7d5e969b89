// CCEngineVersion.cpp: the engine's version text.
#include "nodes/CCEngineVersion.h"

const char* engineVersion() { return "2.2.0"; }

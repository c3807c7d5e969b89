// CCNS.h: points, sizes and rectangles from the brace notation of property
// lists: "{x,y}" and "{{x,y},{w,h}}".
#ifndef ENGINE_BASE_CCNS_H
#define ENGINE_BASE_CCNS_H

#include "base/CCGeometry.h"

// Each answers the zero value for text it cannot read; pieces that are not
// numbers read as 0.
CCRect CCRectFromString(const char* pszContent);
CCPoint CCPointFromString(const char* pszContent);
CCSize CCSizeFromString(const char* pszContent);

#endif

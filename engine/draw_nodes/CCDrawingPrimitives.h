// CCDrawingPrimitives.h: immediate-mode drawing of untextured points, lines and
// shapes in one colour, for debug drawing and custom draw code. Each call draws at
// once and counts as one draw call. Bad input (null arrays, counts below one or
// beyond the limit, non-finite sizes) draws nothing.
#ifndef ENGINE_DRAW_NODES_CCDRAWINGPRIMITIVES_H
#define ENGINE_DRAW_NODES_CCDRAWINGPRIMITIVES_H

#include "base/CCGeometry.h"
#include "base/ccTypes.h"
#include "platform/CCGL.h"

class CCPointArray;

// Upper bound on vertices or segments of one primitive: larger requests are
// refused rather than allocated.
const unsigned int kCCDrawMaxVertices = 1u << 20;

void ccDrawInit();
// Releases the program; the next primitive initialises again.
void ccDrawFree();

void ccDrawPoint(const CCPoint& point);
void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints);
void ccDrawLine(const CCPoint& origin, const CCPoint& destination);
void ccDrawRect(CCPoint origin, CCPoint destination);
void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);
void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon);
void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color);
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                  bool drawLineToCenter, float scaleX, float scaleY);
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                  bool drawLineToCenter);
void ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                      unsigned int segments);
void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                       const CCPoint& destination, unsigned int segments);
// The cardinal spline through the points (clamped at both ends), as a line
// strip of segments + 1 vertices; ccDrawCatmullRom is tension 0.5. An empty
// array draws nothing.
void ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments);
void ccDrawCatmullRom(CCPointArray* points, unsigned int segments);

void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
// In points: multiplied by the director's content scale factor.
void ccPointSize(GLfloat pointSize);

#endif  // ENGINE_DRAW_NODES_CCDRAWINGPRIMITIVES_H

// CCVertex.h: a polyline turned into a strip of vertex pairs with a stroke
// width (the motion streak), and the line-intersection test it relies on.
#pragma once

#include "base/CCGeometry.h"
#include "base/ccTypes.h"

// Writes vertices[2i] and vertices[2i+1] for i from offset to
// offset + nuPoints - 1: the point pushed out by half the stroke to either
// side. points must hold offset + nuPoints entries and vertices twice that.
void ccVertexLineToPolygon(CCPoint* points, float stroke, ccVertex2F* vertices,
                           unsigned int offset, unsigned int nuPoints);

// Where the line through C and D crosses the line through A and B, as the
// fraction *T of the way from A to B. False for degenerate or parallel lines.
bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx,
                           float Dy, float* T);

// CCVertex.cpp: polyline to triangle strip.
#include "support/CCVertex.h"

#include <cmath>

#include "base/CCPointExtension.h"

// Each point gets a direction across the line, scaled to half the stroke and added and subtracted
// to give its vertex pair. A second pass then compares every new pair with the one before it
// through ccVertexLineIntersect and swaps the two vertices where the strip would twist. With an
// offset above zero, the pair just before it must already have been written by an earlier call,
// since the second pass reads it.
void ccVertexLineToPolygon(CCPoint* points, float stroke, ccVertex2F* vertices,
                           unsigned int offset, unsigned int nuPoints) {
    const unsigned int total = offset + nuPoints;
    if (points == nullptr || vertices == nullptr || total <= 1) return;

    const float halfStroke = stroke * 0.5f;
    for (unsigned int i = offset; i < total; ++i) {
        const CCPoint p = points[i];
        CCPoint perpVector;
        if (i == 0) {
            perpVector = ccpPerp(ccpNormalize(ccpSub(p, points[1])));
        } else if (i == total - 1) {
            perpVector = ccpPerp(ccpNormalize(ccpSub(points[i - 1], p)));
        } else {
            const CCPoint p2 = points[i + 1];
            const CCPoint p0 = points[i - 1];
            const CCPoint toNext = ccpNormalize(ccpSub(p2, p));
            const CCPoint toPrevious = ccpNormalize(ccpSub(p0, p));
            const float angle = std::acos(ccpDot(toNext, toPrevious));
            if (angle < 1.2217305f) {  // 70 degrees
                perpVector = ccpPerp(ccpNormalize(ccpMidpoint(toNext, toPrevious)));
            } else if (angle < 2.9670596f) {  // 170 degrees
                // The midpoint of the two unit vectors points along the bisector of the corner.
                // Near 180 degrees it shrinks towards zero and has no usable direction, so the
                // last branch takes the perpendicular of p0 to p2.
                perpVector = ccpNormalize(ccpMidpoint(toNext, toPrevious));
            } else {
                perpVector = ccpPerp(ccpNormalize(ccpSub(p2, p0)));
            }
        }
        perpVector = ccpMult(perpVector, halfStroke);
        vertices[i * 2] = vertex2(p.x + perpVector.x, p.y + perpVector.y);
        vertices[i * 2 + 1] = vertex2(p.x - perpVector.x, p.y - perpVector.y);
    }

    // Keep the strip from twisting: when the diagonals of a quad do not cross,
    // its second pair is the wrong way round.
    const unsigned int first = offset > 0 ? offset - 1 : 0;
    for (unsigned int i = first + 1; i < total; ++i) {
        const unsigned int idx = i * 2;
        const ccVertex2F p1 = vertices[idx - 2];
        const ccVertex2F p2 = vertices[idx - 1];
        const ccVertex2F p3 = vertices[idx];
        const ccVertex2F p4 = vertices[idx + 1];
        float s = 0;
        const bool fixVertex =
            !ccVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &s);
        // With p1 (0,1), p2 (0,-1), p3 (10,1) and p4 (10,-1) the diagonals meet at s = 0.5 and the
        // pair stays. With p3 and p4 exchanged they are parallel, so the pair is swapped.
        if (fixVertex || s < 0.0f || s > 1.0f) {
            vertices[idx] = p4;
            vertices[idx + 1] = p3;
        }
    }
}

bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx,
                           float Dy, float* T) {
    // A zero-length AB would make distAB zero and the divisions below meaningless.
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) return false;

    // Move A to the origin.
    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;

    const float distAB = std::sqrt(Bx * Bx + By * By);

    // Rotate so that B lies on the positive x axis.
    const float theCos = Bx / distAB;
    const float theSin = By / distAB;
    // Cy still needs the old Cx, hence the temporary.
    float newX = Cx * theCos + Cy * theSin;
    Cy = Cy * theCos - Cx * theSin;
    Cx = newX;
    newX = Dx * theCos + Dy * theSin;
    Dy = Dy * theCos - Dx * theSin;
    Dx = newX;

    if (Cy == Dy) return false;  // parallel

    // For A (0,0), B (4,0), C (1,1), D (3,-1) this gives (3 - 1) / 4 = 0.5.
    if (T != nullptr) *T = (Dx + (Cx - Dx) * Dy / (Dy - Cy)) / distAB;
    return true;
}

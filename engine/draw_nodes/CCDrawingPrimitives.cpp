/*
 * Draws points, lines, polygons, circles and curves immediately: nothing is queued, and a shape
 * must be drawn again for each frame. The functions turn their input into an array of ccVertex2F
 * and pass it to drawArray(), which sets up the shared program through prepare() and draws
 * straight from that memory. The program, the current colour and the point size are state shared
 * by the whole file; a colour or size stays in force until it is set again, while the solid shapes
 * take their colour as an argument. ccDrawInit() runs before each draw and fetches the program
 * when there is none, so ccDrawFree() may be followed by more drawing.
 */
#include "draw_nodes/CCDrawingPrimitives.h"

#include <cmath>
#include <vector>

#include "actions/CCActionCatmullRom.h"
#include "director/CCDirector.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

namespace {

// Set only once the program has been found, so a failed ccDrawInit() is tried again by the next
// draw.
bool s_bInitialized = false;
CCGLProgram* s_pShader = nullptr;
// -1 is GL's own value for a uniform that does not exist.
GLint s_nColorLocation = -1;
GLint s_nPointSizeLocation = -1;
ccColor4F s_tColor = {1.0f, 1.0f, 1.0f, 1.0f};
// Already multiplied by the content scale factor; see ccPointSize().
GLfloat s_fPointSize = 1.0f;

bool finite(const CCPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A number for a log line: a NaN shows as "nan" whatever its sign bit.
double shown(float v) { return std::isnan(v) ? std::fabs(static_cast<double>(v)) : static_cast<double>(v); }

// Binds the program with the colour (and point size) and points attribute 0 at
// the vertices. False when the program could not be had: nothing must be drawn.
bool prepare(const ccColor4F& color, bool points, const void* vertices) {
    ccDrawInit();
    if (s_pShader == nullptr) return false;
    // The program has to be current before its uniforms are set, since GL applies uniform values
    // to the program in use.
    s_pShader->use();
    s_pShader->setUniformsForBuiltins();
    // A copy, because the setter takes a pointer to non-const floats.
    ccColor4F c = color;
    s_pShader->setUniformLocationWith4fv(s_nColorLocation, reinterpret_cast<GLfloat*>(&c), 1);
    if (points) s_pShader->setUniformLocationWith1f(s_nPointSizeLocation, s_fPointSize);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    // Client-side arrays are read only with no buffer and no vertex array object bound.
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // With no buffer bound, the last argument is a plain memory address that GL reads during
    // glDrawArrays. The caller's array must therefore live until the draw call has returned.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    return true;
}

// An empty array returns before any GL state is touched.
void drawArray(GLenum mode, const ccVertex2F* vertices, GLsizei count, const ccColor4F& color) {
    if (vertices == nullptr || count <= 0) return;
    if (!prepare(color, mode == GL_POINTS, vertices)) return;
    glDrawArrays(mode, 0, count);
    CC_INCREMENT_GL_DRAWS(1);
}

// Vertex lists come from callers as CCPoint (float pairs); copying keeps the
// upload independent of CCPoint's layout.
std::vector<ccVertex2F> toVertices(const CCPoint* points, unsigned int count) {
    std::vector<ccVertex2F> out(count);
    for (unsigned int i = 0; i < count; ++i) out[i] = ccVertex2F{points[i].x, points[i].y};
    return out;
}

bool countOk(const void* array, unsigned int count, unsigned int minimum, const char* what) {
    // Nothing to draw is not treated as an error, so it is refused without a log line, unlike a
    // count over the limit.
    if (array == nullptr || count < minimum) return false;
    if (count > kCCDrawMaxVertices) {
        CCLog("%s: %u vertices is more than %u, nothing drawn", what, count, kCCDrawMaxVertices);
        return false;
    }
    return true;
}

// Whether a curve of that many segments is drawn: none is nothing to draw, and
// more than the vertex limit is refused with a line.
bool segmentsOk(unsigned int segments, unsigned int limit, const char* what) {
    if (segments == 0) return false;
    if (segments > limit) {
        CCLogCallOncePerPlace("%s: %u segments is more than %u, nothing drawn", what, segments, limit);
        return false;
    }
    return true;
}

}  // namespace

void ccDrawInit() {
    if (s_bInitialized) return;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    if (program == nullptr) {
        CCLog("ccDrawInit: the program %s is missing", kCCShader_Position_uColor);
        return;
    }
    // Keeps the program alive for as long as s_pShader points to it; ccDrawFree() gives this
    // reference back.
    program->retain();
    s_pShader = program;
    s_nColorLocation = program->getUniformLocationForName("u_color");
    s_nPointSizeLocation = program->getUniformLocationForName("u_pointSize");
    s_bInitialized = true;
}

// May be called twice or before any drawing, as the pointer is checked and then cleared. The
// colour and point size are left as they were.
void ccDrawFree() {
    if (s_pShader != nullptr) s_pShader->release();
    s_pShader = nullptr;
    s_nColorLocation = -1;
    s_nPointSizeLocation = -1;
    s_bInitialized = false;
}

void ccDrawPoint(const CCPoint& point) {
    const ccVertex2F v = {point.x, point.y};
    drawArray(GL_POINTS, &v, 1, s_tColor);
}

void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints) {
    if (!countOk(points, numberOfPoints, 1, "ccDrawPoints")) return;
    const std::vector<ccVertex2F> v = toVertices(points, numberOfPoints);
    drawArray(GL_POINTS, v.data(), static_cast<GLsizei>(v.size()), s_tColor);
}

void ccDrawLine(const CCPoint& origin, const CCPoint& destination) {
    const ccVertex2F v[2] = {{origin.x, origin.y}, {destination.x, destination.y}};
    drawArray(GL_LINES, v, 2, s_tColor);
}

// Four separate lines, hence four draw calls. Any two opposite corners will do, in either order.
void ccDrawRect(CCPoint origin, CCPoint destination) {
    ccDrawLine(CCPoint(origin.x, origin.y), CCPoint(destination.x, origin.y));
    ccDrawLine(CCPoint(destination.x, origin.y), CCPoint(destination.x, destination.y));
    ccDrawLine(CCPoint(destination.x, destination.y), CCPoint(origin.x, destination.y));
    ccDrawLine(CCPoint(origin.x, destination.y), CCPoint(origin.x, origin.y));
}

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color) {
    // The corners are listed in order around the rectangle, as the triangle fan needs; listed
    // crosswise, the two triangles would not cover it.
    const CCPoint vertices[4] = {origin, CCPoint(destination.x, origin.y), destination,
                                 CCPoint(origin.x, destination.y)};
    ccDrawSolidPoly(vertices, 4, color);
}

void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon) {
    if (!countOk(vertices, numOfVertices, 1, "ccDrawPoly")) return;
    const std::vector<ccVertex2F> v = toVertices(vertices, numOfVertices);
    // A loop adds the side from the last vertex back to the first; a strip leaves the outline
    // open.
    drawArray(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, v.data(),
              static_cast<GLsizei>(v.size()), s_tColor);
}

void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color) {
    if (!countOk(poli, numberOfPoints, 1, "ccDrawSolidPoly")) return;
    const std::vector<ccVertex2F> v = toVertices(poli, numberOfPoints);
    // All triangles of the fan share the first point, so the outline should be convex. With fewer
    // than three points GL draws nothing.
    drawArray(GL_TRIANGLE_FAN, v.data(), static_cast<GLsizei>(v.size()), color);
}

// The angle, in radians, is where the rim starts and where the line to the centre meets it. The
// scales are applied after the rotation, so an ellipse keeps its axes along x and y whatever the
// angle.
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                  bool drawLineToCenter, float scaleX, float scaleY) {
    // The two vertices kept back are the one that closes the rim and the centre.
    if (!segmentsOk(segments, kCCDrawMaxVertices - 2, "ccDrawCircle")) return;
    if (!finite(center) || !std::isfinite(radius) || !std::isfinite(angle) ||
        !std::isfinite(scaleX) || !std::isfinite(scaleY)) {
        CCLogCallOncePerPlace("ccDrawCircle: centre (%g, %g), radius %g, angle %g and scale (%g, %g) must be finite; "
                              "nothing drawn",
                              shown(center.x), shown(center.y), shown(radius), shown(angle), shown(scaleX),
                              shown(scaleY));
        return;
    }
    std::vector<ccVertex2F> vertices(segments + 2, ccVertex2F{0.0f, 0.0f});
    const float coef = 2.0f * static_cast<float>(M_PI) / static_cast<float>(segments);
    // Runs to segments inclusive so that the last rim vertex closes the circle. With 4 segments,
    // radius 10, angle 0 and the centre at the origin, the rim is (10, 0), (0, 10), (-10, 0), (0,
    // -10) and (10, 0) again, up to rounding.
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = angle + coef * static_cast<float>(i);
        vertices[i].x = center.x + scaleX * (radius * std::cos(rads));
        vertices[i].y = center.y + scaleY * (radius * std::sin(rads));
    }
    vertices[segments + 1] = ccVertex2F{center.x, center.y};
    // The centre is always stored last; the count decides whether the strip goes on to it.
    drawArray(GL_LINE_STRIP, vertices.data(),
              static_cast<GLsizei>(drawLineToCenter ? segments + 2 : segments + 1), s_tColor);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                  bool drawLineToCenter) {
    ccDrawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                      unsigned int segments) {
    if (!segmentsOk(segments, kCCDrawMaxVertices - 1, "ccDrawQuadBezier")) return;
    std::vector<ccVertex2F> vertices(segments + 1);
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // The weights u², 2ut and t² add up to 1. For (0, 0), (10, 20) and (20, 0) with 2
        // segments, the middle vertex has t = 0.5 and lands on (10, 10).
        vertices[i].x = u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x;
        vertices[i].y = u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    // Set directly, because t is a running sum whose rounding could leave the curve just off its
    // destination.
    vertices[segments] = ccVertex2F{destination.x, destination.y};
    drawArray(GL_LINE_STRIP, vertices.data(), static_cast<GLsizei>(segments + 1), s_tColor);
}

void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                       const CCPoint& destination, unsigned int segments) {
    if (!segmentsOk(segments, kCCDrawMaxVertices - 1, "ccDrawCubicBezier")) return;
    std::vector<ccVertex2F> vertices(segments + 1);
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // The four weights add up to 1 here too: at t = 0.5 they are 0.125, 0.375, 0.375 and
        // 0.125.
        vertices[i].x = u * u * u * origin.x + 3.0f * u * u * t * control1.x +
                        3.0f * u * t * t * control2.x + t * t * t * destination.x;
        vertices[i].y = u * u * u * origin.y + 3.0f * u * u * t * control1.y +
                        3.0f * u * t * t * control2.y + t * t * t * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    vertices[segments] = ccVertex2F{destination.x, destination.y};
    drawArray(GL_LINE_STRIP, vertices.data(), static_cast<GLsizei>(segments + 1), s_tColor);
}

void ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments) {
    if (config == nullptr || config->count() == 0) return;
    if (!segmentsOk(segments, kCCDrawMaxVertices - 1, "ccDrawCardinalSpline")) return;
    std::vector<ccVertex2F> vertices(segments + 1);
    const unsigned int n = config->count();
    // Each control point is given an equal share of the range 0..1. With 4 points and 8 segments,
    // i = 3 gives dt = 0.375, so p = 1 and lt = 0.5: halfway from point 1 to point 2.
    const float deltaT = 1.0f / static_cast<float>(n);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        unsigned int p;
        float lt;
        // At the very end the division below would give p = n, one past the last piece, so the end
        // of the last piece is taken instead.
        if (dt == 1) {
            p = n - 1;
            lt = 1;
        } else {
            p = static_cast<unsigned int>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        // Indices out of range read the nearest end (p - 1 wraps for the first).
        CCPoint pp0 = config->getControlPointAtIndex(p - 1);
        CCPoint pp1 = config->getControlPointAtIndex(p + 0);
        CCPoint pp2 = config->getControlPointAtIndex(p + 1);
        CCPoint pp3 = config->getControlPointAtIndex(p + 2);
        const CCPoint newPos = ccCardinalSplineAt(pp0, pp1, pp2, pp3, tension, lt);
        vertices[i] = ccVertex2F{newPos.x, newPos.y};
    }
    drawArray(GL_LINE_STRIP, vertices.data(), static_cast<GLsizei>(segments + 1), s_tColor);
}

// A Catmull-Rom curve is the cardinal spline with tension 0.5.
void ccDrawCatmullRom(CCPointArray* points, unsigned int segments) { ccDrawCardinalSpline(points, 0.5f, segments); }

void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { s_tColor = ccColor4F{r, g, b, a}; }

void ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    // Maps 0..255 onto 0..1: 255 becomes 1.0 and 51 becomes 0.2.
    s_tColor = ccColor4F{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void ccPointSize(GLfloat pointSize) {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    // The scale is read now, not when drawing: size 4 at a factor of 2 is stored as 8, and a later
    // change of the factor does not affect it. Before there is a director the size is taken
    // unscaled.
    s_fPointSize = pointSize * (director != nullptr ? director->getContentScaleFactor() : 1.0f);
}

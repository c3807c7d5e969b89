// CCActionGrid3D.cpp: the effects on a grid of shared vertices. Each update
// recomputes every vertex from the original (flat or reused) ones.
#include "actions/CCActionGrid3D.h"

#include <cmath>

#include "actions/ActionCopy.h"
#include "base/CCCreateHelpers.h"
#include "effects/CCGrid.h"

namespace {

// Deforms a node by rewriting the vertices of the grid it carries. Control takes one path: create
// passes a new action to its init, which refuses bad arguments before it stores the effect's own
// fields; starting the action puts a grid on the node; update then asks targetGrid for that grid
// and writes its current vertices. When targetGrid returns null (no node, or a grid of another
// kind or size) update writes nothing. New positions start from the original vertices, not from
// the last frame, so offsets never pile up.
const float kPi = 3.1415927f;

// The angle at `time` (0 to 1) of a wave that runs `waves` periods over the
// action.
float waveAngle(float time, unsigned int waves) { return time * kPi * static_cast<float>(waves) * 2; }

// Calls f(i, j, original, current) for every grid point.
template <class F>
void eachPoint(CCGrid3D* grid, F f) {
    // The size counts cells, and points number one more each way, hence the inclusive loops: a
    // grid of 4x3 cells has 5 * 4 = 20 points.
    const unsigned int w = static_cast<unsigned int>(grid->getGridSize().width);
    const unsigned int h = static_cast<unsigned int>(grid->getGridSize().height);
    for (unsigned int i = 0; i <= w; ++i) {
        for (unsigned int j = 0; j <= h; ++j) {
            // The current vertex goes in as a writable reference, so what f assigns to it lands in
            // the grid.
            f(i, j, grid->originalVertexAt(i, j), grid->vertexAt(i, j));
        }
    }
}

// Folds the single cell of a flip about its middle line. `axis` is the
// coordinate that folds (x or y); the corners' sides are their columns
// (byColumn) or their rows. The side lower on the axis is placed at d and
// raised, the other side is drawn back by d and lowered: at the end the
// picture is mirrored.
void flipCorners(CCGrid3D* grid, float time, float ccVertex3F::*axis, bool byColumn) {
    // The angle runs from 0 to pi over the action. Its sine drives the lift, greatest halfway; the
    // cosine of half of it falls from 1 to 0 and drives the fold.
    const float angle = kPi * time;
    const float mz = sinf(angle);
    const float m = cosf(angle / 2);
    // Two opposite corners tell which side lies higher on the axis. On a flat grid that is column
    // or row 1; on a reused grid that an earlier flip mirrored it is 0, and picking the side by
    // value rather than by index lets a second flip turn the picture back.
    const float v0 = grid->originalVertexAt(1, 1).*axis;
    const float v1 = grid->originalVertexAt(0, 0).*axis;
    const unsigned int outSide = v0 > v1 ? 0 : 1;
    const float edge = v0 > v1 ? v0 : v1;
    // For an edge of 100, d is 0 at time 0, about 29.3 at time 0.5 (100 - 100 * 0.707) and 100 at
    // time 1. At the halfway point the lower side is thus at 29.3 and the higher one at 70.7.
    const float d = edge - edge * m;
    // The lift is up to a quarter of the edge, in whole units: an edge of 100 gives 25 at time
    // 0.5.
    const float dz = fabsf(floorf(edge * mz / 4.0f));
    for (unsigned int i = 0; i < 2; ++i) {
        for (unsigned int j = 0; j < 2; ++j) {
            // Working on a copy of the original corner leaves the coordinate that does not fold as
            // it was.
            ccVertex3F v = grid->originalVertexAt(i, j);
            if ((byColumn ? i : j) == outSide) {
                v.*axis = d;
                v.z += dz;
            } else {
                v.*axis -= d;
                v.z -= dz;
            }
            grid->vertexAt(i, j) = v;
        }
    }
}

}  // namespace

// CCWaves3D

CCWaves3D* CCWaves3D::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    CCWaves3D* action = new CCWaves3D();
    // A failed init makes create return null instead of a half set up action.
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, waves, amplitude));
}

bool CCWaves3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    // Checked before the base init, so a refused amplitude changes nothing in the action.
    if (!isFiniteNumber("CCWaves3D", "amplitude", amplitude)) return false;
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCWaves3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCWaves3D> z(pZone);
    // The base class is handed the same zone so that it fills this copy; its return value is not
    // needed.
    CCGrid3DAction::copyWithZone(z.zone());
    // Going through init puts the copy's amplitude rate back to 1, whatever rate the source has
    // reached.
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    return z.copy();
}

void CCWaves3D::update(float time) {
    CCGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    const float omega = waveAngle(time, m_nWaves);
    const float a = m_fAmplitude * m_fAmplitudeRate;
    eachPoint(grid, [&](unsigned int, unsigned int, const ccVertex3F& p, ccVertex3F& q) {
        q = p;
        // The phase depends on x + y, so points on the same diagonal rise and fall together. With
        // 2 waves at time 0.25 omega is pi; a point with x + y = 157 adds 1.57, the sine is about
        // -1 and the point sinks by a.
        q.z = p.z + sinf(omega + (p.x + p.y) * 0.01f) * a;
    });
}

// CCFlipX3D

CCFlipX3D* CCFlipX3D::create(float duration) {
    CCFlipX3D* action = new CCFlipX3D();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration));
}

bool CCFlipX3D::initWithDuration(float duration) { return CCGrid3DAction::initWithDuration(duration, CCSize(1, 1)); }

bool CCFlipX3D::initWithSize(const CCSize& gridSize, float duration) {
    // flipCorners reads and writes only the points with indices 0 and 1, so on a larger grid it
    // would move a single cell. Other sizes are refused without a log line.
    if (gridSize.width != 1 || gridSize.height != 1) return false;
    return CCGrid3DAction::initWithDuration(duration, gridSize);
}

CCObject* CCFlipX3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFlipX3D> z(pZone);
    CCGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithSize(m_sGridSize, m_fDuration);
    return z.copy();
}

void CCFlipX3D::update(float time) {
    CCGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    // Folds along x, so the sides are the columns and the picture is mirrored left to right.
    flipCorners(grid, time, &ccVertex3F::x, true);
}

// CCFlipY3D

CCFlipY3D* CCFlipY3D::create(float duration) {
    CCFlipY3D* action = new CCFlipY3D();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration));
}

CCObject* CCFlipY3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFlipY3D> z(pZone);
    CCGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithSize(m_sGridSize, m_fDuration);
    return z.copy();
}

void CCFlipY3D::update(float time) {
    CCGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    // Folds along y, so the sides are the rows and the picture is mirrored top to bottom.
    flipCorners(grid, time, &ccVertex3F::y, false);
}

// CCLens3D

CCLens3D::CCLens3D()
    : m_position(CCPoint(-1, -1)), m_fRadius(0), m_fLensEffect(0.7f), m_bConcave(false), m_bDirty(true) {}

CCLens3D* CCLens3D::create(float duration, const CCSize& gridSize, const CCPoint& position, float radius) {
    CCLens3D* action = new CCLens3D();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, position, radius));
}

// Also resets the lens effect to 0.7 and the bulge to convex, so other values for these must be
// set after init.
bool CCLens3D::initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius) {
    if (!isFiniteNumber("CCLens3D", "radius", radius)) return false;
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_position = CCPoint(-1, -1);
    setPosition(position);
    m_fRadius = radius;
    m_fLensEffect = 0.7f;
    m_bConcave = false;
    m_bDirty = true;
    return true;
}

void CCLens3D::setPosition(const CCPoint& position) {
    // An equal position leaves the flag alone, which spares a recomputation of the whole grid.
    if (!position.equals(m_position)) {
        m_position = position;
        m_bDirty = true;
    }
}

CCObject* CCLens3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCLens3D> z(pZone);
    CCGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_position, m_fRadius);
    return z.copy();
}

void CCLens3D::startWithTarget(CCNode* pTarget) {
    CCGrid3DAction::startWithTarget(pTarget);
    // The first run clears the flag. Without setting it again here, a second run would skip its
    // updates and leave the newly installed grid without the lens.
    m_bDirty = true;
}

void CCLens3D::update(float /*time*/) {
    // The lens does not depend on time, so its shape is written once and again only after
    // something marks it dirty.
    if (!m_bDirty) return;
    CCGrid3D* grid = targetGrid();
    // Returns with the flag still set, so the lens is written by the first update that finds a
    // fitting grid.
    if (grid == nullptr) return;
    eachPoint(grid, [&](unsigned int, unsigned int, const ccVertex3F& p, ccVertex3F& q) {
        // Resetting each point first flattens those that a moved lens no longer covers.
        q = p;
        const CCPoint v(m_position.x - p.x, m_position.y - p.y);
        const float r = sqrtf(v.x * v.x + v.y * v.y);
        // The test r > 0 avoids a division by zero for a point exactly at the centre, which keeps
        // its original height. With a radius of 0 or less no point passes.
        if (r < m_fRadius && r > 0) {
            float pre_log = (m_fRadius - r) / m_fRadius;
            // Keeps the logarithm finite: minus infinity times a lens effect of 0 would be NaN.
            if (pre_log == 0) pre_log = 0.001f;
            // The logarithm and exponential together raise pre_log to the power of the lens
            // effect. With radius 100, r = 50 and effect 0.7, that is 0.5 ^ 0.7 = 0.616, so newR
            // is about 61.6 and the point rises by 61.6 * 0.7, about 43.
            const float l = logf(pre_log) * m_fLensEffect;
            const float newR = expf(l) * m_fRadius;
            const float nx = v.x / r * newR;
            const float ny = v.y / r * newR;
            // Only z changes; the root gives back the length newR, and the concave flag turns the
            // bulge into a hollow.
            q.z = p.z + sqrtf(nx * nx + ny * ny) * (m_bConcave ? -1.0f : 1.0f) * m_fLensEffect;
        }
    });
    m_bDirty = false;
}

// CCRipple3D

CCRipple3D* CCRipple3D::create(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                               unsigned int waves, float amplitude) {
    CCRipple3D* action = new CCRipple3D();
    return autoreleasedOrDeleted(action,
                                 action->initWithDuration(duration, gridSize, position, radius, waves, amplitude));
}

bool CCRipple3D::initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                                  unsigned int waves, float amplitude) {
    // The second check runs only if the first passes, so a refusal logs one line.
    if (!isFiniteNumber("CCRipple3D", "radius", radius) || !isFiniteNumber("CCRipple3D", "amplitude", amplitude)) {
        return false;
    }
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_position = position;
    m_fRadius = radius;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCRipple3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCRipple3D> z(pZone);
    CCGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_position, m_fRadius, m_nWaves, m_fAmplitude);
    return z.copy();
}

void CCRipple3D::update(float time) {
    CCGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    const float omega = waveAngle(time, m_nWaves);
    const float a = m_fAmplitude * m_fAmplitudeRate;
    eachPoint(grid, [&](unsigned int, unsigned int, const ccVertex3F& p, ccVertex3F& q) {
        q = p;
        const float dx = m_position.x - p.x;
        const float dy = m_position.y - p.y;
        const float d = sqrtf(dx * dx + dy * dy);
        // As d is never negative, passing this test also means the radius is above 0, which the
        // division below needs.
        if (d < m_fRadius) {
            const float r = m_fRadius - d;
            // Fades the wave with the square of the closeness to the centre: with radius 100, a
            // point 50 away gets 0.25 of the height, one at the centre all of it.
            const float rate = powf(r / m_fRadius, 2);
            // The phase grows towards the centre, so as omega rises the crests travel outwards.
            q.z = p.z + sinf(omega + r * 0.1f) * a * rate;
        }
    });
}

// CCShaky3D

CCShaky3D* CCShaky3D::create(float duration, const CCSize& gridSize, int range, bool shakeZ) {
    CCShaky3D* action = new CCShaky3D();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, range, shakeZ));
}

bool CCShaky3D::initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ) {
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) return false;
    // The range needs no check: shake accepts any int, and 0 gives no movement.
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

CCObject* CCShaky3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCShaky3D> z(pZone);
    CCGrid3DAction::copyWithZone(z.zone());
    // The state of the random generator is not passed on, so a copy does not replay its source's
    // shaking.
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    return z.copy();
}

void CCShaky3D::update(float /*time*/) {
    CCGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    eachPoint(grid, [&](unsigned int, unsigned int, const ccVertex3F& p, ccVertex3F& q) {
        q = p;
        // Draws are taken in the order x, y, then z, and switching z on shifts what all later
        // points receive from the same seed. A range of 5 gives offsets from -5 to 4: a draw of 17
        // leaves 7 after division by 10, and 7 - 5 = 2.
        q.x += static_cast<float>(m_random.shake(m_nRandrange));
        q.y += static_cast<float>(m_random.shake(m_nRandrange));
        if (m_bShakeZ) q.z += static_cast<float>(m_random.shake(m_nRandrange));
    });
}

// CCLiquid

CCLiquid* CCLiquid::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    CCLiquid* action = new CCLiquid();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, waves, amplitude));
}

bool CCLiquid::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    if (!isFiniteNumber("CCLiquid", "amplitude", amplitude)) return false;
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCLiquid::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCLiquid> z(pZone);
    CCGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    return z.copy();
}

void CCLiquid::update(float time) {
    CCGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    const float omega = waveAngle(time, m_nWaves);
    const float a = m_fAmplitude * m_fAmplitudeRate;
    const unsigned int w = static_cast<unsigned int>(m_sGridSize.width);
    const unsigned int h = static_cast<unsigned int>(m_sGridSize.height);
    // Runs over the inner points only, which is why eachPoint is not used: the border is never
    // written, so the picture keeps its outline. A grid one cell wide or high has no inner points
    // and does not move.
    for (unsigned int i = 1; i < w; ++i) {
        for (unsigned int j = 1; j < h; ++j) {
            const ccVertex3F& p = grid->originalVertexAt(i, j);
            ccVertex3F q = p;
            // Each coordinate is shifted by a wave along its own axis, so the picture stretches
            // and squeezes instead of bending; z stays as in the original.
            q.x = p.x + sinf(omega + p.x * 0.01f) * a;
            q.y = p.y + sinf(omega + p.y * 0.01f) * a;
            grid->vertexAt(i, j) = q;
        }
    }
}

// CCWaves

CCWaves* CCWaves::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude, bool horizontal,
                         bool vertical) {
    CCWaves* action = new CCWaves();
    return autoreleasedOrDeleted(
        action, action->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical));
}

bool CCWaves::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                               bool horizontal, bool vertical) {
    if (!isFiniteNumber("CCWaves", "amplitude", amplitude)) return false;
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    m_bHorizontal = horizontal;
    m_bVertical = vertical;
    return true;
}

CCObject* CCWaves::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCWaves> z(pZone);
    CCGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude, m_bHorizontal, m_bVertical);
    return z.copy();
}

void CCWaves::update(float time) {
    CCGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    const float omega = waveAngle(time, m_nWaves);
    const float a = m_fAmplitude * m_fAmplitudeRate;
    eachPoint(grid, [&](unsigned int, unsigned int, const ccVertex3F& p, ccVertex3F& q) {
        q = p;
        // This must come before the y step, which reads the shifted q.x. With omega 0, a = 10 and
        // a point at (100, 157), x becomes 110 and y then gains 10 * sin(1.1) = 8.9; from the
        // original x it would gain 8.4.
        if (m_bVertical) q.x = p.x + sinf(omega + p.y * 0.01f) * a;
        if (m_bHorizontal) q.y = p.y + sinf(omega + q.x * 0.01f) * a;
    });
}

// CCTwirl

CCTwirl* CCTwirl::create(float duration, const CCSize& gridSize, const CCPoint& position, unsigned int twirls,
                         float amplitude) {
    CCTwirl* action = new CCTwirl();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, position, twirls, amplitude));
}

bool CCTwirl::initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, unsigned int twirls,
                               float amplitude) {
    // The centre enters the position of every vertex, so one coordinate that is not finite would
    // spoil the whole grid.
    if (!isFinitePoint("CCTwirl", "position", position) || !isFiniteNumber("CCTwirl", "amplitude", amplitude)) {
        return false;
    }
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_position = position;
    m_nTwirls = twirls;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCTwirl::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCTwirl> z(pZone);
    CCGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_position, m_nTwirls, m_fAmplitude);
    return z.copy();
}

void CCTwirl::update(float time) {
    CCGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    const CCPoint c = m_position;
    const float w = m_sGridSize.width;
    const float h = m_sGridSize.height;
    // The same for all points, so computed once. The cosine starts a quarter period in, so the
    // turn begins near 0 and swings both ways. With 1 twirl, amplitude 1 and rate 1, time 0.25
    // gives cos(pi) * 0.1 = -0.1.
    const float turn = cosf(1.5707964f + time * kPi * static_cast<float>(m_nTwirls) * 2) *
                       (m_fAmplitude * 0.1f * m_fAmplitudeRate);
    eachPoint(grid, [&](unsigned int i, unsigned int j, const ccVertex3F& p, ccVertex3F& q) {
        // The distance that sets the strength is counted in cells from the middle of the grid, not
        // from m_position, which is only the pivot. With a turn of -0.1, a point 5 cells out is
        // rotated by -0.5 radians.
        const float a = static_cast<float>(i) - w / 2.0f;
        const float b = static_cast<float>(j) - h / 2.0f;
        const float r = sqrtf(a * a + b * b);
        const float alpha = r * turn;
        const float dx = p.x - c.x;
        const float dy = p.y - c.y;
        q = p;
        // A plain rotation about c, which keeps each point's distance from it. For alpha = pi / 2
        // an offset of (10, 0) becomes (0, -10). Both lines use dx and dy from the original point,
        // so x being written first does not affect y.
        q.x = c.x + (cosf(alpha) * dx + sinf(alpha) * dy);
        q.y = c.y + (cosf(alpha) * dy - sinf(alpha) * dx);
    });
}

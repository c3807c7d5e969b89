// CCActionTiledGrid.cpp: the effects on a grid of separate tiles. Each update
// reads the original tiles and writes the current ones.
#include "actions/CCActionTiledGrid.h"

#include <cmath>
#include <numeric>

#include "actions/ActionCopy.h"
#include "base/CCCreateHelpers.h"
#include "director/CCDirector.h"
#include "effects/CCGrid.h"

namespace {

// Single-precision pi for the sine phases of the wave and jump effects.
const float kPi = 3.1415927f;
// The largest 32-bit unsigned value acts as a marker: the shuffling and turn-off effects then
// leave their random generator as it is at the start. Other seeds, 0 included, reseed it at that
// point.
const unsigned int kNoSeed = 4294967295u;

// The cast drops a fraction, so a width of 4.7 counts as 4 columns. Sizes must not be negative,
// because converting a negative float to unsigned is undefined.
unsigned int cols(const CCSize& s) { return static_cast<unsigned int>(s.width); }
unsigned int rows(const CCSize& s) { return static_cast<unsigned int>(s.height); }

// Calls f(i, j, original, current) for every tile.
template <class F>
void eachTile(CCTiledGrid3D* grid, F f) {
    // The bounds come from the grid itself, not from the action's own size. Columns form the outer
    // loop and rows the inner one, and this order also fixes which random numbers go to which tile
    // in the shaking effects.
    const unsigned int w = cols(grid->getGridSize());
    const unsigned int h = rows(grid->getGridSize());
    for (unsigned int i = 0; i < w; ++i) {
        for (unsigned int j = 0; j < h; ++j) f(i, j, grid->originalTileAt(i, j), grid->tileAt(i, j));
    }
}

// Moves the corners independently, each by its own random amount, so the quad is distorted rather
// than shifted as a whole. It adds to what q already holds, so callers first reset q to the
// original tile. The numbers are drawn for the four x values, then the four y values, then z if
// asked; changing that order changes the picture a given generator state produces.
void shakeQuad(ccQuad3& q, CCGridRandom& random, int range, bool shakeZ) {
    ccVertex3F* v[4] = {&q.bl, &q.br, &q.tl, &q.tr};
    for (ccVertex3F* p : v) p->x += static_cast<float>(random.shake(range));
    for (ccVertex3F* p : v) p->y += static_cast<float>(random.shake(range));
    if (shakeZ) {
        for (ccVertex3F* p : v) p->z += static_cast<float>(random.shake(range));
    }
}

// Shuffles in place from the last element down, swapping element i with one at a random index from
// 0 to i. The result is a permutation: no value is lost or doubled, which the callers rely on when
// they treat the values as tile numbers.
void shuffleWith(CCGridRandom& random, unsigned int* array, unsigned int len) {
    if (array == nullptr) return;
    // The index is signed so that the loop can end below 0; with a length of 0 it starts at -1 and
    // does not run.
    for (int i = static_cast<int>(len) - 1; i >= 0; --i) {
        // The random number is made unsigned before the remainder is taken, so k cannot be
        // negative. For i = 4 the remainder is taken by 5 and k lies in 0 to 4.
        const unsigned int k = static_cast<unsigned int>(random.next()) % (static_cast<unsigned int>(i) + 1);
        std::swap(array[i], array[k]);
    }
}

// A progress outside [0, 1] (an overshooting ease) would otherwise index past
// the tiles.
float clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

}  // namespace

// CCShakyTiles3D

CCShakyTiles3D* CCShakyTiles3D::create(float duration, const CCSize& gridSize, int range, bool shakeZ) {
    CCShakyTiles3D* action = new CCShakyTiles3D();
    // The object has to exist before its init can run, so the init result is passed along with it
    // to decide between an autoreleased action and a deleted one. The other create methods here
    // follow the same pattern.
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, range, shakeZ));
}

bool CCShakyTiles3D::initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

CCObject* CCShakyTiles3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCShakyTiles3D> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    // The base class fills its part through the zone first; the init call then sets the effect's
    // own settings from this action.
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    return z.copy();
}

void CCShakyTiles3D::update(float /*time*/) {
    CCTiledGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    eachTile(grid, [&](unsigned int, unsigned int, const ccQuad3& o, ccQuad3& q) {
        // Starting again from the original tile keeps the random offsets from adding up over the
        // updates, so the corners stay near their places.
        q = o;
        shakeQuad(q, m_random, m_nRandrange, m_bShakeZ);
    });
}

// CCShatteredTiles3D

CCShatteredTiles3D* CCShatteredTiles3D::create(float duration, const CCSize& gridSize, int range, bool shatterZ) {
    CCShatteredTiles3D* action = new CCShatteredTiles3D();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, range, shatterZ));
}

bool CCShatteredTiles3D::initWithDuration(float duration, const CCSize& gridSize, int range, bool shatterZ) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_bOnce = false;
    m_nRandrange = range;
    m_bShatterZ = shatterZ;
    return true;
}

CCObject* CCShatteredTiles3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCShatteredTiles3D> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShatterZ);
    return z.copy();
}

// Clearing the flag lets an action that is started again shatter the tiles anew on its first
// update.
void CCShatteredTiles3D::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    m_bOnce = false;
}

// Unlike the shaking effect, this one displaces the tiles on the first update that finds a grid
// and then leaves them alone, so the pieces hold still for the rest of the run.
void CCShatteredTiles3D::update(float /*time*/) {
    if (m_bOnce) return;
    CCTiledGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    eachTile(grid, [&](unsigned int, unsigned int, const ccQuad3& o, ccQuad3& q) {
        q = o;
        shakeQuad(q, m_random, m_nRandrange, m_bShatterZ);
    });
    // Set after the tiles are written, so an update that found no grid does not use up the single
    // pass.
    m_bOnce = true;
}

// CCShuffleTiles

CCShuffleTiles* CCShuffleTiles::create(float duration, const CCSize& gridSize, unsigned int seed) {
    CCShuffleTiles* action = new CCShuffleTiles();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, seed));
}

bool CCShuffleTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_nSeed = seed;
    // An order from an earlier run may belong to another grid size. With the lists empty, update
    // does nothing and getDelta answers zero until the next start.
    m_tilesOrder.clear();
    m_tiles.clear();
    return true;
}

CCObject* CCShuffleTiles::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCShuffleTiles> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_nSeed);
    return z.copy();
}

void CCShuffleTiles::shuffle(unsigned int* pArray, unsigned int nLen) { shuffleWith(m_random, pArray, nLen); }

// Gives the distance, in tiles, from the tile at pos to the place the shuffled order assigns it.
// Tiles are numbered column by column, as column * h + row. With 3 rows, tile (1, 2) has number 5;
// if the order holds 7 there, the target is column 7 / 3 = 2, row 7 % 3 = 1, and the delta is (1,
// -1).
CCSize CCShuffleTiles::getDelta(const CCSize& pos) {
    const unsigned int h = rows(m_sGridSize);
    // Written as a negated range test so that NaN coordinates are refused too, since comparisons
    // with NaN are false. The test on h also guards the division and remainder below.
    if (h == 0 || !(pos.width >= 0 && pos.height >= 0 && pos.width < m_sGridSize.width && pos.height < m_sGridSize.height)) {
        return CCSizeZero;
    }
    const unsigned int idx = static_cast<unsigned int>(pos.width) * h + static_cast<unsigned int>(pos.height);
    if (idx >= m_tilesOrder.size()) return CCSizeZero;
    const unsigned int k = m_tilesOrder[idx];
    const float tx = static_cast<float>(k / h);
    const float ty = static_cast<float>(k % h);
    return CCSize(static_cast<float>(static_cast<int>(tx - pos.width)),
                  static_cast<float>(static_cast<int>(ty - pos.height)));
}

// Draws the tile at pos shifted by t->position, which is read here as an offset in tiles, not as a
// place in the grid. With a step of 32 and an offset of (0.5, -0.5), the corners move by (16,
// -16).
void CCShuffleTiles::placeTile(const CCPoint& pos, Tile* t) {
    CCTiledGrid3D* grid = targetGrid();
    // The position is checked before it is cast to unsigned indices below.
    if (grid == nullptr || t == nullptr || !grid->containsTile(pos)) return;
    // A copy, so the original tile stays unchanged and the next update can measure its shift from
    // it again.
    ccQuad3 q = grid->originalTileAt(static_cast<unsigned int>(pos.x), static_cast<unsigned int>(pos.y));
    const CCPoint step = grid->getStep();
    // The shift is cut to a whole number towards zero, so tiles move in whole units.
    const float dx = static_cast<float>(static_cast<int>(t->position.x * step.x));
    const float dy = static_cast<float>(static_cast<int>(t->position.y * step.y));
    for (ccVertex3F* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        v->x += dx;
        v->y += dy;
    }
    grid->tileAt(static_cast<unsigned int>(pos.x), static_cast<unsigned int>(pos.y)) = q;
}

// The order of steps matters: the generator is seeded before the shuffle draws from it, and the
// shuffled order must be complete before getDelta looks up the targets. A fixed seed makes
// repeated runs start from the same generator state.
void CCShuffleTiles::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    if (m_nSeed != kNoSeed) m_random.seed(m_nSeed);
    const unsigned int w = cols(m_sGridSize);
    const unsigned int h = rows(m_sGridSize);
    // Sizes were bounded when the grid was made; an unusable size shuffles nothing.
    m_nTilesCount = CCGridBase::pointsFor(m_sGridSize, true);
    m_tilesOrder.assign(m_nTilesCount, 0);
    // Starts as 0, 1, 2 and so on, so that shuffling gives each tile a target of its own and no
    // two tiles end in the same place.
    std::iota(m_tilesOrder.begin(), m_tilesOrder.end(), 0u);
    shuffle(m_tilesOrder.data(), m_nTilesCount);
    m_tiles.assign(m_nTilesCount, Tile());
    if (m_nTilesCount == 0) return;
    for (unsigned int i = 0; i < w; ++i) {
        for (unsigned int j = 0; j < h; ++j) {
            // The index must use the same column-by-column numbering as getDelta and update.
            Tile& t = m_tiles[i * h + j];
            t.position = CCPoint(static_cast<float>(i), static_cast<float>(j));
            t.startPosition = t.position;
            t.delta = getDelta(CCSize(static_cast<float>(i), static_cast<float>(j)));
        }
    }
}

// Moves the tiles in straight lines: the offset is the full delta times the progress, so they
// stand at home at 0 and at their targets at 1. The progress is not clamped, and an overshooting
// ease carries tiles past their targets; it affects only vertex positions, not indices.
void CCShuffleTiles::update(float time) {
    if (m_tiles.empty() || targetGrid() == nullptr) return;
    const unsigned int w = cols(m_sGridSize);
    const unsigned int h = rows(m_sGridSize);
    for (unsigned int i = 0; i < w; ++i) {
        for (unsigned int j = 0; j < h; ++j) {
            Tile& t = m_tiles[i * h + j];
            // From here on position holds the current offset in tiles that placeTile expects, no
            // longer the grid place stored at the start.
            t.position = CCPoint(t.delta.width * time, t.delta.height * time);
            placeTile(CCPoint(static_cast<float>(i), static_cast<float>(j)), &t);
        }
    }
}

// CCFadeOutTRTiles

CCFadeOutTRTiles* CCFadeOutTRTiles::create(float duration, const CCSize& gridSize) {
    CCFadeOutTRTiles* action = new CCFadeOutTRTiles();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize));
}

CCObject* CCFadeOutTRTiles::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFadeOutTRTiles> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    // The effect has no settings of its own to hand over, so the base class's copying is enough.
    // The other fades do the same.
    return z.copy();
}

// Tells how much of a tile is left: 0 is gone, between 0 and 1 is shrunk, 1 or more is whole. The
// front runs from the bottom left to the top right. On a 10 by 10 grid at time 0.5 the divisor is
// 5 + 5 = 10, so tile (2, 3) gives 0.5 to the sixth, about 0.016, while tile (5, 5) gives 1 and is
// still whole. The high power makes tiles behind the front shrink quickly.
float CCFadeOutTRTiles::testFunc(const CCSize& pos, float time) {
    const CCPoint n(m_sGridSize.width * time, m_sGridSize.height * time);
    // At time 0 the divisor is 0, and the first tile would give 0 / 0; the answer 1 leaves the
    // whole grid shown.
    if (n.x + n.y == 0.0f) return 1.0f;
    return powf((pos.width + pos.height) / (n.x + n.y), 6);
}

void CCFadeOutTRTiles::turnOnTile(const CCPoint& pos) { setTile(pos, originalTile(pos)); }

// A default quad has all its corners in one point and so covers no area, which hides the tile.
void CCFadeOutTRTiles::turnOffTile(const CCPoint& pos) { setTile(pos, ccQuad3()); }

// Shrinks the original tile towards its centre by moving the four corners inwards. With a step of
// 32 and a distance of 0.5, each side moves in by 16 * 0.5 = 8, leaving a tile 16 wide. A distance
// of 1 would leave it whole, and 0 would reduce it to a point.
void CCFadeOutTRTiles::transformTile(const CCPoint& pos, float distance) {
    CCTiledGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    ccQuad3 coords = originalTile(pos);
    const CCPoint step = grid->getStep();
    const float dx = (step.x / 2) * (1.0f - distance);
    const float dy = (step.y / 2) * (1.0f - distance);
    coords.bl.x += dx;
    coords.bl.y += dy;
    coords.br.x -= dx;
    coords.br.y += dy;
    coords.tl.x += dx;
    coords.tl.y -= dy;
    coords.tr.x -= dx;
    coords.tr.y -= dy;
    setTile(pos, coords);
}

void CCFadeOutTRTiles::update(float time) {
    if (targetGrid() == nullptr) return;
    // An ease that winds up before it starts (back in) gives a time below 0:
    // nothing has faded yet. Taken as it is, the tiles at the fade's start
    // (0 divided by a negative size) went off for that while.
    if (time < 0) time = 0;
    const unsigned int w = cols(m_sGridSize);
    const unsigned int h = rows(m_sGridSize);
    // Each tile is set afresh from its original, whole ones included, so a progress that runs
    // backwards brings faded tiles back.
    for (unsigned int i = 0; i < w; ++i) {
        for (unsigned int j = 0; j < h; ++j) {
            const CCPoint pos(static_cast<float>(i), static_cast<float>(j));
            const float distance = testFunc(CCSize(pos.x, pos.y), time);
            if (distance == 0) {
                turnOffTile(pos);
            } else if (distance < 1) {
                transformTile(pos, distance);
            } else {
                turnOnTile(pos);
            }
        }
    }
}

// CCFadeOutBLTiles

CCFadeOutBLTiles* CCFadeOutBLTiles::create(float duration, const CCSize& gridSize) {
    CCFadeOutBLTiles* action = new CCFadeOutBLTiles();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize));
}

CCObject* CCFadeOutBLTiles::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFadeOutBLTiles> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    return z.copy();
}

// The mirror of the top-right fade: the divisor is now the tile's own distance from the bottom
// left, and the size that shrinks with time is on top. On a 10 by 10 grid at time 0.5, tile (9, 9)
// gives (10 / 18) to the sixth, about 0.03, and tile (5, 5) gives 1.
float CCFadeOutBLTiles::testFunc(const CCSize& pos, float time) {
    // Past the end (an ease that overshoots it) everything that fades has
    // gone: a negative size would come back positive from the sixth power.
    if (time > 1) time = 1;
    const CCPoint n(m_sGridSize.width * (1.0f - time), m_sGridSize.height * (1.0f - time));
    // The corner tile (0, 0) would divide by zero; with 1 it stays whole throughout.
    if (pos.width + pos.height == 0) return 1.0f;
    return powf((n.x + n.y) / (pos.width + pos.height), 6);
}

// CCFadeOutUpTiles

CCFadeOutUpTiles* CCFadeOutUpTiles::create(float duration, const CCSize& gridSize) {
    CCFadeOutUpTiles* action = new CCFadeOutUpTiles();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize));
}

CCObject* CCFadeOutUpTiles::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFadeOutUpTiles> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    return z.copy();
}

// Looks at the row alone, so whole rows fade together, starting at the bottom. With 10 rows at
// time 0.5, row 4 gives (4 / 5) to the sixth, about 0.26, and rows from 5 upwards are whole.
float CCFadeOutUpTiles::testFunc(const CCSize& pos, float time) {
    const CCPoint n(m_sGridSize.width * time, m_sGridSize.height * time);
    // Nothing has faded at time 0, and row 0 would otherwise give 0 / 0.
    if (n.y == 0.0f) return 1.0f;
    return powf(pos.height / n.y, 6);
}

// Moves only the top and bottom edges together, so a tile closes like a slat at its full width
// instead of shrinking to its centre.
void CCFadeOutUpTiles::transformTile(const CCPoint& pos, float distance) {
    CCTiledGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    ccQuad3 coords = originalTile(pos);
    const float dy = (grid->getStep().y / 2) * (1.0f - distance);
    coords.bl.y += dy;
    coords.br.y += dy;
    coords.tl.y -= dy;
    coords.tr.y -= dy;
    setTile(pos, coords);
}

// CCFadeOutDownTiles

CCFadeOutDownTiles* CCFadeOutDownTiles::create(float duration, const CCSize& gridSize) {
    CCFadeOutDownTiles* action = new CCFadeOutDownTiles();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize));
}

CCObject* CCFadeOutDownTiles::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCFadeOutDownTiles> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    return z.copy();
}

// Rows fade from the top down. With 10 rows at time 0.5, row 9 gives (5 / 9) to the sixth, about
// 0.03, while rows 0 to 5 are still whole.
float CCFadeOutDownTiles::testFunc(const CCSize& pos, float time) {
    // Past the end, as the bottom-left fade.
    if (time > 1) time = 1;
    const CCPoint n(m_sGridSize.width * (1.0f - time), m_sGridSize.height * (1.0f - time));
    // Row 0 would divide by zero, so it counts as whole at all times.
    if (pos.height == 0) return 1.0f;
    return powf(n.y / pos.height, 6);
}

// CCTurnOffTiles

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize) {
    // Here 0 is a real seed, not the marker for none, so the generator is reseeded with 0 at every
    // start.
    return create(duration, gridSize, 0);
}

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize, unsigned int seed) {
    CCTurnOffTiles* action = new CCTurnOffTiles();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, seed));
}

bool CCTurnOffTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_nSeed = seed;
    m_tilesOrder.clear();
    return true;
}

CCObject* CCTurnOffTiles::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCTurnOffTiles> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_nSeed);
    return z.copy();
}

void CCTurnOffTiles::shuffle(unsigned int* pArray, unsigned int nLen) { shuffleWith(m_random, pArray, nLen); }

void CCTurnOffTiles::turnOnTile(const CCPoint& pos) { setTile(pos, originalTile(pos)); }

void CCTurnOffTiles::turnOffTile(const CCPoint& pos) { setTile(pos, ccQuad3()); }

// Draws up the order in which the tiles will go out. It is fixed for the whole run, so a tile that
// has gone out stays out while the progress grows. Seeding has to come before the shuffle.
void CCTurnOffTiles::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    if (m_nSeed != kNoSeed) m_random.seed(m_nSeed);
    m_nTilesCount = CCGridBase::pointsFor(m_sGridSize, true);
    m_tilesOrder.assign(m_nTilesCount, 0);
    std::iota(m_tilesOrder.begin(), m_tilesOrder.end(), 0u);
    shuffle(m_tilesOrder.data(), m_nTilesCount);
}

// The first l entries of the shuffled order are off and the rest are on. With 12 tiles at time
// 0.3, 12 * 0.3 = 3.6 is cut to 3 tiles. All tiles are written on each update, so a progress that
// falls back turns tiles on again.
void CCTurnOffTiles::update(float time) {
    CCTiledGrid3D* grid = targetGrid();
    if (grid == nullptr || m_nTilesCount == 0) return;
    const unsigned int h = rows(m_sGridSize);
    const unsigned int l = static_cast<unsigned int>(static_cast<float>(m_nTilesCount) * clamp01(time));
    for (unsigned int i = 0; i < m_nTilesCount; ++i) {
        const unsigned int t = m_tilesOrder[i];
        // Turns a tile number back into column and row, the reverse of column * h + row: with 3
        // rows, number 7 is column 2, row 1.
        const unsigned int ci = t / h;
        const unsigned int cj = t % h;
        grid->tileAt(ci, cj) = i < l ? ccQuad3() : grid->originalTileAt(ci, cj);
    }
}

// CCWavesTiles3D

CCWavesTiles3D* CCWavesTiles3D::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    CCWavesTiles3D* action = new CCWavesTiles3D();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, waves, amplitude));
}

bool CCWavesTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    // Refused before anything is set, since an infinite or NaN amplitude would spread into the z
    // of the tiles.
    if (!isFiniteNumber("CCWavesTiles3D", "amplitude", amplitude)) return false;
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    // A rate of 1 applies the amplitude in full; update multiplies the two.
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCWavesTiles3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCWavesTiles3D> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    return z.copy();
}

// Moves whole tiles along z on a sine that makes m_nWaves full cycles as time goes from 0 to 1.
// With one wave at time 0.25, a tile whose bottom-left corner is at the origin reaches the full
// amplitude.
void CCWavesTiles3D::update(float time) {
    CCTiledGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    eachTile(grid, [&](unsigned int, unsigned int, const ccQuad3& o, ccQuad3& q) {
        q = o;
        // The tile's original place shifts its phase, by 1 radian for every 100 units of x + y, so
        // the wave travels diagonally over the grid. The original corner is used to keep the phase
        // constant for each tile.
        const float z = sinf(time * kPi * static_cast<float>(m_nWaves) * 2 + (o.bl.y + o.bl.x) * 0.01f) *
                        m_fAmplitude * m_fAmplitudeRate;
        // All four corners get the same z, which keeps the tile flat; the original z is replaced,
        // not added to.
        q.bl.z = q.br.z = q.tl.z = q.tr.z = z;
    });
}

// CCJumpTiles3D

CCJumpTiles3D* CCJumpTiles3D::create(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                     float amplitude) {
    CCJumpTiles3D* action = new CCJumpTiles3D();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize, numberOfJumps, amplitude));
}

bool CCJumpTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                     float amplitude) {
    if (!isFiniteNumber("CCJumpTiles3D", "amplitude", amplitude)) return false;
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    m_nJumps = numberOfJumps;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCJumpTiles3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCJumpTiles3D> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize, m_nJumps, m_fAmplitude);
    return z.copy();
}

// Splits the tiles like a chessboard into two groups that move in opposite directions along z.
// With 2 jumps and an amplitude of 30, time 0.125 gives sin(pi / 2) = 1, so one group is at 30 and
// the other at -30.
void CCJumpTiles3D::update(float time) {
    CCTiledGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    const float jumps = static_cast<float>(m_nJumps);
    const float sinz = sinf(kPi * time * jumps * 2) * m_fAmplitude * m_fAmplitudeRate;
    // Adding 1 inside the brackets shifts the phase by pi, half a cycle, which flips the sign of
    // the sine.
    const float sinz2 = sinf(kPi * (time * jumps * 2 + 1)) * m_fAmplitude * m_fAmplitudeRate;
    eachTile(grid, [&](unsigned int i, unsigned int j, const ccQuad3& o, ccQuad3& q) {
        q = o;
        // Neighbours along a row or column differ by one in i + j, so they fall into different
        // groups.
        const float dz = ((i + j) % 2 == 0) ? sinz : sinz2;
        q.bl.z += dz;
        q.br.z += dz;
        q.tl.z += dz;
        q.tr.z += dz;
    });
}

// CCSplitRows

CCSplitRows* CCSplitRows::create(float duration, unsigned int nRows) {
    CCSplitRows* action = new CCSplitRows();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, nRows));
}

bool CCSplitRows::initWithDuration(float duration, unsigned int nRows) {
    m_nRows = nRows;
    // The grid has a single column, so each tile is a strip across its full width and update needs
    // only column 0.
    return CCTiledGrid3DAction::initWithDuration(duration, CCSize(1, static_cast<float>(nRows)));
}

CCObject* CCSplitRows::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCSplitRows> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    // The row count is passed on rather than the grid size, because init derives the size from it.
    z.copy()->initWithDuration(m_fDuration, m_nRows);
    return z.copy();
}

void CCSplitRows::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    // The window size is read once per start; a change during the run takes effect at the next
    // start.
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

// Slides even rows to the left and odd rows to the right, by a full window width at time 1. With a
// width of 960 at time 0.25, row 0 is at -240 and row 1 at +240. Measuring from the original tile
// keeps the shift from adding up.
void CCSplitRows::update(float time) {
    CCTiledGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    for (unsigned int j = 0; j < rows(m_sGridSize); ++j) {
        ccQuad3 q = grid->originalTileAt(0, j);
        const float direction = (j % 2 == 0) ? -1.0f : 1.0f;
        const float d = m_winSize.width * direction * time;
        q.bl.x += d;
        q.br.x += d;
        q.tl.x += d;
        q.tr.x += d;
        grid->tileAt(0, j) = q;
    }
}

// CCSplitCols

CCSplitCols* CCSplitCols::create(float duration, unsigned int nCols) {
    CCSplitCols* action = new CCSplitCols();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, nCols));
}

bool CCSplitCols::initWithDuration(float duration, unsigned int nCols) {
    m_nCols = nCols;
    // A single row, so each tile is a strip over the full height and update needs only row 0.
    return CCTiledGrid3DAction::initWithDuration(duration, CCSize(static_cast<float>(nCols), 1));
}

CCObject* CCSplitCols::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCSplitCols> z(pZone);
    CCTiledGrid3DAction::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_nCols);
    return z.copy();
}

void CCSplitCols::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

// The same movement turned upright: even columns slide towards negative y and odd ones towards
// positive y, by a full window height at time 1. With a height of 640 at time 0.5, column 0 is at
// -320 and column 1 at +320.
void CCSplitCols::update(float time) {
    CCTiledGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    for (unsigned int i = 0; i < cols(m_sGridSize); ++i) {
        ccQuad3 q = grid->originalTileAt(i, 0);
        const float direction = (i % 2 == 0) ? -1.0f : 1.0f;
        const float d = m_winSize.height * direction * time;
        q.bl.y += d;
        q.br.y += d;
        q.tl.y += d;
        q.tr.y += d;
        grid->tileAt(i, 0) = q;
    }
}

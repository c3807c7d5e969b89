// CCActionGrid.cpp: grid actions, amplitude wrappers, stop-grid and reuse-grid.
#include "actions/CCActionGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "actions/ActionCopy.h"
#include "base/CCCreateHelpers.h"
#include "effects/CCGrid.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"

namespace {

// One process-private sequence seeds the generators of unseeded effects.
std::minstd_rand& seedSource() {
    static std::minstd_rand source(1);
    return source;
}

bool sameSize(const CCSize& a, const CCSize& b) { return a.width == b.width && a.height == b.height; }

}  // namespace

// CCGridRandom

CCGridRandom::CCGridRandom() : m_engine(seedSource()()) {}

int CCGridRandom::shake(int range) {
    if (range == 0) return 0;
    // The remainder of a draw (never negative) by twice the range keeps the
    // draw's sign, whatever the range's sign; computed wide, as twice the range
    // may not fit an int.
    const long long span = 2LL * range;
    const long long r = static_cast<long long>(next()) % (span < 0 ? -span : span);
    const long long offset = r - range;
    return offset > INT_MAX ? INT_MAX : static_cast<int>(offset);
}

// CCGridAction

CCGridAction* CCGridAction::create(float duration, const CCSize& gridSize) {
    CCGridAction* action = new CCGridAction();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize));
}

bool CCGridAction::initWithDuration(float duration, const CCSize& gridSize) {
    // A size no grid can have would only fail later, when the effect starts.
    const bool tiled = dynamic_cast<CCTiledGrid3DAction*>(this) != nullptr;
    if (CCGridBase::pointsFor(gridSize, tiled) == 0) {
        CCLogCall("grid action: grid size %gx%g refused (whole cells, at least 1x1, indices within 16 bits)",
              static_cast<double>(gridSize.width), static_cast<double>(gridSize.height));
        return false;
    }
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_sGridSize = gridSize;
    return true;
}

CCGridBase* CCGridAction::getGrid() { return nullptr; }

bool CCGridAction::isFiniteNumber(const char* who, const char* what, float value) {
    if (std::isfinite(value)) return true;
    CCLogCall("%s: refused %s%s%g: not a finite number", who, what, *what != '\0' ? " " : "",
              static_cast<double>(value));
    return false;
}

bool CCGridAction::isFinitePoint(const char* who, const char* what, const CCPoint& value) {
    if (std::isfinite(value.x) && std::isfinite(value.y)) return true;
    CCLogCall("%s: refused %s%s(%g, %g): not finite numbers", who, what, *what != '\0' ? " " : "",
              static_cast<double>(value.x), static_cast<double>(value.y));
    return false;
}

CCObject* CCGridAction::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCGridAction> z(pZone);
    CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithDuration(m_fDuration, m_sGridSize);
    return z.copy();
}

void CCGridAction::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // A composite whose node was taken away under it (it forgot the node)
    // still starts its next action: on no node there is no grid to set up.
    if (pTarget == nullptr) return;
    CCGridBase* newGrid = getGrid();
    CCGridBase* current = pTarget->getGrid();
    // Reuses left on a grid that stop-grid switched off lapse with its picture:
    // kept, they would hold every later effect on the node off the screen.
    if (current != nullptr && current->getReuseGrid() > 0 && !current->isActive()) current->setReuseGrid(0);
    if (current != nullptr && current->getReuseGrid() > 0) {
        if (sameSize(current->getGridSize(), m_sGridSize)) current->reuse();
        return;
    }
    if (current != nullptr && current->isActive()) current->setActive(false);
    // With no grid made (a plain grid action makes none), the old grid goes
    // too: left on, it would keep drawing the last effect's shape.
    pTarget->setGrid(newGrid);
    if (newGrid != nullptr) newGrid->setActive(true);
}

CCFiniteTimeAction* CCGridAction::reverse() { return CCReverseTime::create(this); }

// CCGrid3DAction

CCGridBase* CCGrid3DAction::getGrid() { return CCGrid3D::create(m_sGridSize); }

CCGrid3D* CCGrid3DAction::targetGrid() {
    if (m_pTarget == nullptr) return nullptr;
    CCGrid3D* grid = dynamic_cast<CCGrid3D*>(m_pTarget->getGrid());
    return grid != nullptr && sameSize(grid->getGridSize(), m_sGridSize) ? grid : nullptr;
}

ccVertex3F CCGrid3DAction::vertex(const CCPoint& position) {
    CCGrid3D* grid = targetGrid();
    return grid ? grid->vertex(position) : vertex3(0, 0, 0);
}

ccVertex3F CCGrid3DAction::originalVertex(const CCPoint& position) {
    CCGrid3D* grid = targetGrid();
    return grid ? grid->originalVertex(position) : vertex3(0, 0, 0);
}

void CCGrid3DAction::setVertex(const CCPoint& position, const ccVertex3F& vertex) {
    if (CCGrid3D* grid = targetGrid()) grid->setVertex(position, vertex);
}

// CCTiledGrid3DAction

CCGridBase* CCTiledGrid3DAction::getGrid() { return CCTiledGrid3D::create(m_sGridSize); }

CCTiledGrid3D* CCTiledGrid3DAction::targetGrid() {
    if (m_pTarget == nullptr) return nullptr;
    CCTiledGrid3D* grid = dynamic_cast<CCTiledGrid3D*>(m_pTarget->getGrid());
    return grid != nullptr && sameSize(grid->getGridSize(), m_sGridSize) ? grid : nullptr;
}

ccQuad3 CCTiledGrid3DAction::tile(const CCPoint& position) {
    CCTiledGrid3D* grid = targetGrid();
    return grid ? grid->tile(position) : ccQuad3();
}

ccQuad3 CCTiledGrid3DAction::originalTile(const CCPoint& position) {
    CCTiledGrid3D* grid = targetGrid();
    return grid ? grid->originalTile(position) : ccQuad3();
}

void CCTiledGrid3DAction::setTile(const CCPoint& position, const ccQuad3& coords) {
    if (CCTiledGrid3D* grid = targetGrid()) grid->setTile(position, coords);
}

// Amplitude wrappers

namespace {

template <class T>
T* createWrapper(CCActionInterval* pAction, float duration) {
    T* wrapper = new T();
    return autoreleasedOrDeleted(wrapper, wrapper->initWithAction(pAction, duration));
}

template <class T>
CCObject* copyWrapper(T* self, CCZone* pZone, CCActionInterval* inner, float duration, float rate) {
    ActionCopyZone<T> z(pZone);
    self->CCActionInterval::copyWithZone(z.zone());
    z.copy()->initWithAction(autoreleasedCopy(inner), duration);
    z.copy()->setRate(rate);
    return z.copy();
}

template <class T>
CCFiniteTimeAction* reverseWrapper(CCActionInterval* inner, float duration) {
    CCActionInterval* back = dynamic_cast<CCActionInterval*>(inner->reverse());
    return back ? T::create(back, duration) : nullptr;
}

}  // namespace

CCAccelDeccelAmplitude::~CCAccelDeccelAmplitude() { CC_SAFE_RELEASE(m_pOther); }

CCAccelDeccelAmplitude* CCAccelDeccelAmplitude::create(CCActionInterval* pAction, float duration) {
    return createWrapper<CCAccelDeccelAmplitude>(pAction, duration);
}

bool CCAccelDeccelAmplitude::initWithAction(CCActionInterval* pAction, float duration) {
    if (pAction == nullptr) {
        CCLogCall("amplitude action: the effect to drive is null");
        return false;
    }
    if (!nestAround("amplitude action", pAction)) return false;
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_fRate = 1.0f;
    pAction->retain();
    CC_SAFE_RELEASE(m_pOther);
    m_pOther = pAction;
    return true;
}

CCObject* CCAccelDeccelAmplitude::copyWithZone(CCZone* pZone) {
    return copyWrapper(this, pZone, m_pOther, m_fDuration, m_fRate);
}

void CCAccelDeccelAmplitude::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pOther->startWithTarget(pTarget);
}

void CCAccelDeccelAmplitude::forgetTarget(CCNode* pNode) {
    if (m_pOther != nullptr) m_pOther->forgetTarget(pNode);
    CCActionInterval::forgetTarget(pNode);
}

// Where the curve has no finite value the effect lies flat: an ease around the
// action may run its time outside 0..1, where a base below 0 raised to a rate
// that is not whole is NaN; a rate that is not a number gives NaN, and one
// below 0 raises the curve's 0 to infinity. Otherwise the effect's vertices
// would be left as no numbers.
static float amplitudePower(float base, float rate) {
    const float amplitude = powf(base, rate);
    return std::isfinite(amplitude) ? amplitude : 0.0f;
}

float CCAccelDeccelAmplitude::amplitudeAt(float time) const {
    float f = time * 2;
    if (f > 1) f = 1 - (f - 1);
    return amplitudePower(f, m_fRate);
}

void CCAccelDeccelAmplitude::update(float time) {
    m_pOther->setAmplitudeRate(amplitudeAt(time));
    m_pOther->update(time);
}

CCFiniteTimeAction* CCAccelDeccelAmplitude::reverse() {
    return reverseWrapper<CCAccelDeccelAmplitude>(m_pOther, m_fDuration);
}

CCAccelAmplitude* CCAccelAmplitude::create(CCActionInterval* pAction, float duration) {
    return createWrapper<CCAccelAmplitude>(pAction, duration);
}

CCObject* CCAccelAmplitude::copyWithZone(CCZone* pZone) {
    return copyWrapper(this, pZone, m_pOther, m_fDuration, m_fRate);
}

float CCAccelAmplitude::amplitudeAt(float time) const { return amplitudePower(time, m_fRate); }

CCFiniteTimeAction* CCAccelAmplitude::reverse() { return reverseWrapper<CCAccelAmplitude>(m_pOther, m_fDuration); }

CCDeccelAmplitude* CCDeccelAmplitude::create(CCActionInterval* pAction, float duration) {
    return createWrapper<CCDeccelAmplitude>(pAction, duration);
}

CCObject* CCDeccelAmplitude::copyWithZone(CCZone* pZone) {
    return copyWrapper(this, pZone, m_pOther, m_fDuration, m_fRate);
}

float CCDeccelAmplitude::amplitudeAt(float time) const { return amplitudePower(1 - time, m_fRate); }

CCFiniteTimeAction* CCDeccelAmplitude::reverse() {
    return reverseWrapper<CCDeccelAmplitude>(m_pOther, m_fDuration);
}

// CCStopGrid

CCStopGrid* CCStopGrid::create() {
    CCStopGrid* action = new CCStopGrid();
    action->autorelease();
    return action;
}

void CCStopGrid::startWithTarget(CCNode* pTarget) {
    CCActionInstant::startWithTarget(pTarget);
    CCGridBase* grid = pTarget != nullptr ? pTarget->getGrid() : nullptr;
    if (grid != nullptr && grid->isActive()) grid->setActive(false);
}

CCObject* CCStopGrid::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCStopGrid> z(pZone);
    CCActionInstant::copyWithZone(z.zone());
    return z.copy();
}

CCFiniteTimeAction* CCStopGrid::reverse() { return static_cast<CCStopGrid*>(copy()->autorelease()); }

// CCReuseGrid

CCReuseGrid* CCReuseGrid::create(int times) {
    CCReuseGrid* action = new CCReuseGrid();
    action->initWithTimes(times);
    action->autorelease();
    return action;
}

bool CCReuseGrid::initWithTimes(int times) {
    m_nTimes = times;
    return true;
}

void CCReuseGrid::startWithTarget(CCNode* pTarget) {
    CCActionInstant::startWithTarget(pTarget);
    CCGridBase* grid = pTarget != nullptr ? pTarget->getGrid() : nullptr;
    if (grid == nullptr || !grid->isActive()) return;
    // Counts from scripts may be anything an int holds: the sum stops at its ends.
    const long long sum = static_cast<long long>(grid->getReuseGrid()) + m_nTimes;
    grid->setReuseGrid(static_cast<int>(std::min<long long>(std::max<long long>(sum, INT_MIN), INT_MAX)));
}

CCObject* CCReuseGrid::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCReuseGrid> z(pZone);
    CCActionInstant::copyWithZone(z.zone());
    z.copy()->initWithTimes(m_nTimes);
    return z.copy();
}

CCFiniteTimeAction* CCReuseGrid::reverse() { return static_cast<CCReuseGrid*>(copy()->autorelease()); }

// CCActionGrid.h: the actions that deform a node through its grid, the wrappers
// that drive an effect's amplitude over time, and the two instants that switch
// a grid off or let the next effects start from its current shape.
#ifndef ENGINE_ACTIONS_CCACTIONGRID_H
#define ENGINE_ACTIONS_CCACTIONGRID_H

#include <random>

#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "base/CCGeometry.h"
#include "textures/ccVertexTypes.h"

class CCGridBase;
class CCGrid3D;
class CCTiledGrid3D;

// The random draws of the shaking and shuffling effects. Each effect draws from
// its own generator, so seeding one never changes what another (or the rest of
// the process, through rand) draws.
class CCGridRandom {
public:
    CCGridRandom();
    void seed(unsigned int s) { m_engine.seed(s == 0 ? 1u : s); }
    // A whole number in [0, 2^31 - 2].
    int next() { return static_cast<int>(m_engine()) - 1; }
    // A draw's remainder by twice the range, less the range: in [-range,
    // range - 1] for a range > 0, in [-range, -3 * range - 1] for a negative
    // one (the remainder of a draw is never negative), and 0 for a range of 0.
    int shake(int range);

private:
    std::minstd_rand m_engine;
};

// Installs a grid of its kind and size on its target when it starts.
class CCGridAction : public CCActionInterval {
public:
    CCGridAction() : m_sGridSize(CCSizeZero) {}

    // Autoreleased; makes no grid, so it deforms nothing. Null (logged) for a
    // size no grid of the action's kind can have.
    static CCGridAction* create(float duration, const CCSize& gridSize);
    virtual bool initWithDuration(float duration, const CCSize& gridSize);
    using CCActionInterval::initWithDuration;

    // A new autoreleased grid of this action's kind, or null.
    virtual CCGridBase* getGrid();
    const CCSize& getGridSize() const { return m_sGridSize; }

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    CCFiniteTimeAction* reverse() override;

protected:
    // A number that places the effect's vertices (an amplitude or its rate, a
    // radius, the lens effect, a centre): one that is not finite would put
    // them, and the shape that stays on the node after the effect, nowhere.
    // False for such a number, with a line naming who refused what.
    static bool isFiniteNumber(const char* who, const char* what, float value);
    static bool isFinitePoint(const char* who, const char* what, const CCPoint& value);

    CCSize m_sGridSize;
};

// Effects on a grid of shared vertices. When the target's grid is not a CCGrid3D
// of this action's size (a reused grid of another kind or size), the effect
// leaves it alone.
class CCGrid3DAction : public CCGridAction {
public:
    CCGridBase* getGrid() override;

    // Out of the grid (or without one): a zero vertex, and nothing written.
    ccVertex3F vertex(const CCPoint& position);
    ccVertex3F originalVertex(const CCPoint& position);
    void setVertex(const CCPoint& position, const ccVertex3F& vertex);

protected:
    // The target's grid when it fits this action, else null.
    CCGrid3D* targetGrid();
};

// Effects on a grid of separate tiles; the same rule as CCGrid3DAction.
class CCTiledGrid3DAction : public CCGridAction {
public:
    CCGridBase* getGrid() override;

    ccQuad3 tile(const CCPoint& position);
    ccQuad3 originalTile(const CCPoint& position);
    void setTile(const CCPoint& position, const ccQuad3& coords);

protected:
    CCTiledGrid3D* targetGrid();
};

// Raises its inner effect's amplitude rate from 0 to 1 and back (f ^ rate).
class CCAccelDeccelAmplitude : public CCActionInterval {
public:
    CCAccelDeccelAmplitude() : m_fRate(1.0f), m_pOther(nullptr) {}
    ~CCAccelDeccelAmplitude() override;

    // Autoreleased; null when the action is null.
    static CCAccelDeccelAmplitude* create(CCActionInterval* pAction, float duration);
    bool initWithAction(CCActionInterval* pAction, float duration);

    float getRate() const { return m_fRate; }
    void setRate(float fRate) { m_fRate = fRate; }

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void forgetTarget(CCNode* pNode) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

protected:
    virtual float amplitudeAt(float time) const;

    float m_fRate;
    CCActionInterval* m_pOther;  // retained
};

// Raises the amplitude rate from 0 to 1 (t ^ rate).
class CCAccelAmplitude : public CCAccelDeccelAmplitude {
public:
    static CCAccelAmplitude* create(CCActionInterval* pAction, float duration);
    CCObject* copyWithZone(CCZone* pZone) override;
    CCFiniteTimeAction* reverse() override;

protected:
    float amplitudeAt(float time) const override;
};

// Lowers the amplitude rate from 1 to 0 ((1 - t) ^ rate).
class CCDeccelAmplitude : public CCAccelDeccelAmplitude {
public:
    static CCDeccelAmplitude* create(CCActionInterval* pAction, float duration);
    CCObject* copyWithZone(CCZone* pZone) override;
    CCFiniteTimeAction* reverse() override;

protected:
    float amplitudeAt(float time) const override;
};

// Switches the target's active grid off; the grid stays on the node.
class CCStopGrid : public CCActionInstant {
public:
    static CCStopGrid* create();
    void startWithTarget(CCNode* pTarget) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCFiniteTimeAction* reverse() override;
};

// Lets the next `times` grid actions start from the active grid's current shape.
class CCReuseGrid : public CCActionInstant {
public:
    CCReuseGrid() : m_nTimes(0) {}
    static CCReuseGrid* create(int times);
    bool initWithTimes(int times);
    void startWithTarget(CCNode* pTarget) override;
    CCObject* copyWithZone(CCZone* pZone) override;
    CCFiniteTimeAction* reverse() override;

protected:
    int m_nTimes;
};

#endif

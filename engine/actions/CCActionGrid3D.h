// CCActionGrid3D.h: effects that bend a node's picture through a grid of shared
// vertices: waves, flips, lens, ripple, shaky, liquid and twirl.
#ifndef ENGINE_ACTIONS_CCACTIONGRID3D_H
#define ENGINE_ACTIONS_CCACTIONGRID3D_H

#include "actions/CCActionGrid.h"

// Gives the grid effects their settings, a create and init pair to take them, and the hooks a run
// needs: copyWithZone and update. A timed run steps the action, and the step hands update the
// progress to shape the grid by. Amplitudes and their rates can be changed between steps, while
// the wave and twirl counts have no setter and come from initWithDuration. The setters that check
// their number keep the old value when it is refused. The two flips take no grid size from create,
// since theirs is fixed.
class CCWaves3D : public CCGrid3DAction {
public:
    using CCGrid3DAction::initWithDuration;
    CCWaves3D() : m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCWaves3D* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    // The using-declaration above belongs with this overload: declaring initWithDuration here
    // hides the inherited ones, so without it a call with the base class's arguments would not
    // compile.
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return m_fAmplitude; }
    // A refused value changes nothing: with 20 stored, passing NaN leaves the amplitude at 20.
    void setAmplitude(float fAmplitude) {
        if (isFiniteNumber("CCWaves3D::setAmplitude", "", fAmplitude)) m_fAmplitude = fAmplitude;
    }
    // Not const because it overrides a non-const virtual; adding const here alone would break the
    // override.
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    // CCActionInterval's own pair discards the rate and reports 0, so an effect has to override
    // both for a rate set through a base pointer to be kept.
    void setAmplitudeRate(float fAmplitudeRate) override {
        if (isFiniteNumber("CCWaves3D::setAmplitudeRate", "", fAmplitudeRate)) m_fAmplitudeRate = fAmplitudeRate;
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    // The time is progress, not seconds: CCActionInterval::step passes elapsed over duration,
    // clamped to 0..1, so 0.5 s into a 2 s run arrives as 0.25.
    void update(float time) override;

protected:
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

// Turns the picture over around its vertical axis; the grid is always 1 x 1.
class CCFlipX3D : public CCGrid3DAction {
public:
    static CCFlipX3D* create(float duration);
    // Takes no grid size because a flip needs just the four corner vertices of one cell. The
    // using-declaration at the end of the class makes the inherited overloads protected, so
    // outside code cannot use them through this type to ask for another grid.
    virtual bool initWithDuration(float duration);
    // False unless the size is exactly 1 x 1.
    virtual bool initWithSize(const CCSize& gridSize, float duration);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    using CCGrid3DAction::initWithDuration;
};

// Turns the picture over around its horizontal axis.
class CCFlipY3D : public CCFlipX3D {
public:
    static CCFlipY3D* create(float duration);
    // Needed although the class adds no fields: the inherited version makes a CCFlipX3D, and a
    // copy would then turn around the other axis.
    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
};

// A lens that bulges (or, concave, dents) the picture around a point. It shapes
// the grid when started and after each move, and writes nothing in between.
class CCLens3D : public CCGrid3DAction {
public:
    using CCGrid3DAction::initWithDuration;
    CCLens3D();
    static CCLens3D* create(float duration, const CCSize& gridSize, const CCPoint& position, float radius);
    bool initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius);

    float getLensEffect() const { return m_fLensEffect; }
    // Does not touch m_bDirty, so a change made during a run shows when the grid is next shaped:
    // at a new start or after a move.
    void setLensEffect(float fLensEffect) {
        if (isFiniteNumber("CCLens3D::setLensEffect", "", fLensEffect)) m_fLensEffect = fLensEffect;
    }
    void setConcave(bool bConcave) { m_bConcave = bConcave; }
    // A reference to the field, not a snapshot: it shows later moves and must not outlive the
    // action.
    const CCPoint& getPosition() const { return m_position; }
    void setPosition(const CCPoint& position);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Shapes the grid again on every run, not only the first.
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    CCPoint m_position;
    float m_fRadius;
    float m_fLensEffect;
    bool m_bConcave;
    // Marks the grid as needing to be shaped again, which lets update skip the vertex work while
    // the lens stays where it is.
    bool m_bDirty;
};

// Waves spreading around a point, within a radius. The position and amplitude can be changed after
// init; the radius and the wave count have no setter, so changing them takes another init.
class CCRipple3D : public CCGrid3DAction {
public:
    using CCGrid3DAction::initWithDuration;
    CCRipple3D() : m_fRadius(0), m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCRipple3D* create(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                              unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                          unsigned int waves, float amplitude);

    const CCPoint& getPosition() const { return m_position; }
    void setPosition(const CCPoint& position) { m_position = position; }
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) {
        if (isFiniteNumber("CCRipple3D::setAmplitude", "", fAmplitude)) m_fAmplitude = fAmplitude;
    }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override {
        if (isFiniteNumber("CCRipple3D::setAmplitudeRate", "", fAmplitudeRate)) m_fAmplitudeRate = fAmplitudeRate;
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    CCPoint m_position;
    float m_fRadius;
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

// Moves every vertex by a random amount in [-range, range) each update; a range
// of 0 leaves the picture still.
class CCShaky3D : public CCGrid3DAction {
public:
    using CCGrid3DAction::initWithDuration;
    // Range 0 keeps a bare object still until init gives it a range.
    CCShaky3D() : m_nRandrange(0), m_bShakeZ(false) {}
    static CCShaky3D* create(float duration, const CCSize& gridSize, int range, bool shakeZ);
    // The range is exclusive at the top: 4 moves a coordinate by -4 at the least and by less than
    // 4 at the most.
    bool initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    int m_nRandrange;
    bool m_bShakeZ;
    // Held as a member so that the generator keeps its state from one update to the next.
    CCGridRandom m_random;
};

// Waves the inner vertices; the border stays put.
class CCLiquid : public CCGrid3DAction {
public:
    using CCGrid3DAction::initWithDuration;
    CCLiquid() : m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCLiquid* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    // The grid needs at least 2 x 2 cells to show anything: 4 x 4 cells share 25 vertices, 9 of
    // them inner, while 1 x 1 has four corners and no inner vertex to move.
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) {
        if (isFiniteNumber("CCLiquid::setAmplitude", "", fAmplitude)) m_fAmplitude = fAmplitude;
    }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override {
        if (isFiniteNumber("CCLiquid::setAmplitudeRate", "", fAmplitudeRate)) m_fAmplitudeRate = fAmplitudeRate;
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

// Waves the picture along two directions that are switched separately. Both flags start false, so
// a bare object has no direction until init chooses one.
class CCWaves : public CCGrid3DAction {
public:
    using CCGrid3DAction::initWithDuration;
    CCWaves() : m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f), m_bVertical(false), m_bHorizontal(false) {}
    // Horizontal comes before vertical here, but the fields are declared the other way round. Both
    // are bool, so swapped arguments compile without a word.
    static CCWaves* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                           bool horizontal, bool vertical);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                          bool horizontal, bool vertical);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) {
        if (isFiniteNumber("CCWaves::setAmplitude", "", fAmplitude)) m_fAmplitude = fAmplitude;
    }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override {
        if (isFiniteNumber("CCWaves::setAmplitudeRate", "", fAmplitudeRate)) m_fAmplitudeRate = fAmplitudeRate;
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
    bool m_bVertical;
    bool m_bHorizontal;
};

// Twists the picture around a point. Unlike CCRipple3D it has no radius to limit the area it works
// on.
class CCTwirl : public CCGrid3DAction {
public:
    using CCGrid3DAction::initWithDuration;
    CCTwirl() : m_nTwirls(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCTwirl* create(float duration, const CCSize& gridSize, const CCPoint& position, unsigned int twirls,
                           float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, unsigned int twirls,
                          float amplitude);

    const CCPoint& getPosition() const { return m_position; }
    // The point is checked as a whole: if it is refused, neither coordinate is stored.
    void setPosition(const CCPoint& position) {
        if (isFinitePoint("CCTwirl::setPosition", "", position)) m_position = position;
    }
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) {
        if (isFiniteNumber("CCTwirl::setAmplitude", "", fAmplitude)) m_fAmplitude = fAmplitude;
    }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override {
        if (isFiniteNumber("CCTwirl::setAmplitudeRate", "", fAmplitudeRate)) m_fAmplitudeRate = fAmplitudeRate;
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    CCPoint m_position;
    unsigned int m_nTwirls;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

#endif

// CCActionTiledGrid.h: effects that move the separate tiles of a tiled grid:
// shakes, shatters, shuffles, fades, turn-offs, waves, jumps and splits.
#ifndef ENGINE_ACTIONS_CCACTIONTILEDGRID_H
#define ENGINE_ACTIONS_CCACTIONTILEDGRID_H

#include <vector>

#include "actions/CCActionGrid.h"

// A tile of a shuffle: where it is (in cells), where it started, and how far it
// goes by the end.
struct Tile {
    CCPoint position;
    CCPoint startPosition;
    CCSize delta;
};

// Every update throws each vertex of each tile by a random amount.
class CCShakyTiles3D : public CCTiledGrid3DAction {
public:
    using CCTiledGrid3DAction::initWithDuration;
    CCShakyTiles3D() : m_nRandrange(0), m_bShakeZ(false) {}
    static CCShakyTiles3D* create(float duration, const CCSize& gridSize, int range, bool shakeZ);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    int m_nRandrange;
    bool m_bShakeZ;
    CCGridRandom m_random;
};

// Throws the tiles once, at the first update, and leaves them there.
class CCShatteredTiles3D : public CCTiledGrid3DAction {
public:
    using CCTiledGrid3DAction::initWithDuration;
    CCShatteredTiles3D() : m_nRandrange(0), m_bOnce(false), m_bShatterZ(false) {}
    static CCShatteredTiles3D* create(float duration, const CCSize& gridSize, int range, bool shatterZ);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, int range, bool shatterZ);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Every run throws the tiles once, not only the first run.
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    int m_nRandrange;
    bool m_bOnce;
    bool m_bShatterZ;
    CCGridRandom m_random;
};

// Slides every tile to a shuffled cell. A seed of 4294967295 (-1) continues the
// effect's own random sequence instead of restarting it.
class CCShuffleTiles : public CCTiledGrid3DAction {
public:
    using CCTiledGrid3DAction::initWithDuration;
    CCShuffleTiles() : m_nSeed(0), m_nTilesCount(0) {}
    static CCShuffleTiles* create(float duration, const CCSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);

    // Fisher-Yates from the end, in place, with this effect's generator.
    void shuffle(unsigned int* pArray, unsigned int nLen);
    // The shuffled cell minus the cell at pos; zero outside the grid or before start.
    CCSize getDelta(const CCSize& pos);
    void placeTile(const CCPoint& pos, Tile* t);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

    unsigned int getTilesCount() const { return m_nTilesCount; }
    const std::vector<unsigned int>& getTilesOrder() const { return m_tilesOrder; }

protected:
    unsigned int m_nSeed;
    unsigned int m_nTilesCount;
    std::vector<unsigned int> m_tilesOrder;
    std::vector<Tile> m_tiles;
    CCGridRandom m_random;
};

// Shrinks the tiles away from the bottom-left corner towards the top-right.
class CCFadeOutTRTiles : public CCTiledGrid3DAction {
public:
    static CCFadeOutTRTiles* create(float duration, const CCSize& gridSize);

    virtual float testFunc(const CCSize& pos, float time);
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);
    virtual void transformTile(const CCPoint& pos, float distance);

    // A full copy of the same class, so a copied fade still runs.
    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
};

class CCFadeOutBLTiles : public CCFadeOutTRTiles {
public:
    static CCFadeOutBLTiles* create(float duration, const CCSize& gridSize);
    float testFunc(const CCSize& pos, float time) override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCFadeOutUpTiles : public CCFadeOutTRTiles {
public:
    static CCFadeOutUpTiles* create(float duration, const CCSize& gridSize);
    float testFunc(const CCSize& pos, float time) override;
    void transformTile(const CCPoint& pos, float distance) override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCFadeOutDownTiles : public CCFadeOutUpTiles {
public:
    static CCFadeOutDownTiles* create(float duration, const CCSize& gridSize);
    float testFunc(const CCSize& pos, float time) override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

// Switches the tiles off one by one in a shuffled order.
class CCTurnOffTiles : public CCTiledGrid3DAction {
public:
    using CCTiledGrid3DAction::initWithDuration;
    CCTurnOffTiles() : m_nSeed(0), m_nTilesCount(0) {}
    // Seed 0.
    static CCTurnOffTiles* create(float duration, const CCSize& gridSize);
    static CCTurnOffTiles* create(float duration, const CCSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);

    void shuffle(unsigned int* pArray, unsigned int nLen);
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

    const std::vector<unsigned int>& getTilesOrder() const { return m_tilesOrder; }

protected:
    unsigned int m_nSeed;
    unsigned int m_nTilesCount;
    std::vector<unsigned int> m_tilesOrder;
    CCGridRandom m_random;
};

// Raises and lowers the tiles as flat plates on a wave.
class CCWavesTiles3D : public CCTiledGrid3DAction {
public:
    using CCTiledGrid3DAction::initWithDuration;
    CCWavesTiles3D() : m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCWavesTiles3D* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) {
        if (isFiniteNumber("CCWavesTiles3D::setAmplitude", "", fAmplitude)) m_fAmplitude = fAmplitude;
    }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override {
        if (isFiniteNumber("CCWavesTiles3D::setAmplitudeRate", "", fAmplitudeRate)) m_fAmplitudeRate = fAmplitudeRate;
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

// Neighbouring tiles jump in opposite phase.
class CCJumpTiles3D : public CCTiledGrid3DAction {
public:
    using CCTiledGrid3DAction::initWithDuration;
    CCJumpTiles3D() : m_nJumps(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCJumpTiles3D* create(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                 float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int numberOfJumps, float amplitude);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) {
        if (isFiniteNumber("CCJumpTiles3D::setAmplitude", "", fAmplitude)) m_fAmplitude = fAmplitude;
    }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override {
        if (isFiniteNumber("CCJumpTiles3D::setAmplitudeRate", "", fAmplitudeRate)) m_fAmplitudeRate = fAmplitudeRate;
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    unsigned int m_nJumps;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

// Slides alternate rows out to the left and right by the window width.
class CCSplitRows : public CCTiledGrid3DAction {
public:
    using CCTiledGrid3DAction::initWithDuration;
    CCSplitRows() : m_nRows(0), m_winSize(CCSizeZero) {}
    static CCSplitRows* create(float duration, unsigned int nRows);
    virtual bool initWithDuration(float duration, unsigned int nRows);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    unsigned int m_nRows;
    CCSize m_winSize;
};

// Slides alternate columns out down and up by the window height.
class CCSplitCols : public CCTiledGrid3DAction {
public:
    using CCTiledGrid3DAction::initWithDuration;
    CCSplitCols() : m_nCols(0), m_winSize(CCSizeZero) {}
    static CCSplitCols* create(float duration, unsigned int nCols);
    virtual bool initWithDuration(float duration, unsigned int nCols);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    unsigned int m_nCols;
    CCSize m_winSize;
};

#endif

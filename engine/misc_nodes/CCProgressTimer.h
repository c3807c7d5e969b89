// CCProgressTimer.h: shows part of a sprite by a percentage from 0 to 100,
// either as a clockwise sweep about a midpoint starting at 12 o'clock or as a
// bar growing from a midpoint. It draws its own geometry with the sprite's
// texture, colour and blend function; the sprite is not a child.
#ifndef ENGINE_MISC_NODES_CCPROGRESSTIMER_H
#define ENGINE_MISC_NODES_CCPROGRESSTIMER_H

#include "nodes/CCNodeRGBA.h"
#include "textures/ccVertexTypes.h"

class CCSprite;

enum CCProgressTimerType {
    kCCProgressTimerTypeRadial = 0,
    kCCProgressTimerTypeBar = 1,
};

class CCProgressTimer : public CCNodeRGBA {
public:
    CCProgressTimer();
    ~CCProgressTimer() override;

    // Autoreleased.
    static CCProgressTimer* create(CCSprite* sp);
    // A null sprite is allowed: the timer then draws nothing.
    bool initWithSprite(CCSprite* sp);

    CCProgressTimerType getType() { return m_eType; }
    float getPercentage() { return m_fPercentage; }
    CCSprite* getSprite() { return m_pSprite; }

    // Clamped to 0..100; the geometry is rebuilt only when the value changes.
    // NaN is taken as 0, said once a timer.
    void setPercentage(float fPercentage);
    void setSprite(CCSprite* pSprite);
    // A change drops the geometry until the percentage next changes.
    void setType(CCProgressTimerType type);
    // Sets the direction and drops the geometry when it changed.
    void setReverseProgress(bool reverse);
    // Sets the direction only.
    void setReverseDirection(bool value) { m_bReverseDirection = value; }
    bool isReverseDirection() { return m_bReverseDirection; }

    void draw() override;
    void setAnchorPoint(const CCPoint& anchorPoint) override;

    // Colour and opacity are the sprite's. getColor answers a copy held by the
    // timer (refreshed by every get and set), so that the reference stays valid
    // when the sprite is replaced.
    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override;
    GLubyte getOpacity() override;
    void setOpacity(GLubyte opacity) override;

    // Each coordinate in 0..1 of the sprite (clamped).
    virtual CCPoint getMidpoint();
    virtual void setMidpoint(CCPoint point);
    // How much the bar grows along x and y: 1 grows, 0 keeps the full size.
    virtual CCPoint getBarChangeRate() { return m_tBarChangeRate; }
    // Taken unclamped; while it is not a finite number the bar draws nothing (logged).
    virtual void setBarChangeRate(CCPoint rate);

    // The geometry drawn (null before the first rebuild), for tests.
    int getVertexDataCount() const { return m_nVertexDataCount; }
    const ccV2F_C4B_T2F* getVertexData() const { return m_pVertexData; }

protected:
    ccTex2F textureCoordFromAlphaPoint(CCPoint alpha);
    ccVertex2F vertexFromAlphaPoint(CCPoint alpha);
    void updateProgress();
    void updateBar();
    void updateRadial();
    void updateColor();
    CCPoint boundaryTexCoord(char index);
    void dropVertexData();

    CCProgressTimerType m_eType;
    float m_fPercentage;
    CCSprite* m_pSprite;
    int m_nVertexDataCount;
    ccV2F_C4B_T2F* m_pVertexData;
    CCPoint m_tMidpoint;
    CCPoint m_tBarChangeRate;
    bool m_bReverseDirection;
    ccColor3B m_tSpriteColor;
    // A NaN percentage has been said.
    bool m_bNaNSaid;

private:
    CCProgressTimer(const CCProgressTimer&) = delete;
    CCProgressTimer& operator=(const CCProgressTimer&) = delete;
};

#endif  // ENGINE_MISC_NODES_CCPROGRESSTIMER_H

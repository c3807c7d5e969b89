// CCMotionStreak.h: a fading textured ribbon that follows the positions it is
// given. The node stays at its parent's origin; setPosition feeds the ribbon
// (points in the parent's space) instead of moving the node.
#ifndef ENGINE_MISC_NODES_CCMOTIONSTREAK_H
#define ENGINE_MISC_NODES_CCMOTIONSTREAK_H

#include "nodes/CCNodeRGBA.h"
#include "platform/CCGL.h"
#include "textures/CCProtocols.h"

class CCTexture2D;

// Longest fade accepted, in seconds: 60 points are kept per second of fade.
const float kCCMotionStreakMaxFade = 3600.0f;

class CCMotionStreak : public CCNodeRGBA, public CCTextureProtocol {
public:
    CCMotionStreak();
    ~CCMotionStreak() override;

    // Autoreleased; null when the texture cannot be had or the fade is not a
    // positive time up to kCCMotionStreakMaxFade seconds (or is too short for
    // its inverse to be a finite float, below about 3e-39 seconds).
    static CCMotionStreak* create(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    static CCMotionStreak* create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  CCTexture2D* texture);
    bool initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    // minSeg -1 means stroke / 5.
    bool initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, CCTexture2D* texture);

    // Sets the colour and recolours every point (their alphas kept).
    void tintWithColor(ccColor3B colors);
    // Drops every point; the next update starts a new ribbon.
    void reset();

    // Feeds the ribbon; the node itself stays where it is. A position that is
    // not a finite number adds no point (logged).
    void setPosition(const CCPoint& position) override;
    using CCNode::setPosition;
    void draw() override;
    void update(float delta) override;

    CCTexture2D* getTexture() override { return m_pTexture; }
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override;
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }

    // The ribbon's transparency comes from fading alone.
    GLubyte getOpacity() override { return 0; }
    void setOpacity(GLubyte opacity) override { (void)opacity; }
    void setOpacityModifyRGB(bool bValue) override { (void)bValue; }
    bool isOpacityModifyRGB() override { return false; }

    bool isFastMode() { return m_bFastMode; }
    void setFastMode(bool bFastMode) { m_bFastMode = bFastMode; }
    bool isStartingPositionInitialized() { return m_bStartingPositionInitialized; }
    void setStartingPositionInitialized(bool bStartingPositionInitialized) {
        m_bStartingPositionInitialized = bStartingPositionInitialized;
    }

    // For tests and diagnostics.
    unsigned int getNumberOfPoints() const { return m_uNuPoints; }
    unsigned int getMaxPoints() const { return m_uMaxPoints; }
    const CCPoint* getPointPositions() const { return m_pPointVertexes; }
    const GLubyte* getColorPointer() const { return m_pColorPointer; }

protected:
    bool m_bFastMode;
    bool m_bStartingPositionInitialized;
    CCTexture2D* m_pTexture;
    ccBlendFunc m_tBlendFunc;
    CCPoint m_tPositionR;
    float m_fStroke;
    float m_fFadeDelta;
    float m_fMinSeg;
    unsigned int m_uMaxPoints;
    unsigned int m_uNuPoints;
    unsigned int m_uPreviousNuPoints;
    CCPoint* m_pPointVertexes;
    float* m_pPointState;
    ccVertex2F* m_pVertices;
    GLubyte* m_pColorPointer;
    ccTex2F* m_pTexCoords;

private:
    CCMotionStreak(const CCMotionStreak&) = delete;
    CCMotionStreak& operator=(const CCMotionStreak&) = delete;
};

#endif  // ENGINE_MISC_NODES_CCMOTIONSTREAK_H

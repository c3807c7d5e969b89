// CCDirector.h: the singleton that runs the game: it owns the scheduler and the
// action manager, holds the running scene and measures the frame time.
#ifndef ENGINE_DIRECTOR_CCDIRECTOR_H
#define ENGINE_DIRECTOR_CCDIRECTOR_H

#include "base/CCGeometry.h"
#include "base/CCObject.h"

class CCScheduler;
class CCActionManager;
class CCNode;
class CCScene;

class CCDirector : public CCObject {
public:
    // Creates the director on first use.
    static CCDirector* sharedDirector();

    CCDirector();
    ~CCDirector() override;

    // Creates the scheduler and the action manager and schedules the manager's
    // update at kCCPrioritySystem, so actions step before every other update.
    virtual bool init();

    virtual CCScheduler* getScheduler() { return m_pScheduler; }
    virtual void setScheduler(CCScheduler* pScheduler);
    virtual CCActionManager* getActionManager() { return m_pActionManager; }
    virtual void setActionManager(CCActionManager* pActionManager);

    // Null until the first scene runs.
    CCScene* getRunningScene() { return m_pRunningScene; }

    // Seconds since the previous frame.
    virtual float getDeltaTime() { return m_fDeltaTime; }
    bool isPaused() { return m_bPaused; }

    // The window size in points (the view's design resolution size).
    const CCSize& getWinSize() { return m_obWinSizeInPoints; }
    CCSize getWinSizeInPixels();
    // Set from the view's design resolution; settable directly for headless use.
    void setWinSize(const CCSize& size) { m_obWinSizeInPoints = size; }

    float getContentScaleFactor() { return m_fContentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);

    // Drawn above the running scene.
    CCNode* getNotificationNode() { return m_pNotificationNode; }
    void setNotificationNode(CCNode* node);

protected:
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    float m_fDeltaTime;
    bool m_bPaused;
    CCScene* m_pRunningScene;  // retained
    CCScene* m_pNextScene;     // not retained
    CCNode* m_pNotificationNode;
    CCSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;
};

#endif

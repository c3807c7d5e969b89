// CCTransitionPageTurn.cpp: the page-turn transition.
#include "layers_scenes/CCTransitionPageTurn.h"

#include "actions/CCActionGrid.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionPageTurn3D.h"
#include "base/CCCreateHelpers.h"
#include "director/CCDirector.h"

// Plays a scene change as a grid action on one scene: the outgoing one going forwards, the
// incoming one going backwards. The direction is stored before the base initialiser runs, and the
// scene order, the choice of action and the entry step all read it. On entry a sequence plays the
// turn, calls finish, then stops the grid.
CCTransitionPageTurn* CCTransitionPageTurn::create(float t, CCScene* scene, bool backwards) {
    CCTransitionPageTurn* transition = new CCTransitionPageTurn();
    // A transition without its scenes would dereference them when it enters.
    return autoreleasedOrDeleted(transition, transition->initWithDuration(t, scene, backwards));
}

bool CCTransitionPageTurn::initWithDuration(float t, CCScene* scene, bool backwards) {
    // The order of the scenes depends on the direction, so it is known first.
    m_bBack = backwards;
    return CCTransitionScene::initWithDuration(t, scene);
}

void CCTransitionPageTurn::sceneOrder() { m_bIsInSceneOnTop = m_bBack; }

CCActionInterval* CCTransitionPageTurn::actionWithSize(const CCSize& vector) {
    CCActionInterval* turn = CCPageTurn3D::create(m_fDuration, vector);
    // Backwards is the same turn played in reverse; a null turn is returned as null instead of
    // being wrapped.
    if (turn != nullptr && m_bBack) return CCReverseTime::create(turn);
    return turn;
}

void CCTransitionPageTurn::onEnter() {
    CCTransitionScene::onEnter();
    if (!isPlaying()) return;
    const CCSize s = CCDirector::sharedDirector()->getWinSize();
    // The longer side gets 16 cells and the shorter 12, so 480 by 320 gives 16 by 12. A square
    // window takes 12 by 16.
    const CCSize grid = s.width > s.height ? CCSize(16, 12) : CCSize(12, 16);
    CCActionInterval* action = actionWithSize(grid);
    CCCallFunc* finishCall = CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish));
    if (m_bBack) {
        // Hidden until the CCShow at the head of the sequence runs, so the scene is not seen lying
        // flat before its turn begins.
        m_pInScene->setVisible(false);
        runOnScene(m_pInScene,
                   CCSequence::create(CCShow::create(), action, finishCall, CCStopGrid::create(), nullptr), true);
    } else {
        runOnScene(m_pOutScene, CCSequence::create(action, finishCall, CCStopGrid::create(), nullptr), true);
    }
}

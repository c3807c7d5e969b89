// CCActionPageTurn3D.h: curls the picture away like a page around a cone.
#ifndef ENGINE_ACTIONS_CCACTIONPAGETURN3D_H
#define ENGINE_ACTIONS_CCACTIONPAGETURN3D_H

#include "actions/CCActionGrid.h"

class CCPageTurn3D : public CCGrid3DAction {
public:
    static CCPageTurn3D* create(float duration, const CCSize& gridSize);
    // A full copy: one that could not run would leave a transition unfinished.
    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
};

#endif

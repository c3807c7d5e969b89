// StageCheck.h: where a node runs. A node should run exactly while it hangs,
// through running ancestors, from a scene the director shows; a layer takes
// touches and keys only while it runs there.
#ifndef TESTS_SUPPORT_STAGECHECK_H
#define TESTS_SUPPORT_STAGECHECK_H

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "input/CCKeypadDelegate.h"
#include "input/CCKeypadDispatcher.h"
#include "input/CCTouchDispatcher.h"
#include "input/CCTouchHandler.h"
#include "layers_scenes/CCScene.h"
#include "layers_scenes/CCTransition.h"

// The scenes the director shows: the running scene and, through a
// transition, the two scenes it draws (through transitions inside it too).
inline void collectShownScenes(CCScene* scene, std::set<CCNode*>& shown) {
    if (scene == nullptr || !shown.insert(scene).second) return;
    if (CCTransitionScene* t = dynamic_cast<CCTransitionScene*>(scene)) {
        collectShownScenes(t->getInScene(), shown);
        collectShownScenes(t->getOutScene(), shown);
    }
}

inline std::set<CCNode*> shownScenes() {
    std::set<CCNode*> shown;
    collectShownScenes(CCDirector::sharedDirector()->getRunningScene(), shown);
    return shown;
}

// Whether the node and every node above it run, up to a root in `roots`.
inline bool runsUnder(CCNode* node, const std::set<CCNode*>& roots) {
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isRunning()) return false;
        if (node->getParent() == nullptr) return roots.count(node) != 0;
    }
    return false;
}

// Whether the node hangs from a scene the director shows (not one a
// transition takes the stage from) or holds on its stack: the director cleans
// it up when that scene leaves for good.
inline bool hangsFromDirector(CCNode* node) {
    while (node->getParent() != nullptr) node = node->getParent();
    CCScene* scene = dynamic_cast<CCScene*>(node);
    CCDirector* director = CCDirector::sharedDirector();
    return scene != nullptr && (director->isSceneInStack(scene) || director->showsScene(scene));
}

// The nodes registered with the director's touch or keypad dispatcher that do
// not run under `roots` (by default what the director shows), each once.
inline std::vector<CCNode*> strayInputNodes(const std::set<CCNode*>& roots = shownScenes()) {
    std::vector<CCNode*> stray;
    auto consider = [&](CCNode* node) {
        if (node != nullptr && !runsUnder(node, roots) &&
            std::find(stray.begin(), stray.end(), node) == stray.end()) {
            stray.push_back(node);
        }
    };
    CCDirector* director = CCDirector::sharedDirector();
    CCTouchDispatcher* touches = director->getTouchDispatcher();
    for (CCArray* list : {touches->getTargetedHandlers(), touches->getStandardHandlers()}) {
        for (unsigned int i = 0; list != nullptr && i < list->count(); ++i) {
            consider(dynamic_cast<CCNode*>(static_cast<CCTouchHandler*>(list->objectAtIndex(i))->getDelegate()));
        }
    }
    CCArray* keys = director->getKeypadDispatcher()->getDelegates();
    for (unsigned int i = 0; keys != nullptr && i < keys->count(); ++i) {
        consider(dynamic_cast<CCNode*>(static_cast<CCKeypadHandler*>(keys->objectAtIndex(i))->getDelegate()));
    }
    return stray;
}

#endif

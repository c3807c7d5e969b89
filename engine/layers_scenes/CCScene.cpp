// CCScene.cpp: the root node of what the director shows.
#include "layers_scenes/CCScene.h"

#include "base/CCCreateHelpers.h"
#include "director/CCDirector.h"

// Builds a window-sized root node that scales and turns about its centre, while position (0, 0)
// still lines it up with the window.
CCScene::CCScene() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCScene::~CCScene() {}

bool CCScene::init() {
    CCDirector* director = CCDirector::sharedDirector();
    if (director == nullptr) return false;
    setContentSize(director->getWinSize());
    return true;
}

void CCScene::onEnter() {
    m_bCleanedUp = false;
    CCNode::onEnter();
}

void CCScene::cleanup() {
    // Set before the base cleanup, so whatever that call runs already sees isCleanedUp() return
    // true.
    m_bCleanedUp = true;
    CCNode::cleanup();
}

CCScene* CCScene::create() {
    CCScene* scene = new CCScene();
    return autoreleasedOrDeleted(scene, scene->init());
}

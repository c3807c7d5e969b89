// AppDelegate.cpp: the game's application object. For now it shows an empty scene.
#include "AppDelegate.h"

#include "director/CCDirector.h"
#include "layers_scenes/CCScene.h"
#include "platform/CCEGLView.h"

AppDelegate::AppDelegate() {}

AppDelegate::~AppDelegate() {}

bool AppDelegate::applicationDidFinishLaunching() {
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    const CCSize frame = view->getFrameSize();
    director->setOpenGLView(view);
    director->setAnimationInterval(1.0 / 24);

    // Phones taller than 2:3 keep the full width, the others the full height.
    if (frame.height * 480 >= frame.width * 720) {
        view->setDesignResolutionSize(480, 854, kResolutionFixedWidth);
    } else {
        view->setDesignResolutionSize(480, 720, kResolutionFixedHeight);
    }

    CCScene* scene = CCScene::create();
    if (scene == nullptr) return false;
    director->runWithScene(scene);
    return true;
}

void AppDelegate::applicationDidEnterBackground() { CCDirector::sharedDirector()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() {
    CCDirector::sharedDirector()->startAnimation();
}

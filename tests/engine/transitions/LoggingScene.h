// LoggingScene.h: a scene of one colour that records its enter and exit events,
// for the transition tests.
#ifndef TESTS_ENGINE_TRANSITIONS_LOGGINGSCENE_H
#define TESTS_ENGINE_TRANSITIONS_LOGGINGSCENE_H

#include <string>
#include <utility>
#include <vector>

#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"

namespace transition_test {

using Calls = std::vector<std::string>;

// Writes each of its four life-cycle events to a list given by the caller, as its name, a dot and
// the event, such as "out.exitStart", before passing it to CCScene. Scenes that share a list thus
// give one common order of events, which the tests compare as a whole.
class LoggingScene : public CCScene {
public:
    static LoggingScene* create(const std::string& name, const ccColor4B& colour, Calls& log) {
        LoggingScene* scene = new LoggingScene(name, log);
        scene->init();
        scene->addChild(CCLayerColor::create(colour));
        // The caller gets no reference of its own; the director keeps the scene once it is run.
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        m_log.push_back(m_name + ".enter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log.push_back(m_name + ".enterDone");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log.push_back(m_name + ".exitStart");
        CCScene::onExitTransitionDidStart();
    }
    void onExit() override {
        m_log.push_back(m_name + ".exit");
        CCScene::onExit();
    }

private:
    LoggingScene(std::string name, Calls& log) : m_name(std::move(name)), m_log(log) {}
    std::string m_name;
    // A reference, so the list must outlive the scene.
    Calls& m_log;
};

}  // namespace transition_test

#endif

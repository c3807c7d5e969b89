// StagedWidgetTest.h: a fixture whose widgets stand on a layer of the running
// scene, with a recording script engine, so touches reach them and their
// script events are logged.
#ifndef TESTS_EXTENSIONS_STAGEDWIDGETTEST_H
#define TESTS_EXTENSIONS_STAGEDWIDGETTEST_H

#include "GuiTestSupport.h"
#include "gui/UILayer.h"
#include "layers_scenes/CCScene.h"

class StagedWidgetTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        engine = new gui_test::RecordingEngine(log);
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        layer = UILayer::create();
        CCScene* scene = CCScene::create();
        scene->addChild(layer);
        director->runWithScene(scene);
        frame();
    }

    // Adds the widget to the running layer and gives it script handler 1.
    template <typename T>
    T* shown(T* widget) {
        layer->addWidget(widget);
        widget->registerEventScript(1);
        return widget;
    }

    gui_test::EventLog log;
    gui_test::RecordingEngine* engine = nullptr;
    UILayer* layer = nullptr;
};

#endif  // TESTS_EXTENSIONS_STAGEDWIDGETTEST_H

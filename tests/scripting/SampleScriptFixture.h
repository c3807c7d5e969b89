// SampleScriptFixture.h: a step script run over the running director with a
// scratch folder of its own (the script's `dir`) and the sample game's
// resources on the search paths. The test target defines SAMPLE_RESOURCES_DIR.
#ifndef TESTS_SCRIPTING_SAMPLESCRIPTFIXTURE_H
#define TESTS_SCRIPTING_SAMPLESCRIPTFIXTURE_H

#include <string>

#include "platform/CCFileUtils.h"
#include "support/LuaSceneFixture.h"

class SampleScriptTest : public LuaStepScriptTest {
protected:
    SampleScriptTest(const char* script, const char* folderPrefix)
        : LuaStepScriptTest(script), m_folderPrefix(folderPrefix) {}

    void beforeSteps() override {
        folder = makeScriptFolder(m_folderPrefix);
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        files->addSearchPath(folder.c_str());
        files->addSearchPath(SAMPLE_RESOURCES_DIR "/res");
    }
    void afterSteps() override {
        CCFileUtils::sharedFileUtils()->removeSearchPath(folder.c_str());
        CCFileUtils::sharedFileUtils()->removeSearchPath(SAMPLE_RESOURCES_DIR "/res");
    }

    std::string folder;

private:
    const char* m_folderPrefix;
};

#endif  // TESTS_SCRIPTING_SAMPLESCRIPTFIXTURE_H

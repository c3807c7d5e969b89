// AnimationTestSupport.h: the rendering fixture with a fresh resource folder
// on the search paths, into which a test writes its animation files, images
// and sheets; the caches the animations fill are emptied after each test.
#ifndef TESTS_GAME_ANIMATION_ANIMATIONTESTSUPPORT_H
#define TESTS_GAME_ANIMATION_ANIMATIONTESTSUPPORT_H

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnimationFileBuilder.h"
#include "animation/AnimationDataManager.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/RenderTestSupport.h"

class AnimationTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        m_dir = render_test::makeTempDir("anim");
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        m_savedPaths = files->getSearchPaths();
        files->addSearchPath(m_dir.c_str());
    }

    void TearDown() override {
        AnimationDataManager::disposeAnimationDataManager();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        RenderTest::TearDown();
    }

    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    // A file name inside the resource folder (dir/ folders are made).
    std::string write(const std::string& name, const anim_test::AnimationFile& file) {
        makeParent(name);
        anim_test::writeAnimation(path(name), file);
        return name;
    }

    void writeBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
        makeParent(name);
        anim_test::writeBytes(path(name), bytes);
    }

    void writeText(const std::string& name, const std::string& text) {
        makeParent(name);
        std::ofstream(path(name), std::ios::binary) << text;
    }

    // A w x h PNG of one colour.
    void writeImage(const std::string& name, int w, int h, ccColor4B color) {
        makeParent(name);
        render_test::writeFile(path(name), render_test::encodePng(w, h, 4, render_test::solidPixels(w, h, color)));
    }

    void makeParent(const std::string& name) {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

#endif

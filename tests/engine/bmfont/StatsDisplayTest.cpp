// StatsDisplayTest.cpp: the director's statistics labels on a headless view: made
// with the view from the embedded digit image, updated after half a second of
// frames, drawn without a crash, made again for a new content scale; the
// director's purge of cached data forgets the bitmap fonts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/CCAutoreleasePool.h"
#include "director/CCDirector.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelBMFont.h"
#include "layers_scenes/CCScene.h"
#include "platform/CCEGLView.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CapturedLog.h"
#include "support/HeadlessView.h"
#include "textures/CCTextureCache.h"

namespace {

class StatsDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        CCPoolManager::sharedPoolManager()->push();
        m_view = openHeadlessView(480, 320);
        ASSERT_NE(m_view, nullptr);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
    }
    void TearDown() override {
        closeHeadlessView(m_view);
        CCPoolManager::sharedPoolManager()->pop();
    }

    // Pixels of the label drawn alone (not black and transparent), in its box.
    int litPixels(CCNode* label, int width, int height) {
        glClearColor(0, 0, 0, 0);
        CCDirector::clearFrame();
        label->visit();
        std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i + 3] != 0;
        return lit;
    }

    CCDirector* director = nullptr;
    EAGLView* m_view = nullptr;
};

}  // namespace

TEST_F(StatsDisplayTest, LabelsComeWithTheViewInTheirPlaces) {
    CCLabelAtlas* fps = director->getFPSLabel();
    CCLabelAtlas* spf = director->getSPFLabel();
    CCLabelAtlas* draws = director->getDrawsLabel();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(spf, nullptr);
    ASSERT_NE(draws, nullptr);
    EXPECT_STREQ(fps->getString(), "00.0");
    EXPECT_STREQ(spf->getString(), "0.000");
    EXPECT_STREQ(draws->getString(), "000");
    EXPECT_TRUE(fps->getIgnoresContentScale());
    EXPECT_EQ(fps->getItemsPerRow(), 21);  // 256 / 12
    EXPECT_EQ(fps->getTexture(),
              CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images"));
    // Design height 320: scale 1, rows 17 points apart.
    EXPECT_FLOAT_EQ(fps->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(fps->getPositionY(), 0.0f);
    EXPECT_FLOAT_EQ(spf->getPositionY(), 17.0f);
    EXPECT_FLOAT_EQ(draws->getPositionY(), 34.0f);
    EXPECT_EQ(fps->getContentSize().width, 48.0f);

    // The digits reach the screen; a dot has fewer marks than a zero.
    fps->setString("0");
    const int zero = litPixels(fps, 12, 32);
    fps->setString(".");
    const int dot = litPixels(fps, 12, 32);
    EXPECT_GT(zero, dot);
    EXPECT_GT(dot, 0);
}

// After more than half a second of frames the labels show the frame rate, the
// frame time and the draw calls of the scene (not counting their own). The
// count's padding, spaces the digit map lacks, is no mistake to log.
TEST_F(StatsDisplayTest, ShowsTheFiguresAfterHalfASecond) {
    CapturedLog log;
    director->setDisplayStats(true);
    CCScene* scene = CCScene::create();
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images");
    ASSERT_NE(texture, nullptr);
    for (int i = 0; i < 2; ++i) {
        CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect(0, 0, 12, 32));
        sprite->setPosition(CCPoint(100 + 20 * i, 100));
        scene->addChild(sprite);
    }
    director->runWithScene(scene);
    for (int i = 0; i < 3; ++i) director->drawScene();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    director->drawScene();

    EXPECT_FALSE(director->getFPSText().empty());
    EXPECT_STREQ(director->getFPSLabel()->getString(), director->getFPSText().c_str());
    EXPECT_STREQ(director->getSPFLabel()->getString(), director->getSPFText().c_str());
    // The two sprites of one texture follow each other: one call draws both.
    EXPECT_STREQ(director->getDrawsLabel()->getString(), "   1");
    EXPECT_FALSE(log.has("CCLabelAtlas")) << log;
    // Each label is one draw call more, taken out again at the end of the frame.
    for (int i = 0; i < 3; ++i) director->drawScene();

    director->setDisplayStats(false);
    director->drawScene();
}

TEST_F(StatsDisplayTest, ANewContentScaleMakesNewLabels) {
    CCLabelAtlas* before = director->getFPSLabel();
    before->retain();
    director->setContentScaleFactor(2.0f);
    CCLabelAtlas* after = director->getFPSLabel();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(before->retainCount(), 1u);
    // The statistics measure their digit image in pixels at any scale.
    EXPECT_EQ(after->getItemsPerRow(), 21);
    EXPECT_NE(CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images"), nullptr);
    director->setDisplayStats(true);
    director->drawScene();
    director->setContentScaleFactor(1.0f);
    before->release();
}

TEST_F(StatsDisplayTest, PurgingCachedDataForgetsBitmapFonts) {
    char dir[] = "/tmp/bmfont-stats-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string font = std::string(dir) + "/font.fnt";
    FILE* file = std::fopen(font.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("common lineHeight=10\nchar id=97 x=0 y=0 width=8 height=8 xadvance=10\n", file);
    std::fclose(file);

    CCBMFontConfiguration* first = FNTConfigLoadFile(font.c_str());
    ASSERT_NE(first, nullptr);
    first->retain();
    EXPECT_EQ(FNTConfigLoadFile(font.c_str()), first);
    director->purgeCachedData();
    CCBMFontConfiguration* second = FNTConfigLoadFile(font.c_str());
    EXPECT_NE(second, first);
    first->release();
    std::remove(font.c_str());
    rmdir(dir);
}

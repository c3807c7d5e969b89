// ArmatureDocsExampleTest.cpp: the minimal export that docs/formats.md shows a
// hand-writer, taken from the page as it stands, loads without a line and plays
// as the page says, so the page cannot drift from the reader.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ArmatureRuntimeFixture.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDisplayManager.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first ```json block of the page's armature section, or "".
std::string docsExample() {
    const std::string page = readFile(DOCS_FORMATS_MD);
    const std::size_t section = page.find("\n## Armature exports\n");
    if (section == std::string::npos) return "";
    const std::size_t sectionEnd = page.find("\n## ", section + 1);
    const std::size_t open = page.find("\n```json\n", section);
    if (open == std::string::npos || open > sectionEnd) return "";
    const std::size_t start = open + 9;
    const std::size_t close = page.find("\n```\n", start);
    if (close == std::string::npos) return "";
    return page.substr(start, close + 1 - start);
}

class ArmatureDocsExampleTest : public ArmatureRuntimeTest {};

TEST_F(ArmatureDocsExampleTest, TheExampleOnTheFormatsPageLoadsAndPlaysAsThePageSays) {
    const std::string example = docsExample();
    ASSERT_FALSE(example.empty()) << "no json block in the armature section of " << DOCS_FORMATS_MD;
    // As the page says: beside the sample's sheet.
    write("stick.json", example);
    write("walker.plist", readFile(std::string(SAMPLE_ARMATURE_DIR) + "/walker.plist"));
    write("walker.png", readFile(std::string(SAMPLE_ARMATURE_DIR) + "/walker.png"));

    testing::internal::CaptureStdout();
    manager()->addArmatureFileInfo("stick.json");
    CCArmature* stick = CCArmature::create("stick");
    ASSERT_NE(stick, nullptr);
    stick->retain();
    EXPECT_NE(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("limb.png"), nullptr);
    CCBone* body = stick->getBone("body");
    CCBone* arm = stick->getBone("arm");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->getParentBone(), body);

    // "wave" swings the arm anticlockwise and back; both bones show their image.
    stick->getAnimation()->play("wave");
    step(stick, 10);
    EXPECT_NEAR(arm->getWorldInfo()->skewX, -1.2f, 0.13f);
    EXPECT_NEAR(arm->getWorldInfo()->skewY, 1.2f, 0.13f);
    EXPECT_EQ(body->getDisplayManager()->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(arm->getDisplayManager()->getCurrentDisplayIndex(), 0);
    EXPECT_NE(arm->getDisplayManager()->getDisplayNode(), nullptr);
    // The arm hangs from its pivot at the top, 8 right of and 10 above the body's origin.
    EXPECT_NEAR(arm->getWorldInfo()->x, 8.0f, 0.01f);
    EXPECT_NEAR(arm->getWorldInfo()->y, 10.0f, 0.01f);
    step(stick, 10);
    EXPECT_NEAR(arm->getWorldInfo()->skewX, 0.0f, 0.13f);

    // "rest" has no track for the arm: hidden while it plays; the body sinks 4.
    stick->getAnimation()->play("rest");
    step(stick, 1);
    EXPECT_EQ(arm->getDisplayManager()->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(arm->getDisplayManager()->getDisplayNode(), nullptr);
    EXPECT_EQ(body->getDisplayManager()->getCurrentDisplayIndex(), 0);
    step(stick, 15);
    EXPECT_NEAR(body->getWorldInfo()->y, -4.0f, 0.01f);
    EXPECT_TRUE(stick->getAnimation()->isComplete());

    // And back: a movement with a track for the arm shows it again.
    stick->getAnimation()->play("wave");
    step(stick, 1);
    EXPECT_EQ(arm->getDisplayManager()->getCurrentDisplayIndex(), 0);
    stick->release();
    drainPool();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "") << "the example is a correct file";
}

}  // namespace

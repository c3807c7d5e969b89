// GuiScreenDrawsTest.cpp: a screen of widgets from one sheet (buttons, nine-patch
// buttons with titles, images, nine-patch images, text labels) on solid panels
// draws in fewer draw calls: the sheet's quads and the labels' (each label its
// own texture) share one while texture units last, between the nine-patches,
// which draw on their own. The pixels are those of every quad drawn alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/Layout.h"
#include "gui/UIButton.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

namespace {

class GuiScreenDrawsTest : public GuiTest {
protected:
    void TearDown() override {
        ccQuadQueueSetEnabled(true);
        ccQuadQueueSetTextureUnits(kCCQuadQueueTextureUnits);
        GuiTest::TearDown();
    }

    // The sheet: a 16x8 image of two frames, "button" (8x8, blue) and "panel"
    // (8x8, yellow with a darker inner square for the nine-patch's centre).
    void loadSheet() {
        writeGrid("sheet.png", 16, 8, 4, 2, [](int col, int row) {
            if (col < 2) return gui_test::Pixel{40, 90, 220, 255};
            const bool centre = col == 3 && row == 1;
            return centre ? gui_test::Pixel{120, 100, 20, 255} : gui_test::Pixel{230, 200, 40, 255};
        });
        CCTexture2D* sheet = CCTextureCache::sharedTextureCache()->addImage(path("sheet.png").c_str());
        ASSERT_NE(sheet, nullptr);
        CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
        frames->addSpriteFrame(CCSpriteFrame::createWithTexture(sheet, CCRect(0, 0, 8, 8)), "button");
        frames->addSpriteFrame(CCSpriteFrame::createWithTexture(sheet, CCRect(8, 0, 8, 8)), "panel");
    }

    // A widget of kind 0-4, as a screen mixes them.
    static UIWidget* widget(int kind, int index, CCPoint at) {
        UIWidget* made = nullptr;
        switch (kind) {
            case 0: {
                UIButton* button = UIButton::create();
                button->loadTextures("button", "button", "", UI_TEX_TYPE_PLIST);
                made = button;
                break;
            }
            case 1: {
                UIButton* button = UIButton::create();
                button->setScale9Enabled(true);
                button->loadTextures("panel", "panel", "", UI_TEX_TYPE_PLIST);
                button->setCapInsets(CCRect(2, 2, 4, 4));
                button->setSize(CCSize(14, 10));
                button->setTitleText("OK");
                button->setTitleFontSize(7);
                made = button;
                break;
            }
            case 2: {
                UIImageView* image = UIImageView::create();
                image->loadTexture("button", UI_TEX_TYPE_PLIST);
                made = image;
                break;
            }
            case 3: {
                UIImageView* image = UIImageView::create();
                image->setScale9Enabled(true);
                image->loadTexture("panel", UI_TEX_TYPE_PLIST);
                image->setScale9Size(CCSize(12, 9));
                made = image;
                break;
            }
            default: {
                UILabel* label = UILabel::create();
                label->setFontSize(8);
                label->setText(("i" + std::to_string(index)).c_str());
                made = label;
                break;
            }
        }
        made->setPosition(at);
        return made;
    }

    // Two columns of five widgets on solid panels; every column has two labels.
    Layout* screen() {
        Layout* root = Layout::create();
        root->setSize(CCSize(64, 64));
        int index = 0;
        for (int c = 0; c < 2; ++c) {
            Layout* panel = Layout::create();
            panel->setSize(CCSize(32, 64));
            panel->setPosition(CCPoint(c * 32.0f, 0));
            panel->setBackGroundColorType(LAYOUT_COLOR_SOLID);
            panel->setBackGroundColor(ccc3(static_cast<GLubyte>(40 + c * 100), 40, 90));
            panel->setBackGroundColorOpacity(200);
            root->addChild(panel);
            for (int w = 0; w < 5; ++w, ++index) {
                panel->addChild(widget(w, index, CCPoint(16.5f, 6.25f + w * 12.5f)));
            }
        }
        return root;
    }

    struct Frame {
        std::vector<unsigned char> pixels;
        unsigned int draws = 0;
    };
    Frame render(CCNode* node) {
        Frame frame;
        const unsigned int before = g_uNumberOfDraws;
        draw(node);
        glFinish();
        frame.draws = g_uNumberOfDraws - before;
        frame.pixels.resize(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
        return frame;
    }
};

}  // namespace

TEST_F(GuiScreenDrawsTest, AMixedScreenDrawsInFewCallsAndPaintsTheSame) {
    loadSheet();
    Layout* root = screen();
    CCNode* node = root->getRenderer();
    ccQuadQueueSetEnabled(false);
    const Frame alone = render(node);
    ccQuadQueueSetEnabled(true);
    // Each column: its panel, a button, a nine-patch button with its title, an
    // image, a nine-patch image and a label (each nine-patch its batch node's
    // own draw).
    EXPECT_EQ(alone.draws, 2u * 7);
    bool any = false;
    for (unsigned char byte : alone.pixels) any = any || byte != 0;
    ASSERT_TRUE(any) << "nothing was drawn";

    struct Setting {
        unsigned int units;
        unsigned int draws;
    };
    const Setting settings[] = {
        // A texture a batch: per column the panel, the button with the
        // nine-patch after it (placed by its own matrix), the image and the
        // nine-patch image (the title, which meets none of them, waits past
        // them), the title, the label.
        {1, 2 * 4},
        // The panel, then the title's texture joins the sheet's and the label's
        // the next batch.
        {2, 2 * 3},
        // The panel, then one batch.
        {4, 2 * 2},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE("textures a batch: " + std::to_string(s.units));
        ccQuadQueueSetTextureUnits(s.units);
        const Frame batched = render(node);
        EXPECT_EQ(batched.draws, s.draws);
        int differing = 0;
        for (size_t i = 0; i < batched.pixels.size(); i += 4) {
            differing += std::memcmp(&batched.pixels[i], &alone.pixels[i], 4) != 0;
        }
        EXPECT_EQ(differing, 0) << "pixels that differ from each quad drawn alone";
    }
}

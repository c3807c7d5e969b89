// GridTestSupport.h: a paused director on a 64 x 48 window, a picture of four
// coloured quadrants to bend, and frame read-back.
#ifndef TESTS_ENGINE_EFFECTS_GRIDTESTSUPPORT_H
#define TESTS_ENGINE_EFFECTS_GRIDTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "actions/CCActionGrid.h"
#include "effects/CCGrid.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "platform/CCGL.h"
#include "support/PausedDirectorFixture.h"

namespace grid_test {

const int kWidth = 64;
const int kHeight = 48;

struct Rgba {
    int r, g, b, a;
};
inline bool operator==(const Rgba& x, const Rgba& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
inline bool operator!=(const Rgba& x, const Rgba& y) { return !(x == y); }
inline void PrintTo(const Rgba& p, std::ostream* os) { *os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")"; }

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kNone{0, 0, 0, 0};

}  // namespace grid_test

class GridFixture : public PausedDirectorTest {
protected:
    GridFixture() : PausedDirectorTest(grid_test::kWidth, grid_test::kHeight) {}

    // Red bottom-left, green bottom-right, blue top-left, white top-right.
    static CCNode* quadrants() {
        CCNode* node = CCNode::create();
        node->setContentSize(CCSize(grid_test::kWidth, grid_test::kHeight));
        const ccColor4B colours[4] = {ccc4(255, 0, 0, 255), ccc4(0, 255, 0, 255), ccc4(0, 0, 255, 255),
                                      ccc4(255, 255, 255, 255)};
        for (int k = 0; k < 4; ++k) {
            CCLayerColor* layer = CCLayerColor::create(colours[k], grid_test::kWidth / 2, grid_test::kHeight / 2);
            layer->setPosition(CCPoint((k % 2) * grid_test::kWidth / 2, (k / 2) * grid_test::kHeight / 2));
            node->addChild(layer);
        }
        return node;
    }

    // A running scene holding the node; actions on the node then run with frames.
    CCNode* stage(CCNode* node) {
        CCScene* scene = CCScene::create();
        scene->addChild(node);
        director->runWithScene(scene);
        director->getScheduler()->update(0);
        director->drawScene();
        return node;
    }

    // The whole window after the running scene draws onto transparent black.
    std::vector<unsigned char> frameBytes() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 0);
        CCDirector::clearFrame();
        director->getRunningScene()->visit();
        std::vector<unsigned char> px(grid_test::kWidth * grid_test::kHeight * 4);
        glReadPixels(0, 0, grid_test::kWidth, grid_test::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

    static grid_test::Rgba at(const std::vector<unsigned char>& px, int x, int y) {
        const unsigned char* p = &px[(y * grid_test::kWidth + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // The largest difference of any channel of any pixel.
    static int maxDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int worst = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
        return worst;
    }

    // Stops what runs on the node, starts the action and moves it to progress t.
    void runTo(CCNode* node, CCActionInterval* action, float t) {
        node->stopAllActions();
        node->runAction(action);
        director->getScheduler()->update(0);  // the first step reports 0
        if (t > 0) director->getScheduler()->update(action->getDuration() * t);
    }
};

#endif

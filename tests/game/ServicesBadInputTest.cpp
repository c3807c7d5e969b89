// ServicesBadInputTest.cpp: the game's services against what scripts may do to
// them: here, script handlers of the nodes a frame animation drives that reach
// back into the animation while it replaces a node or is being destroyed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/Animation.h"
#include "animation/AnimationDataManager.h"
#include "base/CCAutoreleasePool.h"
#include "nodes/CCNode.h"

namespace {

// A node whose exit runs a hook once, as a script's "exit" handler would.
class ExitHookNode : public CCNode {
public:
    // The node comes back autoreleased, so a caller that reads it after the pool drains must
    // retain it first.
    static ExitHookNode* create() {
        auto* node = new ExitHookNode();
        node->init();
        node->autorelease();
        return node;
    }

    std::function<void()> onExitHook;

    // The base exit runs first, so the hook meets a node that has already been through CCNode's
    // own exit.
    void onExit() override {
        CCNode::onExit();
        if (onExitHook) {
            // The hook is moved to a local and the member cleared before the call: an exit reached
            // again from inside the hook finds nothing to run, and the closure stays alive until
            // it returns.
            const std::function<void()> hook = std::move(onExitHook);
            onExitHook = nullptr;
            hook();
        }
    }
};

class AnimationReentryTest : public testing::Test {
protected:
    // The process id in the directory name keeps test processes running at the same time out of
    // each other's files.
    void SetUp() override {
        m_dir = (std::filesystem::temp_directory_path() /
                 ("services-bad-input-" + std::to_string(getpid())))
                    .string();
        std::filesystem::create_directories(m_dir);
        // 1 fps, no play limit, 1 frame, no resources or images, 2 layers
        // hidden in their one frame: nothing to load, nothing to draw.
        const std::vector<char> bytes = {1, 0, 1, 0, 0, 2, '\xFF', '\xFF'};
        m_file = m_dir + "/hidden.anim";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a test loads it.
        std::ofstream(m_file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        m_parent = CCNode::create();
        m_parent->retain();
        // No scene runs here, so the parent is entered by hand; only under a running parent do
        // added nodes run, and so get an exit when they leave.
        m_parent->onEnter();
    }

    void TearDown() override {
        m_parent->onExit();
        m_parent->release();
        AnimationDataManager::disposeAnimationDataManager();
        CCPoolManager::sharedPoolManager()->finalize();
        // The overload taking an error code does not throw, so a failed removal cannot fail the
        // test.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string m_dir;
    std::string m_file;
    CCNode* m_parent = nullptr;
};

TEST_F(AnimationReentryTest, HandlersOfLeavingNodesMayCallBackIntoTheAnimation) {
    enum class Ends { ReplacedByInsert, WithTheAnimation };
    enum class Hook { DropsTheAnimation, PlacesTheContainer, InsertsAndPlays };
    struct Case {
        const char* name;
        char mode;  // of the node whose exit runs the hook
        Ends ends;
        Hook hook;
    };
    // Each row must give up the animation's retained reference exactly once: the hook does it in
    // the ReplacedByInsert rows, the release below in the others. ReplacedByInsert with another
    // hook would leave it held.
    const Case cases[] = {
        {"a replaced node under its own parent stops the action", kRemove, Ends::ReplacedByInsert,
         Hook::DropsTheAnimation},
        {"a replaced node in the container stops the action", kAsChild, Ends::ReplacedByInsert,
         Hook::DropsTheAnimation},
        {"a node under its own parent, leaving with the animation, hides it", kRemove,
         Ends::WithTheAnimation, Hook::PlacesTheContainer},
        {"a node in the container, leaving with it, hides the animation", kAsChild,
         Ends::WithTheAnimation, Hook::PlacesTheContainer},
        {"a node under its own parent, leaving with the animation, inserts and plays", kRemove,
         Ends::WithTheAnimation, Hook::InsertsAndPlays},
        {"a node in the container, leaving with it, inserts and plays", kAsChild,
         Ends::WithTheAnimation, Hook::InsertsAndPlays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Animation* animation = Animation::create(m_file.c_str(), m_parent);
        ASSERT_NE(animation, nullptr);
        // The action manager's reference, the only one once the pool drains.
        animation->retain();
        ExitHookNode* node = ExitHookNode::create();
        // This reference keeps the node readable for the checks after the animation and the parent
        // have let it go.
        node->retain();
        if (c.mode == kRemove) m_parent->addChild(node);
        animation->insert(node, 1, c.mode);
        // A node that is not running gets no exit, and the hook would never be called.
        ASSERT_TRUE(node->isRunning());
        CCPoolManager::sharedPoolManager()->finalize();

        // The closure holds a bare pointer: a retain here would keep the animation from dying at
        // the release under test.
        node->onExitHook = [animation, &c] {
            switch (c.hook) {
            case Hook::DropsTheAnimation:
                animation->release();
                break;
            case Hook::PlacesTheContainer:
                animation->getContainer()->setVisible(false);
                animation->getContainer()->setPosition(CCPoint(5, 5));
                break;
            case Hook::InsertsAndPlays:
                animation->insert(CCNode::create(), 0, kAsChild);
                animation->update(0.5f);
                EXPECT_EQ(animation->getFrameCount(), 0) << "a dying animation has no frames";
                break;
            }
        };
        if (c.ends == Ends::ReplacedByInsert) {
            // The same layer, 1, is filled again, which pushes the hooked node out while insert is
            // still running.
            animation->insert(CCNode::create(), 1, kRemove);
        } else {
            animation->release();
        }
        // An empty hook proves that the exit ran, since onExit clears it just before the call.
        EXPECT_FALSE(node->onExitHook) << "the node left";
        EXPECT_EQ(node->getParent(), nullptr);
        node->release();
        // Nodes created during this case are autoreleased; draining here keeps them from outliving
        // it.
        CCPoolManager::sharedPoolManager()->finalize();
        EXPECT_EQ(m_parent->getChildrenCount(), 0u) << "the container and the nodes left the parent";
    }
}

}  // namespace

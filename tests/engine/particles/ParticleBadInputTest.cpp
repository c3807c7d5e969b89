// ParticleBadInputTest.cpp: particle systems and their batches fed what scripts and
// hot-updated files can hand them: counts changed at awkward moments and batch
// calls made from the handlers that the batch's own operations run.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ParticleTestSupport.h"
#include "base/CCArray.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "support/CapturedLog.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace particle_test;

namespace {

class ParticleBadInputTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        white = solidTexture(ccc4(255, 255, 255, 255));
        batch = CCParticleBatchNode::createWithTexture(white);
    }

    // The atlas quads the batch's children own, as the batch's bookkeeping
    // says: each child's run follows the previous one without a gap.
    unsigned int ownedQuads() {
        unsigned int sum = 0;
        CCArray* children = batch->getChildren();
        for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
            sum += static_cast<CCParticleSystem*>(children->objectAtIndex(i))->getTotalParticles();
        }
        return sum;
    }

    CCTexture2D* white = nullptr;
    CCParticleBatchNode* batch = nullptr;
};

// A system that calls back into its batch from its exit handler, as a script's
// node handler can.
class ReenteringSystem : public CCParticleSystemQuad {
public:
    CCParticleBatchNode* batch = nullptr;
    void onExit() override {
        CCParticleSystemQuad::onExit();
        if (batch != nullptr) batch->insertChild(this, 0);
    }
};

}  // namespace

// A system whose count was lowered while it had more live particles than the
// new count, joining a batch before its next step: every particle it draws
// must land in its own run, each in a quad of its own.
TEST_F(ParticleBadInputTest, AShrunkSystemJoiningABatchKeepsToItsRun) {
    CCParticleSystemQuad* shrunk = makeSystem(20);
    // Its particles were numbered by an earlier batch.
    CCParticleBatchNode* earlier = CCParticleBatchNode::createWithTexture(white);
    earlier->addChild(shrunk);
    earlier->removeChild(shrunk, false);
    shrunk->update(1);
    ASSERT_EQ(shrunk->getParticleCount(), 20u);
    shrunk->setTotalParticles(4);
    CCParticleSystemQuad* neighbour = makeSystem(4);
    batch->addChild(shrunk);
    batch->addChild(neighbour);
    ASSERT_EQ(shrunk->getAtlasIndex(), 0u);

    shrunk->update(0.01f);  // the old particles die
    shrunk->update(0.01f);  // four new ones
    ASSERT_EQ(shrunk->getParticleCount(), 4u);
    std::set<unsigned int> quads;
    for (unsigned int i = 0; i < shrunk->getParticleCount(); ++i) {
        quads.insert(shrunk->getParticles()[i].atlasIndex);
    }
    EXPECT_EQ(quads, (std::set<unsigned int>{0, 1, 2, 3}));
}

// insertChild is for the batch's own addChild: called from a child's exit
// handler while the batch takes it out, it would reserve a run that no child
// owns, and every later run would be read from the wrong quads.
TEST_F(ParticleBadInputTest, InsertChildFromAnExitHandlerReservesNothing) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "removeAllChildren" : "removeChild");
        batch = CCParticleBatchNode::createWithTexture(white);
        ReenteringSystem* leaving = new ReenteringSystem();
        ASSERT_TRUE(leaving->initWithTotalParticles(6));
        leaving->autorelease();
        leaving->batch = batch;
        batch->addChild(leaving);
        batch->addChild(makeSystem(5));
        batch->onEnter();
        if (all) {
            batch->removeAllChildrenWithCleanup(true);
        } else {
            batch->removeChild(leaving, true);
        }
        EXPECT_EQ(leaving->getParent(), nullptr);
        EXPECT_EQ(leaving->getBatchNode(), nullptr);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), ownedQuads());
        batch->onExit();
    }
}

// A batch whose atlas is as large as an atlas may be refuses a system that does
// not fit beside its quads: added in front, the runs after it were moved past
// the quads they owned and the last run past the atlas's end.
TEST_F(ParticleBadInputTest, ASystemTheAtlasCannotHoldIsRefused) {
    const unsigned int most = CCParticleSystem::kMaxParticles;
    const unsigned int capacity = CCTextureAtlas::kMaxCapacity;
    batch = CCParticleBatchNode::createWithTexture(white, capacity);
    CCParticleSystemQuad* last = nullptr;
    for (unsigned int i = 0; i < capacity / most; ++i) {
        last = makeSystem(most);
        batch->addChild(last);
    }
    ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), capacity);

    CCParticleSystemQuad* extra = makeSystem(1);
    batch->addChild(extra, -1);
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), ownedQuads());
    EXPECT_EQ(last->getAtlasIndex() + most, capacity);
}

// Calls a script makes on a batch that name none of its children or quads
// leave the batch as it is and say so in one line; before, they were dropped
// without a word (the node's own reorderChild says it for a stranger).
TEST_F(ParticleBadInputTest, BatchCallsNamingNothingOfTheBatchAreSaid) {
    CCParticleSystemQuad* first = makeSystem(4);
    CCParticleSystemQuad* second = makeSystem(3);
    batch->addChild(first, 0);
    batch->addChild(second, 1);
    first->update(1);
    second->update(1);
    CCParticleBatchNode* other = CCParticleBatchNode::createWithTexture(white);
    CCParticleSystemQuad* elsewhere = makeSystem(2);
    other->addChild(elsewhere);
    CCTextureAtlas* atlas = batch->getTextureAtlas();
    const unsigned int capacity = atlas->getCapacity();

    struct Case {
        const char* name;
        std::function<void()> call;
        std::string line;
    };
    const Case cases[] = {
        {"reorder a system of another batch", [&] { batch->reorderChild(elsewhere, -5); },
         "CCParticleBatchNode::reorderChild: the node is not a child of this batch"},
        {"reorder a plain node", [&] { batch->reorderChild(CCNode::create(), -5); },
         "CCParticleBatchNode::reorderChild: the node is not a child of this batch"},
        {"disable the quad past the atlas", [&] { batch->disableParticle(capacity); },
         "CCParticleBatchNode::disableParticle: no quad " + std::to_string(capacity) + " (the atlas has " +
             std::to_string(capacity) + ")"},
        {"disable the last index there is", [&] { batch->disableParticle(0xFFFFFFFFu); },
         "CCParticleBatchNode::disableParticle: no quad 4294967295 (the atlas has " + std::to_string(capacity) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> quads(
            reinterpret_cast<const unsigned char*>(atlas->getQuads()),
            reinterpret_cast<const unsigned char*>(atlas->getQuads() + atlas->getCapacity()));
        CapturedLog log;
        c.call();
        EXPECT_EQ(log.text(), "Engine: " + c.line + "\n");
        EXPECT_EQ(batch->getChildren()->objectAtIndex(0), first);
        EXPECT_EQ(first->getAtlasIndex(), 0u);
        EXPECT_EQ(second->getAtlasIndex(), 4u);
        EXPECT_EQ(elsewhere->getZOrder(), 0);
        EXPECT_EQ(atlas->getCapacity(), capacity);
        EXPECT_TRUE(std::equal(quads.begin(), quads.end(), reinterpret_cast<const unsigned char*>(atlas->getQuads())))
            << "no quad changed";
    }
}

// A system made with a texture other than its batch's is drawn with the batch's
// texture: that is said in one line when it joins, where before it showed other
// pictures without a word. A system with the batch's texture, or none, joins
// without one.
TEST_F(ParticleBadInputTest, ASystemOfAnotherTextureJoiningABatchIsSaid) {
    const std::string line =
        "Engine: CCParticleBatchNode::addChild: the system's texture is not the batch's; its particles are drawn "
        "with the batch's texture\n";
    CCTexture2D* red = solidTexture(ccc4(255, 0, 0, 255));
    CCParticleBatchNode* bare = CCParticleBatchNode::createWithTexture(nullptr);
    struct Case {
        const char* name;
        CCParticleBatchNode* batch;
        CCTexture2D* texture;  // the system's own
        bool said;
    };
    const Case cases[] = {
        {"another texture", batch, red, true},
        {"a batch without a texture", bare, red, true},
        {"the batch's texture", batch, white, false},
        {"no texture of its own", batch, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCParticleSystemQuad* system = makeSystem(3);
        if (c.texture != nullptr) system->setTexture(c.texture);
        CapturedLog log;
        c.batch->addChild(system);
        EXPECT_EQ(system->getBatchNode(), c.batch);
        EXPECT_EQ(log.text(), c.said ? line : "");
        c.batch->removeChild(system, true);
    }
}

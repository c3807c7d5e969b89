// SweepFoundTest.cpp: calls that the argument sweeps of the binding tests made
// with hostile selves and arguments, each reduced to the few steps that show
// what went wrong.
#include "layers_scenes/CCLayer.h"
#include "support/PausedDirectorFixture.h"

namespace {

class SweepFound : public PausedDirectorTest {
protected:
    SweepFound() : PausedDirectorTest(64, 64) {}
};

// A multiplex handed itself as one of its layers, alone or after others: it
// could never show itself, and holding itself it was never destroyed (its
// children, handlers and the scheduler's entries went with it). It keeps the
// layers it had, and switching by index still shows them.
TEST_F(SweepFound, AMultiplexHandedItselfAsALayerRefusesIt) {
    for (int others = 0; others < 3; ++others) {
        SCOPED_TRACE(others);
        CCLayerMultiplex* multiplex = CCLayerMultiplex::create();
        ASSERT_NE(multiplex, nullptr);
        for (int i = 0; i < others; ++i) multiplex->addLayer(CCLayer::create());
        const unsigned int owners = multiplex->retainCount();
        const unsigned int layers = multiplex->getLayerCount();
        multiplex->addLayer(multiplex);
        EXPECT_EQ(multiplex->retainCount(), owners);
        EXPECT_EQ(multiplex->getLayerCount(), layers);
        multiplex->switchTo(layers);
        for (unsigned int i = 0; i < layers; ++i) {
            multiplex->switchTo(i);
            EXPECT_EQ(multiplex->getChildrenCount(), 1u);
        }
    }
    frame();
}

}  // namespace

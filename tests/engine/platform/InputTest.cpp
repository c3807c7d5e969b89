// InputTest.cpp: keypad registrations and the delivery of keys to them, accelerometer
// readings turned to the screen, and the configuration's settings.
#include <functional>
#include <string>
#include <utility>

#include "PlatformTestSupport.h"
#include "base/CCArray.h"
#include "base/CCBool.h"
#include "base/CCString.h"
#include "input/CCKeypadDispatcher.h"
#include "platform/CCAccelerometer.h"
#include "platform/CCConfiguration.h"

namespace {

class KeyReceiver : public CCObject, public CCKeypadDelegate {};

// Logs each key it gets as "name back" or "name menu"; a key may also run an action
// of the test's (changing the registrations in the middle of a delivery).
class NamedReceiver : public CCObject, public CCKeypadDelegate {
public:
    NamedReceiver(std::string name, CallLog& log) : m_name(std::move(name)), m_log(log) {}
    std::function<void()> onKey;
    void keyBackClicked() override { got("back"); }
    void keyMenuClicked() override { got("menu"); }

private:
    void got(const char* key) {
        m_log.add(m_name + " " + key);
        // A copy: the action may replace itself.
        const std::function<void()> action = onKey;
        if (action) action();
    }
    std::string m_name;
    CallLog& m_log;
};

class KeypadTest : public PoolTest {};
class ConfigurationTest : public PoolTest {};

TEST_F(KeypadTest, RegistrationsAllowDuplicatesAndIgnoreStrangers) {
    CCKeypadDispatcher* keypad = new CCKeypadDispatcher();
    KeyReceiver* receiver = new KeyReceiver();
    KeyReceiver* stranger = new KeyReceiver();
    keypad->addDelegate(receiver);
    keypad->addDelegate(receiver);
    keypad->addDelegate(nullptr);
    EXPECT_EQ(keypad->getDelegates()->count(), 2u);
    keypad->removeDelegate(stranger);
    keypad->removeDelegate(nullptr);
    EXPECT_EQ(keypad->getDelegates()->count(), 2u);
    keypad->removeDelegate(receiver);
    EXPECT_EQ(keypad->getDelegates()->count(), 1u);
    keypad->release();
    stranger->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(receiver->retainCount(), 1u);  // the handlers let go with the dispatcher
    receiver->release();
}

// A dispatcher and receivers that log their keys, released with the test.
class KeypadDeliveryTest : public PoolTest {
protected:
    void TearDown() override {
        keypad->release();
        for (NamedReceiver* receiver : receivers) receiver->release();
        PoolTest::TearDown();
    }
    NamedReceiver* receiver(const char* name) {
        receivers.push_back(new NamedReceiver(name, log));
        return receivers.back();
    }
    CallLog log;
    CCKeypadDispatcher* keypad = new CCKeypadDispatcher();
    std::vector<NamedReceiver*> receivers;
};

TEST_F(KeypadDeliveryTest, KeysReachEveryReceiverInTheOrderTheyRegistered) {
    NamedReceiver* a = receiver("a");
    NamedReceiver* b = receiver("b");
    keypad->addDelegate(b);
    keypad->addDelegate(a);
    keypad->addDelegate(b);  // twice: two handlers, two calls
    EXPECT_TRUE(keypad->dispatchKeypadMSG(kTypeBackClicked));
    EXPECT_TRUE(keypad->dispatchKeypadMSG(kTypeMenuClicked));
    EXPECT_FALSE(keypad->dispatchKeypadMSG(static_cast<ccKeypadMSGType>(3)));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b back", "a back", "b back", "b menu", "a menu", "b menu"}));
}

// A receiver's key may close a dialog (removing another receiver) or open one (adding a
// receiver): the list changes once the key has been delivered, as it would have changed
// at once, and a receiver removed by an earlier one does not get the key.
TEST_F(KeypadDeliveryTest, ReceiversChangedDuringADeliveryChangeAfterIt) {
    NamedReceiver* screen = receiver("screen");
    NamedReceiver* opened = receiver("opened");
    NamedReceiver* dialog = new NamedReceiver("dialog", log);
    keypad->addDelegate(screen);
    keypad->addDelegate(dialog);
    screen->onKey = [&] {
        keypad->removeDelegate(dialog);
        keypad->addDelegate(opened);
        // Leaves and rejoins at the end, as a layer moved to another parent does.
        keypad->removeDelegate(screen);
        keypad->addDelegate(screen);
        screen->onKey = nullptr;
    };
    // The dialog's handler is all that holds it now: it outlives the delivery.
    dialog->release();
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"screen back"}));
    ASSERT_EQ(keypad->getDelegates()->count(), 2u);
    EXPECT_EQ(static_cast<CCKeypadHandler*>(keypad->getDelegates()->objectAtIndex(0))->getDelegate(),
              static_cast<CCKeypadDelegate*>(opened));
    log.clear();
    keypad->dispatchKeypadMSG(kTypeMenuClicked);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"opened menu", "screen menu"}));

    // A receiver added and removed within one delivery leaves no handler, and a delivery
    // caused by a receiver reaches the list as it stands.
    log.clear();
    NamedReceiver* passing = receiver("passing");
    opened->onKey = [&] {
        opened->onKey = nullptr;
        keypad->addDelegate(passing);
        keypad->removeDelegate(passing);
        keypad->dispatchKeypadMSG(kTypeMenuClicked);
    };
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"opened back", "opened menu", "screen menu", "screen back"}));
    EXPECT_EQ(keypad->getDelegates()->count(), 2u);
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(passing->retainCount(), 1u);  // no handler keeps it
}

class Tilt : public CCAccelerometerDelegate {
public:
    CCAcceleration last;
    int readings = 0;
    void didAccelerate(CCAcceleration* a) override {
        last = *a;
        ++readings;
    }
};

TEST(AccelerometerTest, ReadingsAreTurnedToTheScreen) {
    struct Case {
        int orientation;
        double x, y;
    };
    // Device reading (0.1, 0.2).
    const Case kCases[] = {{kCCDeviceOrientationPortrait, 0.1, 0.2},
                           {kCCDeviceOrientationPortraitUpsideDown, -0.2, -0.1},
                           {kCCDeviceOrientationLandscapeRight, -0.2, 0.1},
                           {kCCDeviceOrientationLandscapeLeft, 0.2, -0.1}};
    Tilt tilt;
    CCAccelerometer accelerometer;
    accelerometer.setDelegate(&tilt);
    accelerometer.setAccelerometerInterval(0.5f);
    AccelerometerDispatcher* platform = AccelerometerDispatcher::sharedAccelerometerDispather();
    EXPECT_DOUBLE_EQ(platform->updateInterval(), 0.5);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.orientation);
        platform->setOrientation(c.orientation);
        platform->accelerometerDidAccelerate(0.1, 0.2, 0.9, 12.5);
        EXPECT_DOUBLE_EQ(tilt.last.x, c.x);
        EXPECT_DOUBLE_EQ(tilt.last.y, c.y);
        EXPECT_DOUBLE_EQ(tilt.last.z, 0.9);
        EXPECT_DOUBLE_EQ(tilt.last.timestamp, 12.5);
    }
    accelerometer.setDelegate(nullptr);
    platform->accelerometerDidAccelerate(0.1, 0.2, 0.9, 13);
    EXPECT_EQ(tilt.readings, 4);
    AccelerometerDispatcher::purge();
}

TEST_F(ConfigurationTest, SettingsFallBackToTheirDefaults) {
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    // Nothing gathered yet.
    EXPECT_FALSE(conf->checkForGLExtension("GL_OES_vertex_array_object"));
    EXPECT_EQ(conf->getMaxTextureSize(), 0);

    EXPECT_DOUBLE_EQ(conf->getNumber("engine.fps", 60), 60);
    conf->setObject("engine.fps", CCString::create("30"));
    EXPECT_DOUBLE_EQ(conf->getNumber("engine.fps", 60), 30);
    conf->setObject("engine.display_fps", CCBool::create(true));
    EXPECT_TRUE(conf->getBool("engine.display_fps", false));
    EXPECT_STREQ(conf->getCString("engine.display_fps", "fallback"), "fallback");
    EXPECT_STREQ(conf->getCString("engine.version", ""), "2.2.0");
    conf->setObject("engine.fps", nullptr);
    EXPECT_DOUBLE_EQ(conf->getNumber("engine.fps", 60), 60);
    CCConfiguration::purgeConfiguration();
}

TEST_F(ConfigurationTest, DirectorTakesItsFrameRateFromTheConfiguration) {
    CCConfiguration::sharedConfiguration()->setObject("engine.fps", CCString::create("30"));
    CCDirector* director = CCDirector::sharedDirector();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    EXPECT_EQ(director->getProjection(), kCCDirectorProjection3D);
    director->end();
    director->mainLoop();  // purges the director and the configuration
    EXPECT_EQ(CCDirector::sharedDirectorIfAny(), nullptr);
}

// The setting reaches the display link like any other interval: a rate below one
// frame a second, or none at all, is refused and the default rate stands.
TEST_F(ConfigurationTest, DirectorRefusesAFrameRateBelowOneASecond) {
    struct Case {
        const char* fps;
        double interval;
    };
    const Case kCases[] = {{"1", 1.0},         {"0.5", 1.0 / 60}, {"0", 1.0 / 60},
                           {"-30", 1.0 / 60}, {"nan", 1.0 / 60}, {"1e-300", 1.0 / 60}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fps);
        CCConfiguration::sharedConfiguration()->setObject("engine.fps", CCString::create(c.fps));
        CCDirector* director = CCDirector::sharedDirector();
        EXPECT_DOUBLE_EQ(director->getAnimationInterval(), c.interval);
        director->end();
        director->mainLoop();
    }
}

}  // namespace

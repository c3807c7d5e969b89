// LuaAudioTest.cpp: scripts play effects and music through the audio facade, with an
// output device (the sound library's null driver) and without any.
//
// The sound library reads its configuration once per process, so the case without a
// device runs this executable again with its own environment (the DISABLED_ test).

#include <cstdlib>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/LuaTestFixture.h"

using LuaAudio = LuaHostTest;

TEST_F(LuaAudio, ScriptsPlayEffectsAndMusic) {
    // Outside CTest too: without a sound card the default backend opens nothing.
    setenv("ALSOFT_DRIVERS", "null", 0);
    EXPECT_EQ(runScript("audio_test.lua", "device"), "");
}

TEST(LuaAudioNoDevice, WithoutADeviceEffectsGiveTheReservedId) {
    EXPECT_EQ(runTestInChild("DISABLED_LuaAudioChild.NoDevice", {"ALSOFT_DRIVERS=no-such-driver"}), 0);
}

using DISABLED_LuaAudioChild = LuaHostTest;

TEST_F(DISABLED_LuaAudioChild, NoDevice) {
    EXPECT_EQ(runScript("audio_test.lua", "nodevice"), "");
}

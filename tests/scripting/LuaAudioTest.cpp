// LuaAudioTest.cpp: scripts play effects and music through the audio facade, with an
// output device (the sound library's null driver) and without any.
//
// The sound library reads its configuration once per process, so the case without a
// device runs this executable again with its own environment (the DISABLED_ test).

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/DamagedOggFile.h"
#include "support/LuaTestFixture.h"
#include "support/PeakAllocation.h"

using LuaAudio = LuaHostTest;

TEST_F(LuaAudio, ScriptsPlayEffectsAndMusic) {
    // Outside CTest too: without a sound card the default backend opens nothing.
    setenv("ALSOFT_DRIVERS", "null", 0);
    EXPECT_EQ(runScript("audio_test.lua", "device"), "");
}

// A scene that plays a damaged effect every frame: the file is read once, not
// on every call; and one that loads and unloads it every frame holds no more
// memory for it (the sound-file library, which leaks on a failed open of such
// a file, is never handed one).
TEST_F(LuaAudio, ADamagedEffectIsReadOnceNotEveryFrame) {
    if (!peak_allocation::available()) GTEST_SKIP() << "no allocation counting in this build";
    setenv("ALSOFT_DRIVERS", "null", 0);
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/damaged-effect.ogg";
    const std::vector<unsigned char> bytes = damaged_ogg::vorbisFirstPageOnly();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::string result;
    const long long peak = peak_allocation::measure([&] { result = runScript("audio_damaged_effect_test.lua", path); });
    EXPECT_EQ(result, "");
    EXPECT_LT(peak, 256 * 1024) << "the damaged file is read on every call";
}

TEST(LuaAudioNoDevice, WithoutADeviceEffectsGiveTheReservedId) {
    EXPECT_EQ(runTestInChild("DISABLED_LuaAudioChild.NoDevice", {"ALSOFT_DRIVERS=no-such-driver"}), 0);
}

using DISABLED_LuaAudioChild = LuaHostTest;

TEST_F(DISABLED_LuaAudioChild, NoDevice) {
    EXPECT_EQ(runScript("audio_test.lua", "nodevice"), "");
}

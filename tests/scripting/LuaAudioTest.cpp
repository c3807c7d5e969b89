// LuaAudioTest.cpp: scripts play effects and music through the audio facade, with an
// output device (the sound library's null driver) and without any.
//
// The sound library reads its configuration once per process, so the case without a
// device runs this executable again with its own environment (the DISABLED_ test).
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/LuaTestFixture.h"

extern char** environ;

namespace {

// Runs one disabled test of this executable with ALSOFT_DRIVERS replaced; its status.
int runChild(const std::string& test, const std::string& drivers) {
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("ALSOFT_DRIVERS=", 0) != 0) env.push_back(*e);
    }
    env.push_back("ALSOFT_DRIVERS=" + drivers);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

using LuaAudio = LuaHostTest;

TEST_F(LuaAudio, ScriptsPlayEffectsAndMusic) {
    // Outside CTest too: without a sound card the default backend opens nothing.
    setenv("ALSOFT_DRIVERS", "null", 0);
    EXPECT_EQ(runScript("audio_test.lua", "device"), "");
}

TEST(LuaAudioNoDevice, WithoutADeviceEffectsGiveTheReservedId) {
    EXPECT_EQ(runChild("DISABLED_LuaAudioChild.NoDevice", "no-such-driver"), 0);
}

using DISABLED_LuaAudioChild = LuaHostTest;

TEST_F(DISABLED_LuaAudioChild, NoDevice) {
    EXPECT_EQ(runScript("audio_test.lua", "nodevice"), "");
}

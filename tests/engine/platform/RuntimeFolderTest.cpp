// RuntimeFolderTest.cpp: the runtime folder made when the environment names none is
// private to its user, whatever stands under its name in the shared temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/linux/RuntimeFolder.h"
#include "support/PrivateFolderCases.h"

namespace {

// Sets a variable for the test's time, giving the old value back after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had) m_old = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (m_had) {
            ::setenv(m_name, m_old.c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

TEST(RuntimeFolder, IsAPrivateFolderWhateverStandsUnderItsName) {
    const std::string root = std::getenv("TMPDIR");  // the test process's own
    const std::string name = "game-runtime-" + std::to_string(static_cast<long>(::getuid()));
    int n = 0;
    for (const PrivateFolderCase& c : privateFolderCases()) {
        SCOPED_TRACE(c.what);
        const std::string base = root + "/case" + std::to_string(n++);
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        const std::string at = base + "/" + name;
        const std::string elsewhere = base + "/elsewhere";
        c.plant(at, elsewhere);
        ScopedVariable tmp("TMPDIR", base.c_str());
        ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
        const std::string folder = ensureRuntimeFolder();
        const char* set = std::getenv("XDG_RUNTIME_DIR");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(folder, set);
        EXPECT_TRUE(isPrivateFolderOf(folder, ::getuid())) << folder;
        if (c.takesTheName) {
            EXPECT_EQ(folder, at);
        } else {
            EXPECT_NE(folder, at);
            EXPECT_EQ(folder.rfind(at + "-", 0), 0u) << folder;  // beside it, a made-up name
        }
    }
    // One the environment names is left as it is.
    ScopedVariable runtime("XDG_RUNTIME_DIR", "/somewhere/else");
    EXPECT_EQ(ensureRuntimeFolder(), "/somewhere/else");
}

}  // namespace

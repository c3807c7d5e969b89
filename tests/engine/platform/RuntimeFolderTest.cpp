// RuntimeFolderTest.cpp: the runtime folder made when the environment names none is
// private to its user, whatever stands under its name in the shared temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/linux/RuntimeFolder.h"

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

bool isPrivateFolderOfMine(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
           (status.st_mode & 077) == 0;
}

TEST(RuntimeFolder, IsAPrivateFolderWhateverStandsUnderItsName) {
    const std::string root = std::getenv("TMPDIR");  // the test process's own
    const std::string name = "game-runtime-" + std::to_string(static_cast<long>(::getuid()));
    struct Case {
        const char* what;
        void (*plant)(const std::string& at, const std::string& elsewhere);
        bool takesTheName;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, true},
        {"a private folder of ours", [](const std::string& at, const std::string&) { ::mkdir(at.c_str(), 0700); },
         true},
        {"a folder others may write in",
         [](const std::string& at, const std::string&) {
             ::mkdir(at.c_str(), 0700);
             ::chmod(at.c_str(), 0777);
         },
         false},
        {"a link to a folder",
         [](const std::string& at, const std::string& elsewhere) {
             ::mkdir(elsewhere.c_str(), 0700);
             ASSERT_EQ(::symlink(elsewhere.c_str(), at.c_str()), 0);
         },
         false},
        {"a file", [](const std::string& at, const std::string&) { std::ofstream(at) << "x"; }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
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
        EXPECT_TRUE(isPrivateFolderOfMine(folder)) << folder;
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

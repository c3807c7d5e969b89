// PngWriterTest.cpp: the PNG writer behind screenshots, references and difference
// images, stopped in the middle of a picture by a file size limit, as a full disk or a
// CI job's time-out stops it.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/PlatformWindow.h"
#include "support/TestPng.h"

namespace fs = std::filesystem;

namespace {

class PngWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/png-writer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static std::string readBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The names in the folder.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir;
};

// Noise: a picture that does not compress, so that it is far past the limit below.
std::vector<unsigned char> noise(int width, int height) {
    std::mt19937 random(7);
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (unsigned char& byte : rgba) byte = static_cast<unsigned char>(random());
    return rgba;
}

// A write that cannot finish (the file size limit: a full disk fails alike) leaves the
// file that was at the name as it was, and none where there was none; the picture was
// written in place, so the name held the first part of it: a reference left so was
// never written again by --update-references (it exists) and failed every later run,
// and a run reading it meanwhile read half a picture. A process killed in the middle
// (the limit's signal, as a time-out's) leaves the name alike.
TEST_F(PngWriterTest, AWriteStoppedInTheMiddleLeavesNoHalfPicture) {
    const int side = 256;
    const std::vector<unsigned char> big = noise(side, side);
    const std::vector<unsigned char> small = {1, 2, 3, 255, 4, 5, 6, 255};
    const struct {
        const char* what;
        bool killed;   // the limit's signal ends the process, else the write fails
        bool earlier;  // a picture was there before
    } cases[] = {
        {"a failed write over a picture", false, true},
        {"a failed write of a new picture", false, false},
        {"a process killed while writing over a picture", true, true},
        {"a process killed while writing a new picture", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : entries()) fs::remove(dir / name);
        const std::string path = (dir / "ref.png").string();
        std::string error;
        if (c.earlier) {
            ASSERT_TRUE(platformWritePng(path, 2, 1, small.data(), error)) << error;
        }
        const std::string before = c.earlier ? readBytes(path) : "";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{16 * 1024, 16 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, c.killed ? SIG_DFL : SIG_IGN);
            std::string childError;
            _exit(platformWritePng(path, side, side, big.data(), childError) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.killed) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            // Nothing of the failed write is left behind.
            EXPECT_EQ(entries(), c.earlier ? std::vector<std::string>{"ref.png"} : std::vector<std::string>{});
        }
        if (c.earlier) {
            const std::string after = readBytes(path);
            EXPECT_TRUE(after == before) << "the file at the name has " << after.size() << " bytes, the picture before "
                                         << before.size();
        } else {
            EXPECT_FALSE(fs::exists(path));
        }
        // Without the limit the picture is written whole.
        ASSERT_TRUE(platformWritePng(path, side, side, big.data(), error)) << error;
        int width = 0;
        int height = 0;
        std::vector<unsigned char> read;
        ASSERT_TRUE(readTestPng(path, &width, &height, &read));
        EXPECT_EQ(width, side);
        EXPECT_EQ(height, side);
    }
}

// A name that is a symbolic link (a reference kept elsewhere) stays one: the picture
// goes where it leads, also when nothing is there yet.
TEST_F(PngWriterTest, ALinkStaysALink) {
    const std::vector<unsigned char> pixel = {9, 8, 7, 255};
    fs::create_directories(dir / "kept");
    std::string error;
    ASSERT_TRUE(platformWritePng((dir / "kept/ref.png").string(), 1, 1, pixel.data(), error)) << error;
    fs::create_symlink("kept/ref.png", dir / "ref.png");
    fs::create_symlink("kept/new.png", dir / "new.png");
    const std::vector<unsigned char> other = {1, 2, 3, 255};
    for (const char* name : {"ref.png", "new.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(platformWritePng((dir / name).string(), 1, 1, other.data(), error)) << error;
        EXPECT_TRUE(fs::is_symlink(dir / name));
        int width = 0;
        int height = 0;
        std::vector<unsigned char> read;
        ASSERT_TRUE(readTestPng((dir / "kept" / name).string(), &width, &height, &read));
        EXPECT_EQ(read, other);
    }
}

// Writing beside the name must not refuse or change what writing in place did: a
// folder one may not add files to that holds a picture one may write (a shared
// references folder) still has it written, and a picture written over another keeps
// that one's permissions, a new one those the umask gives. Run by a user the
// permissions hold for: as root, a child takes on a user of no account.
TEST(PngWriterPermissions, APictureIsWrittenWhereAndAsItWasInPlace) {
    char made[] = "/tmp/png-writer-permissions-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const fs::path shared = made;
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ec;
            fs::permissions(path / "closed", fs::perms::owner_all, ec);
            fs::remove_all(path, ec);
        }
    } remove{shared};
    uid_t stranger = 54321;
    while (::getpwuid(stranger) != nullptr) ++stranger;
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(made, 0777), 0);
    fs::create_directory(shared / "closed");
    const std::vector<unsigned char> small = {1, 2, 3, 255};
    std::string error;
    ASSERT_TRUE(platformWritePng((shared / "closed/ref.png").string(), 1, 1, small.data(), error)) << error;
    ASSERT_EQ(::chmod((shared / "closed/ref.png").c_str(), 0666), 0);
    // Not writable to the writer: the owner, or others when it is a stranger.
    ASSERT_EQ(::chmod((shared / "closed").c_str(), 0555), 0);
    const struct {
        const char* what;
        const char* name;
        mode_t umask;
        mode_t before;  // 0: no file there
        mode_t after;
    } cases[] = {
        {"a writable file in a folder closed to new files", "closed/ref.png", 022, 0, 0666},
        {"a private picture written over", "private.png", 022, 0600, 0600},
        {"a picture others may read written over", "shared.png", 077, 0644, 0644},
        {"a new picture, umask 022", "new.png", 022, 0, 0644},
        {"a new picture, umask 027", "new2.png", 027, 0, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = shared / c.name;
        if (c.before != 0) {
            ASSERT_TRUE(platformWritePng(path.string(), 1, 1, small.data(), error)) << error;
            ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
            if (root) {
                ASSERT_EQ(::chown(path.c_str(), stranger, stranger), 0);
            }
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (root && (::setgid(stranger) != 0 || ::setuid(stranger) != 0)) _exit(10);
            ::umask(c.umask);
            const std::vector<unsigned char> other = {9, 8, 7, 255};
            std::string childError;
            if (!platformWritePng(path.string(), 1, 1, other.data(), childError)) {
                std::fprintf(stderr, "%s\n", childError.c_str());
                _exit(1);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        ASSERT_NE(WEXITSTATUS(status), 10) << "no setuid";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "not written";
        if (WEXITSTATUS(status) != 0) continue;
        int width = 0;
        int height = 0;
        std::vector<unsigned char> read;
        ASSERT_TRUE(readTestPng(path.string(), &width, &height, &read));
        EXPECT_EQ(read, (std::vector<unsigned char>{9, 8, 7, 255}));
        struct stat written {};
        ASSERT_EQ(::stat(path.c_str(), &written), 0);
        EXPECT_EQ(written.st_mode & 0777, c.after) << std::oct << (written.st_mode & 0777);
    }
    // Nothing but the pictures is left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(shared / "closed")) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"ref.png"});
}

}  // namespace

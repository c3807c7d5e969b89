// CCCommonTest.cpp: the log lines, captured from standard output, and the
// data-file lines said once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CCCommon.h"
#include "support/ccLogOnce.h"
#include "support/ccReportedNames.h"
#include "support/HeapInUse.h"

namespace {

// A made-up name of `size` bytes, its number first, as a script that asks for
// a new file every frame (or a hot update of many bad files) gives them.
std::string longName(int number, std::size_t size) {
    std::string name = std::to_string(number) + ".png";
    name.resize(size, 'n');
    return name;
}

// Redirects standard output to a temporary file for the lifetime of the object.
class StdoutCapture {
public:
    StdoutCapture() {
        fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        m_file = tmpfile();
        dup2(fileno(m_file), STDOUT_FILENO);
    }
    ~StdoutCapture() {
        restore();
        fclose(m_file);
    }
    std::string text() {
        restore();
        std::string out;
        rewind(m_file);
        char buf[4096];
        size_t n = 0;
        while ((n = fread(buf, 1, sizeof(buf), m_file)) > 0) out.append(buf, n);
        return out;
    }

private:
    void restore() {
        if (m_saved >= 0) {
            fflush(stdout);
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
            m_saved = -1;
        }
    }
    int m_saved = -1;
    FILE* m_file = nullptr;
};

TEST(LogTest, MessagesArePrefixedAndEndWithALineBreak) {
    StdoutCapture capture;
    CCLog("value %d of %s", 3, "x");
    CCLuaLog("from a script");
    CCLuaLog(nullptr);
    EXPECT_EQ(capture.text(), "Engine: value 3 of x\nfrom a script\n\n");
}

TEST(LogTest, LongMessagesAreCutAt16383Characters) {
    const std::string big(20000, 'z');
    StdoutCapture capture;
    CCLog("%s", big.c_str());
    EXPECT_EQ(capture.text(), "Engine: " + std::string(16383, 'z') + "\n");
}

TEST(LogTest, LinesFromSeveralThreadsDoNotInterleave) {
    const int kThreads = 4;
    const int kLines = 200;
    StdoutCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const std::string body(3000, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) CCLog("%s", body.c_str());
        });
    }
    for (std::thread& th : threads) th.join();

    const std::string out = capture.text();
    size_t pos = 0;
    int lines = 0;
    while (pos < out.size()) {
        const size_t end = out.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = out.substr(pos, end - pos);
        ASSERT_EQ(line.size(), 8u + 3000u);
        ASSERT_EQ(line.compare(0, 8, "Engine: "), 0);
        ASSERT_EQ(line.find_first_not_of(line[8], 8), std::string::npos) << "mixed line " << lines;
        pos = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, kThreads * kLines);
}

// A data file read every frame, here by several threads at once (the armature
// loader reads on its own thread), says each of its lines once.
TEST(LogTest, DataFileLinesAreSaidOnceFromEveryThread) {
    StdoutCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int frame = 0; frame < 50; ++frame) {
                CCLogOnce("a.json: mistake %d", frame % 3);
                CCLogOnce("b.json: mistake %d", 0);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_FALSE(CCLogOnce("a.json: mistake %d", 1));
    const std::string out = capture.text();
    for (const char* line : {"Engine: a.json: mistake 0\n", "Engine: a.json: mistake 1\n",
                             "Engine: a.json: mistake 2\n", "Engine: b.json: mistake 0\n"}) {
        const size_t at = out.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        EXPECT_EQ(out.find(line, at + 1), std::string::npos) << line;
    }
    EXPECT_EQ(out.size(), 4 * std::string("Engine: a.json: mistake 0\n").size());

    // Forgotten (the files changed), each is said once more.
    CCLogOnceForgetAll();
    StdoutCapture again;
    EXPECT_TRUE(CCLogOnce("a.json: mistake %d", 1));
    EXPECT_FALSE(CCLogOnce("a.json: mistake %d", 1));
    EXPECT_EQ(again.text(), "Engine: a.json: mistake 1\n");
}

// The record of names said once: each said once, forgotten on request, and
// past its bound of names it starts again.
TEST(ReportedNamesTest, SaysEachNameOnceAndForgetsOnRequest) {
    ccReportedNames names;
    const std::string longOne = longName(7, 100000);
    for (const std::string& name : {std::string("a.png"), std::string(), longOne, std::string("a.png\n")}) {
        SCOPED_TRACE(name.substr(0, 12));
        EXPECT_FALSE(names.contains(name));
        EXPECT_TRUE(names.firstTime(name));
        EXPECT_FALSE(names.firstTime(name));
        EXPECT_TRUE(names.contains(name));
    }
    // Names that differ in their last byte only are two names.
    std::string other = longOne;
    other.back() = 'm';
    EXPECT_TRUE(names.firstTime(other));
    names.forget("a.png");
    EXPECT_FALSE(names.contains("a.png"));
    EXPECT_TRUE(names.contains(longOne));
    EXPECT_TRUE(names.firstTime("a.png"));
    names.clear();
    EXPECT_FALSE(names.contains(longOne));

    for (std::size_t i = 0; i < ccReportedNames::kMaxNames; ++i) names.firstTime(std::to_string(i));
    EXPECT_FALSE(names.firstTime("0")) << "within the bound";
    EXPECT_TRUE(names.firstTime("new"));
    EXPECT_TRUE(names.firstTime("0")) << "past the bound the record started again";
}

// Long names kept whole made the record hold up to 1,024 of them: a game
// asking every frame for a missing file under a new name of 100 KB kept
// 100 MB for good in each loader's record. The record now keeps a digest a
// name, whatever its length, and still says each name once.
TEST(ReportedNamesTest, LongDistinctNamesKeepLittleMemory) {
    const std::size_t kNameSize = 16 * 1024;
    // As many as the record holds before it starts again.
    const int kNames = static_cast<int>(ccReportedNames::kMaxNames) - 1;
    {
        ccReportedNames names;
        const long long before = heapBytesInUse();
        for (int i = 0; i < kNames; ++i) ASSERT_TRUE(names.firstTime(longName(i, kNameSize))) << i;
        const long long grown = static_cast<long long>(heapBytesInUse()) - before;
        EXPECT_LT(grown, 512 * 1024) << "bytes kept for " << kNames << " names of " << kNameSize << " bytes";
        EXPECT_FALSE(names.firstTime(longName(kNames - 1, kNameSize)));
    }
    // The lines said once through the log, each naming a new long name.
    CCLogOnceForgetAll();
    long long grown = 0;
    {
        StdoutCapture capture;
        const long long before = heapBytesInUse();
        for (int i = 0; i < kNames; ++i) {
            EXPECT_TRUE(CCLogOnce("CCTextureCache: cannot load %s (not found)", longName(i, kNameSize).c_str()));
        }
        EXPECT_FALSE(
            CCLogOnce("CCTextureCache: cannot load %s (not found)", longName(kNames - 1, kNameSize).c_str()));
        grown = static_cast<long long>(heapBytesInUse()) - before;
    }
    CCLogOnceForgetAll();
    EXPECT_LT(grown, 512 * 1024) << "bytes kept for " << kNames << " lines of " << kNameSize << " bytes";
}

// A read with a mistake in every record says twenty lines and then how many
// more there were, once however often the file is read.
TEST(LogTest, AReadOfADataFileSaysTwentyLinesThenTheirCount) {
    StdoutCapture capture;
    for (int read = 0; read < 3; ++read) {
        CCDataFileLog log("Reader: c.plist");
        for (int i = 0; i < 25; ++i) log.say("frame %d is wrong", i);
        EXPECT_EQ(log.mistakes(), 25);
    }
    {
        CCDataFileLog quiet("Reader: d.plist");
        quiet.say("one mistake");
    }
    std::string expected;
    for (int i = 0; i < 20; ++i) expected += "Engine: Reader: c.plist: frame " + std::to_string(i) + " is wrong\n";
    expected += "Engine: Reader: c.plist: 5 more mistakes not shown\nEngine: Reader: d.plist: one mistake\n";
    EXPECT_EQ(capture.text(), expected);
}

// What the run logs also goes to its log file on the player's disk, and some
// lines follow outside input one for one (the server connection logs every
// frame it receives: a peer sending empty frames makes thousands of lines a
// second). The file stops at 64 MiB, ending with a line that says so; standard
// output still gets every line.
TEST(LogTest, TheLogFileStopsAtItsLimitAndSaysSo) {
    const std::size_t kLimit = 64u << 20;
    // TMPDIR is this test process's own (support/TestMain.cpp).
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/log-file-limit-XXXXXX";
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    const std::string body(16000, 'x');
    const std::size_t lineSize = std::string("Engine: ").size() + body.size() + 1;
    const std::size_t lines = (kLimit + 4 * 1024 * 1024) / lineSize;
    std::size_t toStdout = 0;
    {
        StdoutCapture capture;
        ccSetLogFile(fd);
        for (std::size_t i = 0; i < lines; ++i) CCLog("%s", body.c_str());
        ccSetLogFile(-1);
        toStdout = capture.text().size();
    }
    EXPECT_EQ(toStdout, lines * lineSize) << "standard output gets every line";
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_LE(static_cast<std::size_t>(st.st_size), kLimit + 200);
    std::string tail(200, '\0');
    const off_t from = st.st_size > 200 ? st.st_size - 200 : 0;
    tail.resize(static_cast<std::size_t>(pread(fd, &tail[0], tail.size(), from)));
    EXPECT_NE(tail.find("\nEngine: the log file reached its limit of 67108864 bytes; the rest of this run's lines "
                        "go to standard output only\n"),
              std::string::npos)
        << tail;
    close(fd);
    unlink(path.c_str());
}

}  // namespace

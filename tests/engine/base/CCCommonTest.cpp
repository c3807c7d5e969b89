// CCCommonTest.cpp: the log lines, captured from standard output, and the
// data-file lines said once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CCCommon.h"
#include "support/ccLogOnce.h"

namespace {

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

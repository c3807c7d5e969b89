// CCCommonTest.cpp: the log lines, captured from standard output.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CCCommon.h"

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

}  // namespace

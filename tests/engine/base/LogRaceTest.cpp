// LogRaceTest.cpp: the run's log file turned off and closed while another
// thread is writing a line to it. The writer is held in its write by a full
// pipe, so the moments that matter are reached on every run.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/CCCommon.h"

namespace {

// The system call a thread of this process is waiting in and its first
// argument, as the kernel shows them; false while the thread runs.
bool waitingIn(pid_t tid, long call, long* firstArgument = nullptr) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    long number = -1;
    unsigned long argument = 0;
    const int got = std::fscanf(file, "%ld 0x%lx", &number, &argument);
    std::fclose(file);
    if (got != 2 || number != call) return false;
    if (firstArgument != nullptr) *firstArgument = static_cast<long>(argument);
    return true;
}

// Waits for `done`; the limit only guards a thread that never gets there.
template <typename Pred>
bool eventually(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void setBlocking(int fd, bool blocking) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// Fills the pipe to the last byte, so that the next write waits for a reader.
void fill(int writeEnd) {
    setBlocking(writeEnd, false);
    const std::string block(4096, '#');
    while (write(writeEnd, block.data(), block.size()) > 0) {
    }
    while (write(writeEnd, "#", 1) > 0) {
    }
    setBlocking(writeEnd, true);
}

// A signal that only interrupts: a write it cuts returns EINTR.
void interrupt(int) {}

std::string contentOf(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// The run's end turns the log file off and closes it; the number is free for
// the next file opened (the settings written at exit, say). A line another
// thread was writing then must not go on into that file.
TEST(LogFileRaceTest, ALineBeingWrittenAsTheFileIsTurnedOffNeverReachesTheFileThatTakesItsNumber) {
    struct sigaction quiet = {};
    quiet.sa_handler = interrupt;  // no SA_RESTART: the cut write returns
    struct sigaction saved = {};
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &saved), 0);

    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    const int logFile = pipeEnds[1];
    fill(logFile);
    ccSetLogFile(logFile);

    std::atomic<pid_t> loggerTid{0};
    std::atomic<bool> logged{false};
    std::thread logger([&] {
        loggerTid = static_cast<pid_t>(syscall(SYS_gettid));
        CCLog("a line of the run's log");
        logged = true;
    });
    long writingTo = -1;
    ASSERT_TRUE(eventually([&] {
        return loggerTid != 0 && waitingIn(loggerTid, SYS_write, &writingTo) && writingTo == logFile;
    })) << "the logger never waited to write to the full log file";

    std::atomic<pid_t> closerTid{0};
    std::atomic<bool> off{false};
    std::thread closer([&] {
        closerTid = static_cast<pid_t>(syscall(SYS_gettid));
        ccSetLogFile(-1);
        off = true;
    });
    // Turning the file off either returns at once or waits for the line.
    ASSERT_TRUE(eventually([&] { return off || (closerTid != 0 && waitingIn(closerTid, SYS_futex)); }));
    std::string fromPipe;
    setBlocking(pipeEnds[0], false);
    const auto drain = [&] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) fromPipe.append(buffer, static_cast<size_t>(n));
    };
    if (!off) {
        // It waits: let the line through.
        ASSERT_TRUE(eventually([&] {
            drain();
            return off.load();
        }));
    }
    closer.join();

    // Off: the file is closed and its number goes to another file.
    // TMPDIR is this test process's own (support/TestMain.cpp).
    const char* tmp = std::getenv("TMPDIR");
    std::string otherPath = std::string(tmp != nullptr ? tmp : "/tmp") + "/other-file-XXXXXX";
    const int other = mkstemp(otherPath.data());
    ASSERT_GE(other, 0);
    ASSERT_EQ(close(logFile), 0);
    ASSERT_EQ(dup2(other, logFile), logFile);
    close(other);
    if (!logged) pthread_kill(logger.native_handle(), SIGUSR1);
    logger.join();
    drain();
    CCLog("a line after the log file was turned off");

    EXPECT_EQ(contentOf(otherPath), "") << "log lines went into another file after the log file was turned off";
    EXPECT_NE(fromPipe.find("Engine: a line of the run's log\n"), std::string::npos)
        << "the line being written when the file was turned off should have been finished first";

    close(logFile);
    close(pipeEnds[0]);
    unlink(otherPath.c_str());
    sigaction(SIGUSR1, &saved, nullptr);
}

}  // namespace

// RunningGame.h: a program (the game executable) running in the background, its
// output read while it runs, stopped as a user stops it: for what a run does over
// time (game --watch restarting on a save).
#ifndef TESTS_SUPPORT_RUNNINGGAME_H
#define TESTS_SUPPORT_RUNNINGGAME_H

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

// The game running in the background (game --watch): its output is read while it
// runs, and it is stopped as a user stops it.
class RunningGame {
public:
    RunningGame(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::filesystem::path& output)
        : m_output(output) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<std::string> argCopies = args;
        std::vector<char*> argv = childArgv(program, argCopies);
        std::vector<std::string> envCopies = env;
        m_pid = fork();
        if (m_pid == 0) {
            for (std::string& entry : envCopies) putenv(entry.data());
            dup2(fd, 1);
            dup2(fd, 2);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(fd);
    }
    ~RunningGame() { stop(); }

    std::string output() const {
        std::ifstream in(m_output, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits until the output holds the text `count` times; false after a minute
    // (a bound that only guards a hang).
    bool waitFor(const std::string& text, size_t count = 1) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            const std::string out = output();
            size_t found = 0;
            for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++found;
            if (found >= count) return true;
            if (exited()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The process, while it runs.
    pid_t pid() const { return m_pid; }

    // The resident memory in kB (0 when it cannot be read).
    long residentKb() const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        }
        return 0;
    }

    // Asks the game to quit (SIGTERM, as closing a terminal does; another signal,
    // SIGKILL say, ends it otherwise) and returns its exit status (-1: it did not
    // exit).
    int stop(int signal = SIGTERM) {
        if (m_pid <= 0) return m_status;
        kill(m_pid, signal);
        int status = 0;
        if (waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status)) m_status = WEXITSTATUS(status);
        m_pid = -1;
        return m_status;
    }

private:
    bool exited() const {
        int status = 0;
        return waitpid(m_pid, &status, WNOHANG) == m_pid;
    }

    std::filesystem::path m_output;
    pid_t m_pid = -1;
    int m_status = -1;
};

#endif

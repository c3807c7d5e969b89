// ChildProcess.h: running a program, or one test of this executable, as a
// child process: for what reads its configuration once per process or must be
// seen from outside (exit status, output).
#ifndef TESTS_SUPPORT_CHILDPROCESS_H
#define TESTS_SUPPORT_CHILDPROCESS_H

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

struct ChildRun {
    int status = -1;     // the exit status, -1 when the child did not exit
    std::string output;  // standard output and error, interleaved
};

// The argument vector execv takes: the program, then the arguments (copies the
// caller keeps alive until the exec), then a null.
inline std::vector<char*> childArgv(const std::string& program, std::vector<std::string>& argCopies) {
    argCopies.insert(argCopies.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : argCopies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs the program with the arguments and extra environment entries
// ("NAME=value"), and waits for it.
inline ChildRun runCapturingOutput(const std::string& program, const std::vector<std::string>& args,
                                   const std::vector<std::string>& env = {}) {
    char outputPattern[] = "/tmp/child-output-XXXXXX";
    const int outputFd = mkstemp(outputPattern);
    std::vector<std::string> argCopies = args;
    std::vector<char*> argv = childArgv(program, argCopies);
    std::vector<std::string> envCopies = env;
    const pid_t pid = fork();
    if (pid == 0) {
        for (std::string& entry : envCopies) putenv(entry.data());
        if (outputFd >= 0) {
            dup2(outputFd, 1);
            dup2(outputFd, 2);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (outputFd >= 0) {
        std::ifstream in(outputPattern);
        std::stringstream text;
        text << in.rdbuf();
        run.output = text.str();
        close(outputFd);
        unlink(outputPattern);
    }
    return run;
}

// Runs one test of this executable (usually a DISABLED_ one, the child half of
// a test) with extra environment entries ("NAME=value") in place of any of the
// same name. Its exit status; 128 + the signal when one ended it; -1 when it
// could not run.
inline int runTestInChild(const std::string& test, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnv) {
            replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        }
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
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

#endif

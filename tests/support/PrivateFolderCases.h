// PrivateFolderCases.h: what may stand under the name of a private folder in the
// shared temporary folder before the game makes it, for the tests of the folders
// made there (the runtime folder, the home's stand-in).
#ifndef TESTS_SUPPORT_PRIVATEFOLDERCASES_H
#define TESTS_SUPPORT_PRIVATEFOLDERCASES_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

// A folder only its owner can reach: a real folder (no link), owned by uid, closed to
// the group and others.
inline bool isPrivateFolderOf(const std::string& path, uid_t uid) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid &&
           (status.st_mode & 077) == 0;
}

struct PrivateFolderCase {
    const char* what;
    // Puts it at the name's path; elsewhere is a free path beside it.
    void (*plant)(const std::string& at, const std::string& elsewhere);
    // Whether the game may take the name (else it makes a folder of its own beside it).
    bool takesTheName;
};

inline const std::vector<PrivateFolderCase>& privateFolderCases() {
    static const std::vector<PrivateFolderCase> cases = {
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
    return cases;
}

#endif

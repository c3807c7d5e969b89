// FilesTestSupport.h: scratch folders and small file helpers for the file
// tests. Each test process gets its own XDG folders (set before main), so
// tests running side by side never share settings or writable files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CCFileUtils;

namespace files_test {

// A fresh directory, removed with its contents on destruction. path() ends
// with "/".
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // Writes bytes to path()/relative, creating folders on the way.
    std::string write(const std::string& relative, const std::string& bytes) const;
    std::string mkdir(const std::string& relative) const;

private:
    std::string m_path;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void removeTree(const std::string& path);

// The folder under which this process's XDG folders live.
const std::string& processScratchDir();

// Resolver state back to a fresh singleton with the given resource root.
void resetFileUtils(const std::string& resourceRoot);

// A test whose file utilities resolve in a scratch folder of its own; the
// settings it writes and the file utilities go with it.
class ScratchFilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static CCFileUtils* files();

    TempDir dir;
};

}  // namespace files_test

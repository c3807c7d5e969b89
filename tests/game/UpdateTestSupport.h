// UpdateTestSupport.h: temporary folders and tree snapshots for the
// hot-update tests.
#ifndef TESTS_GAME_UPDATETESTSUPPORT_H
#define TESTS_GAME_UPDATETESTSUPPORT_H

#include <cstddef>
#include <map>
#include <string>

// A fresh folder under the system's temporary folder, removed with its
// contents on destruction. path() ends without "/".
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

typedef std::map<std::string, std::string> Tree;

// Relative path -> content ("<dir>" for a folder, "<link>target" for a link).
std::map<std::string, std::string> snapshot(const std::string& root);

void removeTreeForTest(const std::string& path);
bool makeDirs(const std::string& path);

// Every request of this process goes to 127.0.0.1 directly, whatever proxy the
// environment names.
void bypassProxies();

// size bytes of letters whose pattern does not repeat within a block: the content
// of a file served for download, so that a gap or an overlap shows.
std::string remoteFile(size_t size);

#endif

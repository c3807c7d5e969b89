// ZipWriter.h: builds zip packages for the hot-update tests, including the
// malformed names no archiver would write.
#ifndef TESTS_GAME_ZIPWRITER_H
#define TESTS_GAME_ZIPWRITER_H

#include <string>
#include <utility>
#include <vector>

struct ZipEntry {
    std::string name;  // ends with "/" for a directory; may hold NUL bytes
    std::string content;
};

// Writes the entries, in order, to path; false on failure.
bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& content);

#endif

// ZipWriter.cpp: zip packages for the hot-update tests, written with minizip.
#include "ZipWriter.h"

#include <fstream>
#include <iterator>

#include <minizip/zip.h>

namespace {

// zipOpenNewFileInZip takes C strings; a name with NUL bytes is written with a
// marker of the same length and patched afterwards.
const char kNulMarker = '\x01';

std::string withMarkers(const std::string& name) {
    std::string marked = name;
    for (char& c : marked) {
        if (c == '\0') {
            c = kNulMarker;
        }
    }
    return marked;
}

}  // namespace

bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        return false;
    }
    bool ok = true;
    std::vector<const ZipEntry*> patches;
    for (const ZipEntry& entry : entries) {
        const std::string name = withMarkers(entry.name);
        if (name != entry.name) {
            patches.push_back(&entry);
        }
        zip_fileinfo info = {};
        ok = ok &&
             zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zip, entry.content.data(),
                                 static_cast<unsigned>(entry.content.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (ok && !patches.empty()) {
        // The name appears in the local header and in the central directory.
        std::string bytes = readFile(path);
        for (const ZipEntry* entry : patches) {
            const std::string marked = withMarkers(entry->name);
            for (size_t at = bytes.find(marked); at != std::string::npos;
                 at = bytes.find(marked, at + 1)) {
                bytes.replace(at, marked.size(), entry->name);
            }
        }
        ok = writeFile(path, bytes);
    }
    return ok;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

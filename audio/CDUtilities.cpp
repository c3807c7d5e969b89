// CDUtilities.cpp: resource lookup for the audio library.
#include "CDUtilities.h"

#include <sys/stat.h>

#include "platform/CCFileUtils.h"

std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    // The resource folder stands in for the application bundle: the last component is
    // the resource name, the ones before it its directory inside the folder.
    const std::string candidate = CCFileUtils::getResourceRoot() + path;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
    return path;
}

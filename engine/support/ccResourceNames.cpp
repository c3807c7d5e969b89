// ccResourceNames.cpp: the resource folders a named file must stay in.
#include "support/ccResourceNames.h"

#include "platform/CCFileUtils.h"

// Takes the shortest absolute search path that prefixes the given one, so nested search paths
// yield the outer folder.
std::string ccOutermostSearchPathHolding(const std::string& path) {
    if (path.empty() || path[0] != '/') return std::string();
    std::string root;
    for (std::string searchPath : CCFileUtils::sharedFileUtils()->getSearchPaths()) {
        if (searchPath.empty() || searchPath[0] != '/') continue;
        // The closing '/' ends the match at a folder boundary: "/data/res" must not hold
        // "/data/res2/a.png".
        if (searchPath.back() != '/') searchPath += '/';
        if (path.compare(0, searchPath.size(), searchPath) != 0) continue;
        if (root.empty() || searchPath.size() < root.size()) root = searchPath;
    }
    return root;
}

bool ccNameLeavesResourceFolders(const std::string& fullBase, const std::string& root, const std::string& name) {
    if (!name.empty() && name[0] == '/') return true;
    std::string base = fullBase;
    if (!base.empty() && base[0] == '/') {
        if (root.empty() || base.compare(0, root.size(), root) != 0) return false;
        // With root cut off, depth 0 is root itself, so floor stays 0 unless the rest of base
        // climbs.
        base.erase(0, root.size());
    }
    const std::string path = base + name;
    int depth = 0;
    int floor = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            --depth;
            // Only the folder's own parts may lower floor. Base "../maps/" sets it to -1 and ends
            // at depth 0, so "../a.png" passes at -1 but "../../a.png" reaches -2 and leaves.
            if (start < base.size()) {
                if (depth < floor) floor = depth;
            } else if (depth < floor) {
                return true;
            }
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

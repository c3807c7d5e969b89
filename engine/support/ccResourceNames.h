// ccResourceNames.h: whether a file named by another resource file (a tile
// map's tileset, an armature export's sheet) stays inside the resource folders.
#pragma once

#include <string>

// The outermost of the file utilities' search paths that a full path lies
// under, with its closing '/'; "" when the path is not absolute or lies under
// none of them.
std::string ccOutermostSearchPathHolding(const std::string& path);

// Whether a name that a file gives from its own folder (fullBase, ending in
// '/') lies outside the resource folders: an absolute name, or ".." that
// climbs above root, the search path that file was read under. A relative
// folder is measured from where it starts, its own ".." setting how high
// names may go (a file read from above its folders may name files as high);
// a full one outside root has nothing to be measured against, and its names
// are taken from there. Folders beside the file's are fine.
bool ccNameLeavesResourceFolders(const std::string& fullBase, const std::string& root, const std::string& name);

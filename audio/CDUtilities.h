// CDUtilities.h: how the audio library turns a relative resource path into a file.
#ifndef AUDIO_CDUTILITIES_H
#define AUDIO_CDUTILITIES_H

#include <string>

class CDUtilities {
public:
    // An absolute or empty path comes back unchanged; a relative one is looked up in the
    // resource folder and comes back unchanged when the folder does not hold it.
    static std::string fullPathFromRelativePath(const std::string& path);
};

#endif  // AUDIO_CDUTILITIES_H

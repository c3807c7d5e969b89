// CCFileUtilsLinux.h: file access on Linux. The resource root stands in for
// the application bundle, the XDG data folder is the writable place, and
// property lists are XML files read and written with tinyxml2.
#pragma once

#include "platform/CCFileUtils.h"

class CCFileUtilsLinux : public CCFileUtils {
public:
    CCFileUtilsLinux();

    // $XDG_DATA_HOME/<app>/<game>/ (else ~/.local/share/<app>/<game>/), created
    // on first use; <game>/ is left out while no game is named (ccSetGameName).
    std::string getWritablePath() override;
    bool isFileExist(const std::string& strFilePath) override;
    bool isAbsolutePath(const std::string& strPath) override;
    std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                   const std::string& strFilename) override;

    CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename) override;
    bool writeToFile(CCDictionary* dict, const std::string& fullPath) override;
    CCArray* createCCArrayWithContentsOfFile(const std::string& filename) override;
};

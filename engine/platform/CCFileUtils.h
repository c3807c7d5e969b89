// CCFileUtils.h: the one place where a resource name becomes a file: search
// paths crossed with resolution directories, a filename lookup dictionary, a
// cache of resolved names, and whole-file reads.
//
// The skeletal-animation loader thread resolves names and reads files while
// the main thread uses this object, so every list and the cache are guarded by
// one mutex and the list getters hand out copies.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "director/TypeInfo.h"

class CCDictionary;
class CCArray;

class CCFileUtils : public TypeInfo {
public:
    // Created on first use (the Linux implementation) and initialised.
    static CCFileUtils* sharedFileUtils();
    static void purgeFileUtils();

    // The directory that stands in for the application bundle: relative
    // search paths (and the empty one) are looked up under it. Defaults to the
    // current directory; the application sets it from --resources.
    static void setResourceRoot(const std::string& dir);
    // Absolute, ending with "/".
    static std::string getResourceRoot();

    ~CCFileUtils() override;

    // The same id for the base and the platform class.
    unsigned int getClassTypeInfo() override;

    virtual void purgeCachedEntries();

    // A new[]-allocated buffer owned by the caller (free it with delete[]), or
    // null; *pSize is the number of bytes really read (0 on failure). Only
    // regular files of at most kMaxFileSize bytes are read.
    virtual unsigned char* getFileData(const char* pszFileName, const char* pszMode,
                                       unsigned long* pSize);
    // The same for a path used as it is, without the file utilities: safe from
    // any thread, whatever becomes of the shared instance meanwhile.
    static unsigned char* readFileAtPath(const std::string& fullPath, const char* pszMode, unsigned long* pSize);
    // Every read of a file goes through here first. The descriptor of a
    // regular file opened for reading (the caller closes it), or -1. A folder,
    // FIFO, socket or device is refused at once, without waiting for a writer
    // or reading for ever, and logged as "CCFileUtils: cannot read PATH (a
    // FIFO, not a regular file)" unless logRefusal is false; a path where
    // nothing is gives -1 without a line. Safe from any thread.
    static int openRegularFile(const std::string& fullPath, bool logRefusal = true);
    // The same as a stream opened "rb" (the caller closes it), or null.
    static std::FILE* openRegularFileStream(const std::string& fullPath, bool logRefusal = true);
    // Whether a file read of the path would get past openRegularFile (and
    // logged the same way), for readers that must be given a path.
    static bool isRegularFile(const std::string& fullPath, bool logRefusal = true);
    // One member of a zip archive (the archive path is used unchanged). Same
    // ownership as getFileData; members above kMaxZipMemberSize are refused.
    virtual unsigned char* getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                              unsigned long* pSize);

    // An absolute name comes back unchanged; a name found nowhere comes back
    // unchanged too.
    virtual std::string fullPathForFilename(const char* pszFileName);

    virtual void loadFilenameLookupDictionaryFromFile(const char* filename);
    virtual void setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict);

    // The directory of pszRelativeFile followed by the (looked-up) file name;
    // the C string of an autoreleased CCString, valid until the pool drains.
    virtual const char* fullPathFromRelativeFile(const char* pszFilename,
                                                 const char* pszRelativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const char* order);
    virtual std::vector<std::string> getSearchResolutionsOrder();

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual void addSearchPath(const char* path);
    virtual void removeSearchPath(const char* path);
    virtual std::vector<std::string> getSearchPaths();

    // Ends with "/".
    virtual std::string getWritablePath() = 0;
    virtual bool isFileExist(const std::string& strFilePath) = 0;
    virtual bool isAbsolutePath(const std::string& strPath);

    // Stored and returned for scripts; nothing in the engine reads it.
    virtual void setPopupNotify(bool bNotify);
    virtual bool isPopupNotify();

    virtual bool init();

    virtual std::string getNewFilename(const char* pszFileName);
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                           const std::string& strFilename);

    // Property lists. The dictionary and the array are owned by the caller
    // (reference count 1, not autoreleased), so these work on any thread.
    virtual CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename);
    // Writes atomically; true only when the file was really written.
    virtual bool writeToFile(CCDictionary* dict, const std::string& fullPath);
    // Never null: an unreadable file gives an empty array.
    virtual CCArray* createCCArrayWithContentsOfFile(const std::string& filename);

    // Larger zip members are refused rather than trusting the archive header.
    static const unsigned long kMaxZipMemberSize = 256UL * 1024 * 1024;
    // Larger files are refused by every whole-file read (getFileData,
    // readFileAtPath), with a log line naming the file and its size.
    static const unsigned long kMaxFileSize = 1024UL * 1024 * 1024;

protected:
    CCFileUtils();

    // Prefix the default resource root to relative paths and add the
    // trailing "/". Caller holds m_mutex.
    std::string normalizeSearchPathLocked(const std::string& path) const;

    std::mutex m_mutex;
    CCDictionary* m_pFilenameLookupDict;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::string m_strDefaultResRootPath;
    std::map<std::string, std::string> m_fullPathCache;
    // Bumped by every operation that clears the cache, so that a search that
    // ran against older lists does not store its result.
    std::uint64_t m_cacheGeneration;

    static CCFileUtils* s_sharedFileUtils;
};

// CCUserDefault.h: the persistent settings store that scripts use: typed
// getters with defaults and typed setters over string keys. Values written
// by older versions in "UserDefault.xml" move into the store one key at a
// time, the first time each key is read or written.
#pragma once

#include <string>

class CCUserDefault {
public:
    ~CCUserDefault();

    // Missing keys give the default (false, 0, 0, 0, "" without one).
    bool getBoolForKey(const char* pKey);
    bool getBoolForKey(const char* pKey, bool defaultValue);
    int getIntegerForKey(const char* pKey);
    int getIntegerForKey(const char* pKey, int defaultValue);
    float getFloatForKey(const char* pKey);
    float getFloatForKey(const char* pKey, float defaultValue);
    double getDoubleForKey(const char* pKey);
    double getDoubleForKey(const char* pKey, double defaultValue);
    std::string getStringForKey(const char* pKey);
    std::string getStringForKey(const char* pKey, const std::string& defaultValue);

    // Setters keep the value in memory; flush writes it out.
    void setBoolForKey(const char* pKey, bool value);
    void setIntegerForKey(const char* pKey, int value);
    void setFloatForKey(const char* pKey, float value);
    void setDoubleForKey(const char* pKey, double value);
    void setStringForKey(const char* pKey, const std::string& value);

    // Writes the store atomically to $XDG_CONFIG_HOME/<app>/<game>/UserDefault.plist
    // (see ccSetGameName).
    void flush();

    // Never null; the first call fixes the legacy file path.
    static CCUserDefault* sharedUserDefault();
    // Forgets the singleton; stored values stay (they are written out first).
    static void purgeSharedUserDefault();
    // The legacy "UserDefault.xml" in $XDG_CACHE_HOME/<app>/<game>/, where
    // settings of older versions are taken from; usually it does not exist.
    // Empty before the first sharedUserDefault.
    static const std::string& getXMLFilePath();

    // The file the store lives in.
    static std::string getStoreFilePath();

private:
    CCUserDefault();
    static void initXMLFilePath();

    static CCUserDefault* m_spUserDefault;
    static std::string m_sFilePath;
    static bool m_sbIsFilePathInitialized;
};

// CCConfiguration.h: what the GPU can do, and a dictionary of named settings.
#ifndef ENGINE_PLATFORM_CCCONFIGURATION_H
#define ENGINE_PLATFORM_CCCONFIGURATION_H

#include <string>

#include "base/CCObject.h"
#include "platform/CCGL.h"

class CCDictionary;

class CCConfiguration : public CCObject {
public:
    static CCConfiguration* sharedConfiguration();
    static void purgeConfiguration();

    ~CCConfiguration() override;

    bool init();

    // Reads vendor, limits and extensions of the current GL context. Each new view
    // reads them again; later values replace earlier ones.
    void gatherGPUInfo();
    // Walks the settings with the pretty printer; prints nothing.
    void dumpInfo() const;
    // The settings as the pretty printer writes them.
    std::string getInfo() const;

    int getMaxTextureSize() const { return m_nMaxTextureSize; }
    int getMaxTextureUnits() const { return m_nMaxTextureUnits; }
    int getMaxSamplesAllowed() const { return m_nMaxSamplesAllowed; }
    bool supportsNPOT() const { return m_bSupportsNPOT; }
    bool supportsPVRTC() const { return m_bSupportsPVRTC; }
    bool supportsBGRA8888() const { return m_bSupportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return m_bSupportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return m_bSupportsShareableVAO; }

    // Substring search of the extensions; false before the GPU facts are gathered.
    bool checkForGLExtension(const std::string& searchName) const;

    // The text of a CCString value, else the default.
    const char* getCString(const char* key, const char* default_value = nullptr) const;
    // A CCBool's value, a CCString's boolean reading, else the default.
    bool getBool(const char* key, bool default_value = false) const;
    // A CCDouble's value, a CCInteger, a CCString's number reading, else the default.
    double getNumber(const char* key, double default_value = 0.0) const;
    // The stored value or null.
    CCObject* getObject(const char* key) const;
    // Stores (retains) the value under the key; null removes the key.
    void setObject(const char* key, CCObject* value);

private:
    CCConfiguration();

    int m_nMaxTextureSize;
    bool m_bSupportsPVRTC;
    bool m_bSupportsNPOT;
    bool m_bSupportsBGRA8888;
    bool m_bSupportsDiscardFramebuffer;
    bool m_bSupportsShareableVAO;
    int m_nMaxSamplesAllowed;
    int m_nMaxTextureUnits;
    // A copy: the string GL hands out dies with its context.
    std::string m_glExtensions;
    bool m_bHasExtensions;
    CCDictionary* m_pValueDict;
};

#endif

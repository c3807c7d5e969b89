// CCConfiguration.cpp: GPU facts and named settings.
#include "platform/CCConfiguration.h"

#include "base/CCBool.h"
#include "base/CCDataVisitor.h"
#include "base/CCDictionary.h"
#include "base/CCDouble.h"
#include "base/CCInteger.h"
#include "base/CCString.h"

namespace {

// Keeps one lazily created object that holds GPU facts twice: as typed fields for quick engine
// checks and as named entries in a dictionary. The dictionary is seeded when the object is first
// requested, and gatherGPUInfo later fills both sides from the current GL context. Lookups by key
// go through getObject and then test the stored object's class, so an absent key and an unsuitable
// type both end in the caller's default.
CCConfiguration* s_sharedConfiguration = nullptr;

// glGetString returns null when it fails, for instance with no current context; empty text keeps
// that null out of the strings built from it.
const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

// The dictionary stays null until init runs, and the other methods use it unchecked, so init has
// to follow construction directly, as sharedConfiguration does.
CCConfiguration::CCConfiguration()
    : m_nMaxTextureSize(0),
      m_bSupportsPVRTC(false),
      m_bSupportsNPOT(false),
      m_bSupportsBGRA8888(false),
      m_bSupportsDiscardFramebuffer(false),
      m_bSupportsShareableVAO(false),
      m_nMaxSamplesAllowed(0),
      m_nMaxTextureUnits(0),
      m_bHasExtensions(false),
      m_pValueDict(nullptr) {}

CCConfiguration::~CCConfiguration() { CC_SAFE_RELEASE(m_pValueDict); }

// A repeated call starts a new dictionary: stored settings and the gl entries are gone, while the
// typed fields keep their values until the next gatherGPUInfo.
bool CCConfiguration::init() {
    CC_SAFE_RELEASE(m_pValueDict);
    m_pValueDict = new CCDictionary();
    m_pValueDict->setObject(CCString::create("2.2.0"), "engine.version");
    m_pValueDict->setObject(CCBool::create(false), "engine.compiled_with_profiler");
    m_pValueDict->setObject(CCBool::create(true), "engine.compiled_with_gl_state_cache");
    return true;
}

CCConfiguration* CCConfiguration::sharedConfiguration() {
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new CCConfiguration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

// The next sharedConfiguration call builds a fresh object holding just the entries from init, so
// the GPU facts must be gathered again.
void CCConfiguration::purgeConfiguration() { CC_SAFE_RELEASE_NULL(s_sharedConfiguration); }

void CCConfiguration::gatherGPUInfo() {
    m_pValueDict->setObject(CCString::create(glText(GL_VENDOR)), "gl.vendor");
    m_pValueDict->setObject(CCString::create(glText(GL_RENDERER)), "gl.renderer");
    m_pValueDict->setObject(CCString::create(glText(GL_VERSION)), "gl.version");

    // Has to come before the extension checks further down, which search this copy.
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    m_bHasExtensions = extensions != nullptr;
    m_glExtensions = m_bHasExtensions ? reinterpret_cast<const char*>(extensions) : "";

    // glGetIntegerv leaves its output untouched on error, so the zero set before each query stands
    // for an unknown limit instead of the previous query's result.
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    m_nMaxTextureSize = value;
    m_pValueDict->setObject(CCInteger::create(m_nMaxTextureSize), "gl.max_texture_size");

    value = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    m_nMaxTextureUnits = value;
    m_pValueDict->setObject(CCInteger::create(m_nMaxTextureUnits), "gl.max_texture_units");

    // The multisample limit is an extension enum in ES 2.0: a driver without it raises
    // GL_INVALID_ENUM, which must not linger for the next caller of glGetError.
    value = 0;
    glGetIntegerv(0x8D57, &value);
    if (glGetError() != GL_NO_ERROR) value = 0;
    m_nMaxSamplesAllowed = value;
    m_pValueDict->setObject(CCInteger::create(m_nMaxSamplesAllowed), "gl.max_samples_allowed");

    m_bSupportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    m_pValueDict->setObject(CCBool::create(m_bSupportsPVRTC), "gl.supports_PVRTC");

    // Set without asking the driver, so it is true once this method has run, whatever the
    // extension list says.
    m_bSupportsNPOT = true;
    m_pValueDict->setObject(CCBool::create(m_bSupportsNPOT), "gl.supports_NPOT");

    m_bSupportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    m_pValueDict->setObject(CCBool::create(m_bSupportsBGRA8888), "gl.supports_BGRA8888");

    m_bSupportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    m_pValueDict->setObject(CCBool::create(m_bSupportsDiscardFramebuffer),
                            "gl.supports_discard_framebuffer");

    // Without a vendor prefix the search matches any variant, such as GL_OES_vertex_array_object.
    m_bSupportsShareableVAO = checkForGLExtension("vertex_array_object");
    m_pValueDict->setObject(CCBool::create(m_bSupportsShareableVAO),
                            "gl.supports_vertex_array_object");
}

std::string CCConfiguration::getInfo() const {
    CCPrettyPrinter visitor(0);
    m_pValueDict->acceptVisitor(visitor);
    return visitor.getResult();
}

void CCConfiguration::dumpInfo() const { (void)getInfo(); }

// The empty name is ruled out first because find would report it at position 0 of any text.
bool CCConfiguration::checkForGLExtension(const std::string& searchName) const {
    return m_bHasExtensions && !searchName.empty() &&
           m_glExtensions.find(searchName) != std::string::npos;
}

CCObject* CCConfiguration::getObject(const char* key) const {
    if (key == nullptr) return nullptr;
    return m_pValueDict->objectForKey(std::string(key));
}

void CCConfiguration::setObject(const char* key, CCObject* value) {
    if (key == nullptr) return;
    if (value != nullptr) {
        m_pValueDict->setObject(value, std::string(key));
    } else {
        m_pValueDict->removeObjectForKey(std::string(key));
    }
}

// The text belongs to the stored CCString, so copy it if the setting may be replaced or removed
// while it is in use.
const char* CCConfiguration::getCString(const char* key, const char* default_value) const {
    if (const CCString* text = dynamic_cast<CCString*>(getObject(key))) return text->getCString();
    return default_value;
}

bool CCConfiguration::getBool(const char* key, bool default_value) const {
    CCObject* object = getObject(key);
    if (const CCBool* flag = dynamic_cast<CCBool*>(object)) return flag->getValue();
    if (const CCString* text = dynamic_cast<CCString*>(object)) return text->boolValue();
    return default_value;
}

// With 4096 stored as gl.max_texture_size, the CCDouble cast gives null and the CCInteger branch
// returns 4096.0.
double CCConfiguration::getNumber(const char* key, double default_value) const {
    CCObject* object = getObject(key);
    if (const CCDouble* number = dynamic_cast<CCDouble*>(object)) return number->getValue();
    if (const CCInteger* integer = dynamic_cast<CCInteger*>(object)) return integer->getValue();
    if (const CCString* text = dynamic_cast<CCString*>(object)) return text->doubleValue();
    return default_value;
}

// CCShaderCache.cpp: the built-in programs and their cache.
#include "shaders/CCShaderCache.h"

#include "base/CCDictionary.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccQuadQueue.h"
#include "shaders/ccShaders.h"

namespace {

// Builds GL programs and keeps them in one dictionary under string keys; the dictionary's
// reference keeps each program alive. The shared cache compiles the built-in set as soon as it is
// created, while the programs for several texture units are built at the first request and then
// join the same dictionary. Both kinds go through the same steps: sources, attribute indices,
// link, uniforms. Reloading rebuilds the programs inside the existing objects, so pointers handed
// out earlier stay valid.
enum {
    kCCShaderType_PositionTextureColor,
    kCCShaderType_PositionTextureColorAlphaTest,
    kCCShaderType_PositionColor,
    kCCShaderType_PositionTexture,
    kCCShaderType_PositionTexture_uColor,
    kCCShaderType_PositionTextureA8Color,
    kCCShaderType_Position_uColor,
    kCCShaderType_PositionLengthTexureColor,
    kCCShaderType_MAX,
};

// Indexed by the enum above, so the two lists must keep the same order: a type moved in one alone
// would be stored under another program's key.
const char* const kKeys[kCCShaderType_MAX] = {
    kCCShader_PositionTextureColor,  kCCShader_PositionTextureColorAlphaTest,
    kCCShader_PositionColor,         kCCShader_PositionTexture,
    kCCShader_PositionTexture_uColor, kCCShader_PositionTextureA8Color,
    kCCShader_Position_uColor,       kCCShader_PositionLengthTexureColor,
};

// Holds the reference from new; null before first use and again after a purge.
CCShaderCache* s_sharedShaderCache = nullptr;

// The textured programs of several units, by their count.
const unsigned int kMostTextureUnits = 16;
// The count and the kind together make the key: 4 units give ShaderPositionTextureColorUnits4, or
// ShaderPositionTextureColorPlaced4 when placed, so the two kinds never share an entry.
std::string textureUnitsKey(unsigned int units, bool placed) {
    return (placed ? "ShaderPositionTextureColorPlaced" : "ShaderPositionTextureColorUnits") + std::to_string(units);
}

}  // namespace

CCShaderCache::CCShaderCache() : m_pPrograms(nullptr) {}

// Drops the dictionary, and with it the cache's hold on its programs; one retained elsewhere
// outlives the cache.
CCShaderCache::~CCShaderCache() { CC_SAFE_RELEASE(m_pPrograms); }

// The pointer returned is borrowed: callers must not release it. It is created without a lock, so
// the first call belongs on the thread that owns the GL context.
CCShaderCache* CCShaderCache::sharedShaderCache() {
    if (s_sharedShaderCache == nullptr) {
        s_sharedShaderCache = new CCShaderCache();
        if (!s_sharedShaderCache->init()) {
            CC_SAFE_DELETE(s_sharedShaderCache);
        }
    }
    return s_sharedShaderCache;
}

// The queued quads are flushed first, while the programs they may draw with still exist. The
// pointer is nulled too, so a later sharedShaderCache builds a new cache.
void CCShaderCache::purgeSharedShaderCache() {
    ccQuadQueueFlush();
    ccQuadQueueReset();
    CC_SAFE_RELEASE_NULL(s_sharedShaderCache);
}

// Creates the dictionary before loading, since loadDefaultShaders stores into it.
bool CCShaderCache::init() {
    m_pPrograms = new CCDictionary();
    loadDefaultShaders();
    return true;
}

void CCShaderCache::loadDefaultShaders() {
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        CCGLProgram* program = new CCGLProgram();
        loadDefaultShader(program, type);
        m_pPrograms->setObject(program, kKeys[type]);
        // The dictionary has retained the program, so this gives up the reference from new and
        // leaves the dictionary as its holder.
        program->release();
    }
}

// Works through the keys rather than the dictionary, because the key tells which sources and
// attributes a program needs.
void CCShaderCache::reloadDefaultShaders() {
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        CCGLProgram* program = programForKey(kKeys[type]);
        if (program == nullptr) continue;
        // The object is reset and filled again, not replaced: nodes may hold its pointer.
        program->reset();
        loadDefaultShader(program, type);
    }
    // Tries each count for both kinds and skips those never built. Count 1 is only ever found
    // among the placed ones, as programForTextureUnits refuses it.
    for (bool placed : {false, true}) {
        for (unsigned int units = 1; units <= kMostTextureUnits; ++units) {
            CCGLProgram* program = programForKey(textureUnitsKey(units, placed).c_str());
            if (program == nullptr) continue;
            program->reset();
            loadTextureUnitsShader(program, units, placed);
        }
    }
}

// Looks the key up first and builds only when it is absent. A program that fails to link is not
// stored, so the next request tries again.
CCGLProgram* CCShaderCache::textureUnitsProgram(unsigned int units, bool placed) {
    const std::string key = textureUnitsKey(units, placed);
    CCGLProgram* program = programForKey(key.c_str());
    if (program != nullptr) return program;
    program = new CCGLProgram();
    const bool linked = loadTextureUnitsShader(program, units, placed);
    if (linked) addProgram(program, key.c_str());
    // After a successful link the dictionary's reference keeps the program alive past this
    // release; after a failed one this frees it, which is why null is returned then.
    program->release();
    return linked ? program : nullptr;
}

CCGLProgram* CCShaderCache::programForTextureUnits(unsigned int units) {
    // One texture needs no unit per vertex, so counts start at 2 here; 0, 1 and 17 all give null.
    if (units < 2 || units > kMostTextureUnits) return nullptr;
    return textureUnitsProgram(units, false);
}

CCGLProgram* CCShaderCache::programForPlacedQuads(unsigned int units) {
    // Placed quads need their own program even with a single texture, so 1 is accepted here.
    if (units < 1 || units > kMostTextureUnits) return nullptr;
    return textureUnitsProgram(units, true);
}

bool CCShaderCache::loadTextureUnitsShader(CCGLProgram* p, unsigned int units, bool placed) {
    // A slot count of 0 asks for the vertex shader without placing matrices; the fragment shader
    // has a separate builder for each kind.
    const std::string vertex = ccPositionTextureColorUnitsVertex(placed ? kCCPlacedQuadSlots : 0);
    const std::string fragment =
        placed ? ccPositionTextureColorPlacedFragment(units) : ccPositionTextureColorUnitsFragment(units);
    p->initWithVertexShaderByteArray(vertex.c_str(), fragment.c_str());
    // Attribute indices take effect at the link, so they must be given before it. They match the
    // indices ccGLEnableVertexAttribs switches on.
    p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    p->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    p->addAttribute(kCCAttributeNameTexUnit, kCCVertexAttrib_TexUnit);
    // Uniform locations exist only in a linked program, so a failed link returns before any is
    // asked for.
    if (!p->link()) return false;
    p->updateUniforms();
    // Sampler i reads unit i.
    for (unsigned int i = 1; i < units; ++i) {
        // With 3 units this sets CC_Texture1 to 1 and CC_Texture2 to 2. The loop can skip index 0,
        // since GL starts a sampler at unit 0 after a link.
        const std::string name = "CC_Texture" + std::to_string(i);
        p->setUniformLocationWith1i(p->getUniformLocationForName(name.c_str()), static_cast<GLint>(i));
    }
    return true;
}

// Each case picks the sources and names just the attributes they take; the link and the uniform
// lookup are shared at the end. A new type needs a case here as well as its enum value and key.
void CCShaderCache::loadDefaultShader(CCGLProgram* p, int type) {
    switch (type) {
        case kCCShaderType_PositionTextureColor:
            p->initWithVertexShaderByteArray(ccPositionTextureColor_vert,
                                             ccPositionTextureColor_frag);
            p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
            p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
            p->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
            break;
        case kCCShaderType_PositionTextureColorAlphaTest:
            p->initWithVertexShaderByteArray(ccPositionTextureColor_vert,
                                             ccPositionTextureColorAlphaTest_frag);
            p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
            p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
            p->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
            break;
        case kCCShaderType_PositionColor:
            p->initWithVertexShaderByteArray(ccPositionColor_vert, ccPositionColor_frag);
            p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
            p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
            break;
        case kCCShaderType_PositionTexture:
            p->initWithVertexShaderByteArray(ccPositionTexture_vert, ccPositionTexture_frag);
            p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
            p->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
            break;
        case kCCShaderType_PositionTexture_uColor:
            p->initWithVertexShaderByteArray(ccPositionTexture_uColor_vert,
                                             ccPositionTexture_uColor_frag);
            p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
            p->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
            break;
        case kCCShaderType_PositionTextureA8Color:
            p->initWithVertexShaderByteArray(ccPositionTextureA8Color_vert,
                                             ccPositionTextureA8Color_frag);
            p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
            p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
            p->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
            break;
        case kCCShaderType_Position_uColor:
            p->initWithVertexShaderByteArray(ccPosition_uColor_vert, ccPosition_uColor_frag);
            p->addAttribute("a_position", kCCVertexAttrib_Position);
            break;
        case kCCShaderType_PositionLengthTexureColor:
            p->initWithVertexShaderByteArray(ccPositionColorLengthTexture_vert,
                                             ccPositionColorLengthTexture_frag);
            p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
            p->addAttribute("a_texcoord", kCCVertexAttrib_TexCoords);
            p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
            break;
        default:
            // An unknown type leaves before the link, as the program has no sources yet.
            return;
    }
    p->link();
    p->updateUniforms();
}

// The program returned is borrowed: a caller that keeps it beyond the cache's life must retain it.
CCGLProgram* CCShaderCache::programForKey(const char* key) {
    if (key == nullptr || m_pPrograms == nullptr) return nullptr;
    return static_cast<CCGLProgram*>(m_pPrograms->objectForKey(std::string(key)));
}

void CCShaderCache::addProgram(CCGLProgram* program, const char* key) {
    // A null program or key is ignored without a report.
    if (program == nullptr || key == nullptr) return;
    m_pPrograms->setObject(program, std::string(key));
}

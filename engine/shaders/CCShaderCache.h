// CCShaderCache.h: the singleton that builds the eight built-in programs once and
// hands them out by key.
#ifndef ENGINE_SHADERS_CCSHADERCACHE_H
#define ENGINE_SHADERS_CCSHADERCACHE_H

#include <string>

#include "base/CCObject.h"

class CCDictionary;
class CCGLProgram;

class CCShaderCache : public CCObject {
public:
    CCShaderCache();
    ~CCShaderCache() override;

    // Created on first use; creating it compiles and links all eight built-in
    // programs, so a GL context must be current. They are built together, at
    // start-up, rather than each when a node first draws with it: a compile
    // takes tens of milliseconds on a software rasteriser, a hitch in a
    // running game. The last one built is left the current program.
    static CCShaderCache* sharedShaderCache();
    static void purgeSharedShaderCache();

    bool init();
    void loadDefaultShaders();
    // Recompiles the built-in programs into the existing objects (after the GL
    // context was lost).
    void reloadDefaultShaders();

    // Null for a key that names no program.
    CCGLProgram* programForKey(const char* key);
    // Retains the program under the key.
    void addProgram(CCGLProgram* program, const char* key);

    // The textured program of a quad batch of up to units textures (2 or more;
    // ccShaders.h): built at its first use, not with the eight, since most
    // scenes never need it; null when it does not link.
    CCGLProgram* programForTextureUnits(unsigned int units);
    // The textured program of a quad batch of up to units textures (1 or more)
    // holding quads placed by up to kCCPlacedQuadSlots matrices of their own
    // (ccShaders.h); built at its first use; null when it does not link.
    CCGLProgram* programForPlacedQuads(unsigned int units);

private:
    void loadDefaultShader(CCGLProgram* program, int type);
    CCGLProgram* textureUnitsProgram(unsigned int units, bool placed);
    static bool loadTextureUnitsShader(CCGLProgram* program, unsigned int units, bool placed);

    CCDictionary* m_pPrograms;
};

#endif  // ENGINE_SHADERS_CCSHADERCACHE_H

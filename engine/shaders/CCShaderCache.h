// CCShaderCache.h: the singleton that builds each of the eight built-in programs
// once, when first asked for, and hands them out by key.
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

    // Created on first use. A built-in program is compiled and linked the first
    // time its key is asked for (a GL context must then be current): a game that
    // draws only sprites pays for one program at start-up, not eight.
    static CCShaderCache* sharedShaderCache();
    static void purgeSharedShaderCache();

    bool init();
    // Builds every built-in program now.
    void loadDefaultShaders();
    // Recompiles the built-in programs built so far into the existing objects
    // (after the GL context was lost); the others are built when asked for.
    void reloadDefaultShaders();

    // Null for a key that names no program.
    CCGLProgram* programForKey(const char* key);
    // Retains the program under the key.
    void addProgram(CCGLProgram* program, const char* key);

private:
    void loadDefaultShader(CCGLProgram* program, int type);
    CCGLProgram* loadDefaultProgram(int type);

    CCDictionary* m_pPrograms;
};

#endif  // ENGINE_SHADERS_CCSHADERCACHE_H

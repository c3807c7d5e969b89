// ccGLStateCache.h: a cache of the GL state every drawing node touches (program,
// blend function, bound textures, enabled vertex attributes, vertex array object),
// so that repeated settings issue no GL calls. All drawing goes through it, and
// every setting first draws the sprite quads still queued (ccQuadQueue.h).
#ifndef ENGINE_SHADERS_CCGLSTATECACHE_H
#define ENGINE_SHADERS_CCGLSTATECACHE_H

#include "platform/CCGL.h"

// Vertex attribute indices, the same for every program.
enum {
    kCCVertexAttrib_Position = 0,
    kCCVertexAttrib_Color = 1,
    kCCVertexAttrib_TexCoords = 2,
    // The texture unit of a vertex of a quad batch of several textures (ccQuadQueue).
    kCCVertexAttrib_TexUnit = 3,
    kCCVertexAttrib_MAX = 4,
};

// Flags for ccGLEnableVertexAttribs.
enum {
    kCCVertexAttribFlag_None = 0,
    kCCVertexAttribFlag_Position = 1 << 0,
    kCCVertexAttribFlag_Color = 1 << 1,
    kCCVertexAttribFlag_TexCoords = 1 << 2,
    kCCVertexAttribFlag_TexUnit = 1 << 3,
    kCCVertexAttribFlag_PosColorTex =
        kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords,
};

// GL server-side state a node asks for; nothing is switched by it on this platform.
enum ccGLServerState {
    CC_GL_ALL = 0,
};

// Texture units the cache tracks.
static const int kCCMaxActiveTexture = 16;

// Draw calls issued in the current frame; every drawing node adds one per call and
// the director reads and resets it once a frame for its statistics.
extern unsigned int g_uNumberOfDraws;
#define CC_INCREMENT_GL_DRAWS(n) (g_uNumberOfDraws += (n))
// Quads drawn in the current frame, counted as g_uNumberOfDraws is, for the
// run's profile.
extern unsigned int g_uNumberOfQuads;
#define CC_INCREMENT_GL_QUADS(n) (g_uNumberOfQuads += (n))

// Forgets every cached value (and resets the matrix stacks): after a context is
// lost or the state was changed behind the cache's back.
void ccGLInvalidateStateCache();

void ccGLUseProgram(GLuint program);
void ccGLDeleteProgram(GLuint program);

// (GL_ONE, GL_ZERO) disables blending.
void ccGLBlendFunc(GLenum sfactor, GLenum dfactor);
// Whether glBlendFunc takes the factor, on either side.
bool ccGLIsBlendFactor(GLenum factor);
// Asked by every node's setBlendFunc before it takes a blend function: false,
// with one line naming `caller` and the factors, when glBlendFunc would refuse
// one of them. The node then keeps the function it has: drawing with the
// refused one would leave GL_INVALID_ENUM for whichever caller next asks GL for
// errors (a frame capture, a render texture's read of its pixels).
bool ccGLBlendFuncAccepted(const char* caller, GLenum sfactor, GLenum dfactor);
// Sets blending without consulting or changing the cache.
void ccGLSetBlending(GLenum sfactor, GLenum dfactor);
// Restores the engine's default blend function.
void ccGLBlendResetToCache();

void ccGLBindTexture2D(GLuint textureId);
// Units 0 to kCCMaxActiveTexture - 1; others are ignored. Leaves the unit active.
void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
// Deletes the texture and forgets it on every unit: GL unbinds a deleted name
// everywhere, and a stale entry would skip the next bind of a reused name.
void ccGLDeleteTexture(GLuint textureId);
void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId);

// 0 unbinds. Nothing is called when vertex array objects are unavailable.
void ccGLBindVAO(GLuint vaoId);
// The currently bound vertex array object as the cache knows it.
GLuint ccGLCurrentVAO();

// Unbinds any vertex array object, then enables exactly the flagged attributes.
void ccGLEnableVertexAttribs(unsigned int flags);

void ccGLEnable(ccGLServerState flags);
void ccSetProjectionMatrixDirty();

#endif  // ENGINE_SHADERS_CCGLSTATECACHE_H

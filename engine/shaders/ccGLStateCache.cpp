// ccGLStateCache.cpp: the GL state cache.
#include "shaders/ccGLStateCache.h"

#include "math/MatrixStack.h"
#include "platform/CCCommon.h"
#include "shaders/ccQuadQueue.h"

// Keeps a copy of the GL state that drawing code sets and calls GL only when a request differs
// from it. The setters first flush the pending quad queue, because queued quads must be drawn
// under the state they were queued with, and only then compare and update the copy. The copy holds
// only as long as state changes come through these functions; after a lost context or outside
// changes, ccGLInvalidateStateCache must run before further drawing. The two counters are separate
// from this and only add up draws and quads.
unsigned int g_uNumberOfDraws = 0;
unsigned int g_uNumberOfQuads = 0;

namespace {

// -1 stands for "not known": the first request always reaches GL.
GLuint s_currentProgram = static_cast<GLuint>(-1);
GLenum s_blendSource = static_cast<GLenum>(-1);
GLenum s_blendDest = static_cast<GLenum>(-1);
GLuint s_boundTextures[kCCMaxActiveTexture];
GLint s_activeTextureUnit = -1;
// Starts as all disabled, which is GL's own initial state, so no unknown mark is needed.
bool s_attributeEnabled[kCCVertexAttrib_MAX] = {false, false, false, false};
GLuint s_vao = 0;

// Fills the array before main runs. Left at zero, the entries would claim that texture 0 is bound,
// and a first request to bind 0 would be skipped.
struct BoundTexturesInit {
    BoundTexturesInit() {
        for (GLuint& name : s_boundTextures) name = static_cast<GLuint>(-1);
    }
} s_boundTexturesInit;

void selectTextureUnit(GLuint unit) {
    // The active unit is cached too: a texture parameter set after a bind on
    // another unit would otherwise reach the wrong texture.
    if (s_activeTextureUnit != static_cast<GLint>(unit)) {
        s_activeTextureUnit = static_cast<GLint>(unit);
        glActiveTexture(GL_TEXTURE0 + unit);
    }
}

}  // namespace

// Resets the records instead of restoring GL state. Program, textures, unit and blend pair become
// unknown, so the next request for each reaches GL; attributes and vertex array object return to
// the defaults of a new context.
void ccGLInvalidateStateCache() {
    ccQuadQueueReset();
    kmGLFreeAll();
    s_currentProgram = static_cast<GLuint>(-1);
    for (GLuint& name : s_boundTextures) name = static_cast<GLuint>(-1);
    s_activeTextureUnit = -1;
    s_blendSource = static_cast<GLenum>(-1);
    s_blendDest = static_cast<GLenum>(-1);
    for (bool& enabled : s_attributeEnabled) enabled = false;
    s_vao = 0;
}

void ccGLUseProgram(GLuint program) {
    // Flushed before the comparison, so the cached name is read after anything the flush may have
    // set.
    ccQuadQueueFlushIfPending();
    if (program != s_currentProgram) {
        s_currentProgram = program;
        glUseProgram(program);
    }
}

void ccGLDeleteProgram(GLuint program) {
    ccQuadQueueFlushIfPending();
    // GL may give a deleted name to a new program; a stale entry would then skip its first
    // glUseProgram.
    if (program == s_currentProgram) s_currentProgram = static_cast<GLuint>(-1);
    glDeleteProgram(program);
}

// Leaves the cached pair alone, so a blend function that should be remembered goes through
// ccGLBlendFunc.
void ccGLSetBlending(GLenum sfactor, GLenum dfactor) {
    ccQuadQueueFlushIfPending();
    // Source times one plus destination times zero is just the source, so blending can be switched
    // off with the same picture.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor) {
    ccQuadQueueFlushIfPending();
    if (sfactor != s_blendSource || dfactor != s_blendDest) {
        // Both factors are recorded together, since a change in either one resends the pair.
        s_blendSource = sfactor;
        s_blendDest = dfactor;
        ccGLSetBlending(sfactor, dfactor);
    }
}

bool ccGLIsBlendFactor(GLenum factor) {
    switch (factor) {
        case GL_ZERO:
        case GL_ONE:
        case GL_SRC_COLOR:
        case GL_ONE_MINUS_SRC_COLOR:
        case GL_SRC_ALPHA:
        case GL_ONE_MINUS_SRC_ALPHA:
        case GL_DST_ALPHA:
        case GL_ONE_MINUS_DST_ALPHA:
        case GL_DST_COLOR:
        case GL_ONE_MINUS_DST_COLOR:
        case GL_SRC_ALPHA_SATURATE:
        case GL_CONSTANT_COLOR:
        case GL_ONE_MINUS_CONSTANT_COLOR:
        case GL_CONSTANT_ALPHA:
        case GL_ONE_MINUS_CONSTANT_ALPHA:
            return true;
        default:
            return false;
    }
}

// Both factors must pass. A null caller is logged as setBlendFunc.
bool ccGLBlendFuncAccepted(const char* caller, GLenum sfactor, GLenum dfactor) {
    if (ccGLIsBlendFactor(sfactor) && ccGLIsBlendFactor(dfactor)) return true;
    // Once per place in a script: a script may set it every frame.
    CCLogCallOncePerPlace("%s: (0x%X, 0x%X) holds a value that is no GL blend factor; the blend "
                          "function is left as it was",
                          caller != nullptr ? caller : "setBlendFunc", static_cast<unsigned>(sfactor),
                          static_cast<unsigned>(dfactor));
    return false;
}

// Calls GL even if the cache already holds this pair, and also resets the blend equation, which
// the cache does not track. The pair suits premultiplied colours: a source with alpha 0.25 is
// added to 0.75 of the destination.
void ccGLBlendResetToCache() {
    ccQuadQueueFlushIfPending();
    glBlendEquation(GL_FUNC_ADD);
    s_blendSource = GL_ONE;
    s_blendDest = GL_ONE_MINUS_SRC_ALPHA;
    ccGLSetBlending(s_blendSource, s_blendDest);
}

void ccGLBindTexture2D(GLuint textureId) { ccGLBindTexture2DN(0, textureId); }

void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId) {
    ccQuadQueueFlushIfPending();
    // Keeps the index inside s_boundTextures: unit 15 is the last one taken.
    if (textureUnit >= static_cast<GLuint>(kCCMaxActiveTexture)) return;
    // The unit is made active even when the texture is bound there already: a
    // texture parameter set after the bind must reach this texture, whichever
    // unit a batch of several textures (ccQuadQueue) bound last.
    selectTextureUnit(textureUnit);
    if (s_boundTextures[textureUnit] != textureId) {
        s_boundTextures[textureUnit] = textureId;
        glBindTexture(GL_TEXTURE_2D, textureId);
    }
}

void ccGLDeleteTexture(GLuint textureId) {
    ccQuadQueueFlushIfPending();
    // One texture may be bound on several units, so the search does not stop at the first match.
    for (GLuint& name : s_boundTextures) {
        if (name == textureId) name = static_cast<GLuint>(-1);
    }
    glDeleteTextures(1, &textureId);
}

void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId) {
    (void)textureUnit;
    // The unit does not matter, because deletion clears the name from every unit's entry.
    ccGLDeleteTexture(textureId);
}

void ccGLBindVAO(GLuint vaoId) {
    ccQuadQueueFlushIfPending();
    if (s_vao != vaoId) {
        s_vao = vaoId;
        glBindVertexArrayOES(vaoId);
    }
}

GLuint ccGLCurrentVAO() { return s_vao; }

// Sends only the differences. Going from flags 15 to 7 makes a single call, which disables index
// 3.
void ccGLEnableVertexAttribs(unsigned int flags) {
    ccQuadQueueFlushIfPending();
    // Enabled attributes are part of a vertex array object's state. Object 0 must be bound first,
    // or the calls below would alter another object and s_attributeEnabled would no longer
    // describe object 0.
    ccGLBindVAO(0);
    // Ordered by attribute index, since the loop uses i both for the flag and as the GL index.
    const unsigned int bits[kCCVertexAttrib_MAX] = {kCCVertexAttribFlag_Position, kCCVertexAttribFlag_Color,
                                                    kCCVertexAttribFlag_TexCoords, kCCVertexAttribFlag_TexUnit};
    for (int i = 0; i < kCCVertexAttrib_MAX; ++i) {
        const bool wanted = (flags & bits[i]) != 0;
        if (wanted != s_attributeEnabled[i]) {
            if (wanted) glEnableVertexAttribArray(static_cast<GLuint>(i));
            else glDisableVertexAttribArray(static_cast<GLuint>(i));
            s_attributeEnabled[i] = wanted;
        }
    }
}

void ccGLEnable(ccGLServerState flags) { (void)flags; }

// Empty because this cache keeps no projection matrix to mark.
void ccSetProjectionMatrixDirty() {}

// ccTypes.h: the colour records, the vertex and texture-coordinate records the
// colour builders sit beside, and the blend-function pair.
#ifndef ENGINE_BASE_CCTYPES_H
#define ENGINE_BASE_CCTYPES_H

#include <GLES2/gl2.h>

// A zero-filled value of every record here is a valid value.

struct ccColor3B {
    GLubyte r;
    GLubyte g;
    GLubyte b;
};

// Integer arguments keep their low 8 bits.
static inline ccColor3B ccc3(const GLubyte r, const GLubyte g, const GLubyte b) {
    ccColor3B c = {r, g, b};
    return c;
}

static const ccColor3B ccWHITE = {255, 255, 255};
static const ccColor3B ccYELLOW = {255, 255, 0};
static const ccColor3B ccBLUE = {0, 0, 255};
static const ccColor3B ccGREEN = {0, 255, 0};
static const ccColor3B ccRED = {255, 0, 0};
static const ccColor3B ccMAGENTA = {255, 0, 255};
static const ccColor3B ccBLACK = {0, 0, 0};
static const ccColor3B ccORANGE = {255, 127, 0};
static const ccColor3B ccGRAY = {166, 166, 166};

struct ccColor4B {
    GLubyte r;
    GLubyte g;
    GLubyte b;
    GLubyte a;
};

static inline ccColor4B ccc4(const GLubyte r, const GLubyte g, const GLubyte b, const GLubyte o) {
    ccColor4B c = {r, g, b, o};
    return c;
}

// Components from 0 to 1.
struct ccColor4F {
    GLfloat r;
    GLfloat g;
    GLfloat b;
    GLfloat a;
};

static inline ccColor4F ccc4f(const GLfloat r, const GLfloat g, const GLfloat b, const GLfloat a) {
    ccColor4F c = {r, g, b, a};
    return c;
}

static inline ccColor4F ccc4FFromccc3B(ccColor3B c) {
    ccColor4F c4 = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
    return c4;
}

static inline ccColor4F ccc4FFromccc4B(ccColor4B c) {
    ccColor4F c4 = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    return c4;
}

// Each component scaled by 255 and truncated.
static inline ccColor4B ccc4BFromccc4F(ccColor4F c) {
    ccColor4B ret = {(GLubyte)(c.r * 255), (GLubyte)(c.g * 255), (GLubyte)(c.b * 255),
                     (GLubyte)(c.a * 255)};
    return ret;
}

// Exact comparison, as the blend and clear colours need.
static inline bool ccc4FEqual(ccColor4F a, ccColor4F b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

struct ccVertex2F {
    GLfloat x;
    GLfloat y;
};

static inline ccVertex2F vertex2(const float x, const float y) {
    ccVertex2F c = {x, y};
    return c;
}

struct ccVertex3F {
    GLfloat x;
    GLfloat y;
    GLfloat z;
};

static inline ccVertex3F vertex3(const float x, const float y, const float z) {
    ccVertex3F c = {x, y, z};
    return c;
}

struct ccTex2F {
    GLfloat u;
    GLfloat v;
};

static inline ccTex2F tex2(const float u, const float v) {
    ccTex2F t = {u, v};
    return t;
}

// Source and destination GL blend factors.
struct ccBlendFunc {
    GLenum src;
    GLenum dst;
};

static const ccBlendFunc kCCBlendFuncDisable = {GL_ONE, GL_ZERO};

// The blend of textures with premultiplied alpha, the engine's default.
#define CC_BLEND_SRC GL_ONE
#define CC_BLEND_DST GL_ONE_MINUS_SRC_ALPHA

#endif

// ccVertexTypes.h: the vertex and quad records that textured geometry is uploaded
// as. Fields are packed back to back; GL reads them with the strides below.
#ifndef ENGINE_TEXTURES_CCVERTEXTYPES_H
#define ENGINE_TEXTURES_CCVERTEXTYPES_H

#include "base/CCGeometry.h"
#include "base/ccTypes.h"

// 24 bytes.
struct ccV3F_C4B_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};

// 96 bytes: top-left, bottom-left, top-right, bottom-right.
struct ccV3F_C4B_T2F_Quad {
    ccV3F_C4B_T2F tl;
    ccV3F_C4B_T2F bl;
    ccV3F_C4B_T2F tr;
    ccV3F_C4B_T2F br;
};

// 20 bytes.
struct ccV2F_C4B_T2F {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};

struct ccV2F_C4B_T2F_Triangle {
    ccV2F_C4B_T2F a;
    ccV2F_C4B_T2F b;
    ccV2F_C4B_T2F c;
};

struct ccV2F_C4B_T2F_Quad {
    ccV2F_C4B_T2F bl;
    ccV2F_C4B_T2F br;
    ccV2F_C4B_T2F tl;
    ccV2F_C4B_T2F tr;
};

struct ccV2F_C4F_T2F {
    ccVertex2F vertices;
    ccColor4F colors;
    ccTex2F texCoords;
};

struct ccV2F_C4F_T2F_Quad {
    ccV2F_C4F_T2F bl;
    ccV2F_C4F_T2F br;
    ccV2F_C4F_T2F tl;
    ccV2F_C4F_T2F tr;
};

// A point sprite: position, colour and size in points.
struct ccPointSprite {
    ccVertex2F pos;
    ccColor4B color;
    GLfloat size;
};

// Top-left, top-right, bottom-left, bottom-right.
struct ccQuad2 {
    ccVertex2F tl;
    ccVertex2F tr;
    ccVertex2F bl;
    ccVertex2F br;
};

// Bottom-left, bottom-right, top-left, top-right.
struct ccQuad3 {
    ccVertex3F bl;
    ccVertex3F br;
    ccVertex3F tl;
    ccVertex3F tr;
};

struct ccT2F_Quad {
    ccTex2F bl;
    ccTex2F br;
    ccTex2F tl;
    ccTex2F tr;
};

// One frame of an animation laid out for upload: its texture corners, how long
// it shows and its size.
struct ccAnimationFrameData {
    ccAnimationFrameData() : texCoords(), delay(0), size(CCSize(0, 0)) {}
    ccT2F_Quad texCoords;
    float delay;
    CCSize size;
};

static_assert(sizeof(ccV3F_C4B_T2F) == 24, "vertex records are uploaded as they lie");
static_assert(sizeof(ccV3F_C4B_T2F_Quad) == 96, "quads are uploaded as they lie");
static_assert(sizeof(ccV2F_C4B_T2F) == 20, "vertex records are uploaded as they lie");

#endif  // ENGINE_TEXTURES_CCVERTEXTYPES_H

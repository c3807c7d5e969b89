// ccVertexTypes.h: the vertex and quad records that textured geometry is uploaded
// as. Fields are packed back to back; GL reads them with the strides below.
#ifndef ENGINE_TEXTURES_CCVERTEXTYPES_H
#define ENGINE_TEXTURES_CCVERTEXTYPES_H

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

static_assert(sizeof(ccV3F_C4B_T2F) == 24, "vertex records are uploaded as they lie");
static_assert(sizeof(ccV3F_C4B_T2F_Quad) == 96, "quads are uploaded as they lie");
static_assert(sizeof(ccV2F_C4B_T2F) == 20, "vertex records are uploaded as they lie");

#endif  // ENGINE_TEXTURES_CCVERTEXTYPES_H

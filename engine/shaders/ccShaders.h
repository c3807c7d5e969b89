// ccShaders.h: the GLSL sources of the built-in programs. Each is compiled after the
// precision line and the header of built-in uniforms that CCGLProgram prepends.
#ifndef ENGINE_SHADERS_CCSHADERS_H
#define ENGINE_SHADERS_CCSHADERS_H

#include <string>

#include "platform/CCGL.h"

extern const GLchar* ccPosition_uColor_frag;
extern const GLchar* ccPosition_uColor_vert;

extern const GLchar* ccPositionColor_frag;
extern const GLchar* ccPositionColor_vert;

extern const GLchar* ccPositionTexture_frag;
extern const GLchar* ccPositionTexture_vert;

extern const GLchar* ccPositionTextureA8Color_frag;
extern const GLchar* ccPositionTextureA8Color_vert;

extern const GLchar* ccPositionTextureColor_frag;
extern const GLchar* ccPositionTextureColor_vert;

extern const GLchar* ccPositionTextureColorAlphaTest_frag;

// The textured program of a quad batch of several textures: each vertex names
// its texture unit (a_texUnit), below units. GLSL ES 1.00 indexes samplers only
// by constants, so the fragment shader picks the sampler with a chain of
// branches; the colour is the same product as ccPositionTextureColor_frag's.
// With slots, the batch holds quads placed by matrices of their own (a small
// batch node's, in its own space): a_texUnit is (unit, slot) and the vertex is
// CC_MVPMatrices[slot] * a_position, the very product the default program forms
// with CC_MVPMatrix, so such quads land where their own draw puts them; the
// placed fragment of 1 unit is the default one. 24 matrices take 96 of the 128
// vertex uniform vectors every GL ES 2.0 has.
const unsigned int kCCPlacedQuadSlots = 24;
std::string ccPositionTextureColorUnitsVertex(unsigned int slots);
std::string ccPositionTextureColorUnitsFragment(unsigned int units);
std::string ccPositionTextureColorPlacedFragment(unsigned int units);

extern const GLchar* ccPositionTexture_uColor_frag;
extern const GLchar* ccPositionTexture_uColor_vert;

extern const GLchar* ccPositionColorLengthTexture_frag;
extern const GLchar* ccPositionColorLengthTexture_vert;

#endif  // ENGINE_SHADERS_CCSHADERS_H

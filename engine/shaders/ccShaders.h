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
extern const GLchar* ccPositionTextureColorUnits_vert;
std::string ccPositionTextureColorUnitsFragment(unsigned int units);

extern const GLchar* ccPositionTexture_uColor_frag;
extern const GLchar* ccPositionTexture_uColor_vert;

extern const GLchar* ccPositionColorLengthTexture_frag;
extern const GLchar* ccPositionColorLengthTexture_vert;

#endif  // ENGINE_SHADERS_CCSHADERS_H

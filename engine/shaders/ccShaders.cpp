// ccShaders.cpp: the GLSL sources of the built-in programs.
#include "shaders/ccShaders.h"

// Paints the colour the vertex shader hands on: the uniform-colour program's
// fragment shader and the per-vertex-colour one's.
static const GLchar kVertexColorFrag[] = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

const GLchar* ccPosition_uColor_frag = kVertexColorFrag;

const GLchar* ccPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

const GLchar* ccPositionColor_frag = kVertexColorFrag;

const GLchar* ccPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const GLchar* ccPositionTexture_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";

// Places the vertex and hands on its texture coordinate alone: the vertex
// shader of the plain textured program and of the uniform-colour textured one.
static const GLchar kTextureVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const GLchar* ccPositionTexture_vert = kTextureVert;

// The head of the fragment shaders that paint the texture with the colour the
// vertex shader hands on: precision, the two varyings and the sampler. A macro,
// so that each source stays one string literal, joined when compiled.
#define COLOR_TEXTURE_FRAG_HEAD          \
    "\n"                                 \
    "#ifdef GL_ES\n"                     \
    "precision lowp float;\n"            \
    "#endif\n"                           \
    "\n"                                 \
    "varying vec4 v_fragmentColor;\n"    \
    "varying vec2 v_texCoord;\n"         \
    "uniform sampler2D CC_Texture0;\n"

const GLchar* ccPositionTextureA8Color_frag = COLOR_TEXTURE_FRAG_HEAD R"(
void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// Places the vertex and hands on its colour and texture coordinate: the vertex
// shader of the coloured textured program and of the alpha-only texture one.
static const GLchar kTextureColorVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const GLchar* ccPositionTextureA8Color_vert = kTextureColorVert;

const GLchar* ccPositionTextureColor_frag = COLOR_TEXTURE_FRAG_HEAD R"(
void main()
{
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

const GLchar* ccPositionTextureColor_vert = kTextureColorVert;

std::string ccPositionTextureColorUnitsVertex(unsigned int slots) {
    // Without slots a_texUnit is the unit alone; with them (unit, slot).
    const std::string unit = slots == 0 ? "float a_texUnit;\n" : "vec2 a_texUnit;\nuniform mat4 CC_MVPMatrices[" +
                                                                     std::to_string(slots) + "];\n";
    const std::string place = slots == 0 ? "CC_MVPMatrix * a_position;\n    v_texUnit = a_texUnit;\n"
                                         : "CC_MVPMatrices[int(a_texUnit.y)] * a_position;\n"
                                           "    v_texUnit = a_texUnit.x;\n";
    return R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
attribute )" + unit + R"(
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying mediump float v_texUnit;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying float v_texUnit;
#endif

void main()
{
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    gl_Position = )" + place + "}\n";
}

std::string ccPositionTextureColorUnitsFragment(unsigned int units) {
    // The unit is a whole number on every vertex of a quad; the bounds halfway
    // between stand the rounding of its interpolation.
    std::string source = R"(
#ifdef GL_ES
precision lowp float;
varying mediump float v_texUnit;
#else
varying float v_texUnit;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
)";
    for (unsigned int i = 0; i < units; ++i) source += "uniform sampler2D CC_Texture" + std::to_string(i) + ";\n";
    source += "\nvoid main()\n{\n    vec4 texel;\n";
    for (unsigned int i = 0; i < units; ++i) {
        const std::string sample = "texel = texture2D(CC_Texture" + std::to_string(i) + ", v_texCoord);\n";
        if (i + 1 == units) {
            source += "    else " + sample;
        } else {
            source += std::string(i == 0 ? "    if" : "    else if") + " (v_texUnit < " + std::to_string(i) +
                      ".5) " + sample;
        }
    }
    source += "    gl_FragColor = v_fragmentColor * texel;\n}\n";
    return source;
}

std::string ccPositionTextureColorPlacedFragment(unsigned int units) {
    return units > 1 ? ccPositionTextureColorUnitsFragment(units) : std::string(ccPositionTextureColor_frag);
}

const GLchar* ccPositionTextureColorAlphaTest_frag = COLOR_TEXTURE_FRAG_HEAD
    "uniform float CC_alpha_value;\n" R"(
void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    // GL ES 2.0 has no alpha test; the fragment shader stands in for it.
    if (texColor.a <= CC_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

const GLchar* ccPositionTexture_uColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
}
)";

const GLchar* ccPositionTexture_uColor_vert = kTextureVert;

const GLchar* ccPositionColorLengthTexture_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

const GLchar* ccPositionColorLengthTexture_vert = R"(
#ifdef GL_ES
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;

    gl_Position = CC_MVPMatrix * a_position;
}
)";

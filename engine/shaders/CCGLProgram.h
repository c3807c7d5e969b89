// CCGLProgram.h: one GL ES 2.0 program object: compiles a vertex and a fragment
// shader behind the engine's prologue, binds attribute names to fixed indices,
// links, looks up the built-in uniforms and uploads uniforms only when their value
// changed.
#ifndef ENGINE_SHADERS_CCGLPROGRAM_H
#define ENGINE_SHADERS_CCGLPROGRAM_H

#include <string>
#include <unordered_map>
#include <vector>

#include "base/CCObject.h"
#include "platform/CCGL.h"
#include "shaders/ccGLStateCache.h"

enum {
    kCCUniformPMatrix,
    kCCUniformMVMatrix,
    kCCUniformMVPMatrix,
    kCCUniformTime,
    kCCUniformSinTime,
    kCCUniformCosTime,
    kCCUniformRandom01,
    kCCUniformSampler,
    kCCUniform_MAX,
};

#define kCCShader_PositionTextureColor "ShaderPositionTextureColor"
#define kCCShader_PositionTextureColorAlphaTest "ShaderPositionTextureColorAlphaTest"
#define kCCShader_PositionColor "ShaderPositionColor"
#define kCCShader_PositionTexture "ShaderPositionTexture"
#define kCCShader_PositionTexture_uColor "ShaderPositionTexture_uColor"
#define kCCShader_PositionTextureA8Color "ShaderPositionTextureA8Color"
#define kCCShader_Position_uColor "ShaderPosition_uColor"
#define kCCShader_PositionLengthTexureColor "ShaderPositionLengthTextureColor"

#define kCCUniformPMatrix_s "CC_PMatrix"
#define kCCUniformMVMatrix_s "CC_MVMatrix"
#define kCCUniformMVPMatrix_s "CC_MVPMatrix"
#define kCCUniformTime_s "CC_Time"
#define kCCUniformSinTime_s "CC_SinTime"
#define kCCUniformCosTime_s "CC_CosTime"
#define kCCUniformRandom01_s "CC_Random01"
#define kCCUniformSampler_s "CC_Texture0"
#define kCCUniformAlphaTestValue "CC_alpha_value"

#define kCCAttributeNameColor "a_color"
#define kCCAttributeNamePosition "a_position"
#define kCCAttributeNameTexCoord "a_texCoord"
#define kCCAttributeNameTexUnit "a_texUnit"

class CCGLProgram : public CCObject {
public:
    CCGLProgram();
    ~CCGLProgram() override;

    // Compiles each source that is not null and attaches it. A shader that fails
    // to compile ends the process after logging the compiler's message: the
    // engine's own sources are fixed, so that is a build defect.
    bool initWithVertexShaderByteArray(const GLchar* vShaderByteArray,
                                       const GLchar* fShaderByteArray);
    // The same with sources read through the file utilities; false when a file
    // cannot be read.
    bool initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename);

    void addAttribute(const char* attributeName, GLuint index);
    // Links and deletes the shader objects. False (with the log printed) when the
    // program does not link.
    bool link();
    void use();
    // Looks up the built-in uniforms and points the sampler at unit 0.
    void updateUniforms();

    GLint getUniformLocationForName(const char* name);

    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2i(GLint location, GLint i1, GLint i2);
    void setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3);
    void setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith2fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);

    // Uploads the projection, model-view and their product from the matrix stacks,
    // and time and random values when the program uses them.
    void setUniformsForBuiltins();

    std::string vertexShaderLog();
    std::string fragmentShaderLog();
    std::string programLog();

    // Deletes the program and forgets every cached uniform value.
    void reset();

    GLuint getProgram() const { return m_uProgram; }
    GLint getUniformLocation(int builtin) const {
        return builtin >= 0 && builtin < kCCUniform_MAX ? m_uUniforms[builtin] : -1;
    }
    // How many uniform locations hold a cached value.
    size_t cachedUniformCount() const { return m_uniformCache.size(); }

    // Whether the value differs from the one last uploaded to the location (and
    // records it when it does). A negative location never uploads.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

    // How a cached uniform value was uploaded, so that a program made again can
    // upload it again (kUniformBytes: by a caller of updateUniformLocation, not
    // known).
    enum UniformKind : unsigned char {
        kUniformBytes,
        kUniform1i, kUniform2i, kUniform3i, kUniform4i,
        kUniform1f, kUniform2f, kUniform3f, kUniform4f,
        kUniform2fv, kUniform3fv, kUniform4fv, kUniformMatrix4fv,
    };
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes, UniformKind kind);

private:
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    // Deletes the program and shader objects this one holds (those of the
    // current context only) and forgets their names.
    void deleteObjects();
    // In a context made after the one the program was made in, the program is
    // built again from its sources, attributes and uniform values (its old
    // names are never handed to GL).
    void contextReplaced();
    template <class T>
    friend class CCGLContextObjects;

    GLuint m_uProgram;
    GLuint m_uVertShader;
    GLuint m_uFragShader;
    // The GL context the program and shader names were made in
    // (ccGLContextSerial): a context made after it closed may have given those
    // names to other programs and shaders.
    unsigned int m_uProgramContext = 0;
    GLint m_uUniforms[kCCUniform_MAX];
    // Keyed by location; each entry keeps the bytes (and so the length) of the
    // last upload, so a longer later upload is compared and stored in full, and
    // how they were uploaded.
    struct CachedUniform {
        std::vector<unsigned char> bytes;
        UniformKind kind;
    };
    std::unordered_map<GLint, CachedUniform> m_uniformCache;
    bool m_bUsesTime;
    // What the program was built from, to build it again in a new context.
    std::string m_vertexSource;
    std::string m_fragmentSource;
    bool m_bHasVertexSource = false;
    bool m_bHasFragmentSource = false;
    std::vector<std::pair<std::string, GLuint>> m_attributes;
    bool m_bLinked = false;
    bool m_bUniformsUpdated = false;
};

#endif  // ENGINE_SHADERS_CCGLPROGRAM_H

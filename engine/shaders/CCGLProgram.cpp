// CCGLProgram.cpp: compiling, linking and feeding one GL program.
#include "shaders/CCGLProgram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "director/CCDirector.h"
#include "math/MatrixStack.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGLContextObjects.h"

namespace {

// Builds one GL program from a vertex and a fragment source and feeds it uniforms. The order is an
// init call, addAttribute, link, updateUniforms, then use before values are set; the setters pass
// through updateUniformLocation, whose cache of last values decides whether GL is called. The
// sources, attribute bindings and cached values are kept after linking, because contextReplaced
// replays the same sequence from them when a new GL context has made the old names worthless. The
// context serial stored with the program tells the two situations apart.
const GLchar* const kBuiltinHeader =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "//CC INCLUDES END\n\n";

// GL counts the terminating zero in the log length but not in the written count: a log of "ab"
// reports 3 and writes 2, and the string is cut to those 2 characters. An object without a log
// gives an empty string.
std::string objectLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    if (program) glGetProgramInfoLog(object, length, &written, text.data());
    else glGetShaderInfoLog(object, length, &written, text.data());
    return std::string(text.data(), static_cast<size_t>(written > 0 ? written : 0));
}

// Hands the values of a uniform to GL through `set`, unless the location
// already holds them.
template <class Set, class T, class... More>
inline void setCached(CCGLProgram* program, GLint location, CCGLProgram::UniformKind kind, Set set, T first,
                      More... more) {
    // The arguments are packed into one array so that they compare as a single block of bytes:
    // three floats make 12 bytes. The value is recorded before GL is called, so the program must
    // already be in use, or the cache would hold a value this program never received.
    const T values[] = {first, more...};
    if (program->updateUniformLocation(location, values, sizeof(values), kind)) set(location, first, more...);
}

// The same for `count` arrays of `each` floats.
template <class Set>
inline void setCachedArrays(CCGLProgram* program, GLint location, CCGLProgram::UniformKind kind, GLfloat* floats,
                            unsigned int each, unsigned int count, Set set) {
    // The cache is given bytes while GL is given the number of arrays: three vec4 values are
    // compared as 4 * 4 * 3 = 48 bytes and uploaded with a count of 3.
    if (program->updateUniformLocation(location, floats, sizeof(GLfloat) * each * count, kind)) {
        set(location, static_cast<GLsizei>(count), floats);
    }
}

// Uploads a value cached for the current program again.
void uploadAgain(GLint location, CCGLProgram::UniformKind kind, const std::vector<unsigned char>& bytes) {
    const GLint* ints = reinterpret_cast<const GLint*>(bytes.data());
    const GLfloat* floats = reinterpret_cast<const GLfloat*>(bytes.data());
    // Counts 4-byte components, not vectors. A kUniform4fv entry of 48 bytes gives 12 components
    // and so 3 vectors; a single matrix of 64 bytes gives 16 and so 1.
    const GLsizei count = static_cast<GLsizei>(bytes.size() / sizeof(GLfloat));
    switch (kind) {
    // The scalar kinds hold exactly one value, so their count is fixed at 1. The pointer forms of
    // the GL calls set the same uniform as the forms that take separate arguments.
    case CCGLProgram::kUniform1i: glUniform1iv(location, 1, ints); break;
    case CCGLProgram::kUniform2i: glUniform2iv(location, 1, ints); break;
    case CCGLProgram::kUniform3i: glUniform3iv(location, 1, ints); break;
    case CCGLProgram::kUniform4i: glUniform4iv(location, 1, ints); break;
    case CCGLProgram::kUniform1f: glUniform1fv(location, 1, floats); break;
    case CCGLProgram::kUniform2f: glUniform2fv(location, 1, floats); break;
    case CCGLProgram::kUniform3f: glUniform3fv(location, 1, floats); break;
    case CCGLProgram::kUniform4f: glUniform4fv(location, 1, floats); break;
    case CCGLProgram::kUniform2fv: glUniform2fv(location, count / 2, floats); break;
    case CCGLProgram::kUniform3fv: glUniform3fv(location, count / 3, floats); break;
    case CCGLProgram::kUniform4fv: glUniform4fv(location, count / 4, floats); break;
    case CCGLProgram::kUniformMatrix4fv: glUniformMatrix4fv(location, count / 16, GL_FALSE, floats); break;
    // The component type of these bytes is unknown, so there is no GL call to choose.
    case CCGLProgram::kUniformBytes: break;
    }
}

}  // namespace

CCGLProgram::CCGLProgram()
    : m_uProgram(0), m_uVertShader(0), m_uFragShader(0), m_bUsesTime(false) {
    // Location 0 is a valid one, so -1 marks a uniform that is absent; the setters skip it without
    // calling GL.
    for (GLint& location : m_uUniforms) location = -1;
    CCGLContextObjects<CCGLProgram>::add(this);
}

CCGLProgram::~CCGLProgram() {
    CCGLContextObjects<CCGLProgram>::remove(this);
    deleteObjects();
}

// The names are cleared even when the deletion is skipped, so a second call finds nothing to
// delete.
void CCGLProgram::deleteObjects() {
    // Names made in a context that closed may be another object's now.
    if (m_uProgramContext == ccGLContextSerial()) {
        if (m_uVertShader) glDeleteShader(m_uVertShader);
        if (m_uFragShader) glDeleteShader(m_uFragShader);
        if (m_uProgram) ccGLDeleteProgram(m_uProgram);
    }
    m_uProgram = m_uVertShader = m_uFragShader = 0;
}

bool CCGLProgram::initWithVertexShaderByteArray(const GLchar* vShaderByteArray,
                                                const GLchar* fShaderByteArray) {
    // Copied first: a program made again passes its own sources.
    std::string vertex = vShaderByteArray != nullptr ? vShaderByteArray : "";
    std::string fragment = fShaderByteArray != nullptr ? fShaderByteArray : "";
    // The stored sources outlive this call and are what contextReplaced builds from. The two flags
    // keep a null source apart from an empty one, since only the null one is skipped when
    // compiling.
    m_vertexSource.swap(vertex);
    m_fragmentSource.swap(fragment);
    m_bHasVertexSource = vShaderByteArray != nullptr;
    m_bHasFragmentSource = fShaderByteArray != nullptr;
    vShaderByteArray = m_bHasVertexSource ? m_vertexSource.c_str() : nullptr;
    fShaderByteArray = m_bHasFragmentSource ? m_fragmentSource.c_str() : nullptr;
    m_attributes.clear();
    m_bLinked = m_bUniformsUpdated = false;

    // A program made before is let go of, with the shaders it has not linked
    // yet and its uniform locations: the new one starts as a fresh program.
    deleteObjects();
    m_bUsesTime = false;
    for (GLint& location : m_uUniforms) location = -1;

    m_uProgram = glCreateProgram();
    // Taken together with the new name: deleteObjects, reset and contextReplaced compare it with
    // the current serial to know whether the names still belong to this object.
    m_uProgramContext = ccGLContextSerial();
    // The results are not looked at, because a failed compile does not return.
    if (vShaderByteArray != nullptr) compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray);
    if (fShaderByteArray != nullptr) {
        compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray);
    }
    if (m_uVertShader) glAttachShader(m_uProgram, m_uVertShader);
    if (m_uFragShader) glAttachShader(m_uProgram, m_uFragShader);
    // The uniforms of a new program start at zero in GL. An entry left from the previous program
    // would make the next equal value look uploaded already and keep it from GL.
    m_uniformCache.clear();
    return true;
}

// Both names are required here, unlike the byte-array form, which accepts a null source. Both
// files are read before anything is changed, so a failed read leaves the present program as it
// was.
bool CCGLProgram::initWithVertexShaderFilename(const char* vShaderFilename,
                                               const char* fShaderFilename) {
    if (vShaderFilename == nullptr || fShaderFilename == nullptr) return false;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    auto readText = [files](const char* name, std::string& out) {
        unsigned long size = 0;
        const std::string path = files->fullPathForFilename(name);
        unsigned char* bytes = files->getFileData(path.c_str(), "rb", &size);
        if (bytes == nullptr) return false;
        // The size is passed because the file's bytes need not end in a zero; the string adds the
        // terminator that c_str needs later.
        out.assign(reinterpret_cast<const char*>(bytes), size);
        delete[] bytes;
        return true;
    };
    std::string vertex;
    std::string fragment;
    if (!readText(vShaderFilename, vertex) || !readText(fShaderFilename, fragment)) return false;
    return initWithVertexShaderByteArray(vertex.c_str(), fragment.c_str());
}

bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    if (source == nullptr) return false;
    // GL joins the three strings into one source. The precision line comes first because a GL ES
    // fragment shader has no default float precision, and the header already declares float
    // uniforms. Since text precedes the source, the source cannot carry a #version line of its
    // own, which must come first in a shader.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? "precision highp float;\n" : "precision mediump float;\n",
        kBuiltinHeader,
        source,
    };
    *shader = glCreateShader(type);
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (!status) {
        CCLog("shader failed to compile: %s\n%s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
              objectLog(*shader, false).c_str());
        std::abort();
    }
    return true;
}

// Must be called between init and link, as GL applies a binding only at the next link. The pair is
// also recorded, because a program built again in a new context needs the same bindings; without a
// program nothing is recorded.
void CCGLProgram::addAttribute(const char* attributeName, GLuint index) {
    if (attributeName == nullptr || m_uProgram == 0) return;
    glBindAttribLocation(m_uProgram, index, attributeName);
    m_attributes.emplace_back(attributeName, index);
}

bool CCGLProgram::link() {
    if (m_uProgram == 0) return false;
    glLinkProgram(m_uProgram);
    // The shaders are still attached, so GL only marks them for deletion and frees them when the
    // program goes. This happens whether or not the link succeeded; clearing the names keeps
    // deleteObjects from deleting them again.
    if (m_uVertShader) glDeleteShader(m_uVertShader);
    if (m_uFragShader) glDeleteShader(m_uFragShader);
    m_uVertShader = m_uFragShader = 0;
    GLint status = 0;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (!status) {
        CCLog("program failed to link: %s", programLog().c_str());
        return false;
    }
    m_bLinked = true;
    return true;
}

void CCGLProgram::use() { ccGLUseProgram(m_uProgram); }

// Needs a linked program, since GL assigns uniform locations when linking.
void CCGLProgram::updateUniforms() {
    // The order must match the kCCUniform enum, because the index of a name here is its index in
    // m_uUniforms.
    static const char* const kNames[kCCUniform_MAX] = {
        kCCUniformPMatrix_s, kCCUniformMVMatrix_s, kCCUniformMVPMatrix_s, kCCUniformTime_s,
        kCCUniformSinTime_s, kCCUniformCosTime_s,  kCCUniformRandom01_s,  kCCUniformSampler_s,
    };
    for (int i = 0; i < kCCUniform_MAX; ++i) {
        m_uUniforms[i] = glGetUniformLocation(m_uProgram, kNames[i]);
    }
    // GL reports -1 for a uniform the shaders do not use, so a program that reads none of the
    // three is spared the time calculation on each setUniformsForBuiltins.
    m_bUsesTime = m_uUniforms[kCCUniformTime] != -1 || m_uUniforms[kCCUniformSinTime] != -1 ||
                  m_uUniforms[kCCUniformCosTime] != -1;
    // glUniform calls act on the program in use, so this one has to be current before the sampler
    // is set.
    use();
    setUniformLocationWith1i(m_uUniforms[kCCUniformSampler], 0);
    m_bUniformsUpdated = true;
}

// Asks GL on each call and stores nothing; callers that set a uniform often can keep the result
// until the program is linked again.
GLint CCGLProgram::getUniformLocationForName(const char* name) {
    if (name == nullptr || m_uProgram == 0) return -1;
    return glGetUniformLocation(m_uProgram, name);
}

// The caller does the upload itself when this returns true. Such a value is not replayed after a
// context change, but its cache entry is gone too, so the next call returns true and the caller
// uploads it again.
bool CCGLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes) {
    return updateUniformLocation(location, data, bytes, kUniformBytes);
}

bool CCGLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes, UniformKind kind) {
    if (location < 0 || data == nullptr) return false;
    const unsigned char* begin = static_cast<const unsigned char*>(data);
    auto found = m_uniformCache.find(location);
    if (found != m_uniformCache.end()) {
        std::vector<unsigned char>& cached = found->second.bytes;
        // The comparison is by bytes: 0.0 and -0.0 count as different and upload, while a value of
        // another length is always a change.
        if (cached.size() == bytes && std::memcmp(cached.data(), begin, bytes) == 0) return false;
        cached.assign(begin, begin + bytes);
        found->second.kind = kind;
        return true;
    }
    m_uniformCache.emplace(location, CachedUniform{std::vector<unsigned char>(begin, begin + bytes), kind});
    return true;
}

// This and the setters below need the program to be in use. Setting the same value twice in a row
// reaches GL once.
void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    setCached(this, location, kUniform1i, glUniform1i, i1);
}

void CCGLProgram::setUniformLocationWith2i(GLint location, GLint i1, GLint i2) {
    setCached(this, location, kUniform2i, glUniform2i, i1, i2);
}

void CCGLProgram::setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3) {
    setCached(this, location, kUniform3i, glUniform3i, i1, i2, i3);
}

void CCGLProgram::setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4) {
    setCached(this, location, kUniform4i, glUniform4i, i1, i2, i3, i4);
}

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    setCached(this, location, kUniform1f, glUniform1f, f1);
}

void CCGLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    setCached(this, location, kUniform2f, glUniform2f, f1, f2);
}

void CCGLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    setCached(this, location, kUniform3f, glUniform3f, f1, f2, f3);
}

void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    setCached(this, location, kUniform4f, glUniform4f, f1, f2, f3, f4);
}

// The floats must hold numberOfArrays * 2 values here, and 3, 4 or 16 times the count in the
// setters that follow, since that many are read for the comparison.
void CCGLProgram::setUniformLocationWith2fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    setCachedArrays(this, location, kUniform2fv, floats, 2, numberOfArrays, glUniform2fv);
}

void CCGLProgram::setUniformLocationWith3fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    setCachedArrays(this, location, kUniform3fv, floats, 3, numberOfArrays, glUniform3fv);
}

void CCGLProgram::setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    setCachedArrays(this, location, kUniform4fv, floats, 4, numberOfArrays, glUniform4fv);
}

void CCGLProgram::setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray,
                                                  unsigned int numberOfMatrices) {
    // The lambda supplies the transpose argument that the shared helper does not pass; GL ES 2.0
    // accepts only GL_FALSE for it.
    setCachedArrays(this, location, kUniformMatrix4fv, matrixArray, 16, numberOfMatrices,
                    [](GLint at, GLsizei count, const GLfloat* values) {
                        glUniformMatrix4fv(at, count, GL_FALSE, values);
                    });
}

// Call with the program in use and after updateUniforms; before that the locations are -1 and
// nothing is uploaded.
void CCGLProgram::setUniformsForBuiltins() {
    kmMat4 projection;
    kmMat4 modelView;
    kmMat4 mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    // Projection times model-view, so a vertex is transformed by the model-view matrix first.
    kmMat4Multiply(&mvp, &projection, &modelView);

    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformPMatrix], projection.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVMatrix], modelView.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVPMatrix], mvp.mat, 1);

    if (m_bUsesTime) {
        CCDirector* director = CCDirector::sharedDirector();
        // Time is frames counted times the frame interval, not a clock reading. The product is
        // formed in double and narrowed once. 120 frames at 1/60 second give 2.
        const float time = static_cast<float>(static_cast<double>(director->getTotalFrames()) *
                                              director->getAnimationInterval());
        // With a time of 2 this is (0.2, 2, 4, 8).
        setUniformLocationWith4f(m_uUniforms[kCCUniformTime], time / 10.0f, time, time * 2,
                                 time * 4);
        // The first three components are fractions of the time and only the last is the sine: a
        // time of 2 gives (0.25, 0.5, 1, 0.909). The cosine uniform has the same layout and ends
        // in -0.416.
        setUniformLocationWith4f(m_uUniforms[kCCUniformSinTime], time / 8.0f, time / 4.0f,
                                 time / 2.0f, std::sin(time));
        setUniformLocationWith4f(m_uUniforms[kCCUniformCosTime], time / 8.0f, time / 4.0f,
                                 time / 2.0f, std::cos(time));
    }
    if (m_uUniforms[kCCUniformRandom01] != -1) {
        // The divisor is 2 to the 31st, so a rand() of 1073741824 becomes 0.5. The range reached
        // depends on the platform's RAND_MAX; where that is 2147483647 the values run from 0 to 1,
        // as the largest rounds up to 1 in the float.
        const float scale = 1.0f / 2147483648.0f;
        // In order x, y, z, w: argument evaluation order is unspecified.
        const float x = static_cast<float>(rand()) * scale;
        const float y = static_cast<float>(rand()) * scale;
        const float z = static_cast<float>(rand()) * scale;
        const float w = static_cast<float>(rand()) * scale;
        setUniformLocationWith4f(m_uUniforms[kCCUniformRandom01], x, y, z, w);
    }
}

// Empty once link has run, because link clears the shader names.
std::string CCGLProgram::vertexShaderLog() {
    return m_uVertShader ? objectLog(m_uVertShader, false) : std::string();
}

std::string CCGLProgram::fragmentShaderLog() {
    return m_uFragShader ? objectLog(m_uFragShader, false) : std::string();
}

std::string CCGLProgram::programLog() {
    return m_uProgram ? objectLog(m_uProgram, true) : std::string();
}

// The sources stay, but with no program contextReplaced returns at once, so a program that was
// reset comes back only through an init call.
void CCGLProgram::reset() {
    m_uVertShader = m_uFragShader = 0;
    for (GLint& location : m_uUniforms) location = -1;
    if (m_uProgram && m_uProgramContext == ccGLContextSerial()) ccGLDeleteProgram(m_uProgram);
    m_uProgram = 0;
    m_uniformCache.clear();
    m_attributes.clear();
    m_bLinked = m_bUniformsUpdated = false;
}

void CCGLProgram::contextReplaced() {
    // A program already made in the current context is left alone, so a repeated call does
    // nothing.
    if (m_uProgram == 0 || m_uProgramContext == ccGLContextSerial()) return;
    // The names are the closed context's: never handed to GL here.
    m_uProgram = m_uVertShader = m_uFragShader = 0;
    for (GLint& location : m_uUniforms) location = -1;
    // Moved out beforehand, because the init call below empties the cache. The attributes and the
    // two flags are copied for the same reason: init clears them, and addAttribute fills the list
    // anew.
    std::unordered_map<GLint, CachedUniform> uniforms;
    uniforms.swap(m_uniformCache);
    if (!m_bHasVertexSource && !m_bHasFragmentSource) return;
    const std::vector<std::pair<std::string, GLuint>> attributes = m_attributes;
    const bool linked = m_bLinked;
    const bool uniformsUpdated = m_bUniformsUpdated;
    initWithVertexShaderByteArray(m_bHasVertexSource ? m_vertexSource.c_str() : nullptr,
                                  m_bHasFragmentSource ? m_fragmentSource.c_str() : nullptr);
    for (const auto& attribute : attributes) addAttribute(attribute.first.c_str(), attribute.second);
    // Goes only as far as the old program had come: one that was not linked yet is left with its
    // shaders attached and its attributes bound, ready for link.
    if (!linked || !link()) return;
    if (uniformsUpdated) updateUniforms();
    // updateUniforms makes the program current, but it may have been skipped, and the uploads
    // below need it current.
    use();
    for (const auto& entry : uniforms) {
        if (entry.second.kind == kUniformBytes) continue;
        // Checks against the new cache, which also records the value. A sampler that stood at unit
        // 0 was just set by updateUniforms and is not sent again, while one that stood at unit 1
        // differs and is uploaded.
        if (updateUniformLocation(entry.first, entry.second.bytes.data(),
                                  static_cast<unsigned int>(entry.second.bytes.size()), entry.second.kind)) {
            uploadAgain(entry.first, entry.second.kind, entry.second.bytes);
        }
    }
}

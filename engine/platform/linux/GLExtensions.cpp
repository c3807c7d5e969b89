// GLExtensions.cpp: the OES/EXT entry points, forwarded to what the context reports.
#include "platform/CCGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// All of these stay null until ccLoadGLExtensions runs, and each load overwrites them, so the
// wrappers below test their pointer on every call.
PFNGLGENVERTEXARRAYSOESPROC s_genVertexArrays = nullptr;
PFNGLBINDVERTEXARRAYOESPROC s_bindVertexArray = nullptr;
PFNGLDELETEVERTEXARRAYSOESPROC s_deleteVertexArrays = nullptr;
PFNGLISVERTEXARRAYOESPROC s_isVertexArray = nullptr;
PFNGLMAPBUFFEROESPROC s_mapBuffer = nullptr;
PFNGLUNMAPBUFFEROESPROC s_unmapBuffer = nullptr;
PFNGLGETBUFFERPOINTERVOESPROC s_getBufferPointerv = nullptr;
PFNGLDISCARDFRAMEBUFFEREXTPROC s_discardFramebuffer = nullptr;

// slot holds the address of one of the pointers above, which lets a const table still direct
// writes to them.
struct Entry {
    const char* name;
    void** slot;
};

// Loading and name lookup both walk this table, so a new entry point needs a row here as well as
// its pointer and wrapper.
const Entry kEntries[] = {
    {"glGenVertexArraysOES", reinterpret_cast<void**>(&s_genVertexArrays)},
    {"glBindVertexArrayOES", reinterpret_cast<void**>(&s_bindVertexArray)},
    {"glDeleteVertexArraysOES", reinterpret_cast<void**>(&s_deleteVertexArrays)},
    {"glIsVertexArrayOES", reinterpret_cast<void**>(&s_isVertexArray)},
    {"glMapBufferOES", reinterpret_cast<void**>(&s_mapBuffer)},
    {"glUnmapBufferOES", reinterpret_cast<void**>(&s_unmapBuffer)},
    {"glGetBufferPointervOES", reinterpret_cast<void**>(&s_getBufferPointerv)},
    {"glDiscardFramebufferEXT", reinterpret_cast<void**>(&s_discardFramebuffer)},
};

// Zero means no load has happened yet; after two loads it is 2.
unsigned int s_contextSerial = 0;

// Never freed: objects may outlive the end of main.
std::vector<void (*)()>& newContextFunctions() {
    // Built on first call, so registration works even from another file's static initialiser.
    static std::vector<void (*)()>* functions = new std::vector<void (*)()>();
    return *functions;
}

}  // namespace

// Null and already registered functions are ignored. Registering does not call the function; it
// first runs at the next load.
void ccGLOnNewContext(void (*function)()) {
    std::vector<void (*)()>& functions = newContextFunctions();
    if (function != nullptr && std::find(functions.begin(), functions.end(), function) == functions.end()) {
        functions.push_back(function);
    }
}

// The serial and pointers are updated before the registered functions run, so those see the new
// serial and can use the wrappers. A null loader clears every pointer, yet still advances the
// serial and runs the functions.
void ccLoadGLExtensions(void* (*loader)(const char* name, void* user), void* user) {
    ++s_contextSerial;
    for (const Entry& entry : kEntries) {
        *entry.slot = loader != nullptr ? loader(entry.name, user) : nullptr;
    }
    // A copy: a function may add another.
    const std::vector<void (*)()> functions = newContextFunctions();
    for (void (*function)() : functions) function();
}

unsigned int ccGLContextSerial() { return s_contextSerial; }

// False means either that the name is not in the table or that its pointer is null.
bool ccGLExtensionFunctionLoaded(const char* name) {
    if (name == nullptr) return false;
    for (const Entry& entry : kEntries) {
        if (std::strcmp(entry.name, name) == 0) return *entry.slot != nullptr;
    }
    return false;
}

bool ccGLVertexArraysLoaded() {
    static const bool loaded =
        ccGLExtensionFunctionLoaded("glGenVertexArraysOES") && ccGLExtensionFunctionLoaded("glBindVertexArrayOES");
    return loaded;
}

// glGetError clears the flag it returns, so a later check won't see that error again.
// GL_INVALID_OPERATION prints as 0x0502.
void ccPrintGLError(const char* where, int line) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::printf("OpenGL error 0x%04X in %s %d\n", static_cast<unsigned>(error),
                    where != nullptr ? where : "", line);
    }
}

void GL_APIENTRY glGenVertexArraysOES(GLsizei n, GLuint* arrays) {
    if (s_genVertexArrays != nullptr) {
        s_genVertexArrays(n, arrays);
    } else if (arrays != nullptr) {
        // Zero is never a generated name, so callers get a defined value instead of uninitialised
        // memory.
        for (GLsizei i = 0; i < n; ++i) arrays[i] = 0;
    }
}

void GL_APIENTRY glBindVertexArrayOES(GLuint array) {
    if (s_bindVertexArray != nullptr) s_bindVertexArray(array);
}

void GL_APIENTRY glDeleteVertexArraysOES(GLsizei n, const GLuint* arrays) {
    if (s_deleteVertexArrays != nullptr) s_deleteVertexArrays(n, arrays);
}

GLboolean GL_APIENTRY glIsVertexArrayOES(GLuint array) {
    return s_isVertexArray != nullptr ? s_isVertexArray(array) : GL_FALSE;
}

// Null is also how the driver reports a failed map, so one check by the caller covers both cases.
void* GL_APIENTRY glMapBufferOES(GLenum target, GLenum access) {
    return s_mapBuffer != nullptr ? s_mapBuffer(target, access) : nullptr;
}

GLboolean GL_APIENTRY glUnmapBufferOES(GLenum target) {
    return s_unmapBuffer != nullptr ? s_unmapBuffer(target) : GL_FALSE;
}

void GL_APIENTRY glGetBufferPointervOES(GLenum target, GLenum pname, void** params) {
    if (s_getBufferPointerv != nullptr) {
        s_getBufferPointerv(target, pname, params);
    } else if (params != nullptr) {
        *params = nullptr;
    }
}

void GL_APIENTRY glDiscardFramebufferEXT(GLenum target, GLsizei numAttachments,
                                         const GLenum* attachments) {
    // Discarding is only a hint that the contents are no longer needed, so skipping it does not
    // change what is drawn.
    if (s_discardFramebuffer != nullptr) s_discardFramebuffer(target, numAttachments, attachments);
}

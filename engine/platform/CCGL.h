// CCGL.h: the OpenGL ES 2.0 headers the engine draws with, extension prototypes included.
// The OES/EXT entry points declared here are not exported by the system's GL library; the
// engine defines them and forwards to the functions the context reports (loaded when the
// GL surface is made). Before that, or when the driver lacks one, they do nothing and
// report nothing, so callers must check the extension (CCConfiguration) before relying on them.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

// Fetches the extension entry points through the current context. loader returns the
// address of a GL function by name, or null.
void ccLoadGLExtensions(void* (*loader)(const char* name, void* user), void* user);

// Counts the contexts made so far (each loads the entry points): a GL object name
// made under one count names nothing, or another object, under the next.
unsigned int ccGLContextSerial();

// Adds a function run each time a context is made, once its entry points are loaded and
// it is current (a function added twice runs once): there, engine objects kept from a
// context that closed remake their GL objects, or let go of names that are not theirs.
void ccGLOnNewContext(void (*function)());

// Whether the named extension entry point (for example "glGenVertexArraysOES") was found.
bool ccGLExtensionFunctionLoaded(const char* name);

// Whether vertex array objects can be made and bound (both entry points found). The
// answer of the first call stands for the run: objects made since rely on it.
bool ccGLVertexArraysLoaded();

// Prints a pending GL error as "OpenGL error 0x%04X in %s %d\n".
void ccPrintGLError(const char* where, int line);
#define CHECK_GL_ERROR_DEBUG() ccPrintGLError(__FILE__, __LINE__)

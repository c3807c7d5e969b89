// MatrixStack.h: the GL-style model-view, projection and texture matrix stacks,
// kept on the CPU. Drawing code reads the current matrices with kmGLGetMatrix and
// uploads them as uniforms.
#ifndef ENGINE_MATH_MATRIXSTACK_H
#define ENGINE_MATH_MATRIXSTACK_H

#include "math/Matrix4.h"

#define KM_GL_MODELVIEW 0x1700
#define KM_GL_PROJECTION 0x1701
#define KM_GL_TEXTURE 0x1702

typedef unsigned int kmGLEnum;

// An unknown mode is logged and ignored.
void kmGLMatrixMode(kmGLEnum mode);
void kmGLPushMatrix();
// Popping the last matrix of a stack is logged and ignored: the stack never empties.
void kmGLPopMatrix();
void kmGLLoadIdentity();
void kmGLLoadMatrix(const kmMat4* pIn);
// Current = current * pIn.
void kmGLMultMatrix(const kmMat4* pIn);
void kmGLTranslatef(float x, float y, float z);
void kmGLRotatef(float angleDegrees, float x, float y, float z);
void kmGLScalef(float x, float y, float z);
// The current matrix of the given stack.
void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut);
// Projection times model-view: what takes a point of the current model space
// to clip space.
void kmGLGetModelViewProjection(kmMat4* pOut);
// Resets every stack to one identity matrix and the mode to model-view.
void kmGLFreeAll();
// Depth of a stack (1 after kmGLFreeAll), for balance checks.
unsigned int kmGLGetStackDepth(kmGLEnum mode);

// Changes whenever the current matrix of any stack may have changed (a load, a
// multiplication, a pop, a reset); a push leaves it, since the copy on top is equal.
// Equal versions mean equal matrices: a copy taken at one version can be kept until
// the version moves.
extern unsigned long long g_kmGLMatrixVersion;
inline unsigned long long kmGLGetMatrixVersion() { return g_kmGLMatrixVersion; }

#endif

// MatrixStack.cpp: the three GL-style matrix stacks, on the CPU.
#include "math/MatrixStack.h"

#include <cmath>
#include <vector>

#include "platform/CCCommon.h"

// Keeps three matrix stacks and a pointer to the one kmGLMatrixMode chose; loads, multiplications,
// pushes and pops work on that stack's last element. Writes to a top matrix go through changedTop,
// which moves the version counter, while the translate, rotate and scale calls build a matrix and
// hand it to kmGLMultMatrix. Reads by mode leave the current stack as it is. A stack holds at
// least one matrix from reset onwards, which is what makes back() valid.
unsigned long long g_kmGLMatrixVersion = 0;

namespace {

struct MatrixStacks {
    std::vector<kmMat4> modelview;
    std::vector<kmMat4> projection;
    std::vector<kmMat4> texture;
    // Points into this object, so a copied MatrixStacks would go on using the stacks of the one it
    // was copied from.
    std::vector<kmMat4>* current;

    MatrixStacks() { reset(); }

    void reset() {
        kmMat4 identity;
        kmMat4Identity(&identity);
        for (std::vector<kmMat4>* stack : {&modelview, &projection, &texture}) {
            stack->clear();
            stack->reserve(32);
            stack->push_back(identity);
        }
        current = &modelview;
    }

    std::vector<kmMat4>* stackFor(kmGLEnum mode) {
        switch (mode) {
            case KM_GL_MODELVIEW: return &modelview;
            case KM_GL_PROJECTION: return &projection;
            case KM_GL_TEXTURE: return &texture;
            default: return nullptr;
        }
    }
};

MatrixStacks& stacks() {
    static MatrixStacks s_stacks;
    return s_stacks;
}

// The reference holds only until that stack's next push, pop or reset. Callers write through it at
// once, since the version has already moved.
kmMat4& changedTop() {
    ++g_kmGLMatrixVersion;
    return stacks().current->back();
}

}  // namespace

void kmGLMatrixMode(kmGLEnum mode) {
    std::vector<kmMat4>* stack = stacks().stackFor(mode);
    if (!stack) {
        CCLog("kmGLMatrixMode: unknown matrix mode 0x%X", mode);
        return;
    }
    stacks().current = stack;
}

void kmGLPushMatrix() {
    std::vector<kmMat4>& stack = *stacks().current;
    const kmMat4 copy = stack.back();
    stack.push_back(copy);
}

void kmGLPopMatrix() {
    std::vector<kmMat4>& stack = *stacks().current;
    if (stack.size() <= 1) {
        CCLog("kmGLPopMatrix: the matrix stack has nothing to pop");
        return;
    }
    stack.pop_back();
    ++g_kmGLMatrixVersion;
}

void kmGLLoadIdentity() { kmMat4Identity(&changedTop()); }

void kmGLLoadMatrix(const kmMat4* pIn) { kmMat4Assign(&changedTop(), pIn); }

void kmGLMultMatrix(const kmMat4* pIn) {
    kmMat4& top = changedTop();
    // The new matrix goes on the right, so the latest call applies first: translate then rotate
    // turns a point before moving it.
    kmMat4Multiply(&top, &top, pIn);
}

void kmGLTranslatef(float x, float y, float z) {
    kmMat4 translation;
    kmMat4Translation(&translation, x, y, z);
    kmGLMultMatrix(&translation);
}

void kmGLRotatef(float angleDegrees, float x, float y, float z) {
    const kmVec3 axis = {x, y, z};
    kmMat4 rotation;
    // Degrees to radians: 90 becomes about 1.5708.
    kmMat4RotationAxisAngle(&rotation, &axis, angleDegrees * 0.01745329252f);
    kmGLMultMatrix(&rotation);
}

void kmGLScalef(float x, float y, float z) {
    kmMat4 scaling;
    kmMat4Scaling(&scaling, x, y, z);
    kmGLMultMatrix(&scaling);
}

void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut) {
    std::vector<kmMat4>* stack = stacks().stackFor(mode);
    if (!stack) {
        CCLog("kmGLGetMatrix: unknown matrix mode 0x%X", mode);
        kmMat4Identity(pOut);
        return;
    }
    kmMat4Assign(pOut, &stack->back());
}

void kmGLGetModelViewProjection(kmMat4* pOut) {
    kmMat4 projection;
    kmMat4 modelView;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    kmMat4Multiply(pOut, &projection, &modelView);
}

void kmGLFreeAll() {
    stacks().reset();
    // The counter rises instead of going back to 0, so a copy taken before the reset is not
    // mistaken for current.
    ++g_kmGLMatrixVersion;
}

unsigned int kmGLGetStackDepth(kmGLEnum mode) {
    std::vector<kmMat4>* stack = stacks().stackFor(mode);
    return stack ? (unsigned int)stack->size() : 0;
}

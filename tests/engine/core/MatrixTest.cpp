// MatrixTest.cpp: the 4x4 matrix maths and the matrix stacks.
#include <cmath>

#include "engine/core/support/CoreTestFixture.h"

#include "math/Matrix4.h"
#include "math/MatrixStack.h"

namespace {

using MatrixTest = CoreTest;

void expectNear(const kmVec3& v, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Column vectors: in translate * scale the point (1, 1, 1) is doubled first and then moved by 10,
// giving (12, 2, 2). The opposite order would give x = 22.
TEST_F(MatrixTest, ProductAppliesTheRightHandMatrixFirst) {
    kmMat4 translate, scale, both;
    kmMat4Translation(&translate, 10, 0, 0);
    kmMat4Scaling(&scale, 2, 2, 2);
    kmMat4Multiply(&both, &translate, &scale);
    const kmVec3 p = {1, 1, 1};
    kmVec3 out;
    kmVec3Transform(&out, &p, &both);
    expectNear(out, 12, 2, 2);
    // Squaring the matrix applies it twice: x goes 1 to 12 to 12 * 2 + 10 = 34, and y and z go 1
    // to 2 to 4.
    kmMat4Multiply(&both, &both, &both);  // aliasing the output is allowed
    kmVec3Transform(&out, &p, &both);
    expectNear(out, 34, 4, 4);
}

TEST_F(MatrixTest, InverseUndoesAndSingularIsRefused) {
    kmMat4 m, inv, product;
    kmMat4Identity(&m);
    kmMat4RotationZ(&m, 0.3f);
    // Storage is column-major, so elements 12 and 13 are the x and y translation.
    m.mat[12] = 5;
    m.mat[13] = -2;
    ASSERT_NE(kmMat4Inverse(&inv, &m), nullptr);
    kmMat4Multiply(&product, &m, &inv);
    kmMat4 identity;
    kmMat4Identity(&identity);
    EXPECT_TRUE(kmMat4AreEqual(&product, &identity));

    kmMat4 singular;
    // A zero y scale makes the determinant 0, so no inverse exists.
    kmMat4Scaling(&singular, 1, 0, 1);
    // Starts as a copy of a known matrix, so a refused inversion that still wrote to its output
    // would show up.
    kmMat4 untouched = inv;
    EXPECT_EQ(kmMat4Inverse(&untouched, &singular), nullptr);
    EXPECT_TRUE(kmMat4AreEqual(&untouched, &inv));
}

TEST_F(MatrixTest, ProjectionsMapTheirVolumesToClipSpace) {
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, 480, 0, 320, -1024, 1024);
    kmVec3 out;
    const kmVec3 topRight = {480, 320, 0};
    kmVec3TransformCoord(&out, &topRight, &ortho);
    expectNear(out, 1, 1, 0);

    // The director's 3D set-up: the plane z = 0 fills the screen exactly.
    const float w = 480, h = 854, zeye = h / 1.1566f;
    kmMat4 perspective, lookAt, mvp;
    ASSERT_NE(kmMat4PerspectiveProjection(&perspective, 60, w / h, 0.1f, zeye * 2), nullptr);
    const kmVec3 eye = {w / 2, h / 2, zeye}, center = {w / 2, h / 2, 0}, up = {0, 1, 0};
    kmMat4LookAt(&lookAt, &eye, &center, &up);
    kmMat4Multiply(&mvp, &perspective, &lookAt);
    const kmVec3 corner = {w, h, 0};
    // TransformCoord divides by w, which a perspective matrix needs before its result can be
    // compared with clip space.
    kmVec3TransformCoord(&out, &corner, &mvp);
    // At distance zeye = 738.4 the half height in view is 738.4 * tan(30 degrees) = 426.3 against
    // 427, so the corner lands near 1.0016, too far off for expectNear's default tolerance.
    EXPECT_NEAR(out.x, 1, 5e-3);  // 1.1566 rounds tan(30 degrees) * 2
    EXPECT_NEAR(out.y, 1, 5e-3);
    EXPECT_EQ(kmMat4PerspectiveProjection(&perspective, 60, 1, 1, 1), nullptr);  // empty depth range
}

TEST_F(MatrixTest, StacksPushPopAndNeverEmpty) {
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLTranslatef(3, 4, 5);
    kmGLScalef(2, 2, 2);
    kmMat4 current;
    kmGLGetMatrix(KM_GL_MODELVIEW, &current);
    // Still 3, not 6: the later scale multiplies on the right and leaves the translation alone.
    EXPECT_FLOAT_EQ(current.mat[12], 3);
    EXPECT_FLOAT_EQ(current.mat[0], 2);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmGLRotatef(90, 0, 0, 1);
    // Pop acts on the stack of the current mode, so modelview must be selected again first. The
    // projection rotation has to survive this pop.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
    kmGLGetMatrix(KM_GL_MODELVIEW, &current);
    EXPECT_TRUE(kmMat4IsIdentity(&current));
    kmGLGetMatrix(KM_GL_PROJECTION, &current);
    EXPECT_NEAR(current.mat[1], 1, 1e-6);  // x axis turned onto y

    kmGLPopMatrix();  // nothing left to pop: logged, ignored
    kmGLPopMatrix();
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), 1u);
    kmGLMatrixMode(0x1234);  // unknown: logged, mode unchanged
    // Landing in the modelview matrix shows that the rejected mode left modelview selected.
    kmGLTranslatef(1, 0, 0);
    kmGLGetMatrix(KM_GL_MODELVIEW, &current);
    EXPECT_FLOAT_EQ(current.mat[12], 1);

    // Both stacks hold something other than identity here, a move by 1 and a quarter turn, so the
    // identities read below come from the reset.
    kmGLFreeAll();
    kmGLGetMatrix(KM_GL_MODELVIEW, &current);
    EXPECT_TRUE(kmMat4IsIdentity(&current));
    kmGLGetMatrix(KM_GL_PROJECTION, &current);
    EXPECT_TRUE(kmMat4IsIdentity(&current));
}

}  // namespace

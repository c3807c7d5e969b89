// Matrix4.cpp: 4x4 matrix and 3-vector maths, column-major.
#include "math/Matrix4.h"

#include <cmath>
#include <cstring>

namespace {
// Vector and matrix maths for building, combining, inverting and applying 4x4 transforms. Elements
// 0 to 3 are the first column and 12 to 14 hold the translation, and vectors are columns to the
// right of the matrix. Results go to a caller-owned pOut that is also returned, so calls can be
// chained. The builders start from the identity or fill all sixteen elements, so they replace what
// pOut held. The inverse and the perspective projection can fail, returning null with pOut
// untouched.
const kmScalar kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// About 0.000015, used as an absolute difference per element, not scaled to the size of the
// values.
const kmScalar kEpsilon = 1.0f / 64.0f / 1024.0f;
}  // namespace

kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z) {
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    return pOut;
}

kmScalar kmVec3Length(const kmVec3* pIn) {
    return std::sqrt(pIn->x * pIn->x + pIn->y * pIn->y + pIn->z * pIn->z);
}

// Scales by the reciprocal of the length: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A zero
// vector comes back unchanged, which avoids a division by zero. pOut may be pIn, as kmMat4LookAt
// relies on.
kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn) {
    const kmScalar len = kmVec3Length(pIn);
    if (len == 0.0f) {
        return kmVec3Fill(pOut, pIn->x, pIn->y, pIn->z);  // nothing sensible to scale
    }
    const kmScalar inv = 1.0f / len;
    return kmVec3Fill(pOut, pIn->x * inv, pIn->y * inv, pIn->z * inv);
}

// Order matters, since swapping the inputs flips the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0,
// 1). pOut may be either input.
kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    const kmVec3 v1 = *pV1;
    const kmVec3 v2 = *pV2;
    return kmVec3Fill(pOut, v1.y * v2.z - v1.z * v2.y, v1.z * v2.x - v1.x * v2.z,
                      v1.x * v2.y - v1.y * v2.x);
}

kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2) {
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}

kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    return kmVec3Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y, pV1->z - pV2->z);
}

// Treats the vector as a point with w of 1, so the translation is added. The resulting w is not
// computed, so this suits matrices whose bottom row is 0, 0, 0, 1; projections need
// kmVec3TransformCoord.
kmVec3* kmVec3Transform(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    const kmVec3 v = *pV;
    const kmScalar* m = pM->mat;
    return kmVec3Fill(pOut, v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12],
                      v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
                      v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]);
}

kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    const kmVec4 in = {pV->x, pV->y, pV->z, 1.0f};
    kmVec4 out;
    kmVec4Transform(&out, &in, pM);
    // The perspective divide. A w of zero is replaced by 1, so the components are passed on
    // undivided.
    const kmScalar w = out.w != 0.0f ? out.w : 1.0f;
    return kmVec3Fill(pOut, out.x / w, out.y / w, out.z / w);
}

kmVec4* kmVec4Transform(kmVec4* pOut, const kmVec4* pV, const kmMat4* pM) {
    // The copy is needed when pOut is pV: x is written before y, z and w are worked out from it.
    const kmVec4 v = *pV;
    const kmScalar* m = pM->mat;
    pOut->x = v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12];
    pOut->y = v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13];
    pOut->z = v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14];
    pOut->w = v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15];
    return pOut;
}

// Reads sixteen scalars from pMat, already in column order.
kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat) {
    std::memcpy(pOut->mat, pMat, sizeof(pOut->mat));
    return pOut;
}

kmMat4* kmMat4Identity(kmMat4* pOut) { return kmMat4Fill(pOut, kIdentity); }

bool kmMat4IsIdentity(const kmMat4* pIn) {
    // A bytewise test with no tolerance: even a negative zero fails it. Use kmMat4AreEqual where
    // rounding is expected.
    return std::memcmp(pIn->mat, kIdentity, sizeof(kIdentity)) == 0;
}

kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn) {
    // memcpy must not be given overlapping ranges, so assigning a matrix to itself is skipped.
    if (pOut != pIn) {
        std::memcpy(pOut->mat, pIn->mat, sizeof(pOut->mat));
    }
    return pOut;
}

bool kmMat4AreEqual(const kmMat4* pM1, const kmMat4* pM2) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(pM1->mat[i] - pM2->mat[i]) > kEpsilon) {
            return false;
        }
    }
    return true;
}

// The product applies pM2 first and pM1 second. With a translation by 10 as pM1 and a scaling by 2
// as pM2, an x of 1 becomes 12; the other way round it becomes 22.
kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2) {
    // Column c of the product is a.c0 * b[c][0] + a.c1 * b[c][1] + a.c2 * b[c][2] +
    // a.c3 * b[c][3], summed in that order in each of its four lanes at once.
    typedef kmScalar Lanes __attribute__((vector_size(16)));
    Lanes a[4];
    // Copying through memcpy spares the caller's matrix the stricter alignment of the vector type.
    std::memcpy(a, pM1->mat, sizeof(a));
    const kmScalar* b = pM2->mat;
    Lanes r[4];
    for (int col = 0; col < 4; ++col) {
        r[col] = a[0] * b[col * 4 + 0] + a[1] * b[col * 4 + 1] + a[2] * b[col * 4 + 2] + a[3] * b[col * 4 + 3];
    }
    // Written only after the loop has finished reading pM2, so pOut may be either operand.
    std::memcpy(pOut->mat, r, sizeof(r));
    return pOut;
}

kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM) {
    // Cofactor expansion in double precision: projection * model-view products
    // for a 3D projection are badly scaled, and single precision loses digits.
    const kmScalar* m = pM->mat;
    // The results collect here, so pM stays intact while it is being read and pOut may be the same
    // matrix.
    double inv[16];
    // Each entry is a signed 3x3 determinant, stored already transposed, so only the division by
    // the full determinant remains. For a scaling by 2, 4 and 5 this entry is 4 * 5 * 1 = 20, the
    // determinant is 40, and the inverse gets 0.5.
    inv[0] = (double)m[5] * m[10] * m[15] - (double)m[5] * m[11] * m[14] - (double)m[9] * m[6] * m[15] +
             (double)m[9] * m[7] * m[14] + (double)m[13] * m[6] * m[11] - (double)m[13] * m[7] * m[10];
    inv[4] = -(double)m[4] * m[10] * m[15] + (double)m[4] * m[11] * m[14] + (double)m[8] * m[6] * m[15] -
             (double)m[8] * m[7] * m[14] - (double)m[12] * m[6] * m[11] + (double)m[12] * m[7] * m[10];
    inv[8] = (double)m[4] * m[9] * m[15] - (double)m[4] * m[11] * m[13] - (double)m[8] * m[5] * m[15] +
             (double)m[8] * m[7] * m[13] + (double)m[12] * m[5] * m[11] - (double)m[12] * m[7] * m[9];
    inv[12] = -(double)m[4] * m[9] * m[14] + (double)m[4] * m[10] * m[13] + (double)m[8] * m[5] * m[14] -
              (double)m[8] * m[6] * m[13] - (double)m[12] * m[5] * m[10] + (double)m[12] * m[6] * m[9];
    // The transposed placing shows here: inv[1] is the cofactor of m[4], so nothing from that
    // element's row or column occurs in it.
    inv[1] = -(double)m[1] * m[10] * m[15] + (double)m[1] * m[11] * m[14] + (double)m[9] * m[2] * m[15] -
             (double)m[9] * m[3] * m[14] - (double)m[13] * m[2] * m[11] + (double)m[13] * m[3] * m[10];
    inv[5] = (double)m[0] * m[10] * m[15] - (double)m[0] * m[11] * m[14] - (double)m[8] * m[2] * m[15] +
             (double)m[8] * m[3] * m[14] + (double)m[12] * m[2] * m[11] - (double)m[12] * m[3] * m[10];
    inv[9] = -(double)m[0] * m[9] * m[15] + (double)m[0] * m[11] * m[13] + (double)m[8] * m[1] * m[15] -
             (double)m[8] * m[3] * m[13] - (double)m[12] * m[1] * m[11] + (double)m[12] * m[3] * m[9];
    inv[13] = (double)m[0] * m[9] * m[14] - (double)m[0] * m[10] * m[13] - (double)m[8] * m[1] * m[14] +
              (double)m[8] * m[2] * m[13] + (double)m[12] * m[1] * m[10] - (double)m[12] * m[2] * m[9];
    inv[2] = (double)m[1] * m[6] * m[15] - (double)m[1] * m[7] * m[14] - (double)m[5] * m[2] * m[15] +
             (double)m[5] * m[3] * m[14] + (double)m[13] * m[2] * m[7] - (double)m[13] * m[3] * m[6];
    inv[6] = -(double)m[0] * m[6] * m[15] + (double)m[0] * m[7] * m[14] + (double)m[4] * m[2] * m[15] -
             (double)m[4] * m[3] * m[14] - (double)m[12] * m[2] * m[7] + (double)m[12] * m[3] * m[6];
    inv[10] = (double)m[0] * m[5] * m[15] - (double)m[0] * m[7] * m[13] - (double)m[4] * m[1] * m[15] +
              (double)m[4] * m[3] * m[13] + (double)m[12] * m[1] * m[7] - (double)m[12] * m[3] * m[5];
    inv[14] = -(double)m[0] * m[5] * m[14] + (double)m[0] * m[6] * m[13] + (double)m[4] * m[1] * m[14] -
              (double)m[4] * m[2] * m[13] - (double)m[12] * m[1] * m[6] + (double)m[12] * m[2] * m[5];
    inv[3] = -(double)m[1] * m[6] * m[11] + (double)m[1] * m[7] * m[10] + (double)m[5] * m[2] * m[11] -
             (double)m[5] * m[3] * m[10] - (double)m[9] * m[2] * m[7] + (double)m[9] * m[3] * m[6];
    inv[7] = (double)m[0] * m[6] * m[11] - (double)m[0] * m[7] * m[10] - (double)m[4] * m[2] * m[11] +
             (double)m[4] * m[3] * m[10] + (double)m[8] * m[2] * m[7] - (double)m[8] * m[3] * m[6];
    inv[11] = -(double)m[0] * m[5] * m[11] + (double)m[0] * m[7] * m[9] + (double)m[4] * m[1] * m[11] -
              (double)m[4] * m[3] * m[9] - (double)m[8] * m[1] * m[7] + (double)m[8] * m[3] * m[5];
    inv[15] = (double)m[0] * m[5] * m[10] - (double)m[0] * m[6] * m[9] - (double)m[4] * m[1] * m[10] +
              (double)m[4] * m[2] * m[9] + (double)m[8] * m[1] * m[6] - (double)m[8] * m[2] * m[5];

    // Expands along the first column, reusing four cofactors computed above.
    const double det = (double)m[0] * inv[0] + (double)m[1] * inv[4] + (double)m[2] * inv[8] +
                       (double)m[3] * inv[12];
    // A matrix that flattens space, such as a scaling with a zero factor, has no inverse. Callers
    // must check for null, as pOut has not been written.
    if (det == 0.0 || !std::isfinite(det)) {
        return nullptr;
    }
    const double invDet = 1.0 / det;
    for (int i = 0; i < 16; ++i) {
        // Rounding to single precision happens just once, here.
        pOut->mat[i] = (kmScalar)(inv[i] * invDet);
    }
    return pOut;
}

kmMat4* kmMat4Transpose(kmMat4* pOut, const kmMat4* pIn) {
    // The temporary allows transposing in place; otherwise element 1 would be overwritten by
    // element 4 before it could be moved to 4.
    kmScalar r[16];
    for (int z = 0; z < 4; ++z) {
        for (int x = 0; x < 4; ++x) {
            r[z * 4 + x] = pIn->mat[x * 4 + z];
        }
    }
    std::memcpy(pOut->mat, r, sizeof(r));
    return pOut;
}

kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z) {
    kmMat4Identity(pOut);
    pOut->mat[12] = x;
    pOut->mat[13] = y;
    pOut->mat[14] = z;
    return pOut;
}

kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z) {
    kmMat4Identity(pOut);
    pOut->mat[0] = x;
    pOut->mat[5] = y;
    pOut->mat[10] = z;
    return pOut;
}

// The axis may have any non-zero length because it is normalised first. Each column is the image
// of one coordinate axis under the rotation.
kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians) {
    const kmScalar c = std::cos(radians);
    const kmScalar s = std::sin(radians);
    kmVec3 n;
    kmVec3Normalize(&n, axis);
    const kmScalar t = 1.0f - c;
    kmScalar* m = pOut->mat;
    m[0] = c + n.x * n.x * t;
    m[1] = n.y * n.x * t + n.z * s;
    m[2] = n.z * n.x * t - n.y * s;
    m[3] = 0;
    m[4] = n.x * n.y * t - n.z * s;
    m[5] = c + n.y * n.y * t;
    m[6] = n.z * n.y * t + n.x * s;
    m[7] = 0;
    m[8] = n.x * n.z * t + n.y * s;
    m[9] = n.y * n.z * t - n.x * s;
    m[10] = c + n.z * n.z * t;
    m[11] = 0;
    m[12] = 0;
    m[13] = 0;
    m[14] = 0;
    m[15] = 1;
    return pOut;
}

// Positive angles turn x towards y: a quarter turn takes (1, 0, 0) to (0, 1, 0).
kmMat4* kmMat4RotationZ(kmMat4* pOut, kmScalar radians) {
    const kmVec3 axis = {0, 0, 1};
    return kmMat4RotationAxisAngle(pOut, &axis, radians);
}

kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear,
                                    kmScalar zFar) {
    // fovY is the full vertical angle in degrees; it is halved and converted to radians. An angle
    // of 90 becomes about 0.785, whose cotangent is 1.
    const kmScalar r = fovY / 2.0f * 0.01745329252f;
    const kmScalar deltaZ = zFar - zNear;
    const kmScalar s = std::sin(r);
    // These are the three divisors below, tested before pOut is touched.
    if (deltaZ == 0.0f || s == 0.0f || aspect == 0.0f) {
        return nullptr;
    }
    const kmScalar cotangent = std::cos(r) / s;
    kmMat4Identity(pOut);
    pOut->mat[0] = cotangent / aspect;
    pOut->mat[5] = cotangent;
    pOut->mat[10] = -(zFar + zNear) / deltaZ;
    // Copies -z into w, so the later divide by w shrinks distant points; the view looks down
    // negative z. With near 1 and far 3, elements 10 and 14 are -2 and -3, so z of -1 maps to -1
    // and z of -3 to 3 / 3 = 1.
    pOut->mat[11] = -1;
    pOut->mat[14] = -2 * zNear * zFar / deltaZ;
    // Clears the identity's 1, which would otherwise be added to w.
    pOut->mat[15] = 0;
    return pOut;
}

// Maps the box to -1 to 1 on each axis by a scale and an offset. With left 0 and right 480, x is
// scaled by 2 / 480 and shifted by -1, so 0 gives -1 and 480 gives 1. Each pair of bounds must
// differ, as their difference is a divisor.
kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom,
                                     kmScalar top, kmScalar nearVal, kmScalar farVal) {
    kmMat4Identity(pOut);
    pOut->mat[0] = 2 / (right - left);
    pOut->mat[5] = 2 / (top - bottom);
    pOut->mat[10] = -2 / (farVal - nearVal);
    pOut->mat[12] = -((right + left) / (right - left));
    pOut->mat[13] = -((top + bottom) / (top - bottom));
    pOut->mat[14] = -((farVal + nearVal) / (farVal - nearVal));
    return pOut;
}

// Needs an eye distinct from the centre and an up vector not parallel to the line of sight, or no
// sideways direction can be derived.
kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp) {
    kmVec3 f;
    kmVec3Subtract(&f, pCenter, pEye);
    kmVec3Normalize(&f, &f);
    kmVec3 up;
    kmVec3Normalize(&up, pUp);
    kmVec3 s;
    kmVec3Cross(&s, &f, &up);
    // Needed because up is seldom exactly perpendicular to f, which leaves the cross product
    // shorter than 1. The next cross product takes two perpendicular unit vectors, so u needs no
    // scaling.
    kmVec3Normalize(&s, &s);
    kmVec3 u;
    kmVec3Cross(&u, &s, &f);

    kmMat4 m;
    kmMat4Identity(&m);
    // The axes go into rows, not columns, which gives the inverse of the camera's rotation. f is
    // negated so that what lies ahead ends up at negative z.
    m.mat[0] = s.x;
    m.mat[4] = s.y;
    m.mat[8] = s.z;
    m.mat[1] = u.x;
    m.mat[5] = u.y;
    m.mat[9] = u.z;
    m.mat[2] = -f.x;
    m.mat[6] = -f.y;
    m.mat[10] = -f.z;

    kmMat4 translate;
    kmMat4Translation(&translate, -pEye->x, -pEye->y, -pEye->z);
    // The translation acts first, moving the eye to the origin before the rotation. With the eye
    // at (0, 0, 5) looking at the origin, the origin lands at (0, 0, -5).
    return kmMat4Multiply(pOut, &m, &translate);
}

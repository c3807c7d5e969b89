// CCCamera.cpp: the node camera's look-at transform.
#include "nodes/CCCamera.h"

#include <cfloat>
#include <cstdio>

#include "math/MatrixStack.h"

// Holds an eye point, a centre and an up vector and turns them into a look-at matrix for drawing.
// The setters only store values and mark the matrix stale; the next locate rebuilds it once,
// however many setters ran before it, then multiplies it in. restore returns to the default view.
CCCamera::CCCamera() : m_uRebuildCount(0) { init(); }

CCCamera::~CCCamera() = default;

const char* CCCamera::description() {
    // Room for three of the longest floats "%.2f" writes (-FLT_MAX is 43
    // characters), so that no centre a script sets is cut off.
    char buffer[192];
    snprintf(buffer, sizeof(buffer), "<CCCamera | center = (%.2f,%.2f,%.2f)>", m_fCenterX, m_fCenterY,
             m_fCenterZ);
    // The member keeps the text alive after the local buffer is gone; the next call overwrites it.
    m_sDescription = buffer;
    return m_sDescription.c_str();
}

void CCCamera::init() { restore(); }

void CCCamera::restore() {
    m_fEyeX = m_fEyeY = 0.0f;
    m_fEyeZ = getZEye();
    m_fCenterX = m_fCenterY = m_fCenterZ = 0.0f;
    m_fUpX = 0.0f;
    m_fUpY = 1.0f;
    m_fUpZ = 0.0f;
    // Clearing the flag with the identity in place makes the next locate skip the rebuild, so the
    // default view leaves the current matrix unchanged.
    kmMat4Identity(&m_lookupMatrix);
    m_bDirty = false;
}

void CCCamera::locate() {
    if (m_bDirty) {
        kmVec3 eye, center, up;
        kmVec3Fill(&eye, m_fEyeX, m_fEyeY, m_fEyeZ);
        kmVec3Fill(&center, m_fCenterX, m_fCenterY, m_fCenterZ);
        kmVec3Fill(&up, m_fUpX, m_fUpY, m_fUpZ);
        kmMat4LookAt(&m_lookupMatrix, &eye, &center, &up);
        m_bDirty = false;
        ++m_uRebuildCount;
    }
    // Multiplies into the top of whichever stack is current, so a caller that wants the old matrix
    // back pushes first.
    kmGLMultMatrix(&m_lookupMatrix);
}

// Tiny but not zero: with the eye exactly on the default centre there would be no viewing
// direction.
float CCCamera::getZEye() { return FLT_EPSILON; }

void CCCamera::setEyeXYZ(float fEyeX, float fEyeY, float fEyeZ) {
    m_fEyeX = fEyeX;
    m_fEyeY = fEyeY;
    m_fEyeZ = fEyeZ;
    m_bDirty = true;
}

void CCCamera::setCenterXYZ(float fCenterX, float fCenterY, float fCenterZ) {
    m_fCenterX = fCenterX;
    m_fCenterY = fCenterY;
    m_fCenterZ = fCenterZ;
    m_bDirty = true;
}

void CCCamera::setUpXYZ(float fUpX, float fUpY, float fUpZ) {
    m_fUpX = fUpX;
    m_fUpY = fUpY;
    m_fUpZ = fUpZ;
    m_bDirty = true;
}

void CCCamera::getEyeXYZ(float* pEyeX, float* pEyeY, float* pEyeZ) {
    // A null pointer skips that component.
    if (pEyeX) *pEyeX = m_fEyeX;
    if (pEyeY) *pEyeY = m_fEyeY;
    if (pEyeZ) *pEyeZ = m_fEyeZ;
}

void CCCamera::getCenterXYZ(float* pCenterX, float* pCenterY, float* pCenterZ) {
    if (pCenterX) *pCenterX = m_fCenterX;
    if (pCenterY) *pCenterY = m_fCenterY;
    if (pCenterZ) *pCenterZ = m_fCenterZ;
}

void CCCamera::getUpXYZ(float* pUpX, float* pUpY, float* pUpZ) {
    if (pUpX) *pUpX = m_fUpX;
    if (pUpY) *pUpY = m_fUpY;
    if (pUpZ) *pUpZ = m_fUpZ;
}

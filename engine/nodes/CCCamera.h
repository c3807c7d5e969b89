// CCCamera.h: an optional look-at transform that a node applies after its own
// transform when it is drawn (camera actions change it).
#ifndef ENGINE_NODES_CCCAMERA_H
#define ENGINE_NODES_CCCAMERA_H

#include <string>

#include "base/CCObject.h"
#include "math/Matrix4.h"

class CCCamera : public CCObject {
public:
    CCCamera();
    ~CCCamera() override;

    void init();
    const char* description();

    void setDirty(bool bValue) { m_bDirty = bValue; }
    bool isDirty() const { return m_bDirty; }

    // Back to eye (0, 0, FLT_EPSILON), centre (0, 0, 0), up (0, 1, 0).
    void restore();
    // Multiplies the current model-view matrix by the look-at matrix, rebuilt
    // first when eye, centre or up changed.
    void locate();

    void setEyeXYZ(float fEyeX, float fEyeY, float fEyeZ);
    void setCenterXYZ(float fCenterX, float fCenterY, float fCenterZ);
    void setUpXYZ(float fUpX, float fUpY, float fUpZ);
    void getEyeXYZ(float* pEyeX, float* pEyeY, float* pEyeZ);
    void getCenterXYZ(float* pCenterX, float* pCenterY, float* pCenterZ);
    void getUpXYZ(float* pUpX, float* pUpY, float* pUpZ);

    // FLT_EPSILON.
    static float getZEye();

    // How often locate rebuilt the matrix, for tests and diagnostics.
    unsigned int getRebuildCount() const { return m_uRebuildCount; }

protected:
    float m_fEyeX;
    float m_fEyeY;
    float m_fEyeZ;
    float m_fCenterX;
    float m_fCenterY;
    float m_fCenterZ;
    float m_fUpX;
    float m_fUpY;
    float m_fUpZ;
    bool m_bDirty;
    kmMat4 m_lookupMatrix;

private:
    unsigned int m_uRebuildCount;
    std::string m_sDescription;
};

#endif

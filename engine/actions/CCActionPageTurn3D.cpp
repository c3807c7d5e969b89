// CCActionPageTurn3D.cpp: the page curl; every point wraps around a cone whose
// tip sinks below the page and whose opening closes as the page turns.
#include "actions/CCActionPageTurn3D.h"

#include <algorithm>
#include <cmath>

#include "actions/ActionCopy.h"
#include "base/CCCreateHelpers.h"
#include "effects/CCGrid.h"

CCPageTurn3D* CCPageTurn3D::create(float duration, const CCSize& gridSize) {
    CCPageTurn3D* action = new CCPageTurn3D();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, gridSize));
}

CCObject* CCPageTurn3D::copyWithZone(CCZone* pZone) {
    ActionCopyZone<CCPageTurn3D> z(pZone);
    CCGrid3DAction::copyWithZone(z.zone());
    return z.copy();
}

void CCPageTurn3D::update(float time) {
    CCGrid3D* grid = targetGrid();
    if (grid == nullptr) return;
    const float tt = std::max(0.0f, time - 0.25f);
    const float deltaAy = tt * tt * 500;
    const float ay = -100 - deltaAy;
    // An overshooting ease runs the turn slightly before its start: the page
    // lies flat there, as at the start (the root of a negative time is NaN).
    const float deltaTheta = -1.5707964f * sqrtf(time > 0 ? time : 0);
    const float theta = 1.5707964f + deltaTheta;
    const float sinTheta = sinf(theta);
    const float cosTheta = cosf(theta);

    const unsigned int w = static_cast<unsigned int>(m_sGridSize.width);
    const unsigned int h = static_cast<unsigned int>(m_sGridSize.height);
    for (unsigned int i = 0; i <= w; ++i) {
        for (unsigned int j = 0; j <= h; ++j) {
            ccVertex3F p = grid->originalVertexAt(i, j);
            const float R = sqrtf(p.x * p.x + (p.y - ay) * (p.y - ay));
            if (sinTheta == 0 || R == 0) {
                // The page lies flat against the cone's axis at the very end;
                // the general formula would divide by zero there.
                grid->vertexAt(i, j) = vertex3(0, R + ay, 0.5f);
                continue;
            }
            const float r = R * sinTheta;
            const float alpha = asinf(p.x / R);
            const float beta = alpha / sinTheta;
            const float cosBeta = cosf(beta);
            p.x = static_cast<double>(beta) <= M_PI ? r * sinf(beta) : 0;
            p.y = R + ay - (r * (1 - cosBeta) * sinTheta);
            p.z = (r * (1 - cosBeta) * cosTheta) / 7;
            if (p.z < 0.5f) p.z = 0.5f;
            grid->vertexAt(i, j) = p;
        }
    }
}

#include "armature/display/CCDecorativeDisplay.h"

#include "armature/datas/CCDatas.h"
#include "armature/physics/CCColliderDetector.h"
#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"
#include "nodes/CCNode.h"

namespace {

// Lets go of a display node. Nested armatures and particle systems are
// advanced by their host, yet their init registered a per-frame update, and
// the scheduler holds what it updates: that entry would keep the node (a
// nested armature with all its bones) for good once its display lets go of
// it. A node a script has put into a tree of its own keeps its update.
void releaseDisplay(CCNode* display) {
    if (display == nullptr) return;
    if (!display->isRunning() && display->getParent() == nullptr) display->unscheduleUpdate();
    display->release();
}

}  // namespace

CCDecorativeDisplay* CCDecorativeDisplay::create() {
    CCDecorativeDisplay* display = new CCDecorativeDisplay();
    return autoreleasedOrDeleted(display, display->init());
}

CCDecorativeDisplay::CCDecorativeDisplay()
    : m_pDisplay(nullptr), m_pDisplayData(nullptr), m_pColliderDetector(nullptr) {}

CCDecorativeDisplay::~CCDecorativeDisplay() {
    CC_SAFE_RELEASE(m_pDisplayData);
    releaseDisplay(m_pDisplay);
    CC_SAFE_RELEASE(m_pColliderDetector);
}

void CCDecorativeDisplay::setDisplay(CCNode* display) {
    if (display == m_pDisplay) return;
    CC_SAFE_RETAIN(display);
    releaseDisplay(m_pDisplay);
    m_pDisplay = display;
}

void CCDecorativeDisplay::setDisplayData(CCDisplayData* data) {
    if (data == m_pDisplayData) return;
    CC_SAFE_RETAIN(data);
    CC_SAFE_RELEASE(m_pDisplayData);
    m_pDisplayData = data;
}

void CCDecorativeDisplay::setColliderDetector(CCColliderDetector* detector) {
    if (detector == m_pColliderDetector) return;
    CC_SAFE_RETAIN(detector);
    CC_SAFE_RELEASE(m_pColliderDetector);
    m_pColliderDetector = detector;
}

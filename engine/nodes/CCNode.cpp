// CCNode.cpp: the scene-graph node: properties, children, transforms, visit,
// life cycle, script hooks and the action, scheduling and component entry points.
#include "nodes/CCNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "base/CCArray.h"
#include "base/CCPointExtension.h"
#include "base/ccMacros.h"
#include "director/CCDirector.h"
#include "effects/CCGrid.h"
#include "input/CCTouch.h"
#include "layers_scenes/CCScene.h"
#include "layers_scenes/CCTransition.h"
#include "math/MatrixStack.h"
#include "nodes/CCCamera.h"
#include "nodes/CCComponent.h"
#include "nodes/CCComponentContainer.h"
#include "scheduler/CCScheduler.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccQuadQueue.h"

namespace {

// Handed out by addChild and reorderChild; shared by all nodes.
unsigned int s_globalOrderOfArrival = 1;

// A scene on the stage without a parent (the running scene, or one a
// transition shows), or one on the director's scene stack, has its place: a
// child as well, it would enter twice and be cleaned up with its parent while
// the director still holds it.
bool isDirectorsScene(CCNode* node) {
    CCScene* scene = dynamic_cast<CCScene*>(node);
    if (scene == nullptr || scene->getParent() != nullptr) return false;
    if (scene->isRunning()) return true;
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    return director != nullptr && director->isSceneInStack(scene);
}

// Whether a transition draws (through transitions it shows too) a scene that has
// its place already: one the director shows or holds, or the would-be parent
// or one of its ancestors. As a child it would enter a scene that is on the
// stage or the stack once more, or draw the node it hangs from, which draws
// it again, without end.
bool transitionDrawsPlacedScene(CCTransitionScene* transition, CCNode* parent) {
    std::vector<CCScene*> drawn;
    // Bounded: a transition of transitions ends on a plain scene, but a scene
    // drawn twice is looked at once.
    std::vector<CCTransitionScene*> walk{transition};
    for (size_t i = 0; i < walk.size() && i < 256; ++i) {
        for (CCScene* scene : {walk[i]->getInScene(), walk[i]->getOutScene()}) {
            if (scene == nullptr || std::find(drawn.begin(), drawn.end(), scene) != drawn.end()) continue;
            drawn.push_back(scene);
            if (CCTransitionScene* inner = dynamic_cast<CCTransitionScene*>(scene)) walk.push_back(inner);
        }
    }
    for (CCScene* scene : drawn) {
        if (isDirectorsScene(scene)) return true;
        for (CCNode* ancestor = parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
            if (ancestor == scene) return true;
        }
    }
    return false;
}

// The same for every transition in the subtree a child brings along: a node
// that holds a transition, added under a scene the transition draws, would draw
// it without end all the same. Gives the transition that would, or null.
CCTransitionScene* placedTransitionIn(CCNode* child, CCNode* parent) {
    CCTransitionScene* transition = dynamic_cast<CCTransitionScene*>(child);
    if (transition != nullptr && transitionDrawsPlacedScene(transition, parent)) return transition;
    CCArray* children = child->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        if (CCTransitionScene* placed = placedTransitionIn(static_cast<CCNode*>(children->objectAtIndex(i)), parent)) {
            return placed;
        }
    }
    return nullptr;
}

// The children at the start of a walk, each held for the walk, so that handlers
// run by the walk may add, remove or release any of them.
class ChildrenSnapshot {
public:
    explicit ChildrenSnapshot(CCArray* children) {
        if (!children) {
            return;
        }
        ccArray* data = children->data;
        m_nodes.reserve(data->num);
        for (unsigned int i = 0; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            if (!child) {
                break;  // walks stop at a null element
            }
            child->retain();
            m_nodes.push_back(child);
        }
    }
    ~ChildrenSnapshot() {
        for (CCNode* child : m_nodes) {
            child->release();
        }
    }
    ChildrenSnapshot(const ChildrenSnapshot&) = delete;
    ChildrenSnapshot& operator=(const ChildrenSnapshot&) = delete;

    const std::vector<CCNode*>& nodes() const { return m_nodes; }

private:
    std::vector<CCNode*> m_nodes;
};

}  // namespace

CCNode::CCNode()
    : m_fRotationX(0.0f),
      m_fRotationY(0.0f),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_fVertexZ(0.0f),
      m_obPosition(CCPointZero),
      m_fSkewX(0.0f),
      m_fSkewY(0.0f),
      m_obAnchorPointInPoints(CCPointZero),
      m_obAnchorPoint(CCPointZero),
      m_obContentSize(CCSizeZero),
      m_sAdditionalTransform(CCAffineTransformMakeIdentity()),
      m_sTransform(CCAffineTransformMakeIdentity()),
      m_sInverse(CCAffineTransformMakeIdentity()),
      m_pCamera(nullptr),
      m_pGrid(nullptr),
      m_nZOrder(0),
      m_pChildren(nullptr),
      m_pParent(nullptr),
      m_nTag(kCCNodeTagInvalid),
      m_pUserData(nullptr),
      m_pUserObject(nullptr),
      m_pShaderProgram(nullptr),
      m_eGLServerState(0),
      m_uOrderOfArrival(0),
      m_pScheduler(nullptr),
      m_pActionManager(nullptr),
      m_bTransformDirty(true),
      m_bInverseDirty(true),
      m_bAdditionalTransformDirty(false),
      m_bVisible(true),
      m_bIgnoreAnchorPointForPosition(false),
      m_bReorderChildDirty(false),
      m_nScriptHandler(0),
      m_nUpdateScriptHandler(0),
      m_eScriptType(kScriptTypeNone),
      m_pComponentContainer(nullptr),
      m_pDrawingOwner(nullptr) {
    CCDirector* director = CCDirector::sharedDirector();
    m_pActionManager = director->getActionManager();
    CC_SAFE_RETAIN(m_pActionManager);
    m_pScheduler = director->getScheduler();
    CC_SAFE_RETAIN(m_pScheduler);

    // Fixed here: a node made before an engine is installed never reports events.
    m_eScriptType = CCScriptEngineManager::sharedManager()->getScriptType();
    m_pComponentContainer = new CCComponentContainer(this);
}

CCNode::~CCNode() {
    unregisterScriptHandler();
    if (m_nUpdateScriptHandler) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->removeScriptHandler(m_nUpdateScriptHandler);
        }
        m_nUpdateScriptHandler = 0;
    }

    // Components go first: removing them unschedules the node's update, which
    // needs the scheduler.
    if (m_pComponentContainer) {
        m_pComponentContainer->removeAll();
        delete m_pComponentContainer;
        m_pComponentContainer = nullptr;
    }

    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pCamera);
    CC_SAFE_RELEASE(m_pGrid);
    CC_SAFE_RELEASE_NULL(m_pShaderProgram);
    CC_SAFE_RELEASE(m_pUserObject);

    if (m_pChildren && m_pChildren->count() > 0) {
        ccArray* data = m_pChildren->data;
        for (unsigned int i = 0; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            if (child) {
                child->m_pParent = nullptr;
            }
        }
    }
    CC_SAFE_RELEASE(m_pChildren);
}

CCNode* CCNode::create() {
    CCNode* ret = new CCNode();
    if (ret->init()) {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

bool CCNode::init() { return true; }

const char* CCNode::description() {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "<CCNode | Tag = %d>", m_nTag);
    m_sDescription = buffer;
    return m_sDescription.c_str();
}

float CCNode::getSkewX() { return m_fSkewX; }

void CCNode::setSkewX(float newSkewX) {
    m_fSkewX = newSkewX;
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getSkewY() { return m_fSkewY; }

void CCNode::setSkewY(float newSkewY) {
    m_fSkewY = newSkewY;
    m_bTransformDirty = m_bInverseDirty = true;
}

int CCNode::getZOrder() { return m_nZOrder; }

void CCNode::_setZOrder(int z) { m_nZOrder = z; }

void CCNode::setZOrder(int z) {
    _setZOrder(z);
    if (m_pParent) {
        m_pParent->reorderChild(this, z);
    }
}

float CCNode::getVertexZ() { return m_fVertexZ; }

void CCNode::setVertexZ(float var) { m_fVertexZ = var; }

float CCNode::getRotation() { return m_fRotationX; }

void CCNode::setRotation(float newRotation) {
    m_fRotationX = m_fRotationY = newRotation;
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getRotationX() { return m_fRotationX; }

void CCNode::setRotationX(float fRotationX) {
    m_fRotationX = fRotationX;
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getRotationY() { return m_fRotationY; }

void CCNode::setRotationY(float fRotationY) {
    m_fRotationY = fRotationY;
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getScale() { return m_fScaleX; }

void CCNode::setScale(float scale) {
    m_fScaleX = m_fScaleY = scale;
    m_bTransformDirty = m_bInverseDirty = true;
}

void CCNode::setScale(float fScaleX, float fScaleY) {
    m_fScaleX = fScaleX;
    m_fScaleY = fScaleY;
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getScaleX() { return m_fScaleX; }

void CCNode::setScaleX(float newScaleX) {
    m_fScaleX = newScaleX;
    m_bTransformDirty = m_bInverseDirty = true;
}

float CCNode::getScaleY() { return m_fScaleY; }

void CCNode::setScaleY(float newScaleY) {
    m_fScaleY = newScaleY;
    m_bTransformDirty = m_bInverseDirty = true;
}

const CCPoint& CCNode::getPosition() { return m_obPosition; }

void CCNode::setPosition(const CCPoint& newPosition) {
    m_obPosition = newPosition;
    m_bTransformDirty = m_bInverseDirty = true;
}

void CCNode::getPosition(float* x, float* y) {
    if (x) {
        *x = m_obPosition.x;
    }
    if (y) {
        *y = m_obPosition.y;
    }
}

void CCNode::setPosition(float x, float y) { setPosition(CCPoint(x, y)); }

float CCNode::getPositionX() { return m_obPosition.x; }

float CCNode::getPositionY() { return m_obPosition.y; }

void CCNode::setPositionX(float x) { setPosition(CCPoint(x, m_obPosition.y)); }

void CCNode::setPositionY(float y) { setPosition(CCPoint(m_obPosition.x, y)); }

CCArray* CCNode::getChildren() { return m_pChildren; }

unsigned int CCNode::getChildrenCount() const { return m_pChildren ? m_pChildren->count() : 0; }

CCCamera* CCNode::getCamera() {
    if (!m_pCamera) {
        m_pCamera = new CCCamera();
    }
    return m_pCamera;
}

CCGridBase* CCNode::getGrid() { return m_pGrid; }

void CCNode::setGrid(CCGridBase* pGrid) {
    CC_SAFE_RETAIN(pGrid);
    CC_SAFE_RELEASE(m_pGrid);
    m_pGrid = pGrid;
}

CCGridBase* CCNode::beginGridCapture() {
    if (m_pGrid == nullptr || !m_pGrid->isActive()) return nullptr;
    m_pGrid->retain();
    m_pGrid->beforeDraw();
    return m_pGrid;
}

CCGridBase* CCNode::beginGridCaptureInPlace() {
    CCGridBase* captured = beginGridCapture();
    if (captured != nullptr) transformAncestors();
    return captured;
}

void CCNode::endGridCapture(CCGridBase* captured) {
    if (captured == nullptr) return;
    captured->afterDraw(this);
    captured->release();
}

const CCPoint& CCNode::getAnchorPointInPoints() { return m_obAnchorPointInPoints; }

const CCPoint& CCNode::getAnchorPoint() { return m_obAnchorPoint; }

void CCNode::setAnchorPoint(const CCPoint& point) {
    if (!point.equals(m_obAnchorPoint)) {
        m_obAnchorPoint = point;
        m_obAnchorPointInPoints =
            CCPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
        m_bTransformDirty = m_bInverseDirty = true;
    }
}

const CCSize& CCNode::getContentSize() { return m_obContentSize; }

void CCNode::setContentSize(const CCSize& size) {
    if (!size.equals(m_obContentSize)) {
        m_obContentSize = size;
        m_obAnchorPointInPoints =
            CCPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
        m_bTransformDirty = m_bInverseDirty = true;
    }
}

bool CCNode::isVisible() { return m_bVisible; }

void CCNode::setVisible(bool var) { m_bVisible = var; }

bool CCNode::isRunning() { return m_stage.isRunning(); }

CCNode* CCNode::getParent() { return m_pParent; }

void CCNode::setParent(CCNode* var) { m_pParent = var; }

bool CCNode::isIgnoreAnchorPointForPosition() { return m_bIgnoreAnchorPointForPosition; }

void CCNode::ignoreAnchorPointForPosition(bool newValue) {
    if (newValue != m_bIgnoreAnchorPointForPosition) {
        m_bIgnoreAnchorPointForPosition = newValue;
        m_bTransformDirty = m_bInverseDirty = true;
    }
}

int CCNode::getTag() const { return m_nTag; }

void CCNode::setTag(int var) { m_nTag = var; }

void* CCNode::getUserData() { return m_pUserData; }

void CCNode::setUserData(void* var) { m_pUserData = var; }

unsigned int CCNode::getOrderOfArrival() { return m_uOrderOfArrival; }

void CCNode::setOrderOfArrival(unsigned int uOrderOfArrival) { m_uOrderOfArrival = uOrderOfArrival; }

unsigned int CCNode::getGLServerState() { return m_eGLServerState; }

void CCNode::setGLServerState(unsigned int glServerState) { m_eGLServerState = glServerState; }

CCObject* CCNode::getUserObject() { return m_pUserObject; }

void CCNode::setUserObject(CCObject* pUserObject) {
    CC_SAFE_RETAIN(pUserObject);
    CC_SAFE_RELEASE(m_pUserObject);
    m_pUserObject = pUserObject;
}

CCGLProgram* CCNode::getShaderProgram() { return m_pShaderProgram; }

void CCNode::setShaderProgram(CCGLProgram* pShaderProgram) {
    CC_SAFE_RETAIN(pShaderProgram);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = pShaderProgram;
}

CCRect CCNode::boundingBox() {
    CCRect rect(0, 0, m_obContentSize.width, m_obContentSize.height);
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

bool CCNode::drawsNode(CCNode* from, CCNode* target) {
    std::vector<CCNode*> pending{from};
    std::unordered_set<CCNode*> seen;
    while (!pending.empty()) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (node == target) return true;
        if (!seen.insert(node).second) continue;
        if (CCArray* children = node->getChildren()) {
            for (unsigned int i = 0; i < children->count(); ++i)
                pending.push_back(static_cast<CCNode*>(children->objectAtIndex(i)));
        }
        if (CCNode* owned = node->getOwnedDrawing()) pending.push_back(owned);
    }
    return false;
}

CCNode* CCNode::getChildByTag(int aTag) {
    if (m_pChildren && m_pChildren->count() > 0) {
        ccArray* data = m_pChildren->data;
        for (unsigned int i = 0; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            if (child && child->m_nTag == aTag) {
                return child;
            }
        }
    }
    return nullptr;
}

void CCNode::childrenAlloc() {
    m_pChildren = CCArray::createWithCapacity(4);
    m_pChildren->retain();
}

void CCNode::addChild(CCNode* child, int zOrder, int tag) {
    if (child == nullptr) {
        CCLogCall("CCNode::addChild: the child is null");
        return;
    }
    if (child->m_pParent != nullptr) {
        CCLog("CCNode::addChild: the child already has a parent");
        return;
    }
    // Its owner enters, runs and draws it: a parent would do so again.
    if (child->m_pDrawingOwner != nullptr) {
        CCLogCall("CCNode::addChild: the child is the stencil of a clipping node (setStencil(nil) there first)");
        return;
    }
    CCNode* root = this;
    for (CCNode* ancestor = this; ancestor; ancestor = ancestor->m_pParent) {
        if (ancestor == child) {
            CCLog("CCNode::addChild: a node cannot be its own descendant");
            return;
        }
        root = ancestor;
    }
    // A clipping node's stencil has no parent, so the walk up ends at it: a
    // child whose tree holds the clipping node of that stencil would then draw
    // itself without end. Only a tree topped by an owned drawing can close that
    // loop, so no other addChild walks the child's tree.
    if (root->m_pDrawingOwner != nullptr && drawsNode(child, root)) {
        CCLogCall("CCNode::addChild: the child holds a clipping node whose stencil holds the parent, which would "
                  "draw itself without end");
        return;
    }
    if (isDirectorsScene(child)) {
        CCLogCall("CCNode::addChild: the child is a scene the director shows or holds on its scene stack");
        return;
    }
    if (CCTransitionScene* placed = placedTransitionIn(child, this)) {
        CCLogCall(placed == child ? "CCNode::addChild: the child is a transition whose scenes the director shows or "
                                    "holds on its scene stack, or hold the parent"
                                  : "CCNode::addChild: the child holds a transition whose scenes the director shows "
                                    "or holds on its scene stack, or hold the parent");
        return;
    }

    if (!m_pChildren) {
        childrenAlloc();
    }
    insertChild(child, zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    if (m_stage.isRunning()) {
        // Its enter handler may have taken it off again (and released it):
        // then it exited already, and its enter has no end to finish.
        child->retain();
        if (enterChild(child) && child->m_pParent == this && child->isRunning()) {
            child->onEnterTransitionDidFinish();
        }
        child->release();
    }
}

void CCNode::addChild(CCNode* child, int zOrder) {
    if (!child) {
        CCLogCall("CCNode::addChild: the child is null");
        return;
    }
    addChild(child, zOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child) {
    if (!child) {
        CCLogCall("CCNode::addChild: the child is null");
        return;
    }
    addChild(child, child->m_nZOrder, child->m_nTag);
}

void CCNode::insertChild(CCNode* child, int z) {
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->_setZOrder(z);
}

void CCNode::removeFromParent() { removeFromParentAndCleanup(true); }

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent != nullptr) {
        m_pParent->removeChild(this, cleanup);
    }
}

void CCNode::removeChild(CCNode* child) { removeChild(child, true); }

void CCNode::removeChild(CCNode* child, bool cleanup) {
    if (m_pChildren == nullptr || child == nullptr) {
        return;
    }
    if (m_pChildren->containsObject(child)) {
        detachChild(child, cleanup);
    }
}

void CCNode::removeChildByTag(int tag) { removeChildByTag(tag, true); }

void CCNode::removeChildByTag(int tag, bool cleanup) {
    CCNode* child = getChildByTag(tag);
    if (child) {
        removeChild(child, cleanup);
    }
}

void CCNode::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!m_pChildren || m_pChildren->count() == 0) {
        return;
    }
    // The children leave the list before their handlers run: a handler that
    // removes a sibling, itself, or releases one finds nothing left to detach,
    // and children it adds stay. This node is held too: a handler may take it
    // off the stage, dropping its last other reference.
    const bool hold = retainCount() > 0;
    if (hold) retain();
    ChildrenSnapshot snapshot(m_pChildren);
    m_pChildren->removeAllObjects();
    for (CCNode* child : snapshot.nodes()) {
        if (child->m_pParent != this) {
            continue;
        }
        leaveStage(child, true);
        if (cleanup) {
            cleanupAfterExit(child);
        }
        child->setParent(nullptr);
    }
    if (hold) release();
}

void CCNode::detachChild(CCNode* child, bool doCleanup) {
    // Held for the detach: an exit or cleanup handler may release the child. It
    // leaves the list first, so a handler that removes it again finds nothing.
    child->retain();
    m_pChildren->removeObject(child);
    // A child that entered exits, and one whose enter is under way exits once
    // that enter is over. While this node runs, every child entered; while its
    // enter or exit is under way, one that a handler added has not entered,
    // and one that entered still runs though this node does not.
    leaveStage(child, true);
    if (doCleanup) {
        cleanupAfterExit(child);
    }
    if (child->m_pParent == this) {
        child->setParent(nullptr);
    }
    child->release();
}

void CCNode::reorderChild(CCNode* child, int zOrder) {
    if (!child) {
        return;
    }
    m_bReorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(zOrder);
}

void CCNode::sortAllChildren() {
    if (!m_bReorderChildDirty || !m_pChildren) {
        return;
    }
    // Insertion sort: stable, and cheap on the nearly sorted lists of real scenes.
    const int length = (int)m_pChildren->data->num;
    CCNode** x = reinterpret_cast<CCNode**>(m_pChildren->data->arr);
    for (int i = 1; i < length; ++i) {
        CCNode* tempItem = x[i];
        int j = i - 1;
        while (j >= 0 && (tempItem->m_nZOrder < x[j]->m_nZOrder ||
                          (tempItem->m_nZOrder == x[j]->m_nZOrder &&
                           tempItem->m_uOrderOfArrival < x[j]->m_uOrderOfArrival))) {
            x[j + 1] = x[j];
            j = j - 1;
        }
        x[j + 1] = tempItem;
    }
    m_bReorderChildDirty = false;
}

void CCNode::draw() {}

void CCNode::visit() {
    if (!m_bVisible) {
        return;
    }
    ccQuadQueueVisitScope drawScope;
    kmGLPushMatrix();
    CCGridBase* captured = beginGridCapture();
    transform();

    unsigned int i = 0;
    if (m_pChildren && m_pChildren->count() > 0) {
        sortAllChildren();
        // The list is re-read every round: a child's visit may change it.
        ccArray* data = m_pChildren->data;
        for (; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            if (child && child->m_nZOrder < 0) {
                child->visit();
            } else {
                break;
            }
        }
        draw();
        for (; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            if (child) {
                child->visit();
            }
        }
    } else {
        draw();
    }

    // Siblings added from now on sort after this one among equal z.
    m_uOrderOfArrival = 0;

    endGridCapture(captured);
    kmGLPopMatrix();
}

void CCNode::transformAncestors() {
    if (m_pParent != nullptr) {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

void CCNode::transform() {
    kmMat4 transform4x4;
    const CCAffineTransform tmpAffine = nodeToParentTransform();
    CCAffineTransformToGLMatrix(tmpAffine, transform4x4.mat);
    transform4x4.mat[14] = m_fVertexZ;
    kmGLMultMatrix(&transform4x4);

    // An active grid applies the camera itself, to the captured picture.
    if (m_pCamera != nullptr && !(m_pGrid != nullptr && m_pGrid->isActive())) {
        const bool translate = m_obAnchorPointInPoints.x != 0.0f || m_obAnchorPointInPoints.y != 0.0f;
        if (translate) {
            kmGLTranslatef(m_obAnchorPointInPoints.x, m_obAnchorPointInPoints.y, 0);
        }
        m_pCamera->locate();
        if (translate) {
            kmGLTranslatef(-m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y, 0);
        }
    }
}

void CCNode::onEnter() { enterNode(); }

bool CCNode::enterNode() {
    // Held: a handler below may take it off the stage, dropping its last owner.
    retain();
    const unsigned int turn = m_stage.beginEnter();
    {
        ChildrenSnapshot children(m_pChildren);
        for (CCNode* child : children.nodes()) {
            // Entered again meanwhile: that enter entered the rest.
            if (!m_stage.isCurrent(turn)) break;
            if (child->m_pParent == this) enterChild(child);
        }
    }
    bool entered = m_stage.isCurrent(turn);
    if (entered) {
        m_stage.finishEnter();
        resumeSchedulerAndActions();
        if (m_eScriptType != kScriptTypeNone) {
            if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
                engine->executeNodeEvent(this, kCCNodeOnEnter);
            }
        }
        // Its enter handler may have exited it, or taken it off and put it
        // back: that later enter is the one that counts.
        entered = m_stage.isCurrent(turn) && m_stage.isRunning();
    }
    bool startExit = false;
    if (m_stage.takeExitDue(&startExit)) {
        // Taken off the stage while it entered (a handler below removed it or
        // an ancestor, or exited its scene): its enter is over, so it leaves,
        // exit first, then the cleanup its removal asked for.
        if (entered) {
            leaveStage(this, startExit);
            entered = false;
        }
    }
    release();
    return entered;
}

bool CCNode::enterChild(CCNode* child) {
    if (child->m_stage.isRunning()) {
        // It has not exited yet (this node is entered again in the middle of
        // its exit), or a script entered it before it was added.
        return false;
    }
    if (child->m_stage.isEntering()) {
        // Taken off the stage in the middle of its enter and put back: that
        // enter, still under way, finishes it here.
        child->m_stage.dropDueWork();
        return false;
    }
    child->onEnter();
    return true;
}

void CCNode::leaveStage(CCNode* node, bool startExit) {
    if (node->m_stage.isRunning()) {
        if (startExit) node->onExitTransitionDidStart();
        // Its exit-start handler may have exited it by its own call.
        if (node->m_stage.isRunning()) node->onExit();
    } else if (node->m_stage.isEntering()) {
        node->m_stage.oweExit(startExit);
    }
}

void CCNode::cleanupAfterExit(CCNode* node) {
    if (node->m_stage.exitPending()) {
        node->m_stage.oweCleanup();
    } else {
        node->cleanup();
    }
}

void CCNode::onEnterTransitionDidFinish() {
    ChildrenSnapshot children(m_pChildren);
    for (CCNode* child : children.nodes()) {
        if (child->m_pParent == this) {
            child->onEnterTransitionDidFinish();
        }
    }
    if (m_eScriptType == kScriptTypeOther) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeNodeEvent(this, kCCNodeOnEnterTransitionFinish);
        }
    }
}

void CCNode::onExitTransitionDidStart() {
    ChildrenSnapshot children(m_pChildren);
    for (CCNode* child : children.nodes()) {
        if (child->m_pParent == this) {
            child->onExitTransitionDidStart();
        }
    }
    if (m_eScriptType == kScriptTypeOther) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeNodeEvent(this, kCCNodeOnExitTransitionStart);
        }
    }
}

void CCNode::onExit() {
    // Held: an exit handler may release this node's last owner.
    retain();
    const unsigned int turn = m_stage.beginExit();
    pauseSchedulerAndActions();
    if (m_eScriptType != kScriptTypeNone) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeNodeEvent(this, kCCNodeOnExit);
        }
    }
    {
        // A child the exit handler added never entered: it does not exit. One
        // whose enter is under way (a handler below it exited this node)
        // exits once that enter is over.
        ChildrenSnapshot children(m_pChildren);
        for (CCNode* child : children.nodes()) {
            // Entered again by a handler of this exit: what has not exited
            // yet runs on with it.
            if (!m_stage.isCurrent(turn)) break;
            if (child->m_pParent == this) leaveStage(child, false);
        }
    }
    if (m_stage.isCurrent(turn)) {
        m_stage.finishExit();
        if (m_stage.takeCleanupDue()) cleanup();
    }
    release();
}

void CCNode::cleanup() {
    retain();
    stopAllActions();
    unscheduleAllSelectors();
    if (m_eScriptType != kScriptTypeNone) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeNodeEvent(this, kCCNodeOnCleanup);
        }
    }
    {
        // A child whose exit is under way (a handler of that exit cleans this
        // node up) is cleaned up once its exit is over.
        ChildrenSnapshot children(m_pChildren);
        for (CCNode* child : children.nodes()) {
            if (child->m_pParent == this) {
                cleanupAfterExit(child);
            }
        }
    }
    release();
}

void CCNode::registerScriptHandler(int nHandler) {
    unregisterScriptHandler();
    m_nScriptHandler = nHandler;
}

void CCNode::unregisterScriptHandler() {
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->removeScriptHandler(m_nScriptHandler);
        }
        m_nScriptHandler = 0;
    }
}

void CCNode::setActionManager(CCActionManager* actionManager) {
    if (actionManager != m_pActionManager) {
        stopAllActions();
        CC_SAFE_RETAIN(actionManager);
        CC_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = actionManager;
    }
}

CCActionManager* CCNode::getActionManager() { return m_pActionManager; }

CCAction* CCNode::runAction(CCAction* action) {
    if (!action || !m_pActionManager) {
        CCLog("CCNode::runAction: no action or no action manager");
        return action;
    }
    m_pActionManager->addAction(action, this, !m_stage.isRunning());
    return action;
}

void CCNode::stopAllActions() {
    if (m_pActionManager) {
        m_pActionManager->removeAllActionsFromTarget(this);
    }
}

void CCNode::stopAction(CCAction* action) {
    if (m_pActionManager) {
        m_pActionManager->removeAction(action);
    }
}

void CCNode::stopActionByTag(int tag) {
    if (m_pActionManager) {
        m_pActionManager->removeActionByTag(tag, this);
    }
}

CCAction* CCNode::getActionByTag(int tag) {
    return m_pActionManager ? m_pActionManager->getActionByTag(tag, this) : nullptr;
}

unsigned int CCNode::numberOfRunningActions() {
    return m_pActionManager ? m_pActionManager->numberOfRunningActionsInTarget(this) : 0;
}

void CCNode::setScheduler(CCScheduler* scheduler) {
    if (scheduler != m_pScheduler) {
        unscheduleAllSelectors();
        CC_SAFE_RETAIN(scheduler);
        CC_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = scheduler;
    }
}

CCScheduler* CCNode::getScheduler() { return m_pScheduler; }

bool CCNode::isScheduled(SEL_SCHEDULE selector) {
    return m_pScheduler && selector && m_pScheduler->isScheduled(selector, this);
}

void CCNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void CCNode::scheduleUpdateWithPriority(int priority) {
    if (m_pScheduler) {
        m_pScheduler->scheduleUpdateForTarget(this, priority, !m_stage.isRunning());
    }
}

void CCNode::scheduleUpdateWithPriorityLua(int nHandler, int priority) {
    unscheduleUpdate();
    m_nUpdateScriptHandler = nHandler;
    if (m_pScheduler) {
        m_pScheduler->scheduleUpdateForTarget(this, priority, !m_stage.isRunning());
    }
}

void CCNode::unscheduleUpdate() {
    if (m_pScheduler) {
        m_pScheduler->unscheduleUpdateForTarget(this);
    }
    if (m_nUpdateScriptHandler) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->removeScriptHandler(m_nUpdateScriptHandler);
        }
        m_nUpdateScriptHandler = 0;
    }
}

void CCNode::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, kCCRepeatForever, 0.0f); }

void CCNode::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kCCRepeatForever, 0.0f);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (!selector || !m_pScheduler) {
        return;
    }
    m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_stage.isRunning());
}

void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void CCNode::unschedule(SEL_SCHEDULE selector) {
    if (selector == nullptr || !m_pScheduler) {
        return;
    }
    m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors() {
    if (m_pScheduler) {
        m_pScheduler->unscheduleAllForTarget(this);
    }
}

void CCNode::resumeSchedulerAndActions() {
    if (m_pScheduler) {
        m_pScheduler->resumeTarget(this);
    }
    if (m_pActionManager) {
        m_pActionManager->resumeTarget(this);
    }
}

void CCNode::pauseSchedulerAndActions() {
    if (m_pScheduler) {
        m_pScheduler->pauseTarget(this);
    }
    if (m_pActionManager) {
        m_pActionManager->pauseTarget(this);
    }
}

void CCNode::update(float fDelta) {
    if (m_nUpdateScriptHandler) {
        if (CCScriptEngineProtocol* engine = currentScriptEngine()) {
            engine->executeSchedule(m_nUpdateScriptHandler, fDelta, this);
        }
    }
    if (m_pComponentContainer && !m_pComponentContainer->isEmpty()) {
        m_pComponentContainer->visit(fDelta);
    }
}

CCAffineTransform CCNode::nodeToParentTransform() {
    if (m_bTransformDirty) {
        float x = m_obPosition.x;
        float y = m_obPosition.y;
        if (m_bIgnoreAnchorPointForPosition) {
            x += m_obAnchorPointInPoints.x;
            y += m_obAnchorPointInPoints.y;
        }

        float cx = 1, sx = 0, cy = 1, sy = 0;
        if (m_fRotationX || m_fRotationY) {
            const float radiansX = -CC_DEGREES_TO_RADIANS(m_fRotationX);
            const float radiansY = -CC_DEGREES_TO_RADIANS(m_fRotationY);
            cx = cosf(radiansX);
            sx = sinf(radiansX);
            cy = cosf(radiansY);
            sy = sinf(radiansY);
        }

        const bool needsSkewMatrix = (m_fSkewX || m_fSkewY);

        // Without skew the anchor offset folds into the translation.
        if (!needsSkewMatrix && !m_obAnchorPointInPoints.equals(CCPointZero)) {
            x += cy * -m_obAnchorPointInPoints.x * m_fScaleX + -sx * -m_obAnchorPointInPoints.y * m_fScaleY;
            y += sy * -m_obAnchorPointInPoints.x * m_fScaleX + cx * -m_obAnchorPointInPoints.y * m_fScaleY;
        }

        m_sTransform = CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);

        if (needsSkewMatrix) {
            const CCAffineTransform skewMatrix =
                CCAffineTransformMake(1.0f, tanf(CC_DEGREES_TO_RADIANS(m_fSkewY)),
                                      tanf(CC_DEGREES_TO_RADIANS(m_fSkewX)), 1.0f, 0.0f, 0.0f);
            m_sTransform = CCAffineTransformConcat(skewMatrix, m_sTransform);
            if (!m_obAnchorPointInPoints.equals(CCPointZero)) {
                m_sTransform =
                    CCAffineTransformTranslate(m_sTransform, -m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y);
            }
        }

        if (m_bAdditionalTransformDirty) {
            m_sTransform = CCAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
            m_bAdditionalTransformDirty = false;
        }
        m_bTransformDirty = false;
    }
    return m_sTransform;
}

void CCNode::setAdditionalTransform(const CCAffineTransform& additionalTransform) {
    m_sAdditionalTransform = additionalTransform;
    m_bTransformDirty = true;
    m_bAdditionalTransformDirty = true;
}

CCAffineTransform CCNode::parentToNodeTransform() {
    if (m_bInverseDirty) {
        m_sInverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

CCAffineTransform CCNode::nodeToWorldTransform() {
    CCAffineTransform t = nodeToParentTransform();
    for (CCNode* p = m_pParent; p != nullptr; p = p->getParent()) {
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

CCAffineTransform CCNode::worldToNodeTransform() { return CCAffineTransformInvert(nodeToWorldTransform()); }

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) {
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) {
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint) {
    return ccpSub(convertToNodeSpace(worldPoint), m_obAnchorPointInPoints);
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint) {
    return convertToWorldSpace(ccpAdd(nodePoint, m_obAnchorPointInPoints));
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) {
    if (!touch) {
        return CCPointZero;
    }
    return convertToNodeSpace(touch->getLocation());
}

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch) {
    if (!touch) {
        return CCPointZero;
    }
    return convertToNodeSpaceAR(touch->getLocation());
}

void CCNode::updateTransform() {
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_pChildren, child) {
        static_cast<CCNode*>(child)->updateTransform();
    }
}

CCComponent* CCNode::getComponent(const char* pName) const { return m_pComponentContainer->get(pName); }

bool CCNode::addComponent(CCComponent* pComponent) { return m_pComponentContainer->add(pComponent); }

bool CCNode::removeComponent(const char* pName) { return m_pComponentContainer->remove(pName); }

void CCNode::removeAllComponents() { m_pComponentContainer->removeAll(); }

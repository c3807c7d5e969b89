// CCNode.cpp: the scene-graph node: construction, properties, the grid, visit
// and transforms, and components. Its children are in CCNodeChildren.cpp, its
// stage, script hooks, actions and schedules in CCNodeLifeCycle.cpp.
#include "nodes/CCNode.h"

#include <cmath>
#include <cstdio>

#include "actions/CCActionManager.h"
#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/ccHeldRelease.h"
#include "base/ccMacros.h"
#include "director/CCDirector.h"
#include "effects/CCGrid.h"
#include "input/CCTouch.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "math/MatrixStack.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "misc_nodes/CCClippingNode.h"
#include "nodes/CCCamera.h"
#include "nodes/CCComponent.h"
#include "nodes/CCComponentContainer.h"
#include "scheduler/CCScheduler.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccQuadQueue.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"

// Keeps a node's geometry in plain fields and turns it into matrices only on demand: the setters
// that change the 2D transform mark it and its inverse dirty, and the next nodeToParentTransform
// or parentToNodeTransform rebuilds what it needs. Drawing goes through visit, which pushes the
// matrix stack, applies transform, draws the children of negative z, the node itself and then the
// other children, and pops again. World conversions climb the parent links and join the same
// per-node matrices. Camera, grid, shader program, user object, scheduler and action manager are
// held by reference count until the destructor, while the parent is a bare pointer.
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
    // The node takes its own references to the director's scheduler and action manager, so both
    // are still there when its destructor has to unschedule the update.
    CCDirector* director = CCDirector::sharedDirector();
    m_pActionManager = director->getActionManager();
    CC_SAFE_RETAIN(m_pActionManager);
    m_pScheduler = director->getScheduler();
    CC_SAFE_RETAIN(m_pScheduler);

    // Fixed here: a node made before an engine is installed never reports events.
    m_eScriptType = CCScriptEngineManager::sharedManager()->getScriptType();
    // Made for every node, so the component methods use it without a null check; its dictionary is
    // allocated only by the first add.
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
        // The container is emptied while m_pComponentContainer still points to it, so a
        // component's onExit can look up the remaining ones through this node.
        m_pComponentContainer->removeAll();
        delete m_pComponentContainer;
        m_pComponentContainer = nullptr;
    }

    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pCamera);
    CC_SAFE_RELEASE(m_pGrid);
    CC_SAFE_RELEASE_NULL(m_pShaderProgram);
    ccReleaseHeld(m_pUserObject);

    // A child that someone else retains outlives this node, so its parent link is cleared before
    // the array lets go of it. The field is written directly, without setParent, and the change of
    // tree shape is then counted once for all the children.
    if (m_pChildren && m_pChildren->count() > 0) {
        ccArray* data = m_pChildren->data;
        for (unsigned int i = 0; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            if (child) {
                child->m_pParent = nullptr;
            }
        }
        treeReshaped();
    }
    CC_SAFE_RELEASE(m_pChildren);
}

CCNode* CCNode::create() {
    CCNode* ret = new CCNode();
    return autoreleasedOrDeleted(ret, ret->init());
}

bool CCNode::init() { return true; }

const char* CCNode::description() {
    // The longest text, with tag -2147483648, takes 28 characters and fits. The returned pointer
    // refers to m_sDescription, so it holds only until the next call or the end of the node.
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "<CCNode | Tag = %d>", m_nTag);
    m_sDescription = buffer;
    return m_sDescription.c_str();
}

float CCNode::getSkewX() { return m_fSkewX; }

void CCNode::setSkewX(float newSkewX) {
    m_fSkewX = newSkewX;
    // Both flags must go up together in every setter that changes the transform:
    // parentToNodeTransform looks only at m_bInverseDirty and would otherwise keep returning the
    // inverse of the old geometry.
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
    // The parent is asked while this node still has its old z: sprites and
    // batches skip a reorder to the z their child already has, and would
    // leave it where it was.
    if (m_pParent) {
        m_pParent->reorderChild(this, z);
    }
    _setZOrder(z);
}

float CCNode::getVertexZ() { return m_fVertexZ; }

// Needs no dirty flag: the cached 2D transform does not contain this value, and transform writes
// it into the matrix afresh each time.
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

// Either pointer may be null when only one coordinate is wanted.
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

// Keeps the other coordinate by building a whole point, so that the change passes through the
// overridable setPosition.
void CCNode::setPositionX(float x) { setPosition(CCPoint(x, m_obPosition.y)); }

void CCNode::setPositionY(float y) { setPosition(CCPoint(m_obPosition.x, y)); }

CCArray* CCNode::getChildren() { return m_pChildren; }

unsigned int CCNode::getChildrenCount() const { return m_pChildren ? m_pChildren->count() : 0; }

// The reference from new belongs to the node and is released in its destructor; callers retain the
// camera if they keep it longer. Merely asking creates one, and from then on transform applies it,
// so test for a camera by other means.
CCCamera* CCNode::getCamera() {
    if (!m_pCamera) {
        m_pCamera = new CCCamera();
    }
    return m_pCamera;
}

CCGridBase* CCNode::getGrid() { return m_pGrid; }

void CCNode::setGrid(CCGridBase* pGrid) {
    // The new grid is retained before the old one is released: if both are the same object and
    // this is its last reference, the other order would destroy it. setUserObject and
    // setShaderProgram keep the same order.
    CC_SAFE_RETAIN(pGrid);
    CC_SAFE_RELEASE(m_pGrid);
    m_pGrid = pGrid;
}

// With no grid, an inactive one or one that may not capture, the result is null, which
// endGridCapture accepts, so callers pass it on unchecked.
CCGridBase* CCNode::beginGridCapture() {
    if (m_pGrid == nullptr || !m_pGrid->isActive() || !m_pGrid->mayCapture()) return nullptr;
    m_pGrid->retain();
    m_pGrid->beforeDraw();
    return m_pGrid;
}

CCGridBase* CCNode::beginGridCaptureInPlace() {
    CCGridBase* captured = beginGridCapture();
    // Only a started capture needs the ancestors applied again; without one the matrix stack still
    // carries them, and they would count twice.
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
        // The fraction becomes a distance in the node's own unscaled points: a size of 200 by 100
        // with anchor (0.5, 0.5) gives (100, 50).
        m_obAnchorPointInPoints =
            CCPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
        m_bTransformDirty = m_bInverseDirty = true;
    }
}

const CCSize& CCNode::getContentSize() { return m_obContentSize; }

void CCNode::setContentSize(const CCSize& size) {
    if (!size.equals(m_obContentSize)) {
        m_obContentSize = size;
        // The fraction stays and the points follow the size: with anchor (0.5, 0.5), going from
        // 200 by 100 to 80 by 40 moves them from (100, 50) to (40, 20).
        m_obAnchorPointInPoints =
            CCPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
        m_bTransformDirty = m_bInverseDirty = true;
    }
}

bool CCNode::isVisible() { return m_bVisible; }

void CCNode::setVisible(bool var) { m_bVisible = var; }

bool CCNode::isRunning() { return m_stage.isRunning(); }

CCNode* CCNode::getParent() { return m_pParent; }

// The search starts at the parent, so a node's own clipping does not count against itself, and one
// clipping ancestor at any height is enough.
bool CCNode::isClippedAwayAt(const CCPoint& worldPoint) {
    for (CCNode* ancestor = m_pParent; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (ancestor->clipsChildrenAt(worldPoint)) return true;
    }
    return false;
}

// Sets the link alone: it neither retains the parent nor touches its children array. Counting the
// change makes the nesting levels that nodes have kept out of date.
void CCNode::setParent(CCNode* var) {
    m_pParent = var;
    treeReshaped();
}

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

// The field is wider than the result, so high bits are dropped: with a 32-bit unsigned int, an
// order of 4294967296 reads as 0.
unsigned int CCNode::getOrderOfArrival() { return static_cast<unsigned int>(m_uOrderOfArrival); }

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

// The result is in the parent's space and covers the content size only, not the children. A 100 by
// 50 node at (10, 20) with anchor (0, 0), scale 2 and no rotation gives origin (10, 20) and size
// 200 by 100.
CCRect CCNode::boundingBox() {
    CCRect rect(0, 0, m_obContentSize.width, m_obContentSize.height);
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

void CCNode::draw() {}

namespace {

// The classes declared by CCNode::declareQueuedDraw: the engine's own that a
// scene of sprites, labels, layers, menus and nine-patches is made of, then
// those that other libraries declare (the GUI's render nodes). A class missing here costs a
// draw (the queue is drawn before its nodes' draw()), never a wrong picture.
struct QueuedDraws {
    // The constructor fills 19 places, leaving 13 for declarations from elsewhere. A type that
    // comes when the table is full is dropped silently, and its nodes are then treated as
    // undeclared.
    static const unsigned int kMost = 32;
    const std::type_info* types[kMost];
    unsigned int count = 0;
    const std::type_info* lastFound = nullptr;

    template <class T>
    void add() {
        add(ccQueuedDrawType<T>());
    }
    void add(const std::type_info& type) {
        for (unsigned int i = 0; i < count; ++i) {
            // A type declared twice takes one place; the comparison is by address, as in
            // drawsThroughQueue.
            if (types[i] == &type) return;
        }
        if (count < kMost) types[count++] = &type;
    }
    QueuedDraws() {
        add<CCNode>();
        add<CCNodeRGBA>();
        add<CCScene>();
        add<CCLayer>();
        add<CCLayerRGBA>();
        add<CCLayerColor>();
        add<CCLayerGradient>();
        add<CCSprite>();
        add<CCLabelTTF>();
        add<CCSpriteBatchNode>();
        add<CCLabelBMFont>();
        add<CCClippingNode>();
        add<CCMenu>();
        add<CCMenuItem>();
        add<CCMenuItemLabel>();
        add<CCMenuItemFont>();
        add<CCMenuItemSprite>();
        add<CCMenuItemImage>();
        add<CCMenuItemToggle>();
    }
};

QueuedDraws& queuedDraws() {
    // Built on the first call, so a declaration made while another file's static objects are being
    // initialised already finds the table filled.
    static QueuedDraws draws;
    return draws;
}

// Before a draw() that may call GL by itself, the quads queued so far are drawn.
inline void drawQueuedBefore(const CCNode* node) {
    // The pending count is tested first, so with an empty queue the type lookup is skipped.
    if (g_uQuadQueuePending != 0 && !node->drawsThroughQueue()) ccQuadQueueFlush();
}

}  // namespace

void CCNode::declareQueuedDrawType(const std::type_info& type) { queuedDraws().add(type); }

bool CCNode::drawsThroughQueue() const {
    // Compared by address: a type with two type_info objects (across shared
    // libraries) is taken for an undeclared one, which only costs a draw.
    const std::type_info* type = &typeid(*this);
    QueuedDraws& draws = queuedDraws();
    // A tree holds a few kinds of node, met again and again: the last one found
    // is asked first.
    if (type == draws.lastFound) return true;
    for (unsigned int i = 0; i < draws.count; ++i) {
        if (draws.types[i] == type) {
            draws.lastFound = type;
            return true;
        }
    }
    return false;
}

void CCNode::visit() {
    // Returns before anything is pushed, so the children stay hidden too, and the order of arrival
    // is not reset.
    if (!m_bVisible) {
        return;
    }
    ccQuadQueueVisitScope drawScope;
    kmGLPushMatrix();
    CCGridBase* captured = beginGridCapture();
    transform();

    unsigned int i = 0;
    if (m_pChildren && m_pChildren->count() > 0) {
        // The loops below depend on ascending z: the first one stops at the first child that is
        // not negative and would miss a negative one behind it.
        sortAllChildren();
        // The list is re-read every round: a child's visit may change it.
        ccArray* data = m_pChildren->data;
        // Both loops share i. With children at z -2, -1, 0 and 3, this one visits the first two
        // and breaks at index 2, the node draws itself, and the second loop goes on from index 2.
        for (; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            if (child && child->m_nZOrder < 0) {
                child->visit();
            } else {
                break;
            }
        }
        drawQueuedBefore(this);
        draw();
        for (; i < data->num; ++i) {
            CCNode* child = static_cast<CCNode*>(data->arr[i]);
            // An empty slot ends the first loop as well, but here it is just passed over.
            if (child) {
                child->visit();
            }
        }
    } else {
        drawQueuedBefore(this);
        draw();
    }

    // Siblings added from now on sort after this one among equal z.
    m_uOrderOfArrival = 0;

    // The capture is drawn while this node's pushed matrix is still on the stack; the pop then
    // restores what the parent had, so neither may be skipped once the push is done.
    endGridCapture(captured);
    kmGLPopMatrix();
}

void CCNode::transformAncestors() {
    if (m_pParent != nullptr) {
        // Recursing first applies the topmost ancestor first, as visit would. For a node in a
        // layer in a scene, the scene's transform is applied and then the layer's; the node's own
        // is left to the caller.
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

void CCNode::transform() {
    kmMat4 transform4x4;
    // Called through the virtual method, so a subclass that computes its transform differently is
    // drawn where it says.
    const CCAffineTransform tmpAffine = nodeToParentTransform();
    CCAffineTransformToGLMatrix(tmpAffine, transform4x4.mat);
    // Element 14 is the z translation of the column-major matrix, which a 2D transform cannot
    // supply.
    transform4x4.mat[14] = m_fVertexZ;
    kmGLMultMatrix(&transform4x4);

    // An active grid applies the camera itself, to the captured picture.
    if (m_pCamera != nullptr && !(m_pGrid != nullptr && m_pGrid->isActive())) {
        // The look-at matrix works around the origin, so the origin is moved to the anchor for it
        // and back afterwards. With the anchor at (0, 0) both moves are left out.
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

template <bool kWithOffset>
inline __attribute__((always_inline)) CCAffineTransform CCNode::transformToParent(const CCPoint* offset) {
    // The offset is read only during a rebuild: while the transform is clean, a different offset
    // changes nothing, so a caller with a new one needs the dirty flag raised first.
    if (m_bTransformDirty) {
        float x = m_obPosition.x;
        float y = m_obPosition.y;
        if (m_bIgnoreAnchorPointForPosition) {
            // The anchor is added here and taken off again below, so without scale or rotation the
            // position places the bottom left corner: position (100, 100) and anchor points (50,
            // 20) give (150, 120) and then (100, 100). Scaling and rotation still work about the
            // anchor.
            x += m_obAnchorPointInPoints.x;
            y += m_obAnchorPointInPoints.y;
        }

        // These are the values for no rotation, which spare an unrotated node the trigonometry.
        float cx = 1, sx = 0, cy = 1, sy = 0;
        if (m_fRotationX || m_fRotationY) {
            // Negated because positive angles turn clockwise while the mathematical sense is the
            // opposite: 90 degrees gives cosine 0 and sine -1, so the node's x axis points to (0,
            // -1), downwards.
            const float radiansX = -CC_DEGREES_TO_RADIANS(m_fRotationX);
            const float radiansY = -CC_DEGREES_TO_RADIANS(m_fRotationY);
            cx = cosf(radiansX);
            sx = sinf(radiansX);
            cy = cosf(radiansY);
            sy = sinf(radiansY);
        }
        if constexpr (kWithOffset) {
            if (offset != nullptr) {
                // The offset is scaled and turned like any point of the node: (10, 0) at scale 2
                // without rotation moves x by 20.
                x += cy * offset->x * m_fScaleX - sx * offset->y * m_fScaleY;
                y += sy * offset->x * m_fScaleX + cx * offset->y * m_fScaleY;
            }
        }

        const bool needsSkewMatrix = (m_fSkewX || m_fSkewY);

        // Without skew the anchor offset folds into the translation.
        if (!needsSkewMatrix && !m_obAnchorPointInPoints.equals(CCPointZero)) {
            // Places the anchor, not the corner, on the position. With position (100, 100), anchor
            // points (50, 20), scale 2 and no rotation, the translation becomes (0, 60), and the
            // anchor lands at 0 + 50 * 2 = 100 and 60 + 20 * 2 = 100.
            x += cy * -m_obAnchorPointInPoints.x * m_fScaleX + -sx * -m_obAnchorPointInPoints.y * m_fScaleY;
            y += sy * -m_obAnchorPointInPoints.x * m_fScaleX + cx * -m_obAnchorPointInPoints.y * m_fScaleY;
        }

        // The x axis is turned by m_fRotationY and the y axis by m_fRotationX. Equal angles give a
        // plain rotation; different ones leave the axes no longer at right angles.
        m_sTransform = CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);

        if (needsSkewMatrix) {
            // The skew acts before scale and rotation, in the node's own space. A skew X of 45
            // degrees has tangent 1, so the point (0, 10) goes to (10, 10).
            const CCAffineTransform skewMatrix =
                CCAffineTransformMake(1.0f, tanf(CC_DEGREES_TO_RADIANS(m_fSkewY)),
                                      tanf(CC_DEGREES_TO_RADIANS(m_fSkewX)), 1.0f, 0.0f, 0.0f);
            m_sTransform = CCAffineTransformConcat(skewMatrix, m_sTransform);
            // The anchor is taken off only now because the skew moves it too; the shortcut above
            // knows nothing of the skew and would leave the anchor off the position.
            if (!m_obAnchorPointInPoints.equals(CCPointZero)) {
                m_sTransform =
                    CCAffineTransformTranslate(m_sTransform, -m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y);
            }
        }

        if (m_bAdditionalTransformDirty) {
            // Joined after the node's own transform, so it acts in the parent's space. The cached
            // result keeps it until some setter causes the next rebuild, which goes without it.
            m_sTransform = CCAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
            m_bAdditionalTransformDirty = false;
        }
        m_bTransformDirty = false;
    }
    return m_sTransform;
}

CCAffineTransform CCNode::nodeToParentTransform() { return transformToParent<false>(nullptr); }

CCAffineTransform CCNode::parentTransformWithOffset(const CCPoint* offset) { return transformToParent<true>(offset); }

void CCNode::setAdditionalTransform(const CCAffineTransform& additionalTransform) {
    m_sAdditionalTransform = additionalTransform;
    // It changes the geometry as any setter does: the inverse is rebuilt too.
    m_bTransformDirty = m_bInverseDirty = true;
    m_bAdditionalTransformDirty = true;
}

CCAffineTransform CCNode::parentToNodeTransform() {
    // The inverse has its own flag so that a moving node that is only drawn does not pay for
    // inverting; the work waits until someone asks.
    if (m_bInverseDirty) {
        m_sInverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

CCAffineTransform CCNode::nodeToWorldTransform() {
    CCAffineTransform t = nodeToParentTransform();
    // Each parent's transform is applied after what lies below it. With no scale, rotation or
    // anchor, a node at (10, 5) in a parent at (100, 50) has its origin at (110, 55). Cameras and
    // vertex z take no part.
    for (CCNode* p = m_pParent; p != nullptr; p = p->getParent()) {
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

// Not cached: each call climbs to the top of the tree and inverts the result, so code converting
// many points for one node does better to fetch this once and apply it itself.
CCAffineTransform CCNode::worldToNodeTransform() { return CCAffineTransformInvert(nodeToWorldTransform()); }

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) {
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) {
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint) {
    // Measures from the anchor instead of the bottom left corner: in a 100 by 100 node with anchor
    // (0.5, 0.5), its centre is (50, 50) in node space and (0, 0) here.
    return ccpSub(convertToNodeSpace(worldPoint), m_obAnchorPointInPoints);
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint) {
    // The anchor is added before the transform because it is in the node's points and must be
    // scaled and turned with them.
    return convertToWorldSpace(ccpAdd(nodePoint, m_obAnchorPointInPoints));
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) {
    // A null touch gives (0, 0), the same answer as a touch on the node's origin, so callers that
    // care must check the touch themselves.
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

// Does nothing for this node; it passes the call down so that overriding subclasses deeper in the
// tree are reached.
void CCNode::updateTransform() {
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_pChildren, child) {
        static_cast<CCNode*>(child)->updateTransform();
    }
}

CCComponent* CCNode::getComponent(const char* pName) const { return m_pComponentContainer->get(pName); }

bool CCNode::addComponent(CCComponent* pComponent) { return m_pComponentContainer->add(pComponent); }

// The node's update stays scheduled even when the last component leaves this way.
bool CCNode::removeComponent(const char* pName) { return m_pComponentContainer->remove(pName); }

// If a component was ever added, this also unschedules the node's update, even one requested for
// another purpose; otherwise it changes nothing.
void CCNode::removeAllComponents() { m_pComponentContainer->removeAll(); }

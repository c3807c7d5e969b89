// NodeConformanceTest.cpp: node transforms and conversions checked against the
// matrices worked out by hand, child order and tags, the colour cascade across
// node and layer kinds, the colour and gradient layers' corners and the multiplex.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/support/CoreTestFixture.h"
#include "support/CapturedLog.h"

#include "base/CCAffineTransform.h"
#include "base/CCArray.h"
#include "base/CCPointExtension.h"
#include "layers_scenes/CCLayer.h"
#include "layers_scenes/CCScene.h"
#include "nodes/CCNode.h"
#include "nodes/CCNodeRGBA.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/RenderTestSupport.h"

namespace {

using NodeConformanceTest = CoreTest;
// Colour layers take their program from the shader cache, which needs GL.
class LayerConformanceTest : public RenderTest {};

// The node-to-parent matrix a node's geometry stands for, worked out in double
// from its parts: translate to the position, rotate (clockwise, each axis on its
// own), skew, scale, then move the anchor to the origin.
struct Geometry {
    float px, py;
    float w, h;
    float ax, ay;
    float rotX, rotY;
    float scaleX, scaleY;
    float skewX, skewY;
    bool ignoreAnchor;
};

CCAffineTransform expectedTransform(const Geometry& g) {
    const double k = 3.14159265358979323846 / 180.0;
    const double apx = g.w * g.ax, apy = g.h * g.ay;
    double x = g.px, y = g.py;
    if (g.ignoreAnchor) {
        x += apx;
        y += apy;
    }
    // Rotation: x axis turned by rotY, y axis by rotX, both clockwise.
    const double cy = std::cos(g.rotY * k), sy = -std::sin(g.rotY * k);
    const double cx = std::cos(g.rotX * k), sx = -std::sin(g.rotX * k);
    // Columns of the linear part before skew: x axis (a, b), y axis (c, d).
    double a = cy * g.scaleX, b = sy * g.scaleX, c = -sx * g.scaleY, d = cx * g.scaleY;
    // Skew first in node space: (1, tan skewY, tan skewX, 1).
    const double ty = std::tan(g.skewY * k), tx = std::tan(g.skewX * k);
    const double na = a + ty * c, nb = b + ty * d, nc = tx * a + c, nd = tx * b + d;
    a = na;
    b = nb;
    c = nc;
    d = nd;
    // The anchor lands on the position.
    x -= a * apx + c * apy;
    y -= b * apx + d * apy;
    return CCAffineTransformMake((float)a, (float)b, (float)c, (float)d, (float)x, (float)y);
}

CCNode* nodeWith(const Geometry& g) {
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(g.w, g.h));
    node->setAnchorPoint(CCPoint(g.ax, g.ay));
    node->setPosition(CCPoint(g.px, g.py));
    node->setRotationX(g.rotX);
    node->setRotationY(g.rotY);
    node->setScaleX(g.scaleX);
    node->setScaleY(g.scaleY);
    node->setSkewX(g.skewX);
    node->setSkewY(g.skewY);
    node->ignoreAnchorPointForPosition(g.ignoreAnchor);
    return node;
}

void expectTransformNear(const CCAffineTransform& got, const CCAffineTransform& want) {
    const float tol = 1e-3f;
    EXPECT_NEAR(got.a, want.a, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.c, want.c, tol);
    EXPECT_NEAR(got.d, want.d, tol);
    EXPECT_NEAR(got.tx, want.tx, tol);
    EXPECT_NEAR(got.ty, want.ty, tol);
}

void expectPointNear(const CCPoint& got, float x, float y) {
    EXPECT_NEAR(got.x, x, 1e-3f);
    EXPECT_NEAR(got.y, y, 1e-3f);
}

void expectColor(const ccColor3B& got, int r, int g, int b) {
    EXPECT_EQ(got.r, r);
    EXPECT_EQ(got.g, g);
    EXPECT_EQ(got.b, b);
}

// Records the order its instances draw in.
class OrderNode : public CCNode {
public:
    static OrderNode* create(std::vector<std::string>* log, const std::string& name) {
        OrderNode* node = new OrderNode();
        node->m_log = log;
        node->m_name = name;
        node->autorelease();
        return node;
    }
    void draw() override { m_log->push_back(m_name); }

private:
    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
};

std::vector<std::string> tagsInArrayOrder(CCNode* parent) {
    std::vector<std::string> out;
    CCArray* children = parent->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        out.push_back(std::to_string(static_cast<CCNode*>(children->objectAtIndex(i))->getTag()));
    }
    return out;
}

TEST_F(NodeConformanceTest, TransformsMatchTheirGeometry) {
    const Geometry cases[] = {
        // px, py, w, h, ax, ay, rotX, rotY, scaleX, scaleY, skewX, skewY, ignoreAnchor
        {10, 20, 100, 50, 0.5f, 0.5f, 0, 0, 1, 1, 0, 0, false},
        {10, 20, 100, 50, 0.5f, 0.5f, 0, 0, 1, 1, 0, 0, true},
        {0, 0, 40, 40, 0.25f, 0.75f, 30, 30, 2, 3, 0, 0, false},
        {5, -5, 40, 20, 0.5f, 0.5f, 30, 60, 1, 1, 0, 0, false},  // the axes turn apart
        {5, -5, 40, 20, 1.0f, 0.0f, 0, 0, -1, 2, 0, 0, false},   // mirrored
        {7, 3, 30, 10, 0.5f, 0.5f, 0, 0, 1, 1, 20, 0, false},
        {7, 3, 30, 10, 0.5f, 0.5f, 0, 0, 1, 1, 0, 35, false},
        {7, 3, 30, 10, 0.2f, 0.6f, 45, 10, 1.5f, 0.5f, 15, -25, false},
        {7, 3, 30, 10, 0.2f, 0.6f, 45, 10, 1.5f, 0.5f, 15, -25, true},
        {0, 0, 0, 0, 0.5f, 0.5f, 90, 90, 1, 1, 10, 10, false},  // no size: no anchor offset
    };
    for (const Geometry& g : cases) {
        SCOPED_TRACE(testing::Message() << "rot " << g.rotX << "/" << g.rotY << " scale " << g.scaleX << "/"
                                        << g.scaleY << " skew " << g.skewX << "/" << g.skewY << " anchor "
                                        << g.ax << "," << g.ay << (g.ignoreAnchor ? " ignored" : ""));
        CCNode* node = nodeWith(g);
        const CCAffineTransform want = expectedTransform(g);
        expectTransformNear(node->nodeToParentTransform(), want);
        // The inverse undoes it, and the anchor lands on the position.
        const CCPoint p = CCPointApplyAffineTransform(CCPoint(3, 4), node->nodeToParentTransform());
        expectPointNear(CCPointApplyAffineTransform(p, node->parentToNodeTransform()), 3, 4);
        if (!g.ignoreAnchor) {
            expectPointNear(CCPointApplyAffineTransform(node->getAnchorPointInPoints(), want), g.px, g.py);
        }
    }
}

TEST_F(NodeConformanceTest, EverySetterRebuildsTheCachedTransformAndItsInverse) {
    using Setter = void (*)(CCNode*);
    struct Case {
        const char* name;
        Setter set;
    };
    const Case cases[] = {
        {"position", [](CCNode* n) { n->setPosition(CCPoint(4, 9)); }},
        {"positionX", [](CCNode* n) { n->setPositionX(4); }},
        {"positionY", [](CCNode* n) { n->setPositionY(9); }},
        {"rotation", [](CCNode* n) { n->setRotation(33); }},
        {"rotationX", [](CCNode* n) { n->setRotationX(33); }},
        {"rotationY", [](CCNode* n) { n->setRotationY(33); }},
        {"scale", [](CCNode* n) { n->setScale(2); }},
        {"scaleXY", [](CCNode* n) { n->setScale(2, 3); }},
        {"scaleX", [](CCNode* n) { n->setScaleX(2); }},
        {"scaleY", [](CCNode* n) { n->setScaleY(3); }},
        {"skewX", [](CCNode* n) { n->setSkewX(12); }},
        {"skewY", [](CCNode* n) { n->setSkewY(12); }},
        {"anchor", [](CCNode* n) { n->setAnchorPoint(CCPoint(0.1f, 0.9f)); }},
        {"size", [](CCNode* n) { n->setContentSize(CCSize(30, 70)); }},
        {"ignoreAnchor", [](CCNode* n) { n->ignoreAnchorPointForPosition(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* node = CCNode::create();
        node->setContentSize(CCSize(20, 10));
        node->setAnchorPoint(CCPoint(0.5f, 0.5f));
        node->setPosition(CCPoint(1, 2));
        // Both caches filled, then the setter.
        node->nodeToParentTransform();
        node->parentToNodeTransform();
        c.set(node);

        Geometry g{node->getPositionX(), node->getPositionY(), node->getContentSize().width,
                   node->getContentSize().height, node->getAnchorPoint().x, node->getAnchorPoint().y,
                   node->getRotationX(), node->getRotationY(), node->getScaleX(), node->getScaleY(),
                   node->getSkewX(), node->getSkewY(), node->isIgnoreAnchorPointForPosition()};
        const CCAffineTransform want = expectedTransform(g);
        expectTransformNear(node->nodeToParentTransform(), want);
        expectTransformNear(node->parentToNodeTransform(), CCAffineTransformInvert(want));
    }
}

TEST_F(NodeConformanceTest, InverseFollowsAnAdditionalTransform) {
    // A bone's node is given its additional transform each frame after its
    // inverse was asked for: the inverse must undo what the node now draws with.
    CCNode* node = CCNode::create();
    node->setPosition(CCPoint(10, 20));
    node->nodeToParentTransform();
    node->parentToNodeTransform();
    node->setAdditionalTransform(CCAffineTransformMake(2, 0, 0, 2, 5, -3));
    const CCAffineTransform t = node->nodeToParentTransform();
    expectTransformNear(t, CCAffineTransformMake(2, 0, 0, 2, 25, 37));
    expectTransformNear(node->parentToNodeTransform(), CCAffineTransformInvert(t));
    // Asked first, the inverse takes the additional transform in as well.
    node->setAdditionalTransform(CCAffineTransformMake(1, 0, 0, 1, 1, 1));
    const CCAffineTransform inverse = node->parentToNodeTransform();
    expectTransformNear(inverse, CCAffineTransformInvert(node->nodeToParentTransform()));
    expectPointNear(CCPointApplyAffineTransform(CCPoint(11, 21), inverse), 0, 0);
}

TEST_F(NodeConformanceTest, ConversionsWalkEveryAncestor) {
    // root: moved and doubled; mid: turned a quarter clockwise; leaf: anchored in its middle.
    CCNode* root = CCNode::create();
    root->setPosition(CCPoint(100, 50));
    root->setScale(2);
    CCNode* mid = CCNode::create();
    mid->setPosition(CCPoint(10, 0));
    mid->setRotation(90);
    CCNode* leaf = CCNode::create();
    leaf->setContentSize(CCSize(4, 6));
    leaf->setAnchorPoint(CCPoint(0.5f, 0.5f));
    leaf->setPosition(CCPoint(5, 0));
    root->addChild(mid);
    mid->addChild(leaf);

    // leaf (0,0) -> mid (3,-3) -> turned clockwise: (-3,-3) -> root (7,-3) -> world (114, 44).
    expectPointNear(leaf->convertToWorldSpace(CCPoint(0, 0)), 114, 44);
    // Its anchor is at mid's (5, 0) -> turned (0, -5) -> root (10, -5) -> world (120, 40).
    expectPointNear(leaf->convertToWorldSpaceAR(CCPoint(0, 0)), 120, 40);
    expectPointNear(leaf->convertToWorldSpaceAR(CCPoint(1, 0)), 120, 38);
    expectPointNear(leaf->convertToNodeSpace(CCPoint(120, 40)), 2, 3);
    expectPointNear(leaf->convertToNodeSpaceAR(CCPoint(120, 40)), 0, 0);
    expectPointNear(leaf->convertToNodeSpaceAR(CCPoint(120, 38)), 1, 0);

    // The box of a turned node holds all four corners.
    CCNode* box = CCNode::create();
    box->setContentSize(CCSize(10, 20));
    box->setRotation(90);
    box->setPosition(CCPoint(1, 1));
    const CCRect r = box->boundingBox();
    EXPECT_NEAR(r.origin.x, 1, 1e-3f);
    EXPECT_NEAR(r.origin.y, -9, 1e-3f);
    EXPECT_NEAR(r.size.width, 20, 1e-3f);
    EXPECT_NEAR(r.size.height, 10, 1e-3f);
}

TEST_F(NodeConformanceTest, VertexZAndTheMatrixOfADrawnNode) {
    // Vertex Z is the z translation of the matrix the node draws with and takes
    // no part in its 2D transform.
    class Probe : public CCNode {
    public:
        void draw() override { kmGLGetMatrix(KM_GL_MODELVIEW, &seen); }
        kmMat4 seen{};
    };
    Probe* node = new Probe();
    node->autorelease();
    node->setPosition(CCPoint(3, 4));
    node->setRotation(90);
    node->nodeToParentTransform();
    node->setVertexZ(-7);
    EXPECT_FLOAT_EQ(node->getVertexZ(), -7);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    node->visit();
    EXPECT_FLOAT_EQ(node->seen.mat[12], 3);
    EXPECT_FLOAT_EQ(node->seen.mat[13], 4);
    EXPECT_FLOAT_EQ(node->seen.mat[14], -7);
    EXPECT_NEAR(node->seen.mat[0], 0, 1e-6f);
    EXPECT_NEAR(node->seen.mat[1], -1, 1e-6f);
    EXPECT_NEAR(node->seen.mat[4], 1, 1e-6f);
    EXPECT_FLOAT_EQ(node->seen.mat[10], 1);
    EXPECT_FLOAT_EQ(node->seen.mat[15], 1);
}

TEST_F(NodeConformanceTest, NodesDrawWithTheirWorldTransform) {
    // What a node draws with (the matrix stack) and what it converts points with
    // (its ancestors' transforms walked up) are the same placement.
    class Probe : public CCNode {
    public:
        void draw() override { kmGLGetMatrix(KM_GL_MODELVIEW, &seen); }
        kmMat4 seen{};
    };
    const Geometry chain[] = {
        {100, 50, 200, 100, 0.5f, 0.5f, 0, 0, 2, 2, 0, 0, true},
        {10, -4, 30, 20, 0.25f, 0.75f, 30, 45, 1.5f, -1, 10, 0, false},
        {3, 7, 8, 6, 1, 0, -60, -60, 0.5f, 0.5f, 0, 20, false},
    };
    CCNode* parent = nullptr;
    std::vector<Probe*> probes;
    for (const Geometry& g : chain) {
        Probe* node = new Probe();
        node->autorelease();
        node->setContentSize(CCSize(g.w, g.h));
        node->setAnchorPoint(CCPoint(g.ax, g.ay));
        node->setPosition(CCPoint(g.px, g.py));
        node->setRotationX(g.rotX);
        node->setRotationY(g.rotY);
        node->setScale(g.scaleX, g.scaleY);
        node->setSkewX(g.skewX);
        node->setSkewY(g.skewY);
        node->ignoreAnchorPointForPosition(g.ignoreAnchor);
        if (parent) parent->addChild(node);
        parent = node;
        probes.push_back(node);
    }
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    probes[0]->visit();
    for (size_t i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(i);
        const CCAffineTransform world = probes[i]->nodeToWorldTransform();
        const kmMat4& m = probes[i]->seen;
        expectTransformNear(CCAffineTransformMake(m.mat[0], m.mat[1], m.mat[4], m.mat[5], m.mat[12], m.mat[13]),
                            world);
        // And a point goes there and back.
        const CCPoint p = probes[i]->convertToWorldSpace(CCPoint(2, 5));
        expectPointNear(p, world.a * 2 + world.c * 5 + world.tx, world.b * 2 + world.d * 5 + world.ty);
        expectPointNear(probes[i]->convertToNodeSpace(p), 2, 5);
    }
}

TEST_F(NodeConformanceTest, ChildrenKeepArrivalOrderUntilDrawnThenSortStably) {
    std::vector<std::string> log;
    CCNode* parent = CCNode::create();
    // z: 2, 0, 0, -1, 0, 2, -1 in arrival order; tags name them.
    const int zs[] = {2, 0, 0, -1, 0, 2, -1};
    for (int i = 0; i < 7; ++i) {
        parent->addChild(OrderNode::create(&log, std::to_string(i)), zs[i], i);
    }
    // Between draws the array keeps the order children came in.
    EXPECT_EQ(tagsInArrayOrder(parent), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}));
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"3", "6", "1", "2", "4", "0", "5"}));
    EXPECT_EQ(tagsInArrayOrder(parent), log);

    // All drawn children now have arrival 0; one reordered at its own z moves
    // behind its equals, and a second sort changes nothing else.
    log.clear();
    parent->reorderChild(parent->getChildByTag(1), 0);
    parent->getChildByTag(6)->setZOrder(-1);
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"3", "6", "2", "4", "1", "0", "5"}));
    log.clear();
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"3", "6", "2", "4", "1", "0", "5"}));
}

TEST_F(NodeConformanceTest, ReorderingSomeoneElsesChildChangesNothing) {
    // A script handing the wrong parent a node: its own parent would not sort
    // it again, and would draw it where its new z says it is not.
    std::vector<std::string> log;
    CCNode* parent = CCNode::create();
    CCNode* stranger = CCNode::create();
    OrderNode* a = OrderNode::create(&log, "a");
    OrderNode* b = OrderNode::create(&log, "b");
    OrderNode* grandchild = OrderNode::create(&log, "grandchild");
    parent->addChild(a);
    parent->addChild(b);
    a->addChild(grandchild);
    parent->visit();
    log.clear();

    CapturedLog logged;
    stranger->reorderChild(b, -1);
    parent->reorderChild(grandchild, 3);
    EXPECT_TRUE(logged.has("CCNode::reorderChild")) << logged;
    EXPECT_EQ(b->getZOrder(), 0);
    EXPECT_EQ(b->getOrderOfArrival(), 0u);
    EXPECT_EQ(grandchild->getZOrder(), 0);
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "grandchild", "b"}));

    // Its own parent still reorders it.
    log.clear();
    parent->reorderChild(b, -1);
    parent->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "grandchild"}));
}

TEST_F(NodeConformanceTest, DuplicateTagsFindTheFirstInArrayOrder) {
    std::vector<std::string> log;
    CCNode* parent = CCNode::create();
    OrderNode* late = OrderNode::create(&log, "late");
    OrderNode* early = OrderNode::create(&log, "early");
    OrderNode* other = OrderNode::create(&log, "other");
    parent->addChild(late, 5, 7);
    parent->addChild(early, -5, 7);
    parent->addChild(other, 0, 8);
    EXPECT_EQ(parent->getChildByTag(7), late);  // not sorted yet
    parent->visit();
    EXPECT_EQ(parent->getChildByTag(7), early);  // sorted by the draw
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), late);
    parent->removeChildByTag(7, false);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    parent->removeChildByTag(7);  // none left: nothing
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildByTag(kCCNodeTagInvalid), nullptr);

    // addChild (child) keeps the child's z and tag; (child, z) its tag.
    CCNode* tagged = CCNode::create();
    tagged->setTag(3);
    tagged->_setZOrder(-4);
    parent->addChild(tagged);
    EXPECT_EQ(tagged->getZOrder(), -4);
    EXPECT_EQ(tagged->getTag(), 3);
    CCNode* second = CCNode::create();
    second->setTag(9);
    parent->addChild(second, 6);
    EXPECT_EQ(second->getZOrder(), 6);
    EXPECT_EQ(second->getTag(), 9);
}

TEST_F(LayerConformanceTest, ColourCascadeAcrossNodeAndLayerKinds) {
    // Node, colour layer and plain RGBA layer in one chain, every link cascading.
    CCNodeRGBA* top = CCNodeRGBA::create();
    CCLayerRGBA* layer = CCLayerRGBA::create();
    CCNodeRGBA* leaf = CCNodeRGBA::create();
    top->addChild(layer);
    layer->addChild(leaf);
    for (CCRGBAProtocol* p : {static_cast<CCRGBAProtocol*>(top), static_cast<CCRGBAProtocol*>(layer),
                              static_cast<CCRGBAProtocol*>(leaf)}) {
        p->setCascadeOpacityEnabled(true);
        p->setCascadeColorEnabled(true);
    }
    leaf->setOpacity(200);
    leaf->setColor(ccc3(100, 200, 255));
    layer->setOpacity(128);
    layer->setColor(ccc3(255, 128, 0));
    top->setOpacity(255);
    top->setColor(ccc3(200, 255, 255));
    // layer: 128 and (200, 128, 0); leaf: 200 * 128 / 255 = 100.39 and
    // (100 * 200 / 255 = 78.4, 200 * 128 / 255 = 100.4, 0).
    EXPECT_EQ(layer->getDisplayedOpacity(), 128);
    expectColor(layer->getDisplayedColor(), 200, 128, 0);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 100);
    expectColor(leaf->getDisplayedColor(), 78, 100, 0);
    // Real values stay as set.
    EXPECT_EQ(leaf->getOpacity(), 200);
    expectColor(leaf->getColor(), 100, 200, 255);

    // The middle stops pushing: the top's changes no longer reach the leaf,
    // and the leaf's own change starts from 255 / white.
    layer->setCascadeOpacityEnabled(false);
    layer->setCascadeColorEnabled(false);
    top->setOpacity(0);
    top->setColor(ccc3(0, 0, 0));
    EXPECT_EQ(layer->getDisplayedOpacity(), 0);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 100);
    leaf->setOpacity(50);
    leaf->setColor(ccc3(10, 20, 30));
    EXPECT_EQ(leaf->getDisplayedOpacity(), 50);
    expectColor(leaf->getDisplayedColor(), 10, 20, 30);

    // Moved under a new parent, a child keeps what it shows until something
    // pushes or it sets its own value.
    CCNodeRGBA* dim = CCNodeRGBA::create();
    dim->setCascadeOpacityEnabled(true);
    dim->setOpacity(51);
    leaf->retain();
    leaf->removeFromParent();
    dim->addChild(leaf);
    leaf->release();
    EXPECT_EQ(leaf->getDisplayedOpacity(), 50);
    leaf->setOpacity(255);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 51);
}

// A colour or gradient layer under a parent that passes its opacity and colour
// on draws with what it then shows: a menu fading out takes its background
// layer with it.
TEST_F(LayerConformanceTest, ColourLayersDrawWhatAFadingParentPassesOn) {
    CCLayerColor* plain = CCLayerColor::create(ccc4(255, 255, 255, 255), 10, 10);
    CCLayerGradient* gradient = CCLayerGradient::create(ccc4(255, 255, 255, 255), ccc4(255, 255, 255, 255));
    for (CCLayerColor* layer : {plain, static_cast<CCLayerColor*>(gradient)}) {
        SCOPED_TRACE(layer == plain ? "colour layer" : "gradient layer");
        CCNodeRGBA* parent = CCNodeRGBA::create();
        parent->setCascadeOpacityEnabled(true);
        parent->setCascadeColorEnabled(true);
        parent->addChild(layer);
        parent->setOpacity(51);
        parent->setColor(ccc3(255, 0, 102));
        EXPECT_EQ(layer->getDisplayedOpacity(), 51);
        for (int i = 0; i < 4; ++i) {
            const ccColor4F& c = layer->getSquareColors()[i];
            EXPECT_FLOAT_EQ(c.a, 51 / 255.0f) << "corner " << i;
            if (layer != plain) continue;  // a gradient's end colour is its own
            EXPECT_FLOAT_EQ(c.r, 1.0f) << "corner " << i;
            EXPECT_FLOAT_EQ(c.g, 0.0f) << "corner " << i;
            EXPECT_FLOAT_EQ(c.b, 102 / 255.0f) << "corner " << i;
        }
        parent->setOpacity(255);
        parent->setColor(ccc3(255, 255, 255));
        EXPECT_FLOAT_EQ(layer->getSquareColors()[0].a, 1.0f);
        EXPECT_FLOAT_EQ(layer->getSquareColors()[3].g, 1.0f);
    }
}

TEST_F(LayerConformanceTest, LayersAndScenesStartCentredOnTheWindow) {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    CCNode* made[] = {CCLayer::create(), CCLayerRGBA::create(), CCLayerColor::create(), CCScene::create(),
                      CCLayerGradient::create()};
    for (CCNode* node : made) {
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
        expectPointNear(node->getAnchorPoint(), 0.5f, 0.5f);
        EXPECT_TRUE(node->getContentSize().equals(win));
        expectPointNear(node->getAnchorPointInPoints(), win.width / 2, win.height / 2);
        // Ignoring the anchor puts the origin on the position.
        node->setPosition(CCPoint(7, 8));
        expectPointNear(node->convertToWorldSpace(CCPointZero), 7, 8);
    }
}

TEST_F(LayerConformanceTest, ColourLayerCornersFollowColourOpacityAndSize) {
    CCLayerColor* layer = CCLayerColor::create(ccc4(51, 102, 255, 128), 30, 40);
    const ccVertex2F* v = layer->getSquareVertices();
    const float want[4][2] = {{0, 0}, {30, 0}, {0, 40}, {30, 40}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, want[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, want[i][1]);
    }
    layer->changeWidth(12);
    EXPECT_FLOAT_EQ(v[3].x, 12);
    EXPECT_FLOAT_EQ(v[3].y, 40);
    layer->changeHeight(5);
    EXPECT_FLOAT_EQ(v[2].y, 5);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_FLOAT_EQ(v[0].y, 0);
    EXPECT_TRUE(layer->getContentSize().equals(CCSize(12, 5)));

    const ccColor4F* c = layer->getSquareColors();
    EXPECT_FLOAT_EQ(c[3].r, 51 / 255.0f);
    EXPECT_FLOAT_EQ(c[3].g, 102 / 255.0f);
    EXPECT_FLOAT_EQ(c[3].b, 1.0f);
    EXPECT_FLOAT_EQ(c[3].a, 128 / 255.0f);
    EXPECT_EQ(layer->getOpacity(), 128);
    layer->setOpacity(255);
    layer->setColor(ccc3(0, 0, 0));
    EXPECT_FLOAT_EQ(c[0].a, 1.0f);
    EXPECT_FLOAT_EQ(c[0].r, 0.0f);
}

TEST_F(LayerConformanceTest, GradientCornersAlongTheVector) {
    // Start (255, 0, 0) at start opacity 255, end (0, 0, 255) at end opacity 0.
    struct Case {
        float vx, vy;
        bool compressed;
        float t[4];  // how much of the start colour each corner shows
    };
    const float c = std::sqrt(2.0f);
    const Case cases[] = {
        {0, -1, true, {0, 0, 1, 1}},    // down: the top is the start
        {0, 1, true, {1, 1, 0, 0}},     // up: the bottom is the start
        {1, 0, true, {1, 0, 1, 0}},     // right: the left is the start
        {0, -1, false, {(c - 1) / (2 * c), (c - 1) / (2 * c), (c + 1) / (2 * c), (c + 1) / (2 * c)}},
        {1, 1, true, {1, 0.5f, 0.5f, 0}},  // a diagonal is full length either way
        {1, 1, false, {1, 0.5f, 0.5f, 0}},
        {3, -4, false, {(c + 0.6f - 0.8f) / (2 * c), (c - 0.6f - 0.8f) / (2 * c), (c + 0.6f + 0.8f) / (2 * c),
                        (c - 0.6f + 0.8f) / (2 * c)}},
        {-2, 0, false, {(c - 1) / (2 * c), (c + 1) / (2 * c), (c - 1) / (2 * c), (c + 1) / (2 * c)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "vector " << k.vx << "," << k.vy << (k.compressed ? " compressed" : ""));
        CCLayerGradient* layer =
            CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 0), CCPoint(k.vx, k.vy));
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->isCompressedInterpolation());
        layer->setCompressedInterpolation(k.compressed);
        const ccColor4F* col = layer->getSquareColors();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(col[i].r, k.t[i], 1e-5f);
            EXPECT_NEAR(col[i].g, 0, 1e-6f);
            EXPECT_NEAR(col[i].b, 1 - k.t[i], 1e-5f);
            EXPECT_NEAR(col[i].a, k.t[i], 1e-5f);
        }
    }
}

TEST_F(LayerConformanceTest, GradientDirectionDoesNotDependOnTheVectorsLength) {
    // Only the direction counts: a vector a script computed from a tiny drag,
    // or scaled up, gives the corners of the unit vector along it.
    struct Case {
        float vx, vy;
        float ux, uy;  // the unit vector along it
    };
    const Case cases[] = {
        {1e-25f, 0, 1, 0},          // squared, its length is below what a float holds
        {0, -3e-24f, 0, -1},
        {3e-30f, -4e-30f, 0.6f, -0.8f},
        {1e20f, 0, 1, 0},           // squared, above what a float holds
        {-3e25f, 4e25f, -0.6f, 0.8f},
        {2e38f, 2e38f, 1, 1},
    };
    for (bool compressed : {true, false}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "vector " << k.vx << "," << k.vy << (compressed ? " compressed" : ""));
            CCLayerGradient* scaled =
                CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 0), CCPoint(k.vx, k.vy));
            CCLayerGradient* unit = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 0), CCPoint(k.ux, k.uy));
            scaled->setCompressedInterpolation(compressed);
            unit->setCompressedInterpolation(compressed);
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                EXPECT_NEAR(scaled->getSquareColors()[i].r, unit->getSquareColors()[i].r, 1e-5f);
                EXPECT_NEAR(scaled->getSquareColors()[i].b, unit->getSquareColors()[i].b, 1e-5f);
                EXPECT_NEAR(scaled->getSquareColors()[i].a, unit->getSquareColors()[i].a, 1e-5f);
            }
        }
    }
}

TEST_F(LayerConformanceTest, GradientWithoutADirectionShowsItsPlainColour) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CCPoint vectors[] = {CCPoint(0, 0), CCPoint(inf, 0), CCPoint(0, -inf), CCPoint(nan, 1), CCPoint(1, nan)};
    for (const CCPoint& v : vectors) {
        SCOPED_TRACE(testing::Message() << "vector " << v.x << "," << v.y);
        CCLayerGradient* layer = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 0));
        layer->setOpacity(102);
        CapturedLog log;
        layer->setVector(v);
        if (v.x != 0 || v.y != 0) {
            EXPECT_TRUE(log.has("CCLayerGradient::setVector")) << log;
        }
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const ccColor4F& c = layer->getSquareColors()[i];
            EXPECT_FLOAT_EQ(c.r, 1.0f);
            EXPECT_FLOAT_EQ(c.g, 0.0f);
            EXPECT_FLOAT_EQ(c.b, 0.0f);
            EXPECT_FLOAT_EQ(c.a, 0.4f);
        }
    }
    // Made with such a vector, it says so as well.
    CapturedLog log;
    CCLayerGradient* made = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 0), CCPoint(0, nan));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(log.has("CCLayerGradient::initWithColor")) << log;
    EXPECT_FLOAT_EQ(made->getSquareColors()[0].r, 1.0f);
    EXPECT_FLOAT_EQ(made->getSquareColors()[3].b, 0.0f);
}

TEST_F(LayerConformanceTest, GradientOpacitiesAndSetters) {
    CCLayerGradient* layer = CCLayerGradient::create(ccc4(255, 255, 255, 200), ccc4(0, 0, 0, 100));
    // The layer's own opacity is 255; start and end opacities scale by it.
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getStartOpacity(), 200);
    EXPECT_EQ(layer->getEndOpacity(), 100);
    const ccColor4F* col = layer->getSquareColors();
    EXPECT_NEAR(col[2].a, 200 / 255.0f, 1e-5f);  // top: start
    EXPECT_NEAR(col[0].a, 100 / 255.0f, 1e-5f);  // bottom: end
    layer->setOpacity(51);  // f = 0.2
    EXPECT_NEAR(col[2].a, 200 * 0.2f / 255.0f, 1e-5f);
    EXPECT_NEAR(col[0].a, 100 * 0.2f / 255.0f, 1e-5f);
    layer->setStartOpacity(255);
    EXPECT_NEAR(col[2].a, 0.2f, 1e-5f);
    layer->setEndOpacity(0);
    EXPECT_NEAR(col[0].a, 0, 1e-6f);
    layer->setEndColor(ccc3(0, 255, 0));
    expectColor(layer->getEndColor(), 0, 255, 0);
    EXPECT_NEAR(col[0].g, 1, 1e-5f);
    layer->setStartColor(ccc3(255, 0, 0));
    expectColor(layer->getColor(), 255, 0, 0);
    expectColor(layer->getStartColor(), 255, 0, 0);
    EXPECT_NEAR(col[3].r, 1, 1e-5f);
    EXPECT_NEAR(col[3].g, 0, 1e-5f);
    layer->setVector(CCPoint(-1, 0));  // right to left: the right is the start
    expectPointNear(layer->getVector(), -1, 0);
    EXPECT_NEAR(col[1].r, 1, 1e-5f);
    EXPECT_NEAR(col[0].g, 1, 1e-5f);

    // Made without colours: black to black, both opaque, pointing down.
    CCLayerGradient* plain = CCLayerGradient::create();
    EXPECT_EQ(plain->getStartOpacity(), 255);
    EXPECT_EQ(plain->getEndOpacity(), 255);
    expectColor(plain->getStartColor(), 0, 0, 0);
    expectPointNear(plain->getVector(), 0, -1);
    EXPECT_FLOAT_EQ(plain->getSquareColors()[0].a, 1.0f);
}

TEST_F(LayerConformanceTest, MultiplexShowsOneLayerAtATime) {
    CCLayer* a = CCLayer::create();
    CCLayer* b = CCLayer::create();
    CCLayer* c = CCLayer::create();
    CCArray* layers = CCArray::create(a, b, c, nullptr);
    CCLayerMultiplex* multiplex = CCLayerMultiplex::createWithArray(layers);
    ASSERT_NE(multiplex, nullptr);
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);
    EXPECT_EQ(a->getParent(), multiplex);
    multiplex->switchTo(2);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(c->getParent(), multiplex);
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);
    multiplex->switchTo(2);  // itself again: still shown
    EXPECT_EQ(c->getParent(), multiplex);
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);

    CCLayerMultiplex* one = CCLayerMultiplex::createWithLayer(b);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(b->getParent(), one);
    EXPECT_EQ(one->getLayerCount(), 1u);
}

TEST_F(LayerConformanceTest, MultiplexFromAnArrayKeepsTheArraysIndices) {
    // A script's array with something that is not a layer in it: the layers
    // keep the indices the script knows them by.
    CCLayer* a = CCLayer::create();
    CCLayer* b = CCLayer::create();
    CCArray* layers = CCArray::create(a, CCNode::create(), b, nullptr);
    CapturedLog log;
    CCLayerMultiplex* multiplex = CCLayerMultiplex::createWithArray(layers);
    ASSERT_NE(multiplex, nullptr);
    EXPECT_TRUE(log.has("CCLayerMultiplex::createWithArray")) << log;
    EXPECT_EQ(multiplex->getLayerCount(), 3u);
    EXPECT_EQ(a->getParent(), multiplex);
    multiplex->switchTo(2);
    EXPECT_EQ(multiplex->getEnabledLayer(), 2u);
    EXPECT_EQ(b->getParent(), multiplex);
    EXPECT_EQ(a->getParent(), nullptr);
    multiplex->switchTo(1);  // the place of the stranger is empty: ignored
    EXPECT_EQ(multiplex->getEnabledLayer(), 2u);
    EXPECT_EQ(b->getParent(), multiplex);

    // Led by something else, nothing shows until a switch to a layer.
    CCLayerMultiplex* late = CCLayerMultiplex::createWithArray(CCArray::create(CCNode::create(), a, nullptr));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getChildrenCount(), 0u);
    late->switchTo(1);
    EXPECT_EQ(a->getParent(), late);
    // Without a single layer there is nothing to show.
    EXPECT_EQ(CCLayerMultiplex::createWithArray(CCArray::create(CCNode::create(), nullptr)), nullptr);
}

TEST_F(LayerConformanceTest, SetZOrderMovesAChildOfASpriteOrABatch) {
    // Sprites and batches skip a reorder to the z a child already has: the
    // child's own setZOrder must still move it.
    std::vector<std::string> log;
    CCSprite* sprite = CCSprite::create();
    OrderNode* a = OrderNode::create(&log, "a");
    OrderNode* b = OrderNode::create(&log, "b");
    sprite->addChild(a);
    sprite->addChild(b);
    sprite->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    a->setZOrder(1);
    EXPECT_EQ(a->getZOrder(), 1);
    sprite->visit();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));

    CCTexture2D* texture = render_test::makeQuadrantTexture(4);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 4);
    CCSprite* s[3];
    for (CCSprite*& one : s) {
        one = CCSprite::createWithTexture(texture);
        batch->addChild(one);
    }
    batch->visit();
    s[0]->setZOrder(2);
    s[2]->setZOrder(-1);
    batch->visit();
    CCArray* children = batch->getChildren();
    EXPECT_EQ(children->objectAtIndex(0), s[2]);
    EXPECT_EQ(children->objectAtIndex(1), s[1]);
    EXPECT_EQ(children->objectAtIndex(2), s[0]);
    EXPECT_EQ(s[2]->getAtlasIndex(), 0u);
    EXPECT_EQ(s[1]->getAtlasIndex(), 1u);
    EXPECT_EQ(s[0]->getAtlasIndex(), 2u);
}

}  // namespace

#include "misc_nodes/CCClippingNode.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/CCScopedRetain.h"
#include "base/ccMacros.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "math/MatrixStack.h"
#include "nodes/LeavingChildren.h"
#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccQuadQueue.h"

namespace {

GLint s_nStencilBits = -1;
GLint s_nLayer = -1;
bool s_bNestingWarned = false;

// The programs of a stencil tree, held while the alpha test's stands in for
// them: the test belongs to this drawing of the stencil only.
struct HeldProgram {
    CCNode* node;
    CCGLProgram* program;
};

void setProgram(CCNode* node, CCGLProgram* program, std::vector<HeldProgram>* held) {
    CCGLProgram* own = node->getShaderProgram();
    node->retain();
    CC_SAFE_RETAIN(own);
    held->push_back(HeldProgram{node, own});
    node->setShaderProgram(program);
    CCArray* children = node->getChildren();
    if (children == nullptr) return;
    for (unsigned int i = 0; i < children->count(); ++i) {
        setProgram(static_cast<CCNode*>(children->objectAtIndex(i)), program, held);
    }
}

void restorePrograms(std::vector<HeldProgram>* held) {
    for (const HeldProgram& h : *held) {
        h.node->setShaderProgram(h.program);
        CC_SAFE_RELEASE(h.program);
        h.node->release();
    }
    held->clear();
}

// The bit is reset over the whole target whatever the current transforms: identity
// matrices put the unit square exactly over the viewport.
void fillViewport() {
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    ccDrawSolidRect(CCPoint(-1.0f, -1.0f), CCPoint(1.0f, 1.0f), ccc4f(1, 1, 1, 1));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
}

const char* tooDeepRefusal() {
    static const std::string text = "the stencil's tree would reach deeper than " + std::to_string(kCCNodeMaxDepth) +
                                    " levels below the top of the clipping node's tree";
    return text.c_str();
}

// Why the node cannot be the clipping node's stencil, or null.
const char* stencilRefusal(CCClippingNode* clipper, CCNode* stencil) {
    if (stencil == clipper) return "the stencil is the clipping node itself";
    for (CCNode* up = clipper->getParent(); up != nullptr; up = up->getParent()) {
        if (up == stencil) return "the stencil is an ancestor of the clipping node";
    }
    if (stencil->getParent() != nullptr)
        return "the stencil has a parent, which would draw and run it too (remove it from its parent first)";
    // A node is drawn by one node at most, its parent or the clipping node whose
    // stencil it is: the stencil draws the clipping node when it is met on the
    // way up from it. (A walk down the stencil's tree would take the whole of
    // a chain of stencils for each link added below it.) A stencil that holds
    // no node draws none but itself, and each link a chain grows by is one; a
    // child leaving it (its handlers running) still has it as its parent.
    if (stencil->getChildrenCount() > 0 || stencil->getOwnedDrawing() != nullptr || LeavingChildren::anyOf(stencil)) {
        for (CCNode* up = clipper; up != nullptr;
             up = up->getParent() != nullptr ? up->getParent() : up->getDrawingOwner()) {
            if (up == stencil) return "the stencil draws the clipping node (through its children or their stencils)";
        }
    }
    // A transition draws its scenes without being their parent: one that draws
    // the clipping node's scene would draw it again inside the stencil, and
    // hold it for good.
    if (CCNode::holdsPlacedTransition(stencil, clipper))
        return "the stencil is or holds a transition whose scenes the director shows or holds, or hold the clipping "
               "node";
    if (stencil->isRunning())
        return "the stencil is on the stage already (a running scene, or the stencil of another clipping node)";
    // Shared, it would run only while the clipping node that entered it last
    // runs, whichever of them draws it.
    if (stencil->getDrawingOwner() != nullptr) return "the stencil is the stencil of another clipping node";
    // Its tree is entered, drawn, cleaned up and freed from the clipping node
    // down, one call a level, as a child's.
    if (clipper->wouldNestTooDeep(stencil)) return tooDeepRefusal();
    return nullptr;
}

}  // namespace

CCClippingNode::CCClippingNode()
    : m_pStencil(nullptr),
      m_fAlphaThreshold(0.0f),
      m_bInverted(false),
      m_bStencilLeaving(false),
      m_bNoStencilLogged(false) {}

CCClippingNode::~CCClippingNode() {
    if (m_pStencil != nullptr) {
        m_pStencil->setDrawingOwner(nullptr);
        m_pStencil->release();
    }
    m_pStencil = nullptr;
}

CCClippingNode* CCClippingNode::create() { return create(nullptr); }

CCClippingNode* CCClippingNode::create(CCNode* pStencil) {
    CCClippingNode* node = new CCClippingNode();
    return autoreleasedOrDeleted(node, node->init(pStencil));
}

bool CCClippingNode::init() { return init(nullptr); }

bool CCClippingNode::init(CCNode* pStencil) {
    setStencilFor("create", pStencil);
    m_fAlphaThreshold = 1.0f;
    m_bInverted = false;
    if (s_nStencilBits < 0) {
        // The count belongs to the window's surface, not to a render texture that
        // may be bound right now.
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        if (framebuffer != 0) glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        if (framebuffer != 0) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        s_nStencilBits = bits;
    }
    return true;
}

int CCClippingNode::stencilBits() { return s_nStencilBits; }

int CCClippingNode::enterTarget() {
    const int layer = s_nLayer;
    s_nLayer = -1;
    return layer;
}

void CCClippingNode::leaveTarget(int layer) { s_nLayer = layer; }

void CCClippingNode::setStencil(CCNode* pStencil) { setStencilFor("setStencil", pStencil); }

void CCClippingNode::setStencilFor(const char* call, CCNode* pStencil) {
    if (pStencil == m_pStencil) return;
    const unsigned long long checkedAt = treeShape();
    // Drawing a stencil that draws its clipping node would never end; one with
    // a parent or already on the stage would be entered and drawn twice.
    if (pStencil != nullptr) {
        if (const char* why = stencilRefusal(this, pStencil)) {
            CCLogCall("CCClippingNode::%s: %s; %s", call, why,
                      m_pStencil != nullptr || std::strcmp(call, "create") != 0 ? "the stencil is left as it was"
                                                                                : "the node is made without one");
            return;
        }
    }
    // The old stencil's exit handler and the new one's enter handler may take
    // this node off the stage, dropping its last owner.
    ScopedRetain keep(this);
    if (pStencil != nullptr) pStencil->retain();
    // A running node's stencil runs with it: the old one leaves the stage and
    // the new one enters it. The new one is in place before the old one's exit
    // handler runs: a stencil set there replaces it (and enters instead), and
    // the old one is not exited again.
    CCNode* old = m_pStencil;
    m_pStencil = pStencil;
    if (pStencil != nullptr) {
        pStencil->setDrawingOwner(this);
        keepLevelsAfterJoin(this, pStencil, checkedAt);
    }
    if (old != nullptr) {
        old->setDrawingOwner(nullptr);
        if (old->isRunning()) old->onExit();
        old->release();
    }
    if (pStencil != nullptr && m_pStencil == pStencil && m_stage.isRunning() && !m_bStencilLeaving && !pStencil->isRunning()) {
        pStencil->onEnter();
    }
}

void CCClippingNode::onEnter() {
    // A handler may have taken this node off the stage as it entered.
    if (enterNode() && m_pStencil != nullptr && !m_pStencil->isRunning()) m_pStencil->onEnter();
}

void CCClippingNode::onEnterTransitionDidFinish() {
    CCNode::onEnterTransitionDidFinish();
    if (m_pStencil != nullptr) m_pStencil->onEnterTransitionDidFinish();
}

void CCClippingNode::onExitTransitionDidStart() {
    if (m_pStencil != nullptr) m_pStencil->onExitTransitionDidStart();
    CCNode::onExitTransitionDidStart();
}

void CCClippingNode::onExit() {
    // Exited by its own enter handler, it has not entered its stencil yet. A
    // stencil that the exit handler of this one sets does not enter: this node
    // is leaving.
    m_bStencilLeaving = true;
    if (m_pStencil != nullptr && m_pStencil->isRunning()) m_pStencil->onExit();
    m_bStencilLeaving = false;
    CCNode::onExit();
}

void CCClippingNode::visit() {
    if (s_nStencilBits < 1) {
        CCNode::visit();
        return;
    }
    if (m_pStencil == nullptr || !m_pStencil->isVisible()) {
        if (m_bInverted) CCNode::visit();
        return;
    }
    GLint targetBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &targetBits);
    if (targetBits < 1) {
        if (!m_bNoStencilLogged) {
            m_bNoStencilLogged = true;
            CCLog("CCClippingNode: the target drawn into has no stencil buffer (a render texture made without "
                  "a depth-stencil format?); the children are drawn unclipped");
        }
        CCNode::visit();
        return;
    }
    const GLint layer = s_nLayer + 1;
    if (layer >= s_nStencilBits) {
        if (!s_bNestingWarned) {
            s_bNestingWarned = true;
            CCLog("Nesting more than %d stencils is not supported. Everything will be drawn "
                  "without stencil for this node and its childs.",
                  s_nStencilBits);
        }
        CCNode::visit();
        return;
    }
    s_nLayer = layer;

    const GLuint mask = layer < 32 ? (1u << layer) : 0u;
    const GLuint lower = mask - 1;
    const GLuint upto = mask | lower;

    // What was queued before this node is drawn before the stencil changes.
    ccQuadQueueFlush();
    const GLboolean stencilWasEnabled = glIsEnabled(GL_STENCIL_TEST);
    GLint writeMask = ~0;
    GLint func = GL_ALWAYS;
    GLint ref = 0;
    GLint valueMask = ~0;
    GLint fail = GL_KEEP;
    GLint passDepthFail = GL_KEEP;
    GLint passDepthPass = GL_KEEP;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
    glGetIntegerv(GL_STENCIL_FAIL, &fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &passDepthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &passDepthPass);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask);
    glClear(GL_STENCIL_BUFFER_BIT);
    GLboolean depthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    glDepthMask(GL_FALSE);

    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(m_bInverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    fillViewport();

    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(m_bInverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    std::vector<HeldProgram> held;
    if (m_fAlphaThreshold < 1.0f) {
        CCGLProgram* program =
            CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        if (program != nullptr) {
            const GLint location = program->getUniformLocationForName(kCCUniformAlphaTestValue);
            program->use();
            program->setUniformLocationWith1f(location, m_fAlphaThreshold);
            setProgram(m_pStencil, program, &held);
        }
    }
    kmGLPushMatrix();
    transform();
    m_pStencil->visit();
    kmGLPopMatrix();

    ccQuadQueueFlush();
    restorePrograms(&held);
    glDepthMask(depthWriteMask);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(upto), upto);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    CCNode::visit();
    ccQuadQueueFlush();

    glStencilFunc(static_cast<GLenum>(func), ref, static_cast<GLuint>(valueMask));
    glStencilOp(static_cast<GLenum>(fail), static_cast<GLenum>(passDepthFail),
                static_cast<GLenum>(passDepthPass));
    glStencilMask(static_cast<GLuint>(writeMask));
    if (!stencilWasEnabled) glDisable(GL_STENCIL_TEST);
    s_nLayer = layer - 1;
}

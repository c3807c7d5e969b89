// CCNodeRGBA.cpp: colour and opacity, pushed down the tree while cascading.
#include "nodes/CCNodeRGBA.h"

#include "base/CCArray.h"
#include "base/CCCreateHelpers.h"
#include "base/ccMacros.h"

// Computes the opacity and colour a node shows from its own real value and what its parent hands
// down, and spreads the result through the tree. A setter stores the real value; if the node
// cascades, it looks up the parent's displayed value, scales by it and passes the product to its
// children, whose update methods repeat the step. A null parent, one without the colour protocol
// or one not cascading counts as 255 or white, which leaves the real value unchanged.
GLubyte ccInheritedOpacity(CCNode* parent) {
    CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(parent);
    return rgba != nullptr && rgba->isCascadeOpacityEnabled() ? rgba->getDisplayedOpacity() : 255;
}

ccColor3B ccInheritedColor(CCNode* parent) {
    CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(parent);
    return rgba != nullptr && rgba->isCascadeColorEnabled() ? rgba->getDisplayedColor() : ccWHITE;
}

// The product is divided as a double and truncated: 128 under an inherited 128 gives 64.25, stored
// as 64, while an inherited 255 returns the real value exactly.
GLubyte ccScaledOpacity(GLubyte real, GLubyte inherited) {
    return static_cast<GLubyte>(real * inherited / 255.0);
}

ccColor3B ccScaledColor(const ccColor3B& real, const ccColor3B& inherited) {
    ccColor3B scaled;
    scaled.r = static_cast<GLubyte>(real.r * inherited.r / 255.0);
    scaled.g = static_cast<GLubyte>(real.g * inherited.g / 255.0);
    scaled.b = static_cast<GLubyte>(real.b * inherited.b / 255.0);
    return scaled;
}

void ccPassOpacityToChildren(CCArray* children, GLubyte displayed) {
    CCObject* child = nullptr;
    CCARRAY_FOREACH(children, child) {
        // A child without the protocol is skipped and its subtree with it, so a plain node in
        // between ends the cascade.
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->updateDisplayedOpacity(displayed);
    }
}

void ccPassColorToChildren(CCArray* children, const ccColor3B& displayed) {
    CCObject* child = nullptr;
    CCARRAY_FOREACH(children, child) {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->updateDisplayedColor(displayed);
    }
}

CCNodeRGBA::CCNodeRGBA()
    : _displayedOpacity(255),
      _realOpacity(255),
      _displayedColor(ccWHITE),
      _realColor(ccWHITE),
      _cascadeColorEnabled(false),
      _cascadeOpacityEnabled(false) {}

CCNodeRGBA::~CCNodeRGBA() = default;

CCNodeRGBA* CCNodeRGBA::create() {
    CCNodeRGBA* ret = new CCNodeRGBA();
    return autoreleasedOrDeleted(ret, ret->init());
}

bool CCNodeRGBA::init() {
    if (CCNode::init()) {
        // Both values are reset together, so a repeated init also discards an earlier opacity,
        // colour and cascade setting.
        _displayedOpacity = _realOpacity = 255;
        _displayedColor = _realColor = ccWHITE;
        _cascadeOpacityEnabled = _cascadeColorEnabled = false;
        return true;
    }
    return false;
}

GLubyte CCNodeRGBA::getOpacity() { return _realOpacity; }

GLubyte CCNodeRGBA::getDisplayedOpacity() { return _displayedOpacity; }

void CCNodeRGBA::setOpacity(GLubyte opacity) {
    // Without cascading this is the final result: the parent's opacity is not consulted here and
    // no child is told.
    _displayedOpacity = _realOpacity = opacity;
    if (_cascadeOpacityEnabled) updateDisplayedOpacity(ccInheritedOpacity(m_pParent));
}

void CCNodeRGBA::updateDisplayedOpacity(GLubyte parentOpacity) {
    // Scaled from the real value, not the last displayed one, so repeated pushes from the parent
    // do not compound.
    _displayedOpacity = ccScaledOpacity(_realOpacity, parentOpacity);
    if (_cascadeOpacityEnabled) ccPassOpacityToChildren(m_pChildren, _displayedOpacity);
}

bool CCNodeRGBA::isCascadeOpacityEnabled() { return _cascadeOpacityEnabled; }

void CCNodeRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    // Only the flag changes; displayed values here and below stay as they are until the next
    // setOpacity or push from the parent.
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCNodeRGBA::getColor() { return _realColor; }

const ccColor3B& CCNodeRGBA::getDisplayedColor() { return _displayedColor; }

void CCNodeRGBA::setColor(const ccColor3B& color) {
    _displayedColor = _realColor = color;
    if (_cascadeColorEnabled) updateDisplayedColor(ccInheritedColor(m_pParent));
}

void CCNodeRGBA::updateDisplayedColor(const ccColor3B& parentColor) {
    // Each channel is scaled separately, again from the real colour: red 200 under a parent's red
    // 128 shows as 100.
    _displayedColor = ccScaledColor(_realColor, parentColor);
    if (_cascadeColorEnabled) ccPassColorToChildren(m_pChildren, _displayedColor);
}

bool CCNodeRGBA::isCascadeColorEnabled() { return _cascadeColorEnabled; }

void CCNodeRGBA::setCascadeColorEnabled(bool cascadeColorEnabled) { _cascadeColorEnabled = cascadeColorEnabled; }

void CCNodeRGBA::setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }

bool CCNodeRGBA::isOpacityModifyRGB() { return false; }

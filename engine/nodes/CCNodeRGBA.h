// CCNodeRGBA.h: the node with a colour and an opacity, and the protocol through
// which a parent reaches its children's colour without knowing their classes.
// Each node keeps a real value (set by its owner) and a displayed value: the real
// one multiplied by the parent's displayed one while cascading is on.
#ifndef ENGINE_NODES_CCNODERGBA_H
#define ENGINE_NODES_CCNODERGBA_H

#include "base/ccTypes.h"
#include "nodes/CCNode.h"

class CCRGBAProtocol {
public:
    virtual ~CCRGBAProtocol() {}

    virtual void setColor(const ccColor3B& color) = 0;
    virtual const ccColor3B& getColor() = 0;
    virtual const ccColor3B& getDisplayedColor() = 0;
    virtual GLubyte getDisplayedOpacity() = 0;
    virtual GLubyte getOpacity() = 0;
    virtual void setOpacity(GLubyte opacity) = 0;
    virtual void setOpacityModifyRGB(bool bValue) = 0;
    virtual bool isOpacityModifyRGB() = 0;
    virtual bool isCascadeColorEnabled() = 0;
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled) = 0;
    virtual void updateDisplayedColor(const ccColor3B& color) = 0;
    virtual bool isCascadeOpacityEnabled() = 0;
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) = 0;
    virtual void updateDisplayedOpacity(GLubyte opacity) = 0;
};

// The cascade every node with a colour follows, whatever its base class. A node
// inherits its parent's displayed value only while the parent cascades it (white
// and opaque otherwise), shows its real value scaled by what it inherits, and,
// while it cascades itself, hands its displayed value to each child with a colour.
GLubyte ccInheritedOpacity(CCNode* parent);
ccColor3B ccInheritedColor(CCNode* parent);
GLubyte ccScaledOpacity(GLubyte real, GLubyte inherited);
ccColor3B ccScaledColor(const ccColor3B& real, const ccColor3B& inherited);
void ccPassOpacityToChildren(CCArray* children, GLubyte displayed);
void ccPassColorToChildren(CCArray* children, const ccColor3B& displayed);

class CCNodeRGBA : public CCNode, public CCRGBAProtocol {
public:
    CCNodeRGBA();
    ~CCNodeRGBA() override;

    // Autoreleased, or null when init fails.
    static CCNodeRGBA* create();
    bool init() override;

    GLubyte getOpacity() override;
    GLubyte getDisplayedOpacity() override;
    // Pushes the new displayed opacity down while cascading.
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    bool isCascadeOpacityEnabled() override;
    void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) override;

    const ccColor3B& getColor() override;
    const ccColor3B& getDisplayedColor() override;
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    bool isCascadeColorEnabled() override;
    void setCascadeColorEnabled(bool cascadeColorEnabled) override;

    // Sprites and labels override the pair; here it does nothing.
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override;

protected:
    GLubyte _displayedOpacity;
    GLubyte _realOpacity;
    ccColor3B _displayedColor;
    ccColor3B _realColor;
    bool _cascadeColorEnabled;
    bool _cascadeOpacityEnabled;
};

#endif

// CCBone.h: one joint of an armature: its definition, the values its tween
// writes every frame, the world transform derived from them and from its
// parent, and the displays it can show. Child bones are held in a list of the
// bone's own (not the node's children): their node parent is the armature, so
// the scene traversal reaches each bone once.
#ifndef EXTENSIONS_ARMATURE_CCBONE_H
#define EXTENSIONS_ARMATURE_CCBONE_H

#include <string>
#include <vector>

#include "base/CCAffineTransform.h"
#include "nodes/CCNodeRGBA.h"

class CCArmature;
class CCArray;
class CCBaseData;
class CCBoneData;
class CCDisplayManager;
class CCFrameData;
class CCTween;

class CCBone : public CCNodeRGBA {
public:
    // Autoreleased, or null when init fails.
    static CCBone* create();
    static CCBone* create(const char* name);

    CCBone();
    ~CCBone() override;

    void update(float dt) override;
    bool init() override;
    void setZOrder(int zOrder) override;
    CCAffineTransform nodeToWorldTransform() override;
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;

    // May run again on a bone in an armature: the tween data and world values
    // start over (in place), a new tween replaces the old one (which the
    // armature's animations stop playing), and the displays are built anew
    // from the bone data, none shown.
    virtual bool init(const char* name);
    virtual void setTransformDirty(bool dirty) { m_bTransformDirty = dirty; }
    virtual bool isTransformDirty() { return m_bTransformDirty; }
    virtual CCAffineTransform nodeToArmatureTransform();
    // The collider bodies of the shown display, or null.
    virtual CCArray* getColliderBodyList();
    virtual CCBoneData* getBoneData() { return m_pBoneData; }
    virtual void setBoneData(CCBoneData* boneData);
    virtual CCArmature* getArmature() { return m_pArmature; }
    // Null also takes the animation from the tween: the bone left its armature.
    virtual void setArmature(CCArmature* armature);
    virtual CCArmature* getChildArmature() { return m_pChildArmature; }
    virtual void setChildArmature(CCArmature* armature);
    virtual CCDisplayManager* getDisplayManager() { return m_pDisplayManager; }
    virtual void setDisplayManager(CCDisplayManager* manager) { m_pDisplayManager = manager; }
    virtual bool isIgnoreMovementBoneData() { return m_bIgnoreMovementBoneData; }
    virtual void setIgnoreMovementBoneData(bool ignore) { m_bIgnoreMovementBoneData = ignore; }
    virtual int getBlendType() { return m_iBlendType; }
    virtual void setBlendType(int blendType) { m_iBlendType = blendType; }
    virtual void applyParentTransform(CCBone* parent);
    virtual CCFrameData* getTweenData() { return m_pTweenData; }
    virtual std::string getName() { return m_strName; }
    virtual void setName(const std::string& name) { m_strName = name; }
    virtual CCBaseData* getWorldInfo() { return m_pWorldInfo; }

    void attachChildBone(CCBone* child);
    void detachChildBone(CCBone* child, bool recursion);
    void detachFromParentBone(bool recursion);
    CCBone* getParentBone() { return m_pParentBone; }
    void setParentBone(CCBone* parent) { m_pParentBone = parent; }
    CCTween* getTween() { return m_pTween; }
    // The child bones, or null before the first adoption.
    CCArray* getChildBones() { return m_pChildBones; }
    // index -1 hides the bone; an index past the displays is treated as -1.
    void switchDisplay(int index, bool force);
    void refreshDisplayColor();
    void refreshZOrder();

    // update(dt) of each bone of the list, in order. A display's update may run
    // a handler that builds the armature again or removes bones: each bone is
    // held for its step, and the walk ends where the list ends now.
    static void updateEach(CCArray* bones, float dt);

    // True when the armature definition's version asks for rest values to be
    // added to the tween's (exports of version 0.3 and later).
    bool hasRelativeTweenData();

protected:
    // Keeps the list of armatures this bone hosts.
    friend class CCArmature;

    CCBoneData* m_pBoneData;
    CCArmature* m_pArmature;
    CCArmature* m_pChildArmature;
    CCDisplayManager* m_pDisplayManager;
    bool m_bIgnoreMovementBoneData;
    int m_iBlendType;
    CCTween* m_pTween;
    CCFrameData* m_pTweenData;
    std::string m_strName;
    CCBone* m_pParentBone;
    bool m_bTransformDirty;
    CCAffineTransform m_tWorldTransform;
    CCBaseData* m_pWorldInfo;
    // Retained; made on the first adoption.
    CCArray* m_pChildBones;
    // The armatures whose parent bone this is (not retained): they lose their
    // link to it when it goes.
    std::vector<CCArmature*> m_hostedArmatures;
    // True while the bone colours its display: a display that holds the
    // bone's armature would pass the colour back to the bone without end.
    bool m_bColouringDisplay = false;
};

#endif

// CCArmature.h: the scene node that shows one skeletal animation: its bones,
// built from the armature definition of its name, and the movement player.
// It draws its bones' displays itself, batching consecutive sprites of one
// texture atlas into one draw call; an armature shown by a bone (nested) pours
// its sprites into its host's batch.
#ifndef EXTENSIONS_ARMATURE_CCARMATURE_H
#define EXTENSIONS_ARMATURE_CCARMATURE_H

#include <set>
#include <string>
#include <vector>

#include "base/CCGeometry.h"
#include "nodes/CCNodeRGBA.h"
#include "textures/CCProtocols.h"

class CCArmatureAnimation;
class CCArmatureData;
class CCArray;
class CCBone;
class CCDictionary;
class CCTextureAtlas;
class CCTween;
struct cpBody;

class CCArmature : public CCNodeRGBA, public CCBlendProtocol {
public:
    // Autoreleased, or null when init fails (a name the data manager holds no
    // armature for, logged).
    static CCArmature* create();
    static CCArmature* create(const char* name);
    static CCArmature* create(const char* name, CCBone* parentBone);

    CCArmature();
    ~CCArmature() override;

    void update(float dt) override;
    bool init() override;
    void draw() override;
    void visit() override;
    CCAffineTransform nodeToParentTransform() override;

    // May run again on a live armature: the old bones leave it (animations
    // that play them let them go), and the animation is replaced. An unknown
    // name fails (logged) and leaves the armature as it was.
    virtual bool init(const char* name);
    // Also fails (logged) and leaves the armature as it was when the bone is
    // one this armature holds, itself or through an armature it shows.
    virtual bool init(const char* name, CCBone* parentBone);
    // parentName may be null or name no bone: the bone is then a top bone.
    virtual void addBone(CCBone* bone, const char* parentName);
    virtual CCBone* getBone(const char* name) const;
    // A bone that is not one of this armature's is left alone (logged).
    virtual void changeBoneParent(CCBone* bone, const char* parentName);
    virtual void removeBone(CCBone* bone, bool recursion);
    // The union of the bones' display boxes; a box that is no finite rectangle is left out.
    virtual CCRect boundingBox();
    virtual void updateOffsetPoint();
    void setBlendFunc(ccBlendFunc blendFunc) override;
    ccBlendFunc getBlendFunc() override { return m_sBlendFunc; }
    // Retained; an animation initialised for another armature is refused (logged).
    virtual void setAnimation(CCArmatureAnimation* animation);
    virtual CCArmatureAnimation* getAnimation() { return m_pAnimation; }
    // The collider bodies (ColliderBody) whose shapes are attached to the
    // physics body, rebuilt on each call; null without a body.
    virtual CCArray* getShapeList();
    virtual CCArmatureData* getArmatureData() { return m_pArmatureData; }
    virtual void setArmatureData(CCArmatureData* data);
    virtual CCNode* getBatchNode() { return m_pBatchNode; }
    virtual void setBatchNode(CCNode* batchNode) { m_pBatchNode = batchNode; }
    virtual std::string getName() { return m_strName; }
    virtual void setName(const std::string& name) { m_strName = name; }
    virtual CCTextureAtlas* getTextureAtlas() { return m_pAtlas; }
    virtual void setTextureAtlas(CCTextureAtlas* atlas) { m_pAtlas = atlas; }
    // The host bone is not retained: the link goes when that bone does.
    virtual CCBone* getParentBone() { return m_pParentBone; }
    // A bone that acceptsParentBone refuses is not taken (logged).
    virtual void setParentBone(CCBone* parentBone);
    virtual float getVersion() { return m_fVersion; }
    virtual void setVersion(float version) { m_fVersion = version; }
    virtual bool isArmatureTransformDirty() { return m_bArmatureTransformDirty; }
    virtual cpBody* getBody() { return m_pBody; }
    virtual void setBody(cpBody* body);

    CCDictionary* getBoneDic() { return m_pBoneDic; }
    CCArray* getTopBoneList() { return m_pTopBoneList; }
    // The topmost bone whose shown sprite holds the world point, or null.
    CCBone* getBoneAtPoint(float x, float y);
    const CCPoint& getOffsetPoint() const { return m_pOffsetPoint; }

    // How many armatures deep this one is shown inside bones (0 at the top).
    int getNestingDepth();

    // False when the bone is held by this armature, directly or through the
    // armatures its bones show: hosted there, the armature would be shown
    // inside itself. True for null.
    bool acceptsParentBone(CCBone* bone);
    // True when the bone (held by no armature) hosts this armature or one that
    // shows it: added here, the bone would close a loop of hosts.
    bool hostsAHostOf(CCBone* bone);
    // Takes a tween (of a bone that leaves the armature or replaces its tween)
    // out of every animation that plays this armature.
    void forgetTween(CCTween* tween);

    // Armatures and bones that one build (an armature and every armature its
    // displays nest, at any depth) may make: displays whose armatures nest
    // without a cycle can still multiply at every level.
    static const int kMaxNodesPerBuild = 4096;
    // True once the build in progress has made that many nodes; nested
    // armature displays are then left out.
    static bool isBuildBudgetSpent();

protected:
    friend class CCArmatureAnimation;
    friend class CCBone;

    // The bones of loops of parent names that are made root bones, for the
    // build in progress.
    CCBone* makeBone(const char* boneName, const std::set<std::string>& loopRoots);
    // True for null, empty and loaded names; logs the others.
    static bool hasDataFor(const char* name);
    // Whether the bone is one of this armature's; a bone that is not (another
    // armature's, or one removed) is logged as "not <refused>". False for null.
    bool holdsBone(CCBone* bone, const char* refused);
    // The bones leave the armature: they no longer point at it or its animation.
    void releaseBones();
    void unbindAnimation(CCArmatureAnimation* animation);
    // The colliders of every display of the bone go on the armature's body.
    void giveBodyTo(CCBone* bone);
    // The host bone is being destroyed: the armature is shown at the top from now on.
    void hostBoneGone() { m_pParentBone = nullptr; }
    void applyBlendType(int blendType);
    // Draws and empties the current atlas.
    void flush();
    void setUpDraw();

    CCArmatureData* m_pArmatureData;
    CCNode* m_pBatchNode;
    std::string m_strName;
    CCTextureAtlas* m_pAtlas;
    CCBone* m_pParentBone;
    float m_fVersion;
    bool m_bArmatureTransformDirty;
    CCDictionary* m_pBoneDic;
    CCArray* m_pTopBoneList;
    ccBlendFunc m_sBlendFunc;
    CCPoint m_pOffsetPoint;
    CCArmatureAnimation* m_pAnimation;
    cpBody* m_pBody;
    // Keeps getShapeList's answer alive until the next call.
    CCArray* m_pShapeList;
    // Guards against a bone data whose parent chain loops.
    int m_iMakeBoneDepth;
    // True while init lets the old bones and children go (their handlers run).
    bool m_bRebuilding;
    // True while the host's draw draws this armature into its batch.
    bool m_bInHostBatch;
    // True while draw runs: a bone may be given a display that holds the
    // armature itself, which would draw it again without end.
    bool m_bDrawing = false;
    // And while update steps the bones, for the same reason.
    bool m_bUpdating = false;
    // The animations initialised with this armature (its own among them), not
    // retained: each is told when the bones change or the armature goes.
    std::vector<CCArmatureAnimation*> m_boundAnimations;
};

#endif

// CCParticleBatchNode.h: draws several particle systems that share one texture and
// one blend function with a single call. Each child system writes its quads into a
// run of the batch's texture atlas: child i owns the quads from its atlas index for
// its particle count, and the runs follow each other in child order.
#ifndef ENGINE_PARTICLE_NODES_CCPARTICLEBATCHNODE_H
#define ENGINE_PARTICLE_NODES_CCPARTICLEBATCHNODE_H

#include "nodes/CCNode.h"
#include "textures/CCProtocols.h"

class CCParticleSystem;
class CCTexture2D;
class CCTextureAtlas;

#define kCCParticleDefaultCapacity 500

class CCParticleBatchNode : public CCNode, public CCTextureProtocol {
public:
    CCParticleBatchNode();
    ~CCParticleBatchNode() override;

    // Autoreleased, in every case: a texture that cannot be loaded gives a batch
    // that draws nothing.
    static CCParticleBatchNode* createWithTexture(CCTexture2D* texture,
                                                  unsigned int capacity = kCCParticleDefaultCapacity);
    static CCParticleBatchNode* create(const char* fileImage,
                                       unsigned int capacity = kCCParticleDefaultCapacity);

    // A capacity beyond what an atlas can hold starts at 0 and grows as systems join.
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);

    // Only particle systems not yet in a batch are taken (logged otherwise).
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    // Reserves the system's run at an atlas index; the children are renumbered.
    // Only for a child of this batch, with an index within the atlas.
    void insertChild(CCParticleSystem* system, unsigned int index);
    void removeChild(CCNode* child, bool cleanup) override;
    using CCNode::removeChild;
    // Nothing (logged) for an index beyond the children.
    void removeChildAtIndex(unsigned int index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    void reorderChild(CCNode* child, int zOrder) override;

    // Collapses the atlas quad to nothing; an index beyond the atlas is ignored.
    void disableParticle(unsigned int particleIndex);

    void draw() override;
    // Draws the children's quads; the children themselves are never visited.
    void visit() override;

    // CCTextureProtocol.
    CCTexture2D* getTexture() override;
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override;
    ccBlendFunc getBlendFunc() override;

    CCTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    // Retained; null is refused (logged). The children's runs stay where they are.
    void setTextureAtlas(CCTextureAtlas* atlas);

private:
    CCParticleBatchNode(const CCParticleBatchNode&) = delete;
    CCParticleBatchNode& operator=(const CCParticleBatchNode&) = delete;

    // Where a child of z order z goes among the children: after those of equal z.
    unsigned int searchNewPositionInChildrenForZ(int z);
    void getCurrentIndex(unsigned int* oldIndex, unsigned int* newIndex, CCNode* child, int z);
    // Numbers the runs in child order; `leaving` is skipped.
    void updateAllAtlasIndexes(CCNode* leaving = nullptr);
    void increaseAtlasCapacityTo(unsigned int quantity);
    unsigned int addChildHelper(CCParticleSystem* child, int z, int tag);

    CCTextureAtlas* m_pTextureAtlas;  // retained
    ccBlendFunc m_tBlendFunc;
};

#endif  // ENGINE_PARTICLE_NODES_CCPARTICLEBATCHNODE_H

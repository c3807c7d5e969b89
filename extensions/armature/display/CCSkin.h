// CCSkin.h: the sprite a bone shows for a sprite display. It is never put in
// the scene graph: its node transform is written directly in the armature's
// space (its skin data placed by the bone), and its quad goes into the atlas
// shared by every skin of its texture, from which the armature draws batches.
#ifndef EXTENSIONS_ARMATURE_DISPLAY_CCSKIN_H
#define EXTENSIONS_ARMATURE_DISPLAY_CCSKIN_H

#include <string>

#include "armature/datas/CCDatas.h"
#include "sprite_nodes/CCSprite.h"

class CCBone;

class CCSkin : public CCSprite {
public:
    // An empty skin (no texture): it writes no quad.
    static CCSkin* create();
    // Null when the frame is not in the sprite-frame cache.
    static CCSkin* createWithSpriteFrameName(const char* frameName);
    // Null when the image cannot be loaded.
    static CCSkin* create(const char* fileName);

    CCSkin();
    ~CCSkin() override;

    bool initWithSpriteFrameName(const char* frameName) override;
    bool initWithFile(const char* fileName) override;
    using CCSprite::initWithFile;
    void updateTransform() override;
    CCAffineTransform nodeToWorldTransform() override;

    virtual const CCBaseData& getSkinData() { return m_sSkinData; }
    virtual void setSkinData(const CCBaseData& data);
    virtual CCBone* getBone() { return m_pBone; }
    virtual void setBone(CCBone* bone) { m_pBone = bone; }
    virtual std::string getDisplayName() { return m_strDisplayName; }

    // Node transform = skin transform placed by the bone.
    void applyBoneTransform();
    const CCAffineTransform& getSkinTransform() const { return m_tSkinTransform; }

private:
    void useSharedAtlas();

    CCBaseData m_sSkinData;
    CCBone* m_pBone;
    CCAffineTransform m_tSkinTransform;
    std::string m_strDisplayName;
    // The shared atlas, retained: the helper that made it may be purged (with
    // the data manager) while the armature is still on stage.
    CCTextureAtlas* m_pSharedAtlas;
};

#endif

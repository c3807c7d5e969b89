/*
 * Builds a sprite from a cached frame or an image and carries it from skin data to a quad in an
 * atlas. The skin data become a local transform, applyBoneTransform() places that by the bone, and
 * updateTransform() turns the result into four corner vertices. The local transform is computed
 * once per setSkinData(), so a bone that moves needs only applyBoneTransform() before the next
 * updateTransform().
 */
#include "armature/display/CCSkin.h"

#include "armature/CCArmature.h"
#include "armature/CCBone.h"
#include "armature/utils/CCArmatureSpriteFrameHelper.h"
#include "base/CCCreateHelpers.h"
#include "base/CCPointExtension.h"
#include "base/ccMacros.h"
#include "textures/CCTextureAtlas.h"

CCSkin* CCSkin::create() {
    CCSkin* skin = new CCSkin();
    return autoreleasedOrDeleted(skin, skin->init());
}

CCSkin* CCSkin::createWithSpriteFrameName(const char* frameName) {
    CCSkin* skin = new CCSkin();
    return autoreleasedOrDeleted(skin, skin->initWithSpriteFrameName(frameName));
}

CCSkin* CCSkin::create(const char* fileName) {
    CCSkin* skin = new CCSkin();
    return autoreleasedOrDeleted(skin, skin->initWithFile(fileName));
}

CCSkin::CCSkin()
    : m_pBone(nullptr), m_tSkinTransform(CCAffineTransformMakeIdentity()), m_pSharedAtlas(nullptr) {}

CCSkin::~CCSkin() { CC_SAFE_RELEASE(m_pSharedAtlas); }

void CCSkin::useSharedAtlas() {
    CCTextureAtlas* atlas =
        CCArmatureSpriteFrameHelper::sharedArmatureSpriteFrameHelper()->getTextureAtlasWithTexture(getTexture());
    // Retain comes before release: when the helper returns the atlas already held, releasing first
    // could destroy it.
    CC_SAFE_RETAIN(atlas);
    CC_SAFE_RELEASE(m_pSharedAtlas);
    m_pSharedAtlas = atlas;
    setTextureAtlas(atlas);
}

bool CCSkin::initWithSpriteFrameName(const char* frameName) {
    if (frameName == nullptr) return false;
    const bool ok = CCSprite::initWithSpriteFrameName(frameName);
    if (ok) {
        useSharedAtlas();
        m_strDisplayName = frameName;
    }
    return ok;
}

bool CCSkin::initWithFile(const char* fileName) {
    if (fileName == nullptr) return false;
    const bool ok = CCSprite::initWithFile(fileName);
    if (ok) {
        useSharedAtlas();
        m_strDisplayName = fileName;
    }
    return ok;
}

void CCSkin::setSkinData(const CCBaseData& data) {
    m_sSkinData = data;
    setScaleX(m_sSkinData.scaleX);
    setScaleY(m_sSkinData.scaleY);
    // The skews are radians, the node's rotations degrees, and the Y sign is turned: a skewX and
    // skewY of 0.5 give about 28.65 and -28.65.
    setRotationX(m_sSkinData.skewX * 57.29578f);
    setRotationY(-m_sSkinData.skewY * 57.29578f);
    setPosition(ccp(m_sSkinData.x, m_sSkinData.y));
    m_tSkinTransform = nodeToParentTransform();
    applyBoneTransform();
}

void CCSkin::applyBoneTransform() {
    const CCAffineTransform bone = m_pBone != nullptr ? m_pBone->nodeToArmatureTransform()
                                                      : CCAffineTransformMakeIdentity();
    // The skin transform acts first, then the bone: a skin offset of (10, 0) under a bone turned
    // 90 degrees counter-clockwise lands at (0, 10).
    m_sTransform = CCAffineTransformConcat(m_tSkinTransform, bone);
    // Cleared so that nodeToParentTransform() returns this matrix instead of rebuilding it from
    // position, scale and rotation without the bone.
    m_bTransformDirty = false;
}

void CCSkin::updateTransform() {
    if (m_bVisible) {
        const CCAffineTransform& t = m_sTransform;
        const float x1 = m_obOffsetPosition.x;
        const float y1 = m_obOffsetPosition.y;
        const float x2 = x1 + m_obRect.size.width;
        const float y2 = y1 + m_obRect.size.height;
        auto corner = [&](ccVertex3F& v, float x, float y) {
            v.x = t.a * x + t.c * y + t.tx;
            v.y = t.b * x + t.d * y + t.ty;
            v.z = m_fVertexZ;
        };
        corner(m_sQuad.bl.vertices, x1, y1);
        corner(m_sQuad.br.vertices, x2, y1);
        corner(m_sQuad.tl.vertices, x1, y2);
        corner(m_sQuad.tr.vertices, x2, y2);
    } else {
        m_sQuad.bl.vertices = m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = {0, 0, 0};
    }
    // The index equals the present count, so the quad is appended and the order of these calls is
    // the order in the atlas. A hidden skin appends too, with four equal corners that cover
    // nothing.
    if (m_pobTextureAtlas != nullptr) m_pobTextureAtlas->updateQuad(&m_sQuad, m_pobTextureAtlas->getTotalQuads());
}

CCAffineTransform CCSkin::nodeToWorldTransform() {
    if (m_pBone == nullptr || m_pBone->getArmature() == nullptr) return nodeToParentTransform();
    return CCAffineTransformConcat(m_sTransform, m_pBone->getArmature()->nodeToWorldTransform());
}

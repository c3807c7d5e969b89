/*
 * Turns a bone's display data into a scene node and then keeps that node in step with the bone.
 * Building and refreshing both switch on the data's displayType: the build stores the node in the
 * CCDecorativeDisplay, and the refresh casts it back by the same number, so the two must stay
 * matched. A nested armature or particle system that cannot be built leaves the display without a
 * node, which the refresh skips; a sprite falls back to an empty skin. Sprites also get their
 * anchor and collision contours from the texture data. The class holds no state of its own; what
 * lasts lives in the display, the bone and the shared managers.
 */
#include "armature/display/CCDisplayBuilder.h"

#include "armature/CCArmature.h"
#include "armature/CCBone.h"
#include "armature/datas/CCDatas.h"
#include "armature/display/CCDecorativeDisplay.h"
#include "armature/display/CCSkin.h"
#include "armature/physics/CCColliderDetector.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCTransformMath.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "base/CCPointExtension.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/ccLogOnce.h"

namespace {
const float kRelativeTweenVersion = 0.3f;

// Displays are built with every armature made from the data: what cannot be
// built is said once (CCLogOnce), with the armature's name.
const char* armatureNameOf(CCBone* bone) {
    // An empty string stands in for a missing armature, because %s must not be given a null
    // pointer.
    return bone->getArmature() != nullptr ? bone->getArmature()->getName().c_str() : "";
}
}  // namespace

// A name without a dot comes back unchanged, and ".png" comes back empty, which buildSpriteDisplay
// treats as no image.
std::string CCDisplayBuilder::stripExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The display and its data must not be null here, unlike in refreshDisplay. A type outside the
// three cases builds nothing.
void CCDisplayBuilder::buildDisplay(CCBone* bone, CCDecorativeDisplay* display) {
    switch (display->getDisplayData()->displayType) {
        case kCCArmatureDisplaySprite: buildSpriteDisplay(bone, display); break;
        case kCCArmatureDisplayArmature: buildArmatureDisplay(bone, display); break;
        case kCCArmatureDisplayParticle: buildParticleDisplay(bone, display); break;
        default: break;
    }
}

// Whatever extension the data gives, the frame is looked up as .png: "hero.psd" asks for
// "hero.png". The display ends up with a skin in every case, so the bone has a node to refresh
// even when no image was found.
void CCDisplayBuilder::buildSpriteDisplay(CCBone* bone, CCDecorativeDisplay* display) {
    CCSpriteDisplayData* data = static_cast<CCSpriteDisplayData*>(display->getDisplayData());
    const std::string textureName = stripExtension(data->displayName);
    CCSkin* skin = nullptr;
    if (!textureName.empty()) {
        // Looked up first: a frame no sheet loaded is said here, once for the
        // bone, not by the sprite and again at every armature built.
        const std::string frameName = textureName + ".png";
        if (CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName.c_str()) != nullptr) {
            skin = CCSkin::createWithSpriteFrameName(frameName.c_str());
        }
        // Reached both when the frame is unknown and when the skin could not be made from it.
        if (skin == nullptr) {
            CCArmature* armature = bone->getArmature();
            CCLogOnce("armature \"%s\", bone \"%s\": no sprite frame %s is loaded; the display stays empty",
                      armature != nullptr ? armature->getName().c_str() : "", bone->getName().c_str(),
                      frameName.c_str());
        }
    }
    // A display without an image name comes here with no log line.
    if (skin == nullptr) skin = CCSkin::create();
    skin->setBone(bone);
    setUpSpriteDisplay(bone, display, data->displayName, skin);
    CCArmature* armature = bone->getArmature();
    if (armature != nullptr && armature->getArmatureData() != nullptr) {
        // Version 0.1 uses the bone's rest transform; 0.3 is not below the limit and uses
        // skinTransform. Without an armature or its data the skin's placement is left alone.
        if (armature->getArmatureData()->version < kRelativeTweenVersion) {
            if (bone->getBoneData() != nullptr) skin->setSkinData(*bone->getBoneData());
        } else {
            skin->setSkinData(data->skinTransform);
        }
    }
    display->setDisplay(skin);
}

void CCDisplayBuilder::setUpSpriteDisplay(CCBone* bone, CCDecorativeDisplay* display,
                                          const std::string& displayName, CCSkin* skin) {
    const std::string textureName = stripExtension(displayName);
    CCTextureData* textureData =
        CCArmatureDataManager::sharedArmatureDataManager()->getTextureData(textureName.c_str());
    // Without texture data the skin keeps its default anchor and the display gets no detector.
    if (textureData == nullptr) return;
    skin->setAnchorPoint(ccp(textureData->pivotX, textureData->pivotY));
    // Displays without contours keep a null detector, which refreshDisplay tests for.
    // setColliderDetector retains the new one.
    if (textureData->contours.count() > 0) {
        CCColliderDetector* detector = CCColliderDetector::create(bone);
        detector->addContourList(&textureData->contours);
        display->setColliderDetector(detector);
    }
}

// All the refusals come before the armature is created, since creating it builds the displays of
// its own bones and may come back here one level deeper. Each refusal leaves the display without a
// node.
void CCDisplayBuilder::buildArmatureDisplay(CCBone* bone, CCDecorativeDisplay* display) {
    CCArmatureDisplayData* data = static_cast<CCArmatureDisplayData*>(display->getDisplayData());
    int depth = 1;
    CCArmature* host = bone->getArmature();
    // A host at depth 15 puts the new armature at 16, which is still allowed; a host at 16 would
    // make it 17 and is refused.
    if (host != nullptr) depth += host->getNestingDepth();
    if (depth > kMaxArmatureNesting) {
        CCLogOnce("armature \"%s\", bone \"%s\": armature %s nested more than %d deep, not shown",
                  armatureNameOf(bone), bone->getName().c_str(), data->displayName.c_str(), kMaxArmatureNesting);
        return;
    }
    // An armature met again on the way down would repeat its whole subtree
    // at every level up to the depth cap.
    for (CCArmature* up = host; up != nullptr;
         up = up->getParentBone() != nullptr ? up->getParentBone()->getArmature() : nullptr) {
        // The climb starts at the host itself. If A shows B and B shows A, the inner A is asked
        // for with B as host: B does not match, its parent bone's armature A does, and the build
        // stops there.
        if (up->getArmatureData() != nullptr && up->getArmatureData()->name == data->displayName) {
            CCLogOnce("armature \"%s\", bone \"%s\": armature %s would show itself inside itself, not shown",
                      armatureNameOf(bone), bone->getName().c_str(), data->displayName.c_str());
            return;
        }
    }
    if (CCArmature::isBuildBudgetSpent()) {
        CCLogOnce("armature \"%s\", bone \"%s\": armature %s not shown, the build made %d nodes already",
                  armatureNameOf(bone), bone->getName().c_str(), data->displayName.c_str(),
                  CCArmature::kMaxNodesPerBuild);
        return;
    }
    // Asked first: the creation's own line would come again at every armature
    // built from the data, without the armature or the bone.
    if (CCArmatureDataManager::sharedArmatureDataManager()->getArmatureData(data->displayName.c_str()) == nullptr &&
        !data->displayName.empty()) {
        CCLogOnce("armature \"%s\", bone \"%s\": no armature named %s is loaded, not shown", armatureNameOf(bone),
                  bone->getName().c_str(), data->displayName.c_str());
        return;
    }
    CCArmature* armature = CCArmature::create(data->displayName.c_str(), bone);
    if (armature == nullptr) return;
    // A bone "hand" gives "hand_armatureChild". The instance name therefore says nothing about the
    // data, which is why the climb above compares the names in the armature data.
    armature->setName(bone->getName() + "_armatureChild");
    display->setDisplay(armature);
}

void CCDisplayBuilder::buildParticleDisplay(CCBone* bone, CCDecorativeDisplay* display) {
    CCParticleDisplayData* data = static_cast<CCParticleDisplayData*>(display->getDisplayData());
    // Without a file (none given, or one the reader refused) the particle
    // system's own line would come again at every armature built.
    if (data->plist.empty()) {
        CCLogOnce("armature \"%s\", bone \"%s\": a particle display names no particle file, not shown",
                  armatureNameOf(bone), bone->getName().c_str());
        return;
    }
    // The node is autoreleased; the retain in setDisplay is what keeps it.
    CCParticleSystemQuad* system = CCParticleSystemQuad::create(data->plist.c_str());
    if (system == nullptr) {
        CCLogOnce("armature \"%s\", bone \"%s\": the particle file %s could not be loaded",
                  armatureNameOf(bone), bone->getName().c_str(), data->plist.c_str());
        return;
    }
    display->setDisplay(system);
}

// Called with each frame's dt, which nested armatures and particle systems need even when the bone
// has not moved; dirty holds back the skin and the collision shapes. The casts are unchecked, so a
// node put into the display by hand must be of the kind displayType names.
void CCDisplayBuilder::refreshDisplay(CCBone* bone, CCDecorativeDisplay* display, float dt, bool dirty) {
    if (display == nullptr || display->getDisplayData() == nullptr) return;
    CCNode* node = display->getDisplay();
    if (node == nullptr) return;
    switch (display->getDisplayData()->displayType) {
        case kCCArmatureDisplaySprite: refreshSpriteDisplay(bone, static_cast<CCSkin*>(node), dt, dirty); break;
        case kCCArmatureDisplayArmature:
            refreshArmatureDisplay(bone, static_cast<CCArmature*>(node), dt, dirty);
            break;
        case kCCArmatureDisplayParticle:
            refreshParticleDisplay(bone, static_cast<CCParticleSystem*>(node), dt, dirty);
            break;
        // buildDisplay makes no node for these types, so one found here was set from outside. It
        // follows the bone through the additional transform, dirty or not.
        default: node->setAdditionalTransform(bone->nodeToArmatureTransform()); break;
    }
    // After the node took this frame's place: moved from the node's place
    // before, the shapes would stay a frame behind it, and where it stood
    // one frame before the bone stopped.
    CCColliderDetector* detector = display->getColliderDetector();
    // A detector without a body has nothing to move, and the armature is needed for the last step
    // of the transform.
    if (dirty && detector != nullptr && detector->getBody() != nullptr && bone->getArmature() != nullptr) {
        // The shapes are placed by the node's anchor point, not its corner, so the translation is
        // replaced. An unturned, unscaled node with its corner at (10, 20) and its anchor at (50,
        // 25) gives (60, 45); an armature at (200, 100) then moves that to (260, 145). The anchor
        // must be computed before tx and ty are overwritten.
        CCAffineTransform t = node->nodeToParentTransform();
        const CCPoint anchor = CCPointApplyAffineTransform(node->getAnchorPointInPoints(), t);
        t.tx = anchor.x;
        t.ty = anchor.y;
        t = CCAffineTransformConcat(t, bone->getArmature()->nodeToParentTransform());
        detector->applyTransform(t);
    }
}

void CCDisplayBuilder::refreshSpriteDisplay(CCBone* bone, CCSkin* skin, float dt, bool dirty) {
    (void)bone;
    (void)dt;
    // A clean bone's skin keeps the transform from its last dirty frame.
    if (dirty) skin->applyBoneTransform();
}

void CCDisplayBuilder::refreshArmatureDisplay(CCBone* bone, CCArmature* armature, float dt, bool dirty) {
    (void)bone;
    (void)dirty;
    if (armature == nullptr) return;
    // Runs whether or not the bone is dirty: the nested armature has an animation of its own that
    // must go on while its host bone rests.
    armature->sortAllChildren();
    armature->update(dt);
}

void CCDisplayBuilder::refreshParticleDisplay(CCBone* bone, CCParticleSystem* system, float dt, bool dirty) {
    (void)dirty;
    // Lives on the stack for this call alone, so nothing may keep a pointer to it.
    CCBaseData record;
    CCTransformMath::transformToData(bone->nodeToArmatureTransform(), &record);
    // Position and scale are what is carried over; the skews in the record are not used. They are
    // set before the update so that the step runs with this frame's place.
    system->setPosition(ccp(record.x, record.y));
    system->setScaleX(record.scaleX);
    system->setScaleY(record.scaleY);
    system->update(dt);
}

// CCDisplayBuilder.h: builds the node of a bone's display from its data
// (sprite skin, nested armature or particle system) and refreshes it every
// frame from the bone's transform.
#ifndef EXTENSIONS_ARMATURE_DISPLAY_CCDISPLAYBUILDER_H
#define EXTENSIONS_ARMATURE_DISPLAY_CCDISPLAYBUILDER_H

#include <string>

class CCArmature;
class CCBone;
class CCDecorativeDisplay;
class CCParticleSystem;
class CCSkin;

class CCDisplayBuilder {
public:
    // Nested armatures deeper than this are not built (data that shows an
    // armature inside itself would otherwise recurse without end).
    static const int kMaxArmatureNesting = 16;

    static void buildDisplay(CCBone* bone, CCDecorativeDisplay* display);
    static void buildSpriteDisplay(CCBone* bone, CCDecorativeDisplay* display);
    static void setUpSpriteDisplay(CCBone* bone, CCDecorativeDisplay* display, const std::string& displayName,
                                   CCSkin* skin);
    static void buildArmatureDisplay(CCBone* bone, CCDecorativeDisplay* display);
    static void buildParticleDisplay(CCBone* bone, CCDecorativeDisplay* display);

    static void refreshDisplay(CCBone* bone, CCDecorativeDisplay* display, float dt, bool dirty);
    static void refreshSpriteDisplay(CCBone* bone, CCSkin* skin, float dt, bool dirty);
    static void refreshArmatureDisplay(CCBone* bone, CCArmature* armature, float dt, bool dirty);
    static void refreshParticleDisplay(CCBone* bone, CCParticleSystem* system, float dt, bool dirty);

    // The name without its last extension ("a.b.png" -> "a.b").
    static std::string stripExtension(const std::string& name);
};

#endif

// CCDatas.h: the armature data records the editor's exports decode into:
// armatures and bones with their displays, animation sets with their movements,
// tracks and key frames, and sub-textures with their collision contours.
//
// Records are plain reference-counted objects with public fields. Containers
// are held by value and retain what they hold. Positions are y-up and skews in
// radians. The readers build records on the main thread or on the loader thread
// (never shared while they are built); once stored in the data manager they are
// read on the main thread only.
#ifndef EXTENSIONS_ARMATURE_DATAS_CCDATAS_H
#define EXTENSIONS_ARMATURE_DATAS_CCDATAS_H

#include <string>
#include <vector>

#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "base/ccTypes.h"

// A transform and colour: a bone's rest values, a key frame's values, or the
// difference between two of them.
class CCBaseData : public CCObject {
public:
    CCBaseData();
    ~CCBaseData() override;
    CCBaseData(const CCBaseData& other) = default;
    // Member-wise; the object's identity and reference count stay.
    CCBaseData& operator=(const CCBaseData& other) = default;

    virtual void copyFrom(CCBaseData* node);
    // This record becomes to - from; with limit the skews take the short way round.
    virtual void setDifference(CCBaseData* from, CCBaseData* to, bool limit = true);
    virtual void setColor(const ccColor4B& color);
    // Each channel cut to its low eight bits.
    virtual ccColor4B getColor();

    float x;
    float y;
    int zOrder;
    float skewX;
    float skewY;
    float scaleX;
    float scaleY;
    // Added to the skews of a difference whose target this record is.
    float tweenRotation;

    bool hasColor;
    int a;
    int r;
    int g;
    int b;
};

enum DisplayType {
    kCCArmatureDisplaySprite = 0,
    kCCArmatureDisplayArmature = 1,
    kCCArmatureDisplayParticle = 2,
    kCCArmatureDisplayNone = 3
};

// One display a bone can show.
class CCDisplayData : public CCObject {
public:
    CCDisplayData();
    ~CCDisplayData() override;

    // A reader may store a type outside the enumeration; it keeps its number.
    int displayType;
};

class CCSpriteDisplayData : public CCDisplayData {
public:
    CCSpriteDisplayData();
    ~CCSpriteDisplayData() override;

    // Image or sprite-frame name.
    std::string displayName;
    // The image's placement inside its bone.
    CCBaseData skinTransform;
};

class CCArmatureDisplayData : public CCDisplayData {
public:
    CCArmatureDisplayData();
    ~CCArmatureDisplayData() override;

    // The armature shown as the bone's child.
    std::string displayName;
};

class CCParticleDisplayData : public CCDisplayData {
public:
    CCParticleDisplayData();
    ~CCParticleDisplayData() override;

    std::string plist;
};

// The definition of one bone; the inherited fields are its rest transform and colour.
class CCBoneData : public CCBaseData {
public:
    CCBoneData();
    ~CCBoneData() override;

    virtual bool init();
    // Retained, in display-index order.
    void addDisplay(CCDisplayData* displayData);

    std::string name;
    // Empty for a root bone.
    std::string parentName;
    CCArray displays;
};

// The definition of one armature.
class CCArmatureData : public CCObject {
public:
    // New, initialised and autoreleased.
    static CCArmatureData* create();

    CCArmatureData();
    ~CCArmatureData() override;

    bool init();
    // Stored under the bone's name, replacing a bone of the same name.
    void addBone(CCBoneData* boneData);
    // Null when there is none (or for a null name).
    CCBoneData* getBone(const char* boneName);
    // The loops of parent names among the bones (a bone that is its own
    // parent, bones that name each other): each loop's bones in parent order,
    // from the one of them listed first, which is built as a root bone. The
    // loops come in the order of those bones.
    std::vector<std::vector<std::string>> parentLoops();

    std::string name;
    CCDictionary bones;
    // The exporting tool's data version; only the JSON reader sets it.
    float version;
};

// One key frame of one bone in one movement.
class CCFrameData : public CCBaseData {
public:
    CCFrameData();
    ~CCFrameData() override;

    // From another key frame, also the timing, display, easing and blend
    // values; never the frame index or the names.
    void copyFrom(CCBaseData* baseData) override;

    int frameIndex;
    int duration;
    // 0 linear, other codes select an easing curve, 10000: no easing of its own.
    int tweenEasing;
    bool tweenFrame;
    // A negative index shows nothing.
    int displayIndex;
    int blendType;

    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

// The track of one bone in one movement.
class CCMovementBoneData : public CCObject {
public:
    CCMovementBoneData();
    ~CCMovementBoneData() override;

    virtual bool init();
    void addFrame(CCFrameData* frameData);
    // Null (and a log line) for an index out of range.
    CCFrameData* getFrame(int index);

    // Start delay as a fraction of the movement.
    float delay;
    // Speed factor of the track.
    float scale;
    // Length of the track in frames.
    float duration;
    std::string name;
    // Key frames in time order.
    CCArray frames;
};

// One movement (a named clip).
class CCMovementData : public CCObject {
public:
    CCMovementData();
    ~CCMovementData() override;

    // Stored under the track's name, replacing one of the same name.
    void addMovementBone(CCMovementBoneData* movBoneData);
    CCMovementBoneData* getMovementBone(const char* boneName);

    std::string name;
    int duration;
    float scale;
    // Frames used to blend into this movement from the current pose.
    int durationTo;
    // Frames over which the movement is played.
    int durationTween;
    bool loop;
    // Movement-wide easing; 10000: each key frame's own.
    int tweenEasing;
    CCDictionary movementBones;
};

// All movements of one armature.
class CCAnimationData : public CCObject {
public:
    // New and autoreleased.
    static CCAnimationData* create();

    CCAnimationData();
    ~CCAnimationData() override;

    // Stored under the movement's name (replacing one of that name); the name is
    // appended to movementNames either way.
    void addMovement(CCMovementData* movData);
    CCMovementData* getMovement(const char* movementName);
    int getMovementCount();

    // The armature's name.
    std::string name;
    CCDictionary movements;
    // In the order the movements were added.
    std::vector<std::string> movementNames;
};

// One contour point.
class CCContourVertex2 : public CCObject {
public:
    CCContourVertex2(float xx, float yy);
    ~CCContourVertex2() override;

    float x;
    float y;
};

// One collision contour.
class CCContourData : public CCObject {
public:
    CCContourData();
    ~CCContourData() override;

    virtual bool init();
    // Main thread only: the vertex is autoreleased before the array takes it.
    virtual void addVertex(CCPoint* vertex);

    // CCContourVertex2 in reading order.
    CCArray vertices;
};

// One sub-texture of a sprite sheet.
class CCTextureData : public CCObject {
public:
    CCTextureData();
    ~CCTextureData() override;

    virtual bool init();
    void addContour(CCContourData* contourData);

    float height;
    float width;
    // Anchor as a fraction of the size.
    float pivotX;
    float pivotY;
    std::string name;
    CCArray contours;
};

#endif

// CCDatas.cpp: the armature data records' defaults, copies and differences.
#include "armature/datas/CCDatas.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "platform/CCCommon.h"

namespace {
// The wrap of a skew difference compares against pi in double precision and
// moves by the float 2pi, as the tween expects.
const double kPi = 3.141592653589793;
const float kTwoPi = 6.2831855f;
}  // namespace

// A new record is the identity transform in opaque white. hasColor starts false, so setDifference
// ignores the channels until one of the records taking part has the flag set.
CCBaseData::CCBaseData()
    : x(0.0f),
      y(0.0f),
      zOrder(0),
      skewX(0.0f),
      skewY(0.0f),
      scaleX(1.0f),
      scaleY(1.0f),
      tweenRotation(0.0f),
      hasColor(false),
      a(255),
      r(255),
      g(255),
      b(255) {}

CCBaseData::~CCBaseData() {}

// Null leaves the record as it was. The fields here are those of the base record; CCFrameData's
// override calls this first and then adds its own.
void CCBaseData::copyFrom(CCBaseData* node) {
    if (node == nullptr) return;
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    skewX = node->skewX;
    skewY = node->skewY;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    tweenRotation = node->tweenRotation;
    hasColor = node->hasColor;
    a = node->a;
    r = node->r;
    g = node->g;
    b = node->b;
}

// zOrder and tweenRotation are not part of a difference and keep their old values. Each result
// field is computed from the same field of the two inputs, so this record may itself be one of
// them. A null input changes nothing.
void CCBaseData::setDifference(CCBaseData* from, CCBaseData* to, bool limit) {
    if (from == nullptr || to == nullptr) return;
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // This record's own flag counts too: a record reused for one difference after another stays
    // coloured once one of them was.
    if (hasColor || from->hasColor || to->hasColor) {
        // Channels come from files as any 32-bit number; the difference of two
        // of them must not overflow.
        auto channel = [](int toValue, int fromValue) {
            // Widened before subtracting: 2147483647 - (-1) is 2147483648, which fits a long long
            // and is then cut to 2147483647. The lower bound is written as -2147483647 - 1 because
            // 2147483648 is no int literal.
            const long long d = static_cast<long long>(toValue) - fromValue;
            if (d > 2147483647LL) return 2147483647;
            if (d < -2147483647LL - 1) return -2147483647 - 1;
            return static_cast<int>(d);
        };
        a = channel(to->a, from->a);
        r = channel(to->r, from->r);
        g = channel(to->g, from->g);
        b = channel(to->b, from->b);
        hasColor = true;
    } else {
        // Zero channels mean no change of colour, not transparent black.
        a = r = g = b = 0;
        hasColor = false;
    }

    if (limit) {
        // From skew 3.0 to -3.0 the raw difference is -6.0, which becomes about 0.283, the short
        // way round. At most one turn is taken off, so 10.0 becomes about 3.717 and stays above
        // pi. The float nearest pi lies just above kPi: a half turn of either sign ends as
        // +3.1415927, since the second test brings back what the first one moved.
        for (float* skew : {&skewX, &skewY}) {
            if (*skew > kPi) *skew -= kTwoPi;
            if (*skew < -kPi) *skew += kTwoPi;
        }
    }

    // Added after the wrap, which would otherwise take whole turns away again. With skew
    // differences of 0.5 and -0.5 and a tweenRotation of 6.2831855 the results are about 6.78 and
    // -6.78.
    if (to->tweenRotation != 0.0f) {
        skewX += to->tweenRotation;
        skewY -= to->tweenRotation;
    }
}

// hasColor keeps its value, so filling the channels does not by itself make setDifference take the
// colour into account.
void CCBaseData::setColor(const ccColor4B& color) {
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

// The mask wraps instead of clamping: 256 gives 0, 300 gives 44 and -1 gives 255.
ccColor4B CCBaseData::getColor() {
    return ccc4(static_cast<GLubyte>(r & 0xFF), static_cast<GLubyte>(g & 0xFF),
                static_cast<GLubyte>(b & 0xFF), static_cast<GLubyte>(a & 0xFF));
}

// This type has no case in CCDisplayBuilder::buildDisplay, so no node is built for it. The derived
// records replace it in their constructors, and the builder picks its cast by that number.
CCDisplayData::CCDisplayData() : displayType(kCCArmatureDisplayNone) {}
CCDisplayData::~CCDisplayData() {}

CCSpriteDisplayData::CCSpriteDisplayData() {
    displayType = kCCArmatureDisplaySprite;
}
CCSpriteDisplayData::~CCSpriteDisplayData() {}

CCArmatureDisplayData::CCArmatureDisplayData() {
    displayType = kCCArmatureDisplayArmature;
}
CCArmatureDisplayData::~CCArmatureDisplayData() {}

CCParticleDisplayData::CCParticleDisplayData() {
    displayType = kCCArmatureDisplayParticle;
}
CCParticleDisplayData::~CCParticleDisplayData() {}

CCBoneData::CCBoneData() {}
CCBoneData::~CCBoneData() {}

// The constructor does not initialise the array, so call this before the first addDisplay.
bool CCBoneData::init() {
    return displays.init();
}

// A display's place in the array is its display index. A null leaves no gap: after A, null, B, the
// index of B is 1.
void CCBoneData::addDisplay(CCDisplayData* displayData) {
    if (displayData == nullptr) return;
    displays.addObject(displayData);
}

// The caller holds no reference of its own and must retain the result or store it in a container
// to keep it. The result of init needs no check, as it is true in every case.
CCArmatureData* CCArmatureData::create() {
    CCArmatureData* data = new CCArmatureData();
    data->init();
    data->autorelease();
    return data;
}

CCArmatureData::CCArmatureData() : version(0.1f) {}
CCArmatureData::~CCArmatureData() {}

bool CCArmatureData::init() {
    return true;
}

// The key is the name at the time of the call, so set the name first; a later change of
// boneData->name does not move the entry.
void CCArmatureData::addBone(CCBoneData* boneData) {
    if (boneData == nullptr) return;
    bones.setObject(boneData, boneData->name);
}

// The null test comes first because a std::string cannot be made from a null pointer. The cast
// relies on the dictionary holding nothing but bones.
CCBoneData* CCArmatureData::getBone(const char* boneName) {
    if (boneName == nullptr) return nullptr;
    return static_cast<CCBoneData*>(bones.objectForKey(std::string(boneName)));
}

// Names are turned into indices, then each chain of parents is followed until it meets itself.
// With A, B and C listed in that order, A under C, B under C and C under B, the walk from A gives
// the path A, C, B and meets C again. A only leads into the loop and is dropped; the remaining C,
// B is turned to start at B, so the result is B, C.
std::vector<std::vector<std::string>> CCArmatureData::parentLoops() {
    // The bones in listing order, and each one's parent among them.
    std::vector<std::string> order;
    std::unordered_map<std::string, std::size_t> indexOf;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(&bones, element) {
        indexOf.emplace(element->getStrKey(), order.size());
        order.push_back(element->getStrKey());
    }
    // One past the last index, so it can never be a bone's own.
    const std::size_t none = order.size();
    std::vector<std::size_t> parentOf(order.size(), none);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const CCBoneData* bone = static_cast<CCBoneData*>(bones.objectForKey(order[i]));
        const auto parent = bone != nullptr ? indexOf.find(bone->parentName) : indexOf.end();
        // A parent name that matches no bone leaves the entry at none, and the chain ends there as
        // at a root.
        if (parent != indexOf.end()) parentOf[i] = parent->second;
    }
    // Each bone's chain of parents is walked once: it ends at a root, at a
    // chain walked before, or on itself, closing a loop.
    std::vector<std::vector<std::string>> loops;
    std::vector<bool> walked(order.size(), false);
    for (std::size_t start = 0; start < order.size(); ++start) {
        std::vector<std::size_t> path;
        std::unordered_map<std::size_t, std::size_t> onPath;
        // The test against none must come first, as walked has no such element.
        for (std::size_t at = start; at != none && !walked[at]; at = parentOf[at]) {
            const auto again = onPath.find(at);
            if (again != onPath.end()) {
                std::vector<std::size_t> loop(path.begin() + static_cast<std::ptrdiff_t>(again->second), path.end());
                // Rotating, unlike sorting, keeps the parent order while the bone listed first
                // comes to the front.
                std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
                std::vector<std::string> names;
                for (std::size_t i : loop) names.push_back(order[i]);
                loops.push_back(names);
                break;
            }
            onPath.emplace(at, path.size());
            path.push_back(at);
        }
        // Marked only once the walk is over. Marked during it, a bone met again would end the walk
        // through the loop condition, before onPath could report the loop.
        for (std::size_t i : path) walked[i] = true;
    }
    // Loops are found in the order of the chains that reach them: bone 0 may lead into the loop of
    // 2 and 3 before bone 1, its own parent, is looked at. A bone has one parent and so lies in at
    // most one loop, which rules out ties.
    std::sort(loops.begin(), loops.end(), [&indexOf](const std::vector<std::string>& a,
                                                     const std::vector<std::string>& b) {
        return indexOf.at(a.front()) < indexOf.at(b.front());
    });
    return loops;
}

CCFrameData::CCFrameData()
    : frameIndex(0), duration(1), tweenEasing(0), tweenFrame(true), displayIndex(0), blendType(0) {}

CCFrameData::~CCFrameData() {}

// A plain CCBaseData fails the cast, so just its transform and colour are taken. Null passes
// through both steps without effect.
void CCFrameData::copyFrom(CCBaseData* baseData) {
    CCBaseData::copyFrom(baseData);
    if (CCFrameData* frameData = dynamic_cast<CCFrameData*>(baseData)) {
        duration = frameData->duration;
        displayIndex = frameData->displayIndex;
        tweenEasing = frameData->tweenEasing;
        blendType = frameData->blendType;
        tweenFrame = frameData->tweenFrame;
    }
}

CCMovementBoneData::CCMovementBoneData() : delay(0.0f), scale(1.0f), duration(0.0f) {}
CCMovementBoneData::~CCMovementBoneData() {}

bool CCMovementBoneData::init() {
    return frames.init();
}

void CCMovementBoneData::addFrame(CCFrameData* frameData) {
    if (frameData == nullptr) return;
    frames.addObject(frameData);
}

// With three key frames 0 to 2 are valid; -1 and 3 log a line and give null, as does any index on
// an empty track. Callers must expect null.
CCFrameData* CCMovementBoneData::getFrame(int index) {
    if (index < 0 || static_cast<unsigned int>(index) >= frames.count()) {
        CCLog("CCMovementBoneData::getFrame: no key frame %d in track \"%s\" of %u", index,
              name.c_str(), frames.count());
        return nullptr;
    }
    return static_cast<CCFrameData*>(frames.objectAtIndex(static_cast<unsigned int>(index)));
}

CCMovementData::CCMovementData()
    : duration(0), scale(1.0f), durationTo(0), durationTween(0), loop(true), tweenEasing(0) {}

CCMovementData::~CCMovementData() {}

void CCMovementData::addMovementBone(CCMovementBoneData* movBoneData) {
    if (movBoneData == nullptr) return;
    movementBones.setObject(movBoneData, movBoneData->name);
}

// A missing track gives null without a log line, unlike getFrame.
CCMovementBoneData* CCMovementData::getMovementBone(const char* boneName) {
    if (boneName == nullptr) return nullptr;
    return static_cast<CCMovementBoneData*>(movementBones.objectForKey(std::string(boneName)));
}

CCAnimationData* CCAnimationData::create() {
    CCAnimationData* data = new CCAnimationData();
    data->autorelease();
    return data;
}

CCAnimationData::CCAnimationData() {}
CCAnimationData::~CCAnimationData() {}

void CCAnimationData::addMovement(CCMovementData* movData) {
    if (movData == nullptr) return;
    movements.setObject(movData, movData->name);
    movementNames.push_back(movData->name);
}

CCMovementData* CCAnimationData::getMovement(const char* movementName) {
    if (movementName == nullptr) return nullptr;
    return static_cast<CCMovementData*>(movements.objectForKey(std::string(movementName)));
}

// Counts distinct names. After adding "run" twice this is 1 while movementNames has two entries,
// so do not use it as the length of that list.
int CCAnimationData::getMovementCount() {
    return static_cast<int>(movements.count());
}

CCContourVertex2::CCContourVertex2(float xx, float yy) : x(xx), y(yy) {}
CCContourVertex2::~CCContourVertex2() {}

CCContourData::CCContourData() {}
CCContourData::~CCContourData() {}

bool CCContourData::init() {
    return vertices.init();
}

// The coordinates are copied and the point itself is not kept. The new vertex's first reference
// goes to the autorelease pool; the array's own retain keeps it alive.
void CCContourData::addVertex(CCPoint* vertex) {
    if (vertex == nullptr) return;
    CCContourVertex2* vertex2 = new CCContourVertex2(vertex->x, vertex->y);
    vertex2->autorelease();
    vertices.addObject(vertex2);
}

// The default pivot is the centre; setUpSpriteDisplay hands it to the skin as its anchor point.
CCTextureData::CCTextureData() : height(0.0f), width(0.0f), pivotX(0.5f), pivotY(0.5f) {}
CCTextureData::~CCTextureData() {}

bool CCTextureData::init() {
    return contours.init();
}

// One contour is enough for setUpSpriteDisplay to create a collider detector.
void CCTextureData::addContour(CCContourData* contourData) {
    if (contourData == nullptr) return;
    contours.addObject(contourData);
}

// CCDataReaderHelperJson.cpp: decoding of the editor's JSON armature exports.
// JSON values are taken as written (y-up, radians, absolute key frames). The
// data version of the armature decoded last selects the key-frame rules: below
// 0.3 key frames carry durations and a track ends on a copy of its last key
// frame; from 0.3 they carry their frame index; below 1.0 rotations are unwrapped.
#include <climits>
#include <set>
#include <string>
#include <type_traits>

#include <json/value.h>

#include "armature/datas/CCDatas.h"
#include "armature/utils/ArmatureJsonValue.h"
#include "armature/utils/ArmatureNumbers.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "support/ccResourceNames.h"

using namespace armature_json;

namespace {
// Compared as float on both sides, so an export that says 0.3 lands exactly on the boundary and is
// read by frame index. Held as a double, 0.3 is slightly less than 0.3f and would fall under the
// duration rules.
const float kVersionFrameIndex = 0.3f;
const float kVersionNoUnwrap = 1.0f;

// Converting a float outside int's range is undefined in C++, so both ends are cut off first. The
// first test is negated so that NaN, which fails every comparison, also ends up as INT_MIN.
// INT_MAX rounds up to 2147483648 as a float, which no int holds, hence >= in the second.
// Otherwise the fraction is dropped: 7.9 gives 7.
int truncateToInt(float value) {
    if (!(value >= static_cast<float>(INT_MIN))) return INT_MIN;
    if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

// Calls visit(element) for every element of the list under key that is an
// object, or visit(element, index in the list); anything else in a list is skipped.
template <typename Visit>
void forEachObject(const Json::Value& json, const char* key, Visit visit) {
    const unsigned int count = arrayCount(json, key);
    for (unsigned int i = 0; i < count; ++i) {
        const Json::Value* element = arrayItem(json, key, i);
        // Skipped elements still count in i, so the index a visitor gets is the element's place in
        // the file's own list, which is what the log lines name.
        if (element == nullptr || !element->isObject()) continue;
        // Chosen at compile time: a visitor that takes one argument would not compile if the
        // two-argument call were instantiated for it.
        if constexpr (std::is_invocable_v<Visit, const Json::Value&, unsigned int>) {
            visit(*element, i);
        } else {
            visit(*element);
        }
    }
}

// A "name" that is a string and not empty.
bool hasName(const Json::Value& json) {
    std::string name;
    return stringValue(json, "name", name) && !name.empty();
}
}  // namespace

// The order of the three lists matters. decodeArmature sets the data version that decodeAnimation
// reads, and animations are checked against armatures stored just before. All animations of a file
// thus follow its last armature's version: after armatures of 0.2 and 1.0, every one is read by
// the rules of 1.0. A file without armatures uses the version already in the decoding state.
void CCDataReaderHelper::addDataFromJson(const char* fileContent, std::size_t length, _DataInfo* dataInfo) {
    Json::Value root;
    std::string error;
    // Nothing has been stored at this point, so returning here refuses the file whole. An empty
    // error text is what tells a file with no content from one with broken JSON.
    if (!parse(fileContent, length, root, error)) {
        if (error.empty()) {
            reportMistake(dataInfo, "the file is missing, unreadable or empty; nothing read");
        } else {
            reportMistake(dataInfo, "not valid JSON (%s); nothing read", error.c_str());
        }
        return;
    }
    // Valid JSON may still be a list or a bare number, which has no members to look the three
    // lists up in.
    if (!root.isObject()) {
        reportMistake(dataInfo, "the document is no JSON object; nothing read");
        return;
    }

    // An armature or animation is built and played by its name: one without a
    // name is stored under the empty one, where nothing can reach it.
    forEachObject(root, "armature_data", [&](const Json::Value& element, unsigned int index) {
        if (!hasName(element)) {
            reportMistake(dataInfo, "armature_data element %u: an armature without a name; no armature can be "
                          "built from it", index);
        }
        CCArmatureData* armature = decodeArmature(element, dataInfo);
        // The record's one reference goes along with it, so there is no release here, unlike for
        // the bones, displays and tracks further down, which their containers retain.
        storeRecord(_DataInfo::kArmature, armature->name, armature, dataInfo);
    });
    forEachObject(root, "animation_data", [&](const Json::Value& element, unsigned int index) {
        if (!hasName(element)) {
            reportMistake(dataInfo, "animation_data element %u: an animation without a name; no armature can play "
                          "it", index);
        }
        CCAnimationData* animation = decodeAnimation(element, dataInfo);
        storeRecord(_DataInfo::kAnimation, animation->name, animation, dataInfo);
    });
    forEachObject(root, "texture_data", [&](const Json::Value& element) {
        CCTextureData* texture = decodeTexture(element, dataInfo);
        storeRecord(_DataInfo::kTexture, texture->name, texture, dataInfo);
    });

    bool autoLoad = false;
    // A queued file goes by the flag saved with its request; the data manager's own flag is asked
    // only in a synchronous read, which runs on the main thread.
    if (dataInfo != nullptr) {
        autoLoad = dataInfo->asyncStruct != nullptr && dataInfo->asyncStruct->autoLoadSpriteFile;
    } else {
        autoLoad = CCArmatureDataManager::sharedArmatureDataManager()->isAutoLoadSpriteFile();
    }
    if (!autoLoad) return;

    const unsigned int count = arrayCount(root, "config_file_path");
    for (unsigned int i = 0; i < count; ++i) {
        std::string path;
        // The first entry that is no string ends the list.
        if (!arrayString(root, "config_file_path", i, path)) break;
        // A name that leads outside costs only its own entry: the loop goes on with the next one,
        // whereas an entry that is no string stops it.
        if (ccNameLeavesResourceFolders(baseFilePathFor(dataInfo), resourceRootFor(dataInfo), path)) {
            reportMistake(dataInfo, "sprite sheet \"%s\" lies outside the resource folders; not loaded", path.c_str());
            continue;
        }
        // The extension is dropped because one entry stands for a pair of files: "ui/hero0.plist"
        // becomes "ui/hero0", from which both the .plist and the .png name are made.
        const std::size_t dot = path.find_last_of('.');
        const std::string baseName = dot == std::string::npos ? path : path.substr(0, dot);
        if (dataInfo != nullptr) {
            // Queued without the base path, which the result carries separately in baseFilePath.
            // Sprite frames are not touched here, as this may be the loader thread.
            dataInfo->configFileQueue.push(baseName);
        } else {
            const std::string& base = baseFilePathFor(nullptr);
            const std::string plistPath = base + baseName + ".plist";
            const std::string imagePath = base + baseName + ".png";
            CCArmatureDataManager::sharedArmatureDataManager()->addSpriteFrameFromFile(plistPath.c_str(),
                                                                                      imagePath.c_str());
        }
    }
}

CCArmatureData* CCDataReaderHelper::decodeArmature(const Json::Value& json, _DataInfo* dataInfo) {
    CCArmatureData* armature = new CCArmatureData();
    armature->init();
    stringValue(json, "name", armature->name);
    // An armature that states no version counts as 0.1, the oldest rules: key frames placed by
    // durations, a closing key frame and unwrapped rotations.
    armature->version = floatValue(json, "version", 0.1f);
    // A side effect that outlasts this call: decodeAnimation, decodeMovementBone and decodeFrame
    // pick their rules by this value until another armature is decoded with the same state.
    jsonVersionFor(dataInfo) = armature->version;

    forEachObject(json, "bone_data", [&](const Json::Value& element) {
        CCBoneData* bone = decodeBone(element, dataInfo);
        addDecodedBone(armature, bone, dataInfo);
        bone->release();
    });
    // Only after the whole list, since a bone may be written before its parent.
    checkParents(armature, dataInfo);
    return armature;
}

CCBoneData* CCDataReaderHelper::decodeBone(const Json::Value& json, _DataInfo* dataInfo) {
    CCBoneData* bone = new CCBoneData();
    bone->init();
    decodeNode(bone, json);
    stringValue(json, "name", bone->name);
    stringValue(json, "parent", bone->parentName);

    // Displays are added in list order, and a key frame's "dI" picks one by its position among
    // them, so this order must be kept.
    forEachObject(json, "display_data", [&](const Json::Value& element) {
        CCDisplayData* display = decodeBoneDisplay(element, dataInfo);
        bone->addDisplay(display);
        display->release();
    });
    return bone;
}

// Shared by bones and key frames. A missing scale means 1 and any other missing number 0, so an
// empty object gives an unmoved, unscaled node.
void CCDataReaderHelper::decodeNode(CCBaseData* node, const Json::Value& json) {
    if (node == nullptr) return;
    node->x = floatValue(json, "x", 0.0f);
    node->y = floatValue(json, "y", 0.0f);
    node->zOrder = intValue(json, "z", 0);
    node->skewX = floatValue(json, "kX", 0.0f);
    node->skewY = floatValue(json, "kY", 0.0f);
    node->scaleX = floatValue(json, "cX", 1.0f);
    node->scaleY = floatValue(json, "cY", 1.0f);

    // Only the first entry of the list is used, with 255 for a channel it lacks. Without an entry,
    // hasColor and the channels keep what the record was constructed with.
    if (const Json::Value* color = arrayItem(json, "color", 0)) {
        node->a = armature_numbers::clampColorChannel(intValue(*color, "a", 255));
        node->r = armature_numbers::clampColorChannel(intValue(*color, "r", 255));
        node->g = armature_numbers::clampColorChannel(intValue(*color, "g", 255));
        node->b = armature_numbers::clampColorChannel(intValue(*color, "b", 255));
        node->hasColor = true;
    }
}

CCDisplayData* CCDataReaderHelper::decodeBoneDisplay(const Json::Value& json, _DataInfo* dataInfo) {
    const int type = intValue(json, "displayType", kCCArmatureDisplaySprite);
    CCDisplayData* display = nullptr;
    switch (type) {
        case kCCArmatureDisplaySprite: {
            CCSpriteDisplayData* sprite = new CCSpriteDisplayData();
            stringValue(json, "name", sprite->displayName);
            // Only the first skin entry counts. Without one, the transform stays as constructed.
            if (const Json::Value* skin = arrayItem(json, "skin_data", 0)) {
                CCBaseData& transform = sprite->skinTransform;
                transform.x = floatValue(*skin, "x", 0.0f);
                transform.y = floatValue(*skin, "y", 0.0f);
                transform.scaleX = floatValue(*skin, "cX", 1.0f);
                transform.scaleY = floatValue(*skin, "cY", 1.0f);
                transform.skewX = floatValue(*skin, "kX", 0.0f);
                transform.skewY = floatValue(*skin, "kY", 0.0f);
            }
            display = sprite;
            break;
        }
        case kCCArmatureDisplayArmature: {
            CCArmatureDisplayData* armature = new CCArmatureDisplayData();
            stringValue(json, "name", armature->displayName);
            display = armature;
            break;
        }
        case kCCArmatureDisplayParticle: {
            CCParticleDisplayData* particle = new CCParticleDisplayData();
            std::string plist;
            // An empty name would name the export's own folder.
            if (stringValue(json, "plist", plist) && !plist.empty()) {
                if (ccNameLeavesResourceFolders(baseFilePathFor(dataInfo), resourceRootFor(dataInfo), plist)) {
                    reportMistake(dataInfo, "particle file \"%s\" lies outside the resource folders; not loaded",
                                  plist.c_str());
                } else {
                    // The base path is joined on now because the record outlives the decoding
                    // state that holds it.
                    particle->plist = baseFilePathFor(dataInfo) + plist;
                }
            }
            display = particle;
            break;
        }
        // An unknown type still yields a display, so it takes up its place in the bone's list and
        // the indices of the displays after it do not shift.
        default:
            display = new CCSpriteDisplayData();
            break;
    }
    display->displayType = type;
    return display;
}

CCAnimationData* CCDataReaderHelper::decodeAnimation(const Json::Value& json, _DataInfo* dataInfo) {
    CCAnimationData* animation = new CCAnimationData();
    stringValue(json, "name", animation->name);
    forEachObject(json, "mov_data", [&](const Json::Value& element) {
        CCMovementData* movement = decodeMovement(element, dataInfo);
        addDecodedMovement(animation, movement, dataInfo);
        // A bone's later track replaces its earlier one.
        std::set<std::string> bones;
        std::set<std::string> said;
        // Looks through the JSON again because the movement, keyed by bone name, holds just the
        // later track by now.
        forEachObject(element, "mov_bone_data", [&](const Json::Value& track) {
            std::string bone;
            stringValue(track, "name", bone);
            // Relies on short-circuiting to speak once per bone and movement. With three tracks
            // for "arm", the first enters bones and returns, the second enters said and is
            // reported, and the third enters neither and returns.
            if (bones.insert(bone).second || !said.insert(bone).second) return;
            reportMistake(dataInfo, "armature \"%s\", movement \"%s\": bone \"%s\" has two tracks; the later one is "
                          "played", animation->name.c_str(), movement->name.c_str(), bone.c_str());
        });
        // Released last, as the log lines above still read the movement's name.
        movement->release();
    });
    // From data version 0.3 the key frames carry their own frame numbers.
    // Before, by their durations.
    if (jsonVersionFor(dataInfo) >= kVersionFrameIndex) {
        sortKeyFrames(animation, dataInfo);
    } else {
        checkDurations(animation, dataInfo);
    }
    // Without an armature of its name (one read later, say) there is nothing to check against.
    checkAnimation(animation, armatureForAnimation(animation->name, dataInfo), dataInfo);
    return animation;
}

CCMovementData* CCDataReaderHelper::decodeMovement(const Json::Value& json, _DataInfo* dataInfo) {
    CCMovementData* movement = new CCMovementData();
    movement->loop = boolValue(json, "lp", true);
    movement->durationTween = intValue(json, "drTW", 0);
    movement->durationTo = intValue(json, "to", 0);
    movement->duration = armature_numbers::clampFrames(intValue(json, "dr", 0));
    movement->scale = floatValue(json, "sc", 1.0f);
    movement->tweenEasing = intValue(json, "twE", 0);
    stringValue(json, "name", movement->name);

    forEachObject(json, "mov_bone_data", [&](const Json::Value& element) {
        CCMovementBoneData* track = decodeMovementBone(element, dataInfo);
        // Has to come before addMovementBone, which lets go of the track already stored under this
        // name; on the loader thread that could destroy it there instead of at delivery.
        keepReplaced(movement->movementBones.objectForKey(track->name), dataInfo);
        movement->addMovementBone(track);
        track->release();
    });
    return movement;
}

CCMovementBoneData* CCDataReaderHelper::decodeMovementBone(const Json::Value& json, _DataInfo* dataInfo) {
    CCMovementBoneData* track = new CCMovementBoneData();
    track->init();
    track->delay = armature_numbers::clampTrackDelay(floatValue(json, "dl", 0.0f));
    stringValue(json, "name", track->name);

    const float version = jsonVersionFor(dataInfo);
    forEachObject(json, "frame_data", [&](const Json::Value& element) {
        CCFrameData* frame = decodeFrame(element, dataInfo);
        track->addFrame(frame);
        // The track's own reference keeps the frame alive, so its index can still be set below.
        frame->release();
        if (version < kVersionFrameIndex) {
            // A key frame starts where the durations before it end. Durations 5, 3 and 2 give
            // indices 0, 5 and 8 and leave the track's duration at 10.
            frame->frameIndex = truncateToInt(track->duration);
            track->duration += static_cast<float>(frame->duration);
        }
    });

    // The two version limits overlap: a 0.2 track is unwrapped and gets a closing key frame, a 0.5
    // track is only unwrapped, and a 1.0 track gets neither.
    if (version < kVersionNoUnwrap) unwrapRotations(track->frames);

    // An empty track has no last key frame to copy. Otherwise the copy sits at the track's full
    // duration, so with durations 5, 3 and 2 the pose of frame 8 is held up to frame 10.
    if (version < kVersionFrameIndex && track->frames.count() > 0) {
        CCFrameData* end = new CCFrameData();
        end->copyFrom(static_cast<CCFrameData*>(track->frames.lastObject()));
        end->frameIndex = truncateToInt(track->duration);
        track->addFrame(end);
        end->release();
    }
    return track;
}

CCFrameData* CCDataReaderHelper::decodeFrame(const Json::Value& json, _DataInfo* dataInfo) {
    CCFrameData* frame = new CCFrameData();
    decodeNode(frame, json);
    frame->tweenEasing = intValue(json, "twE", 0);
    // Kept as written even when the bone has no such display; checkAnimation compares it with the
    // armature once the animation is complete.
    frame->displayIndex = intValue(json, "dI", 0);
    frame->blendType = intValue(json, "bd", 0);
    frame->tweenFrame = boolValue(json, "tweenFrame", true);
    stringValue(json, "evt", frame->eventName);
    // Below 0.3 only the duration is read, and decodeMovementBone works out the index from the
    // running sum. A key frame without "dr" lasts one frame.
    if (jsonVersionFor(dataInfo) < kVersionFrameIndex) {
        frame->duration = intValue(json, "dr", 1);
    } else {
        frame->frameIndex = armature_numbers::clampFrames(intValue(json, "fi", 0));
    }
    return frame;
}

CCTextureData* CCDataReaderHelper::decodeTexture(const Json::Value& json, _DataInfo* dataInfo) {
    CCTextureData* texture = new CCTextureData();
    texture->init();
    stringValue(json, "name", texture->name);
    texture->width = floatValue(json, "width", 0.0f);
    texture->height = floatValue(json, "height", 0.0f);
    texture->pivotX = floatValue(json, "pX", 0.0f);
    texture->pivotY = floatValue(json, "pY", 0.0f);

    // Contours keep the order of the list; it is the vertices inside each that decodeContour turns
    // round.
    forEachObject(json, "contour_data", [&](const Json::Value& element) {
        CCContourData* contour = decodeContour(element, dataInfo);
        texture->addContour(contour);
        contour->release();
    });
    return texture;
}

CCContourData* CCDataReaderHelper::decodeContour(const Json::Value& json, _DataInfo* dataInfo) {
    CC_UNUSED_PARAM(dataInfo);
    CCContourData* contour = new CCContourData();
    contour->init();
    const unsigned int count = arrayCount(json, "vertex");
    // Runs from the last vertex to the first, which reverses the outline's winding. The test comes
    // before the decrement because i is unsigned: a count of 3 visits 2, 1, 0, and a count of 0
    // visits nothing, while a test for i >= 0 would always hold.
    for (unsigned int i = count; i-- > 0;) {
        const Json::Value* element = arrayItem(json, "vertex", i);
        if (element == nullptr || !element->isObject()) continue;
        CCContourVertex2* vertex = new CCContourVertex2(0.0f, 0.0f);
        vertex->x = floatValue(*element, "x", 0.0f);
        vertex->y = floatValue(*element, "y", 0.0f);
        contour->vertices.addObject(vertex);
        vertex->release();
    }
    return contour;
}

// CCDataReaderHelperXml.cpp: decoding of the editor's XML armature exports.
// The editor's y axis points down and its angles are degrees; records are y-up
// and radians. XML key frames of a child bone are relative to the parent bone's
// key frame at the same time.
#include <cmath>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include <tinyxml2.h>

#include "armature/datas/CCDatas.h"
#include "armature/utils/ArmatureNumbers.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "armature/utils/CCTransformMath.h"
#include "support/ccNumberText.h"

using tinyxml2::XMLElement;

namespace {
const float kDegreesToRadians = 0.017453292f;
const double kPi = 3.141592653589793;
const double kTwoPi = 6.2831855f;  // the float 2pi, as the tween uses
const int kNoEasing = 10000;

// On failure the library leaves *value alone, whether the attribute is absent or holds no integer.
// Callers rely on this: they preset a default, or pass a record's field directly, and skip the
// check.
bool queryInt(const XMLElement* element, const char* name, int* value) {
    return element->QueryIntAttribute(name, value) == tinyxml2::XML_SUCCESS;
}

// The first number of the document being read that is no finite float, and
// how many there were; said in one line when the document is read.
struct NonFiniteNumbers {
    // Each attribute once: a parent's key frame is read again for its children's.
    std::set<std::pair<const XMLElement*, std::string>> seen;
    // The line, attribute and text are filled together when the set gets its first entry and are
    // left alone after that, so they describe one and the same attribute.
    int line = 0;
    std::string attribute;
    std::string text;
};
// The document addDataFromXml decodes on this thread (the loader's or the main one).
thread_local NonFiniteNumbers* t_nonFinite = nullptr;

// The XML library's own float reading follows the locale a script may have set
// (a decimal comma stops "1.5" at 1); the export's numbers take a point.
// "nan", "inf" and numbers past the float range are read as absent: one of
// them in a pose makes the bone's place, and the armature's box with it, no place.
bool queryFloat(const XMLElement* element, const char* name, float* value) {
    // A false return leaves *value untouched, so the caller's default or the record's earlier
    // value stands. An absent attribute and text with no number at its start both end this way
    // without being counted; a number that is not finite is counted as well.
    const char* text = element->Attribute(name);
    if (text == nullptr) return false;
    char* end = nullptr;
    const float read = ccReadFloat(text, &end);
    if (end == text) return false;
    if (!std::isfinite(read)) {
        // The pointer is null when a decode method runs outside addDataFromXml; the number is
        // still refused then, just not counted. The insertion must come before the size test: size
        // 1 right after a successful insertion marks the first such attribute of the document.
        if (t_nonFinite != nullptr && t_nonFinite->seen.emplace(element, name).second &&
            t_nonFinite->seen.size() == 1) {
            t_nonFinite->line = element->GetLineNum();
            t_nonFinite->attribute = name;
            t_nonFinite->text = text;
        }
        return false;
    }
    *value = read;
    return true;
}

// An absent attribute keeps the string already in the record, while an attribute that is present
// but empty overwrites it.
void readString(const XMLElement* element, const char* name, std::string& out) {
    if (const char* text = element->Attribute(name)) out = text;
}

// "NaN" means no easing of its own; anything else that parses is the code.
void readEasing(const XMLElement* element, int* easing) {
    // The text is tested before the integer read because "NaN" is no integer: queryInt would fail
    // on it and leave the previous easing in place instead of storing kNoEasing.
    const char* text = element->Attribute("twE");
    if (text == nullptr) return;
    if (std::strcmp(text, "NaN") == 0) {
        *easing = kNoEasing;
        return;
    }
    // Text that is no integer leaves *easing as the record had it.
    queryInt(element, "twE", easing);
}

// Position attributes named by the data version: "engine_x"/"engine_y" from 2.0.
void readPosition(const XMLElement* element, float version, CCBaseData* node) {
    // The version picks one pair of names and there is no fall back to the other: at version 2.2
    // an element with only "x" and "y" keeps the position its node already had. Each axis is also
    // independent, so one may be read while the other stays.
    const bool engine = version >= 2.0f;
    float value = 0.0f;
    if (queryFloat(element, engine ? "engine_x" : "x", &value)) node->x = value;
    // The sign flip turns the y-down value into y-up: y="12.5" is stored as -12.5. Parent key
    // frames go through this same function, so child and parent are in one coordinate system when
    // they are compared.
    if (queryFloat(element, engine ? "engine_y" : "y", &value)) node->y = -value;
}

// Both angles go to radians but only kY changes sign: kX="90" kY="90" gives about 1.5708 and
// -1.5708. An absent angle leaves its field alone, so a reused node must be reset first.
void readSkews(const XMLElement* element, CCBaseData* node) {
    float value = 0.0f;
    if (queryFloat(element, "kX", &value)) node->skewX = value * kDegreesToRadians;
    if (queryFloat(element, "kY", &value)) node->skewY = -value * kDegreesToRadians;
}

// What went wrong, for a line about a document that does not parse.
const char* describeXmlError(tinyxml2::XMLError error) {
    // The returned texts are string literals, so the caller may hold them without copying. Codes
    // not listed fall to the default text.
    switch (error) {
        case tinyxml2::XML_ERROR_EMPTY_DOCUMENT: return "no element in it";
        case tinyxml2::XML_ERROR_MISMATCHED_ELEMENT: return "an end tag does not match the element it closes";
        case tinyxml2::XML_ERROR_PARSING_ELEMENT: return "an element's tag is broken";
        case tinyxml2::XML_ERROR_PARSING_ATTRIBUTE: return "an attribute is broken";
        case tinyxml2::XML_ERROR_PARSING_TEXT: return "text outside the elements, or broken text";
        case tinyxml2::XML_ERROR_PARSING_CDATA: return "a CDATA section is broken";
        case tinyxml2::XML_ERROR_PARSING_COMMENT: return "a comment is broken";
        case tinyxml2::XML_ERROR_PARSING_DECLARATION: return "a declaration is broken";
        case tinyxml2::XML_ERROR_PARSING_UNKNOWN: return "a <! or <? section is broken";
        case tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED: return "elements nested deeper than the parser allows";
        case tinyxml2::XML_ERROR_PARSING: return "an element is not closed (the file may be cut short)";
        default: return "not XML";
    }
}

// Needed for a node that serves many key frames: readPosition and readSkews write only the
// attributes they find, so a parent frame without "kX" would otherwise take the skew of the parent
// frame read before it.
void resetNode(CCBaseData* node) {
    node->x = node->y = 0.0f;
    node->zOrder = 0;
    node->skewX = node->skewY = 0.0f;
    node->scaleX = node->scaleY = 1.0f;
    node->tweenRotation = 0.0f;
    node->hasColor = false;
    node->a = node->r = node->g = node->b = 255;
}

}  // namespace

// Takes the short way between neighbouring key frames, from the last one back.
void CCDataReaderHelper::unwrapRotations(CCArray& frames) {
    // The last key frame keeps its angles and each earlier one is moved to suit the frame after
    // it, which may itself have been moved already; that is why the walk goes backwards. With no
    // frame or a single one the condition fails at once and nothing changes.
    for (unsigned int i = frames.count(); i-- > 1;) {
        CCFrameData* current = static_cast<CCFrameData*>(frames.objectAtIndex(i));
        CCFrameData* previous = static_cast<CCFrameData*>(frames.objectAtIndex(i - 1));
        for (int axis = 0; axis < 2; ++axis) {
            // A reference, because the shift is written back into the earlier frame. The two skews
            // are handled apart, so one may be moved while the other stays.
            float& before = axis == 0 ? previous->skewX : previous->skewY;
            const float after = axis == 0 ? current->skewX : current->skewY;
            const double d = static_cast<double>(after) - before;
            if (d < -kPi || d > kPi) {
                // For skews 3.0 and then -3.0, d is -6.0, below -pi, so the earlier angle becomes
                // 3.0 - 6.283 = -3.283. The tween then covers about 0.283 radians instead of 6.
                before = static_cast<float>(d < 0 ? before - kTwoPi : before + kTwoPi);
            }
        }
    }
}

// Parses the text, then decodes armatures, animations and textures in that order and hands each
// finished record to storeRecord. A missing section is passed over without a message. Problems
// inside a document are reported and decoding goes on; only absent content or a failed parse ends
// it early, before anything is stored.
void CCDataReaderHelper::addDataFromXml(const char* fileContent, std::size_t length, _DataInfo* dataInfo) {
    if (fileContent == nullptr || length == 0) {
        reportMistake(dataInfo, "the file is missing, unreadable or empty; nothing read");
        return;
    }
    // The document owns every element the decode methods are given and must outlive them all. The
    // element pointers kept in NonFiniteNumbers depend on it too.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLError error = document.Parse(fileContent, length);
    XMLElement* root = document.RootElement();
    // The root needs its own test: a document holding nothing but a comment can parse without an
    // error and still have no root element.
    if (error != tinyxml2::XML_SUCCESS || root == nullptr) {
        reportMistake(dataInfo, "the XML does not parse (line %d: %s); nothing read", document.ErrorLineNum(),
                      describeXmlError(error));
        return;
    }

    NonFiniteNumbers nonFinite;
    struct Watch {
        explicit Watch(NonFiniteNumbers* numbers) { t_nonFinite = numbers; }
        // Clearing the pointer in a destructor covers every way out of the function. The watch is
        // declared after nonFinite and so is destroyed before it, which means the thread's pointer
        // never refers to a dead object.
        ~Watch() { t_nonFinite = nullptr; }
    } watch(&nonFinite);

    // This must come before any decoding, since positions and texture pivots choose their
    // attribute names by the version. The number is written straight into the stored version, so a
    // root without a readable "version" leaves the value that was there.
    queryFloat(root, "version", &xmlVersionFor(dataInfo));

    // Every armature of a document is stored before its animations decode.
    if (XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (XMLElement* element = armatures->FirstChildElement("armature"); element != nullptr;
             element = element->NextSiblingElement("armature")) {
            if (element->Attribute("name") == nullptr) {
                reportMistake(dataInfo, "line %d: an armature without a name is skipped", element->GetLineNum());
                continue;
            }
            CCArmatureData* armature = decodeArmature(element, dataInfo);
            storeRecord(_DataInfo::kArmature, armature->name, armature, dataInfo);
        }
    }
    if (XMLElement* animations = root->FirstChildElement("animations")) {
        for (XMLElement* element = animations->FirstChildElement("animation"); element != nullptr;
             element = element->NextSiblingElement("animation")) {
            if (element->Attribute("name") == nullptr) {
                reportMistake(dataInfo, "line %d: an animation without a name is skipped", element->GetLineNum());
                continue;
            }
            CCAnimationData* animation = decodeAnimation(element, dataInfo);
            storeRecord(_DataInfo::kAnimation, animation->name, animation, dataInfo);
        }
    }
    if (XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (XMLElement* element = atlas->FirstChildElement("SubTexture"); element != nullptr;
             element = element->NextSiblingElement("SubTexture")) {
            CCTextureData* texture = decodeTexture(element, dataInfo);
            storeRecord(_DataInfo::kTexture, texture->name, texture, dataInfo);
        }
    }
    // The total is taken after all three sections are decoded. With three such attributes the
    // message quotes the first and says "and 2 more".
    const std::size_t count = nonFinite.seen.size();
    if (count == 1) {
        reportMistake(dataInfo, "line %d: %s=\"%s\" is no finite number; read as absent", nonFinite.line,
                      nonFinite.attribute.c_str(), nonFinite.text.c_str());
    } else if (count > 1) {
        reportMistake(dataInfo, "line %d: %s=\"%s\" and %zu more are no finite numbers; read as absent",
                      nonFinite.line, nonFinite.attribute.c_str(), nonFinite.text.c_str(), count - 1);
    }
}

// Bones are added one by one, then checkParents runs once. It has to wait for the loop's end
// because a bone may name a parent that comes later in the document. A null element gives an
// initialised record without bones.
CCArmatureData* CCDataReaderHelper::decodeArmature(XMLElement* armatureXML, _DataInfo* dataInfo) {
    CCArmatureData* armature = new CCArmatureData();
    armature->init();
    if (armatureXML == nullptr) return armature;
    readString(armatureXML, "name", armature->name);
    for (XMLElement* element = armatureXML->FirstChildElement("b"); element != nullptr;
         element = element->NextSiblingElement("b")) {
        // A bone without a name could never be found again.
        if (element->Attribute("name") == nullptr) {
            reportMistake(dataInfo, "armature \"%s\", line %d: a bone without a name is skipped",
                          armature->name.c_str(), element->GetLineNum());
            continue;
        }
        CCBoneData* bone = decodeBone(element, dataInfo);
        addDecodedBone(armature, bone, dataInfo);
        // Drops the reference from new; after this line the bone may be used only through the
        // armature, which is why addDecodedBone gets everything it needs beforehand.
        bone->release();
    }
    checkParents(armature, dataInfo);
    return armature;
}

// The parent is kept here only as a name. decodeMovement uses that name later to find the parent's
// track. Displays are added in document order.
CCBoneData* CCDataReaderHelper::decodeBone(XMLElement* boneXML, _DataInfo* dataInfo) {
    CCBoneData* bone = new CCBoneData();
    bone->init();
    if (boneXML == nullptr) return bone;
    readString(boneXML, "name", bone->name);
    readString(boneXML, "parent", bone->parentName);
    queryInt(boneXML, "z", &bone->zOrder);
    for (XMLElement* element = boneXML->FirstChildElement("d"); element != nullptr;
         element = element->NextSiblingElement("d")) {
        CCDisplayData* display = decodeBoneDisplay(element, dataInfo);
        bone->addDisplay(display);
        display->release();
    }
    return bone;
}

CCDisplayData* CCDataReaderHelper::decodeBoneDisplay(XMLElement* displayXML, _DataInfo* dataInfo) {
    CC_UNUSED_PARAM(dataInfo);
    int isArmature = 0;
    // The kind of record depends on this flag being a non-zero integer. An absent or unreadable
    // flag, or a null element, gives a sprite display.
    if (displayXML != nullptr && queryInt(displayXML, "isArmature", &isArmature) && isArmature != 0) {
        CCArmatureDisplayData* display = new CCArmatureDisplayData();
        readString(displayXML, "name", display->displayName);
        return display;
    }
    CCSpriteDisplayData* display = new CCSpriteDisplayData();
    if (displayXML != nullptr) readString(displayXML, "name", display->displayName);
    return display;
}

// The armature is looked up by the animation's own name, so the two must match. This is the reason
// addDataFromXml decodes armatures first. With no match the movements are still decoded and added,
// each without tracks.
CCAnimationData* CCDataReaderHelper::decodeAnimation(XMLElement* animationXML, _DataInfo* dataInfo) {
    CCAnimationData* animation = new CCAnimationData();
    if (animationXML == nullptr) return animation;
    readString(animationXML, "name", animation->name);
    CCArmatureData* armature = armatureForAnimation(animation->name, dataInfo);
    bool hasTracks = false;
    for (XMLElement* element = animationXML->FirstChildElement("mov"); element != nullptr;
         element = element->NextSiblingElement("mov")) {
        // Remembers whether some movement has a track at all, so that an animation without tracks
        // does not cause the message below when its armature is missing.
        hasTracks = hasTracks || element->FirstChildElement("b") != nullptr;
        CCMovementData* movement = decodeMovement(element, armature, dataInfo);
        addDecodedMovement(animation, movement, dataInfo);
        movement->release();
    }
    if (armature == nullptr && hasTracks) {
        // Each track is read against its bone (and its parent's track).
        reportMistake(dataInfo, "animation \"%s\": no armature of that name is loaded, so its movements get no "
                      "tracks", animation->name.c_str());
    }
    // Both checks look at the animation as a whole, so they follow the loop that adds its
    // movements.
    checkDurations(animation, dataInfo);
    checkAnimation(animation, armature, dataInfo);
    return animation;
}

CCMovementData* CCDataReaderHelper::decodeMovement(XMLElement* movementXML, CCArmatureData* armatureData,
                                                   _DataInfo* dataInfo) {
    CCMovementData* movement = new CCMovementData();
    if (movementXML == nullptr) return movement;
    readString(movementXML, "name", movement->name);
    // The clamp runs only when "dr" was read; otherwise the record keeps the duration it was
    // constructed with.
    if (queryInt(movementXML, "dr", &movement->duration)) {
        movement->duration = armature_numbers::clampFrames(movement->duration);
    }
    queryInt(movementXML, "to", &movement->durationTo);
    queryInt(movementXML, "drTW", &movement->durationTween);
    int loop = 0;
    if (queryInt(movementXML, "lp", &loop)) movement->loop = loop != 0;
    readEasing(movementXML, &movement->tweenEasing);

    // Each track's parent track is looked up by name: a movement may hold tens
    // of thousands of tracks.
    std::unordered_map<std::string, XMLElement*> firstTracks;
    for (XMLElement* element = movementXML->FirstChildElement("b"); element != nullptr;
         element = element->NextSiblingElement("b")) {
        // emplace does not replace an existing key, so for a name used twice the first element
        // stays. The map is filled before any track is decoded because a child's track may stand
        // ahead of its parent's. Tracks without a name are left out.
        if (const char* name = element->Attribute("name")) firstTracks.emplace(name, element);
    }
    for (XMLElement* element = movementXML->FirstChildElement("b"); element != nullptr;
         element = element->NextSiblingElement("b")) {
        const char* boneName = element->Attribute("name");
        // The first track of a bone wins; tracks of bones the armature lacks
        // (or of no armature at all, said once for the animation) could never play.
        if (boneName == nullptr) {
            if (armatureData != nullptr) {
                reportMistake(dataInfo, "armature \"%s\", movement \"%s\", line %d: a track without a bone name is "
                              "skipped", armatureData->name.c_str(), movement->name.c_str(), element->GetLineNum());
            }
            continue;
        }
        if (movement->getMovementBone(boneName) != nullptr) {
            // armatureData cannot be null here: a track is added only after its bone was found in
            // the armature, so a second track of that name implies there is one.
            reportMistake(dataInfo, "armature \"%s\", movement \"%s\": bone \"%s\" has two tracks; the first one is "
                          "played", armatureData->name.c_str(), movement->name.c_str(), boneName);
            continue;
        }
        CCBoneData* bone = armatureData != nullptr ? armatureData->getBone(boneName) : nullptr;
        if (bone == nullptr) {
            if (armatureData != nullptr) reportMissingBone(armatureData->name, movement->name, boneName, dataInfo);
            continue;
        }

        // The parent's track: the first <b> of its name in the movement.
        XMLElement* parentXml = nullptr;
        // parentXml stays null for a root bone and for a parent without a track in this movement.
        // The key frames are then kept as written, with no conversion to the parent.
        if (!bone->parentName.empty()) {
            const auto parent = firstTracks.find(bone->parentName);
            if (parent != firstTracks.end()) parentXml = parent->second;
        }
        CCMovementBoneData* track = decodeMovementBone(element, parentXml, bone, dataInfo);
        movement->addMovementBone(track);
        track->release();
    }
    return movement;
}

// Decodes the key frames in order while a second cursor moves through the parent's, so each frame
// is converted against the parent frame covering its start. A running total of durations gives
// both the start indexes and the track's length. Angles are unwrapped once all frames are in, and
// the closing copy is added last.
CCMovementBoneData* CCDataReaderHelper::decodeMovementBone(XMLElement* movBoneXml, XMLElement* parentXml,
                                                           CCBoneData* boneData, _DataInfo* dataInfo) {
    CC_UNUSED_PARAM(boneData);
    CCMovementBoneData* track = new CCMovementBoneData();
    track->init();
    if (movBoneXml == nullptr) return track;

    if (queryFloat(movBoneXml, "sc", &track->scale)) track->scale = armature_numbers::clampTrackScale(track->scale);
    float delay = 0.0f;
    if (queryFloat(movBoneXml, "dl", &delay)) {
        // Positive delays are lowered by one, zero and negative ones are kept: 1.25 becomes 0.25,
        // while -0.25 stays -0.25. The clamp is applied to the result.
        track->delay = armature_numbers::clampTrackDelay(delay > 0 ? delay - 1 : delay);
    }

    // The parent's key frames are walked as far as this track reaches.
    XMLElement* nextParentFrame = parentXml != nullptr ? parentXml->FirstChildElement("f") : nullptr;
    XMLElement* parentFrame = nullptr;
    // Times are summed in long long so that many large durations do not overflow an int;
    // clampFrames is applied only where a sum is stored in a record.
    long long parentStart = 0;
    long long parentLength = 0;
    long long total = 0;

    readString(movBoneXml, "name", track->name);

    for (XMLElement* element = movBoneXml->FirstChildElement("f"); element != nullptr;
         element = element->NextSiblingElement("f")) {
        if (parentXml != nullptr) {
            // The parent key frame whose span holds this key frame's start.
            while (nextParentFrame != nullptr &&
                   (parentFrame == nullptr || total < parentStart || total >= parentStart + parentLength)) {
                // With parent lengths 10 and 20 and child frames starting at 0, 10 and 15, the
                // start 0 takes the first parent frame (0 up to 10). The start 10 is past that
                // span, so the second is taken (10 up to 30), and 15 stays in it. When the
                // parent's frames run out, the last one keeps serving.
                parentFrame = nextParentFrame;
                // The old length must be added before the new one is read, since the next span
                // begins where the previous one ended. For the first frame both values are zero,
                // so its span begins at 0.
                parentStart += parentLength;
                int length = 0;
                if (queryInt(parentFrame, "dr", &length)) parentLength = length;
                nextParentFrame = parentFrame->NextSiblingElement("f");
            }
        }
        CCFrameData* frame = decodeFrame(element, parentFrame, dataInfo);
        track->addFrame(frame);
        frame->release();

        // The index is set before the duration is added, so it marks the frame's start: durations
        // 5 and 10 give indexes 0 and 5 and a track duration of 15. The frame is still alive after
        // release because the track holds its own reference.
        frame->frameIndex = armature_numbers::clampFrames(total);
        total += frame->duration;
        track->duration = static_cast<float>(armature_numbers::clampFrames(total));
    }

    // Runs after every frame has been made relative to its parent, as that conversion changes the
    // skews being compared.
    unwrapRotations(track->frames);

    // The track ends on a copy of its last key frame, placed at its end.
    if (track->frames.count() > 0) {
        CCFrameData* last = static_cast<CCFrameData*>(track->frames.lastObject());
        CCFrameData* end = new CCFrameData();
        end->copyFrom(last);
        // Only the index differs from the copied frame: in a track of durations 5 and 10 the copy
        // stands at 15. A track without key frames gets no copy.
        end->frameIndex = armature_numbers::clampFrames(total);
        track->addFrame(end);
        end->release();
    }
    return track;
}

// The frame's own values are read first and the conversion to the parent comes last, because
// relativeToParent works on the finished position and skews. Attributes that are absent leave what
// the CCFrameData constructor set.
CCFrameData* CCDataReaderHelper::decodeFrame(XMLElement* frameXML, XMLElement* parentFrameXml,
                                             _DataInfo* dataInfo) {
    CCFrameData* frame = new CCFrameData();
    if (frameXML == nullptr) return frame;
    const float version = xmlVersionFor(dataInfo);

    readString(frameXML, "mov", frame->movementName);
    readString(frameXML, "evt", frame->eventName);
    readString(frameXML, "sd", frame->soundName);
    readString(frameXML, "sdE", frame->soundEffectName);

    readPosition(frameXML, version, frame);
    queryFloat(frameXML, "cX", &frame->scaleX);
    queryFloat(frameXML, "cY", &frame->scaleY);
    readSkews(frameXML, frame);
    queryInt(frameXML, "dr", &frame->duration);
    queryInt(frameXML, "dI", &frame->displayIndex);
    queryInt(frameXML, "z", &frame->zOrder);
    queryInt(frameXML, "bd", &frame->blendType);

    // Without this child element the colour fields and hasColor are not touched, so a frame that
    // sets a colour can be told from one that does not.
    if (XMLElement* color = frameXML->FirstChildElement("colorTransform")) {
        int alpha = 100, red = 100, green = 100, blue = 100;
        int alphaM = 0, redM = 0, greenM = 0, blueM = 0;
        queryInt(color, "a", &alpha);
        queryInt(color, "r", &red);
        queryInt(color, "g", &green);
        queryInt(color, "b", &blue);
        queryInt(color, "aM", &alphaM);
        queryInt(color, "rM", &redM);
        queryInt(color, "gM", &greenM);
        queryInt(color, "bM", &blueM);
        // The "M" attributes are percentages scaled to the 255 range and the plain ones are added
        // on top: aM="40" with a="20" comes to 2.55 * 40 + 20 = 122. Sums outside the channel's
        // range are left to the clamp.
        auto channel = [](int multiplier, int offset) {
            return armature_numbers::clampColorChannel(armature_numbers::toInt(2.55 * multiplier + offset));
        };
        frame->a = channel(alphaM, alpha);
        frame->r = channel(redM, red);
        frame->g = channel(greenM, green);
        frame->b = channel(blueM, blue);
        frame->hasColor = true;
    }

    readEasing(frameXML, &frame->tweenEasing);

    if (parentFrameXml != nullptr) {
        auto relativeTo = [&](CCBaseData* parent) {
            // Reads the parent's raw values from its element with the same version and sign rules
            // as the child's. Only position and skews are read; the other fields keep what the
            // node held before.
            readPosition(parentFrameXml, version, parent);
            readSkews(parentFrameXml, parent);
            CCTransformMath::relativeToParent(frame, parent);
        };
        if (dataInfo != nullptr) {
            // The loader thread's working record lives with its result: nothing
            // engine-made is destroyed off the main thread.
            if (dataInfo->scratch == nullptr) dataInfo->scratch = new CCBaseData();
            // The same scratch record serves every key frame decoded for this dataInfo, so it is
            // cleared before each use.
            resetNode(dataInfo->scratch);
            relativeTo(dataInfo->scratch);
        } else {
            CCBaseData parent;
            relativeTo(&parent);
        }
    }
    return frame;
}

// Pivots are stored as fractions of the texture's size, so the sizes are read before the division.
// The contours follow in document order.
CCTextureData* CCDataReaderHelper::decodeTexture(XMLElement* textureXML, _DataInfo* dataInfo) {
    CCTextureData* texture = new CCTextureData();
    texture->init();
    if (textureXML == nullptr) return texture;
    readString(textureXML, "name", texture->name);

    const bool engine = xmlVersionFor(dataInfo) >= 2.0f;
    float px = 0.0f, py = 0.0f, width = 0.0f, height = 0.0f;
    queryFloat(textureXML, engine ? "engine_pX" : "pX", &px);
    queryFloat(textureXML, engine ? "engine_pY" : "pY", &py);
    queryFloat(textureXML, "width", &width);
    queryFloat(textureXML, "height", &height);
    // A zero size has no fraction; the centre stays.
    if (width != 0.0f) texture->pivotX = px / width;
    // Turns a distance from the top into a fraction from the bottom: height 100 and pY 25 give
    // 0.75. The x axis needs no turn, so width 80 and pX 20 give 0.25.
    if (height != 0.0f) texture->pivotY = (height - py) / height;

    for (XMLElement* element = textureXML->FirstChildElement("con"); element != nullptr;
         element = element->NextSiblingElement("con")) {
        CCContourData* contour = decodeContour(element, dataInfo);
        texture->addContour(contour);
        contour->release();
    }
    return texture;
}

// Vertices keep the order of the "con_vt" elements.
CCContourData* CCDataReaderHelper::decodeContour(XMLElement* contourXML, _DataInfo* dataInfo) {
    CC_UNUSED_PARAM(dataInfo);
    CCContourData* contour = new CCContourData();
    contour->init();
    if (contourXML == nullptr) return contour;
    for (XMLElement* element = contourXML->FirstChildElement("con_vt"); element != nullptr;
         element = element->NextSiblingElement("con_vt")) {
        CCContourVertex2* vertex = new CCContourVertex2(0.0f, 0.0f);
        float value = 0.0f;
        if (queryFloat(element, "x", &value)) vertex->x = value;
        // Flipped to y-up like the bone positions. A vertex missing a coordinate is still added,
        // with 0 for that axis, so the number of vertices matches the number of elements.
        if (queryFloat(element, "y", &value)) vertex->y = -value;
        contour->vertices.addObject(vertex);
        // The array retains the vertex when it is added, so this gives up only the reference from
        // new and leaves the array as its owner.
        vertex->release();
    }
    return contour;
}

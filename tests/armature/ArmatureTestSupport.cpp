// ArmatureTestSupport.cpp: temp folders, frame stepping and record dumps.
#include "ArmatureTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "armature/datas/CCDatas.h"
#include "armature/utils/ArmatureScheduler.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "base/CCDictionary.h"
#include "scheduler/CCScheduler.h"

namespace armature_test {

// Static, so stepUntil can number frames without knowing which recorder listens; each stepUntil
// call starts again from 0.
int ProgressRecorder::s_currentFrame = 0;

// Both vectors grow together, so index i in values and in frames describes the same call as long
// as a caller clears both.
void ProgressRecorder::onProgress(float percent) {
    values.push_back(percent);
    frames.push_back(s_currentFrame);
}

// The two movements share their key frames and differ only in name and "sc". 1e308 is finite as a
// double but far above the largest float, about 3.4e38.
const char* const kFaderExport = R"({
 "armature_data":[{"name":"fader","version":0.3,"bone_data":[{"name":"root"}]}],
 "animation_data":[{"name":"fader","mov_data":[
   {"name":"fade","dr":10,"to":2,"lp":true,"mov_bone_data":[{"name":"root","frame_data":[
     {"fi":0,"x":0,"dI":-1,"color":[{"a":255,"r":255,"g":255,"b":255}]},
     {"fi":10,"x":10,"dI":-1,"color":[{"a":0,"r":255,"g":255,"b":255}]}]}]},
   {"name":"rush","dr":10,"to":2,"lp":true,"sc":1e308,"mov_bone_data":[{"name":"root","frame_data":[
     {"fi":0,"x":0,"dI":-1,"color":[{"a":255,"r":255,"g":255,"b":255}]},
     {"fi":10,"x":10,"dI":-1,"color":[{"a":0,"r":255,"g":255,"b":255}]}]}]}]}]
})";

// With XDG_RUNTIME_DIR unset, TMPDIR=/var/tmp and name "x", the result is "/var/tmp/armature-x-",
// six characters chosen by mkdtemp, then "/".
std::string makeTempDir(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    // Only absolute paths are accepted: an unset, empty or relative variable falls through to the
    // next choice. Every branch therefore gives a non-empty parent, which back() below needs.
    std::string parent = runtime != nullptr && runtime[0] == '/' ? runtime
                         : tmp != nullptr && tmp[0] == '/'       ? tmp
                                                                 : "/tmp";
    if (parent.back() != '/') parent += '/';
    std::string pattern = parent + "armature-" + name + "-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it gets a writable, null-terminated copy instead
    // of the string itself.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
    return std::string(buffer.data()) + "/";
}

// The paths are joined as they stand, so dir must already end in "/", as makeTempDir returns it.
void writeText(const std::string& dir, const std::string& relative, const std::string& text) {
    // Makes the folders from the outside in, since mkdir creates one level at a time:
    // "anim/sub/s2.plist" makes "anim", then "anim/sub". The result is ignored because a folder
    // left by an earlier write is expected.
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        mkdir((dir + relative.substr(0, slash)).c_str(), 0755);
    }
    std::ofstream out(dir + relative, std::ios::binary);
    out << text;
}

namespace {

// Shared by bones, skin transforms and key frames. The colour values are printed even when
// hasColor is false, so a stray difference in them still shows.
void dumpBase(std::ostringstream& out, const CCBaseData* d) {
    out << " x=" << d->x << " y=" << d->y << " z=" << d->zOrder << " kX=" << d->skewX
        << " kY=" << d->skewY << " cX=" << d->scaleX << " cY=" << d->scaleY
        << " tr=" << d->tweenRotation << " color=" << d->hasColor << ":" << d->a << ","
        << d->r << "," << d->g << "," << d->b;
}

void dumpArmature(std::ostringstream& out, CCArmatureData* armature) {
    out << "armature " << armature->name << " v" << armature->version << "\n";
    CCDictElement* element = nullptr;
    // Bones come out in the dictionary's own walk order; only the top-level records are sorted, in
    // dumpDictionary.
    CCDICT_FOREACH(&armature->bones, element) {
        CCBoneData* bone = static_cast<CCBoneData*>(element->getObject());
        // Key and name are both printed, so a record stored under a key other than its name is
        // visible.
        out << " bone[" << element->getStrKey() << "] " << bone->name << " <" << bone->parentName
            << ">";
        dumpBase(out, bone);
        out << "\n";
        for (unsigned int i = 0; i < bone->displays.count(); ++i) {
            CCDisplayData* display = static_cast<CCDisplayData*>(bone->displays.objectAtIndex(i));
            out << "  display type=" << display->displayType;
            // The type number is already out, so a display that matches none of these classes
            // still leaves a line.
            if (auto* sprite = dynamic_cast<CCSpriteDisplayData*>(display)) {
                out << " sprite " << sprite->displayName;
                dumpBase(out, &sprite->skinTransform);
            } else if (auto* nested = dynamic_cast<CCArmatureDisplayData*>(display)) {
                out << " armature " << nested->displayName;
            } else if (auto* particle = dynamic_cast<CCParticleDisplayData*>(display)) {
                out << " particle " << particle->plist;
            }
            out << "\n";
        }
    }
}

void dumpAnimation(std::ostringstream& out, CCAnimationData* animation) {
    out << "animation " << animation->name << " names:";
    // The name list is kept apart from the movements dictionary, so it is printed on its own, in
    // list order.
    for (const std::string& n : animation->movementNames) out << " " << n;
    out << "\n";
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(&animation->movements, element) {
        CCMovementData* m = static_cast<CCMovementData*>(element->getObject());
        out << " mov[" << element->getStrKey() << "] " << m->name << " dr=" << m->duration
            << " sc=" << m->scale << " to=" << m->durationTo << " drTW=" << m->durationTween
            << " lp=" << m->loop << " twE=" << m->tweenEasing << "\n";
        CCDictElement* trackElement = nullptr;
        CCDICT_FOREACH(&m->movementBones, trackElement) {
            CCMovementBoneData* t = static_cast<CCMovementBoneData*>(trackElement->getObject());
            out << "  track[" << trackElement->getStrKey() << "] " << t->name << " dl=" << t->delay
                << " sc=" << t->scale << " dr=" << t->duration << "\n";
            // Key frames keep their array order, so two loads that order them differently give
            // different text.
            for (unsigned int i = 0; i < t->frames.count(); ++i) {
                CCFrameData* f = static_cast<CCFrameData*>(t->frames.objectAtIndex(i));
                out << "   f fi=" << f->frameIndex << " dr=" << f->duration << " twE=" << f->tweenEasing
                    << " tf=" << f->tweenFrame << " dI=" << f->displayIndex << " bd=" << f->blendType
                    << " evt=" << f->eventName << " mov=" << f->movementName << " sd=" << f->soundName
                    << " sdE=" << f->soundEffectName;
                dumpBase(out, f);
                out << "\n";
            }
        }
    }
}

void dumpTexture(std::ostringstream& out, CCTextureData* texture) {
    out << "texture " << texture->name << " w=" << texture->width << " h=" << texture->height
        << " pX=" << texture->pivotX << " pY=" << texture->pivotY << "\n";
    for (unsigned int i = 0; i < texture->contours.count(); ++i) {
        CCContourData* contour = static_cast<CCContourData*>(texture->contours.objectAtIndex(i));
        out << " contour";
        for (unsigned int j = 0; j < contour->vertices.count(); ++j) {
            CCContourVertex2* v = static_cast<CCContourVertex2*>(contour->vertices.objectAtIndex(j));
            out << " (" << v->x << "," << v->y << ")";
        }
        out << "\n";
    }
}

std::string dumpDictionary(CCDictionary* dictionary) {
    // Sorting by key makes the text independent of load order: "mage" stored before "hero" still
    // prints [hero] first.
    std::map<std::string, std::string> sorted;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dictionary, element) {
        sorted[element->getStrKey()] = dumpRecord(element->getObject());
    }
    std::string text;
    for (const auto& entry : sorted) text += "[" + entry.first + "] " + entry.second;
    return text;
}

}  // namespace

std::string dumpRecord(CCObject* record) {
    std::ostringstream out;
    // Seven significant digits instead of the stream's default six; floats that differ only beyond
    // the seventh print alike.
    out.precision(7);
    // A failed dynamic_cast gives null, so a null record or one of another class ends up as an
    // empty string.
    if (auto* armature = dynamic_cast<CCArmatureData*>(record)) dumpArmature(out, armature);
    if (auto* animation = dynamic_cast<CCAnimationData*>(record)) dumpAnimation(out, animation);
    if (auto* texture = dynamic_cast<CCTextureData*>(record)) dumpTexture(out, texture);
    return out.str();
}

std::string dumpManager(CCArmatureDataManager* manager) {
    return dumpDictionary(manager->getArmatureDatas()) + dumpDictionary(manager->getAnimationDatas()) +
           dumpDictionary(manager->getTextureDatas());
}

// done() is asked before the first step, so a condition that already holds returns 0 without
// touching the scheduler. It can run twice per frame and must give the same answer when nothing
// has changed.
int stepUntil(const std::function<bool()>& done) {
    // Only guards a loader that never finishes: a sanitized loader thread on a
    // busy machine may take seconds over a handful of files.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int frames = 0;
    while (!done()) {
        // Checked between frames only, so an update that blocks is not interrupted.
        if (std::chrono::steady_clock::now() > deadline) return -1;
        // Set before the update, because progress calls arrive inside it: a delivery in the first
        // update is recorded as frame 0, while the count returned after it is 1.
        ProgressRecorder::s_currentFrame = frames;
        armatureScheduler()->update(1.0f / 60);
        ++frames;
        // Asked again so that the last frame returns without a needless sleep.
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
}

}  // namespace armature_test

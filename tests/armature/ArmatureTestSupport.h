// ArmatureTestSupport.h: a temporary resource folder for armature exports the
// tests write, an export that the native and the script tests both play, a
// frame step for the delivery of background loads, and a full text dump of
// stored records so that two loads can be compared field by field.
// Needs no GL: the threading tests use it too.
#ifndef TESTS_ARMATURE_ARMATURETESTSUPPORT_H
#define TESTS_ARMATURE_ARMATURETESTSUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include "base/CCObject.h"

class CCArmatureDataManager;

namespace armature_test {

// Armature "fader": one bone, root, that fades out (alpha 255 to 0) and moves
// 10 in x over a looping 10 frames: "fade" at the speed it was made, "rush"
// with a movement scale (1e308) that the reader narrows to the float range's end.
extern const char* const kFaderExport;

// A fresh folder (ending in "/") under the test process's private runtime folder.
std::string makeTempDir(const std::string& name);
// Writes text to dir + relative, making folders as needed.
void writeText(const std::string& dir, const std::string& relative, const std::string& text);

// Every field of every record the manager holds, sorted by name.
std::string dumpManager(CCArmatureDataManager* manager);
// Every field of one record (armature, animation or texture data).
std::string dumpRecord(CCObject* record);

// Steps the scheduler one frame at a time until done() or a minute passes (a
// guard against a loader that never finishes, not a measure of its speed);
// sleeps a millisecond between frames while the loader thread works. Returns
// the number of frames stepped, or -1 on time-out.
int stepUntil(const std::function<bool()>& done);

// Collects progress calls with the frame each came in.
class ProgressRecorder : public CCObject {
public:
    void onProgress(float percent);

    std::vector<float> values;
    std::vector<int> frames;
    // Set by the stepping loop before each frame.
    static int s_currentFrame;
};

}  // namespace armature_test

#endif

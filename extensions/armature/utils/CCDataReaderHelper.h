// CCDataReaderHelper.h: reads the animation editor's armature exports (XML, or
// JSON as ".json"/".ExportJson") into the armature data manager, at once on the
// main thread or on a loader thread with progress reported frame by frame.
//
// Exports arrive with hot updates, and some are written by hand: whatever a
// file holds, decoding skips what it cannot use or gives it the record
// defaults, and never fails on it. A file that does not parse (cut short, say)
// is refused whole, so no half of it is stored. What is refused, skipped or
// cannot show is logged once per file and mistake, naming the file and the
// armature, movement or bone.
//
// Loading in the background: each request carries its own base path and a
// snapshot of the data-version rules, so a synchronous read on the main thread
// never changes how a queued file decodes. The loader thread builds records
// that nobody else sees yet; it consults armatures of earlier requests and
// stored ones only through copies made under the result-queue lock (and the
// data manager's), and it releases and autoreleases nothing shared: its
// records (and whatever it would have destroyed) reach the main thread with
// the result and are stored in the data manager there, one request per frame.
// A file therefore decodes against the files queued before it whether or not
// they were delivered yet.
#ifndef EXTENSIONS_ARMATURE_UTILS_CCDATAREADERHELPER_H
#define EXTENSIONS_ARMATURE_UTILS_CCDATAREADERHELPER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <queue>
#include <string>
#include <unordered_map>
#include <thread>
#include <vector>

#include "base/CCObject.h"

namespace tinyxml2 {
class XMLElement;
}
namespace Json {
class Value;
}

class CCAnimationData;
class CCArray;
class CCArmatureData;
class CCBaseData;
class CCBoneData;
class CCContourData;
class CCDisplayData;
class CCFrameData;
class CCMovementBoneData;
class CCMovementData;
class CCTextureData;
class CCDataReaderHelper;

// One asynchronous request, made on the main thread and deleted at its delivery.
struct _AsyncStruct {
    std::string filename;
    // Its full path, found when the request is queued: the loader reads it
    // without the file utilities, which the director's end may purge meanwhile.
    std::string fullPath;
    // The file's bytes, read on the loader thread.
    std::string fileContent;
    // 0 XML, 1 JSON, by the path's extension (XML for any other).
    int configType = 0;
    std::string baseFilePath;
    // Where the names in an export read by its full path are measured from
    // (see resourceRootFor), found when the request is queued.
    std::string resourceRoot;
    // Retained from queuing to delivery.
    CCObject* target = nullptr;
    SEL_SCHEDULE selector = nullptr;
    bool autoLoadSpriteFile = false;
    // The reader's data versions when the request was made.
    float xmlVersion = 2.0f;
    float jsonVersion = 0.3f;
    // The reader's count of clears when the request was made.
    unsigned int loadedFilesGeneration = 0;
};

// What decoding one request produced, handed from the loader thread to the
// main thread through the result queue.
struct _DataInfo {
    enum RecordKind { kArmature, kAnimation, kTexture };
    struct DecodedRecord {
        RecordKind kind;
        std::string name;
        CCObject* record;  // one reference, given to the data manager at delivery
    };

    _AsyncStruct* asyncStruct = nullptr;
    // The file, for the log lines about its mistakes.
    std::string sourcePath;
    // The reader whose loader decodes the request: its undelivered results
    // hold the armatures of earlier requests.
    CCDataReaderHelper* reader = nullptr;
    // Sprite-sheet base names the file asks for; loaded on the main thread.
    std::queue<std::string> configFileQueue;

    // The request's own decoding state, from its snapshot.
    std::string baseFilePath;
    std::string resourceRoot;
    float xmlVersion = 2.0f;
    float jsonVersion = 0.3f;

    // In decoding order.
    std::vector<DecodedRecord> records;
    // The latest armature of each name among them: every animation looks its
    // armature up, and an export may hold tens of thousands of each.
    std::unordered_map<std::string, CCArmatureData*> latestArmatures;
    // Lines about the file's mistakes, and the out-of-range display indices
    // among them (keys of isDisplayIndexReported): logged and noted at
    // delivery, since the record of lines said is the main thread's.
    std::vector<std::string> mistakes;
    std::vector<std::string> reportedDisplayIndices;
    // Objects the decoding let go of; released on the main thread.
    std::vector<CCObject*> garbage;
    // Working record for parent-relative key frames.
    CCBaseData* scratch = nullptr;
};

class CCDataReaderHelper : public CCObject {
public:
    // The singleton, created on first use.
    static CCDataReaderHelper* sharedDataReaderHelper();
    // Empties the loaded-file list and lets go of the singleton; while requests
    // are pending the scheduler keeps it alive until the last is delivered.
    // The loader thread reads what is queued and ends before this returns.
    // (At process exit a loader still running is stopped after the file it
    // is reading, before the file utilities and the data manager go.)
    static void purge();
    // Empties the loaded-file list only, so every file can be read again.
    static void clear();

    CCDataReaderHelper();
    ~CCDataReaderHelper() override;

    // Reads one file now. A path read before (until clear) is ignored; one that
    // gave nothing to read (missing or empty, or a name of no export's ending)
    // is not kept, and is looked for again when asked for.
    void addDataFromFile(const char* filePath);
    // Queues one file for the loader thread; the target's selector gets the
    // overall progress (0..1] once per delivered file, on the main thread.
    // Paths are kept as by addDataFromFile, from the file's delivery on.
    void addDataFromFileAsync(const char* filePath, CCObject* target, SEL_SCHEDULE selector);

    // Decode a whole document; dataInfo is null for a synchronous read.
    static void addDataFromXml(const char* fileContent, std::size_t length, _DataInfo* dataInfo = nullptr);
    static void addDataFromJson(const char* fileContent, std::size_t length, _DataInfo* dataInfo = nullptr);

    // XML elements. Each returns a new record with one reference.
    static CCArmatureData* decodeArmature(tinyxml2::XMLElement* armatureXML, _DataInfo* dataInfo = nullptr);
    static CCBoneData* decodeBone(tinyxml2::XMLElement* boneXML, _DataInfo* dataInfo = nullptr);
    static CCDisplayData* decodeBoneDisplay(tinyxml2::XMLElement* displayXML, _DataInfo* dataInfo = nullptr);
    static CCAnimationData* decodeAnimation(tinyxml2::XMLElement* animationXML, _DataInfo* dataInfo = nullptr);
    // armatureData may be null: tracks of bones it lacks are skipped.
    static CCMovementData* decodeMovement(tinyxml2::XMLElement* movementXML, CCArmatureData* armatureData,
                                          _DataInfo* dataInfo = nullptr);
    static CCMovementBoneData* decodeMovementBone(tinyxml2::XMLElement* movBoneXml,
                                                  tinyxml2::XMLElement* parentXml, CCBoneData* boneData,
                                                  _DataInfo* dataInfo = nullptr);
    static CCFrameData* decodeFrame(tinyxml2::XMLElement* frameXML, tinyxml2::XMLElement* parentFrameXml,
                                    _DataInfo* dataInfo = nullptr);
    static CCTextureData* decodeTexture(tinyxml2::XMLElement* textureXML, _DataInfo* dataInfo = nullptr);
    static CCContourData* decodeContour(tinyxml2::XMLElement* contourXML, _DataInfo* dataInfo = nullptr);

    // JSON objects. Each returns a new record with one reference.
    static CCArmatureData* decodeArmature(const Json::Value& json, _DataInfo* dataInfo = nullptr);
    static CCBoneData* decodeBone(const Json::Value& json, _DataInfo* dataInfo = nullptr);
    static CCDisplayData* decodeBoneDisplay(const Json::Value& json, _DataInfo* dataInfo = nullptr);
    static CCAnimationData* decodeAnimation(const Json::Value& json, _DataInfo* dataInfo = nullptr);
    static CCMovementData* decodeMovement(const Json::Value& json, _DataInfo* dataInfo = nullptr);
    static CCMovementBoneData* decodeMovementBone(const Json::Value& json, _DataInfo* dataInfo = nullptr);
    static CCFrameData* decodeFrame(const Json::Value& json, _DataInfo* dataInfo = nullptr);
    static CCTextureData* decodeTexture(const Json::Value& json, _DataInfo* dataInfo = nullptr);
    static CCContourData* decodeContour(const Json::Value& json, _DataInfo* dataInfo = nullptr);
    static void decodeNode(CCBaseData* node, const Json::Value& json);

    // The process-wide decoding state of synchronous reads (main thread).
    static const std::string& getBaseFilePath();
    static float getXmlDataVersion();
    static float getJsonDataVersion();

    // Scheduled on the main thread while requests are pending: delivers at most
    // one finished request per frame.
    void deliverLoadedData(float dt);

    // Whether a file read so far showed this display index on that bone of
    // that armature out of its range (and said so); the bone then need not say
    // it again when it gets there. Main thread.
    static bool isDisplayIndexReported(const std::string& armature, const std::string& bone, int index);

    // How many requests are queued and not yet delivered (main thread).
    unsigned int getPendingCount() const { return m_uPendingCount; }

    // Ends the loader thread and waits for it: after the queued requests, or,
    // abandoning them (at process exit), after the one being read. The next
    // request starts a new thread.
    void stopLoader(bool abandonQueued);

private:
    void startLoader();
    void loaderThreadMain();
    void loadRequest(_AsyncStruct* asyncStruct);
    // Hands a decoded top-level record to the data manager (synchronous read)
    // or to the request's result.
    static void storeRecord(_DataInfo::RecordKind kind, const std::string& name, CCObject* record,
                            _DataInfo* dataInfo);
    // Releases now on the main thread, or at delivery for the loader thread.
    static void dispose(CCObject* object, _DataInfo* dataInfo);
    static void destroyResult(_DataInfo* dataInfo);
    // The decoding state: the request's own, or the process-wide one.
    static float& xmlVersionFor(_DataInfo* dataInfo);
    static float& jsonVersionFor(_DataInfo* dataInfo);
    static const std::string& baseFilePathFor(_DataInfo* dataInfo);
    // For an export read by its full path: the outermost search path it lies
    // under, which its names may not climb above, as those of an export read
    // through the search paths may not; empty for any other export.
    static const std::string& resourceRootFor(_DataInfo* dataInfo);
    // One line, once per file and mistake: "armature export PATH: " and the
    // rest; from the loader thread, at delivery.
    static void reportMistake(_DataInfo* dataInfo, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Adds a decoded bone; one of a name the armature has already replaces
    // that one, said in a line. The caller keeps its reference.
    static void addDecodedBone(CCArmatureData* armature, CCBoneData* bone, _DataInfo* dataInfo);
    // Adds a decoded movement; one of a name the animation has already
    // replaces that one, said in a line. The caller keeps its reference.
    static void addDecodedMovement(CCAnimationData* animation, CCMovementData* movement, _DataInfo* dataInfo);
    // A bone whose parent the armature lacks (it becomes a root bone).
    static void checkParents(CCArmatureData* armature, _DataInfo* dataInfo);
    // Tracks of bones the armature lacks and key frames that show a display
    // the bone does not have. armature may be null: nothing to check against.
    static void checkAnimation(CCAnimationData* animation, CCArmatureData* armature, _DataInfo* dataInfo);
    // Puts the key frames of each track in frame order (those of one frame
    // keep the order they were written in), saying where a track broke it.
    static void sortKeyFrames(CCAnimationData* animation, _DataInfo* dataInfo);
    // Key frames placed by their durations: says where a track's first key
    // frame of a negative duration is (those after it start before it).
    static void checkDurations(CCAnimationData* animation, _DataInfo* dataInfo);
    static void reportMissingBone(const std::string& armature, const std::string& movement,
                                  const std::string& bone, _DataInfo* dataInfo);
    // The armature an XML animation's tracks refer to: one decoded earlier in
    // the same request, else one of an earlier request not delivered yet, else
    // the stored one (the loader thread gets a copy that it disposes of). Null
    // when there is none.
    static CCArmatureData* armatureForAnimation(const std::string& name, _DataInfo* dataInfo);
    // A copy of the newest armature of that name in the results waiting for
    // delivery, or null. The caller holds the result-queue lock.
    CCArmatureData* copyUndeliveredArmature(const std::string& name);
    // Before a container replaces its entry under key on the loader thread: the
    // old entry is kept alive until delivery instead of dying there.
    // Takes the short way between neighbouring key frames, from the last one back.
    static void unwrapRotations(CCArray& frames);
    static void keepReplaced(CCObject* replaced, _DataInfo* dataInfo);

    // Lets go of the path's entry in the loaded-file list: a game that asks for
    // made-up names of files that do not exist (one a frame) grew the list,
    // and the search through it, for good.
    void forgetLoadedFile(const std::string& path);

    std::vector<std::string> m_loadedFiles;
    // Counts the clears of m_loadedFiles: a queued read that gave nothing lets
    // go of its path only when no clear came since it was asked for (after
    // one, the entry may be a later read's, of a file that has arrived).
    unsigned int m_uLoadedFilesGeneration = 0;

    // Main thread only.
    unsigned int m_uPendingCount;
    unsigned int m_uTotalCount;

    std::thread m_loader;
    // Guards the request queue and the stop flag; the loader sleeps on the condition.
    std::mutex m_requestMutex;
    std::condition_variable m_sleepCondition;
    std::deque<_AsyncStruct*> m_requestQueue;
    bool m_bStop;
    // With the stop flag: the loader ends without reading what is still queued.
    bool m_bAbandon;
    // Guards the result queue. Delivery also holds it while it moves a
    // result's records into the data manager, so a lookup under it finds an
    // earlier request's armature in exactly one of the two places.
    std::mutex m_resultMutex;
    std::deque<_DataInfo*> m_resultQueue;
};

#endif

// CCDataReaderHelper.cpp: the reader singleton, file dispatch by extension, and
// loading on the loader thread with delivery on the main thread.
#include "armature/utils/CCDataReaderHelper.h"

#include <algorithm>
#include <iterator>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "armature/datas/CCDatas.h"
#include "armature/utils/ArmatureScheduler.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "platform/CCFileUtils.h"
#include "scheduler/CCScheduler.h"
#include "support/ccLogOnce.h"
#include "support/ccReportedNames.h"
#include "support/ccResourceNames.h"

namespace {
// Holds the reference that new gave. purge() sets it to null at once, though the purged reader may
// live on to deliver its results; the next use then makes a second, independent reader.
CCDataReaderHelper* s_sharedReader = nullptr;

// Process-wide decoding state of synchronous reads; main thread only.
std::string s_baseFilePath;
// Set by addDataFromFile() for the file it decodes. A queued request carries its own value, so the
// loader does not read this one.
std::string s_resourceRoot;
// These are the starting values. A synchronous read works on them directly through xmlVersionFor()
// and jsonVersionFor(), while each request takes a copy when it is queued.
float s_xmlDataVersion = 2.0f;
float s_jsonDataVersion = 0.3f;
// The file a synchronous read is decoding, for its log lines; empty for text
// given directly.
std::string s_sourcePath;

// Armature, bone and display index of each out-of-range key frame a file was
// logged for.
ccReportedNames& reportedDisplayIndices() {
    static ccReportedNames reported;
    return reported;
}

// "no display", "1 display", "3 displays".
std::string displayCount(int count) {
    if (count == 0) return "no display";
    return std::to_string(count) + (count == 1 ? " display" : " displays");
}

// The line breaks keep the parts apart: without them armature "a" with bone "bc" and armature "ab"
// with bone "c" would give the same key. Recording and looking up both build the key here.
std::string displayIndexKey(const std::string& armature, const std::string& bone, int index) {
    return armature + '\n' + bone + '\n' + std::to_string(index);
}

// Calls f(movement, track) for each track of each movement of the animation,
// the movements in the file's order; a name listed twice (the later movement
// replaced the first) is visited once.
template <class F>
void forEachTrack(CCAnimationData* animation, F f) {
    std::set<std::string> visited;
    for (const std::string& movementName : animation->movementNames) {
        CCMovementData* movement = animation->getMovement(movementName.c_str());
        if (movement == nullptr || !visited.insert(movementName).second) continue;
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(&movement->movementBones, element) {
            f(movement, static_cast<CCMovementBoneData*>(element->getObject()));
        }
    }
}

// The slash is kept, so a file name can be appended directly: "ui/hero.json" gives "ui/", and
// "hero.json" gives an empty path.
std::string basePathOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// From the last ".", or empty when there is none.
std::string extensionOf(const std::string& path) {
    // The whole path is searched, so for "v1.2/hero" the result is ".2/hero", which matches no
    // known extension. The comparison by the callers is case-sensitive.
    const std::size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

// The readers whose loader thread runs (main thread only). At exit each loader
// is stopped before the statics it reads through (the data manager's lock) are
// destroyed: the handler is registered after they were made, so it runs before
// their destructors.
std::vector<CCDataReaderHelper*> s_runningLoaders;
bool s_exitHandlerRegistered = false;

void stopLoadersAtExit() {
    // The list is swapped out first because stopLoader() erases the reader from s_runningLoaders,
    // which would upset a loop over that list.
    std::vector<CCDataReaderHelper*> running;
    running.swap(s_runningLoaders);
    for (CCDataReaderHelper* reader : running) reader->stopLoader(true);
}

// Safe on the loader thread: the file utilities are not used.
std::string readFullPath(const std::string& fullPath) {
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::readFileAtPath(fullPath, "r", &size);
    // Stays empty when the file cannot be read. Callers take empty content as "nothing was read",
    // so an unreadable file and an empty one are treated alike.
    std::string content;
    if (data != nullptr) {
        content.assign(reinterpret_cast<const char*>(data), size);
        delete[] data;
    }
    return content;
}

}  // namespace

CCDataReaderHelper* CCDataReaderHelper::sharedDataReaderHelper() {
    if (s_sharedReader == nullptr) {
        s_sharedReader = new CCDataReaderHelper();
    }
    return s_sharedReader;
}

// Forgets the loaded files, waits for the loader to work through its queue, and gives up the
// shared reference. With deliveries outstanding the scheduler still holds the reader, which goes
// on until the last of them.
void CCDataReaderHelper::purge() {
    if (s_sharedReader == nullptr) return;
    s_sharedReader->m_loadedFiles.clear();
    ++s_sharedReader->m_uLoadedFilesGeneration;
    // The loader reads what is queued and ends now, before the data manager
    // goes; the results are still delivered frame by frame.
    s_sharedReader->stopLoader(false);
    CCDataReaderHelper* reader = s_sharedReader;
    s_sharedReader = nullptr;
    reader->release();
}

// Requests already queued are not cancelled; their records still arrive later. The new generation
// tells deliverLoadedData() that those requests belong to a list that no longer exists.
void CCDataReaderHelper::clear() {
    if (s_sharedReader == nullptr) return;
    s_sharedReader->m_loadedFiles.clear();
    ++s_sharedReader->m_uLoadedFilesGeneration;
}

const std::string& CCDataReaderHelper::getBaseFilePath() {
    return s_baseFilePath;
}

float CCDataReaderHelper::getXmlDataVersion() {
    return s_xmlDataVersion;
}

float CCDataReaderHelper::getJsonDataVersion() {
    return s_jsonDataVersion;
}

CCDataReaderHelper::CCDataReaderHelper()
    : m_uPendingCount(0), m_uTotalCount(0), m_bStop(false), m_bAbandon(false) {}

CCDataReaderHelper::~CCDataReaderHelper() {
    // The loader finishes what is queued, then ends.
    stopLoader(false);

    // Normally nothing is left: the scheduler keeps the reader alive until the
    // last delivery. A reader destroyed with the scheduler still cleans up.
    for (_DataInfo* info : m_resultQueue) {
        // The reference taken in addDataFromFileAsync() is given back here without a progress
        // call, since destroyResult() leaves the target to its caller.
        if (info->asyncStruct != nullptr && info->asyncStruct->target != nullptr) {
            info->asyncStruct->target->release();
        }
        destroyResult(info);
    }
    m_resultQueue.clear();
    // Requests are left here when the loader was stopped with abandonQueued set: it then ends
    // without emptying the queue.
    for (_AsyncStruct* request : m_requestQueue) {
        if (request->target != nullptr) request->target->release();
        delete request;
    }
    m_requestQueue.clear();
    // A purged reader may be destroyed after a new one has become the shared one; the comparison
    // leaves that one in place.
    if (s_sharedReader == this) s_sharedReader = nullptr;
}

// Reads and decodes before it returns. The null passed in place of a _DataInfo makes the helper
// functions below use the file-level statics and store records straight in the data manager.
void CCDataReaderHelper::addDataFromFile(const char* filePath) {
    if (filePath == nullptr) return;
    const std::string path(filePath);
    // Paths are compared as they were given, not resolved, so one file named in two ways is read
    // twice.
    if (std::find(m_loadedFiles.begin(), m_loadedFiles.end(), path) != m_loadedFiles.end()) return;
    m_loadedFiles.push_back(path);

    s_baseFilePath = basePathOf(path);
    s_resourceRoot = ccOutermostSearchPathHolding(path);
    const std::string extension = extensionOf(path);
    const bool xml = extension == ".xml";
    const bool json = extension == ".json" || extension == ".ExportJson";
    // The resolved path serves both the read and the log lines, and must be set before the
    // extension is refused, since that report names the file too.
    s_sourcePath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path.c_str());
    if (!xml && !json) {
        reportMistake(nullptr, "the name ends in none of .xml, .json and .ExportJson; nothing read");
        s_sourcePath.clear();
        forgetLoadedFile(path);
        return;
    }
    const std::string content = readFullPath(s_sourcePath);
    if (xml) {
        addDataFromXml(content.data(), content.size(), nullptr);
    } else {
        addDataFromJson(content.data(), content.size(), nullptr);
    }
    // Cleared after decoding, so that text given directly later on is not logged under this file's
    // name.
    s_sourcePath.clear();
    // Nothing was read: a file that arrives later (a hot update) is read then.
    if (content.empty()) forgetLoadedFile(path);
}

// Searches from the back and removes one entry, the newest. A reverse iterator's base() points one
// element further on: in a, b, c the entry for b has its base at c, and stepping on once before
// taking the base gives b itself.
void CCDataReaderHelper::forgetLoadedFile(const std::string& path) {
    const auto entry = std::find(m_loadedFiles.rbegin(), m_loadedFiles.rend(), path);
    if (entry != m_loadedFiles.rend()) m_loadedFiles.erase(std::next(entry).base());
}

// Queues the file for the loader and returns; deliverLoadedData() later hands over the result and
// makes the progress call. A path already in the list is not queued again: the target is told the
// current progress before this function returns.
void CCDataReaderHelper::addDataFromFileAsync(const char* filePath, CCObject* target,
                                              SEL_SCHEDULE selector) {
    if (filePath == nullptr) return;
    const std::string path(filePath);
    if (std::find(m_loadedFiles.begin(), m_loadedFiles.end(), path) != m_loadedFiles.end()) {
        if (target != nullptr && selector != nullptr) {
            // With 3 files requested and 1 still pending this gives 2/3. When nothing is pending
            // delivery has set the total back to 0, and the first case avoids dividing 0 by 0. The
            // path may itself be one still pending, so less than 1 is a normal answer.
            const float progress =
                m_uTotalCount == 0 && m_uPendingCount == 0
                    ? 1.0f
                    : static_cast<float>(m_uTotalCount - m_uPendingCount) / static_cast<float>(m_uTotalCount);
            (target->*selector)(progress);
        }
        return;
    }
    m_loadedFiles.push_back(path);
    s_baseFilePath = basePathOf(path);

    // Not joinable means that the thread was not started yet, or that stopLoader() has joined it;
    // a new one is started in both cases.
    if (!m_loader.joinable()) startLoader();

    // Only the first pending request schedules delivery, and the last one delivered unschedules
    // it. The interval of 0 means every frame.
    if (m_uPendingCount == 0) {
        armatureScheduler()->scheduleSelector(
            schedule_selector(CCDataReaderHelper::deliverLoadedData), this, 0, false);
    }
    ++m_uPendingCount;
    ++m_uTotalCount;

    // Keeps the target alive until its progress call; deliverLoadedData() or the destructor gives
    // the reference back.
    if (target != nullptr) target->retain();

    _AsyncStruct* request = new _AsyncStruct();
    request->filename = path;
    // Resolved here on the main thread, because the loader does not use the file utilities.
    request->fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path.c_str());
    request->baseFilePath = s_baseFilePath;
    request->resourceRoot = ccOutermostSearchPathHolding(path);
    request->target = target;
    request->selector = selector;
    request->autoLoadSpriteFile = CCArmatureDataManager::sharedArmatureDataManager()->isAutoLoadSpriteFile();
    const std::string extension = extensionOf(path);
    request->configType = (extension == ".json" || extension == ".ExportJson") ? 1 : 0;
    // From here on the loader works with the request's copies, so synchronous reads may change the
    // statics while it decodes.
    request->xmlVersion = s_xmlDataVersion;
    request->jsonVersion = s_jsonDataVersion;
    // Compared at delivery, to tell whether the list still is the one this path was added to.
    request->loadedFilesGeneration = m_uLoadedFilesGeneration;

    {
        // The request must be complete before it is pushed: from then on the loader may take it at
        // any moment.
        std::lock_guard<std::mutex> lock(m_requestMutex);
        m_requestQueue.push_back(request);
    }
    m_sleepCondition.notify_one();
}

void CCDataReaderHelper::startLoader() {
    if (!s_exitHandlerRegistered) {
        // What the loader reads through exists before the handler is registered.
        CCArmatureDataManager::sharedArmatureDataManager();
        // atexit() returns 0 on success. If the registration fails the flag stays false and the
        // next start tries again.
        s_exitHandlerRegistered = std::atexit(stopLoadersAtExit) == 0;
    }
    {
        // An earlier stopLoader() leaves the stop flag set; a new thread would then end as soon as
        // its queue ran empty.
        std::lock_guard<std::mutex> lock(m_requestMutex);
        m_bStop = false;
        m_bAbandon = false;
    }
    m_loader = std::thread(&CCDataReaderHelper::loaderThreadMain, this);
    s_runningLoaders.push_back(this);
}

// Blocks until the thread has ended. With abandonQueued it finishes only the request in hand,
// otherwise the whole queue. The caller must hold neither the request, the result nor the registry
// lock, because the loader may need each of them to finish.
void CCDataReaderHelper::stopLoader(bool abandonQueued) {
    if (!m_loader.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        m_bStop = true;
        m_bAbandon = abandonQueued;
    }
    m_sleepCondition.notify_one();
    m_loader.join();
    s_runningLoaders.erase(std::remove(s_runningLoaders.begin(), s_runningLoaders.end(), this),
                           s_runningLoaders.end());
}

void CCDataReaderHelper::loaderThreadMain() {
    for (;;) {
        _AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_requestMutex);
            // The predicate is checked under the lock before every sleep, so a
            // request or a stop signalled in between is never missed.
            m_sleepCondition.wait(lock, [this] { return !m_requestQueue.empty() || m_bStop; });
            // An empty queue after the wait means that a stop was signalled. While requests
            // remain, a plain stop keeps the loop going, and only m_bAbandon ends it early.
            if (m_requestQueue.empty() || m_bAbandon) return;
            request = m_requestQueue.front();
            m_requestQueue.pop_front();
        }
        // Runs after the lock is released, so the main thread can queue further files while this
        // one is decoded.
        loadRequest(request);
    }
}

// Runs on the loader thread. Whatever the decoding yields, records, log lines and objects to
// release, is collected in the _DataInfo, so that the main thread's statics are not touched.
void CCDataReaderHelper::loadRequest(_AsyncStruct* request) {
    request->fileContent = readFullPath(request->fullPath);

    _DataInfo* info = new _DataInfo();
    info->asyncStruct = request;
    // Lets armatureForAnimation() search the results of earlier requests that still wait for
    // delivery.
    info->reader = this;
    info->sourcePath = request->fullPath;
    info->baseFilePath = request->baseFilePath;
    info->resourceRoot = request->resourceRoot;
    info->xmlVersion = request->xmlVersion;
    info->jsonVersion = request->jsonVersion;
    // Empty content goes the same way as any other, so a result is queued even for an unreadable
    // file; the pending count still falls and the target still hears of it.
    if (request->configType == 1) {
        addDataFromJson(request->fileContent.data(), request->fileContent.size(), info);
    } else {
        addDataFromXml(request->fileContent.data(), request->fileContent.size(), info);
    }

    // The last step. Once the result is in the queue the main thread may take and delete it along
    // with its request, so nothing here may use either afterwards.
    std::lock_guard<std::mutex> lock(m_resultMutex);
    m_resultQueue.push_back(info);
}

// Runs once a frame on the main thread and handles at most one result, which spreads the storing
// and the loading of sheets over several frames. Records are stored first, then sheets are loaded,
// and only then is the target told, so it can build armatures from within its progress call.
void CCDataReaderHelper::deliverLoadedData(float dt) {
    CC_UNUSED_PARAM(dt);
    _DataInfo* info = nullptr;
    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    {
        // The records leave the queue and reach the data manager in one step:
        // the loader, looking for an earlier request's armature, sees them in
        // one place or the other, whatever the frame timing.
        std::lock_guard<std::mutex> lock(m_resultMutex);
        // The loader is not done with the next file yet. The selector stays scheduled, so the next
        // frame looks again.
        if (m_resultQueue.empty()) return;
        info = m_resultQueue.front();
        m_resultQueue.pop_front();
        // The manager takes the registry lock while the result lock is held.
        // armatureForAnimation() takes the two in the same order; the reverse order anywhere would
        // risk a deadlock.
        for (_DataInfo::DecodedRecord& decoded : info->records) {
            switch (decoded.kind) {
                case _DataInfo::kArmature:
                    manager->addArmatureData(decoded.name.c_str(), static_cast<CCArmatureData*>(decoded.record));
                    break;
                case _DataInfo::kAnimation:
                    manager->addAnimationData(decoded.name.c_str(),
                                              static_cast<CCAnimationData*>(decoded.record));
                    break;
                case _DataInfo::kTexture:
                    manager->addTextureData(decoded.name.c_str(), static_cast<CCTextureData*>(decoded.record));
                    break;
            }
        }
    }
    // The loader only collects its messages; they are logged here, and the reported display
    // indices are entered into the shared set, both on the main thread.
    for (const std::string& line : info->mistakes) CCLogOnce("%s", line.c_str());
    for (const std::string& key : info->reportedDisplayIndices) reportedDisplayIndices().firstTime(key);

    // Unscheduling below may drop the scheduler's reference, and the progress
    // call may purge the reader.
    retain();
    // Gives up the decoder's references; the manager holds its own by now. The list is emptied so
    // that destroyResult() does not release them a second time, and latestArmatures because it has
    // bare pointers to the same records.
    for (_DataInfo::DecodedRecord& decoded : info->records) decoded.record->release();
    info->records.clear();
    info->latestArmatures.clear();

    _AsyncStruct* request = info->asyncStruct;
    // If clear() or purge() came in between, this request's entry is gone already, and an entry
    // with the same path would belong to a later request, so it must stay.
    if (request->fileContent.empty() && request->loadedFilesGeneration == m_uLoadedFilesGeneration) {
        forgetLoadedFile(request->filename);
    }
    while (!info->configFileQueue.empty()) {
        // A reference into the queue's front element, so the pop has to wait until both paths are
        // built. With base path "ui/" and name "hero" they are "ui/hero.plist" and "ui/hero.png".
        const std::string& baseName = info->configFileQueue.front();
        const std::string plistPath = request->baseFilePath + baseName + ".plist";
        const std::string imagePath = request->baseFilePath + baseName + ".png";
        manager->addSpriteFrameFromFile(plistPath.c_str(), imagePath.c_str());
        info->configFileQueue.pop();
    }

    // Of 4 requested files the first delivery gives 1/4 and the last 4/4, that is 1. Requests made
    // in between raise the total, so the value can also fall from one call to the next.
    --m_uPendingCount;
    const float progress =
        static_cast<float>(m_uTotalCount - m_uPendingCount) / static_cast<float>(m_uTotalCount);
    // Settled before the progress call, so that a request the call makes starts
    // a new count and schedules delivery again.
    if (m_uPendingCount == 0) {
        m_uTotalCount = 0;
        armatureScheduler()->unscheduleSelector(
            schedule_selector(CCDataReaderHelper::deliverLoadedData), this);
    }

    // Copied out because destroyResult() deletes the request that holds them.
    CCObject* target = request->target;
    const SEL_SCHEDULE selector = request->selector;
    destroyResult(info);
    if (target != nullptr) {
        // The selector may do as it likes with this reader: the result is destroyed, the counts
        // are settled, and no member is used after the call.
        if (selector != nullptr) (target->*selector)(progress);
        target->release();
    }
    // Matches the retain() above and may destroy the reader, so it has to stay the last statement.
    release();
}

// Frees a result with its request, the records not yet handed over and the objects put aside while
// decoding. The target's reference is not touched.
void CCDataReaderHelper::destroyResult(_DataInfo* info) {
    if (info == nullptr) return;
    for (_DataInfo::DecodedRecord& decoded : info->records) decoded.record->release();
    for (CCObject* object : info->garbage) object->release();
    if (info->scratch != nullptr) info->scratch->release();
    if (info->asyncStruct != nullptr) {
        // The target is the caller's to release when it delivers.
        delete info->asyncStruct;
    }
    delete info;
}

// Takes over the caller's reference. For a request the record waits in the result with that
// reference until delivery; in a synchronous read the manager takes its own and this one is
// released at once.
void CCDataReaderHelper::storeRecord(_DataInfo::RecordKind kind, const std::string& name, CCObject* record,
                                     _DataInfo* dataInfo) {
    if (record == nullptr) return;
    if (dataInfo != nullptr) {
        dataInfo->records.push_back({kind, name, record});
        // A later armature of the same name overwrites the entry, just as the later record will
        // replace the earlier one in the manager.
        if (kind == _DataInfo::kArmature) dataInfo->latestArmatures[name] = static_cast<CCArmatureData*>(record);
        return;
    }
    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    switch (kind) {
        case _DataInfo::kArmature:
            manager->addArmatureData(name.c_str(), static_cast<CCArmatureData*>(record));
            break;
        case _DataInfo::kAnimation:
            manager->addAnimationData(name.c_str(), static_cast<CCAnimationData*>(record));
            break;
        case _DataInfo::kTexture:
            manager->addTextureData(name.c_str(), static_cast<CCTextureData*>(record));
            break;
    }
    record->release();
}

// Takes over the caller's reference. In a request the release is put off until destroyResult(), so
// the object stays usable for the rest of the decoding; in a synchronous read it may be gone when
// this returns.
void CCDataReaderHelper::dispose(CCObject* object, _DataInfo* dataInfo) {
    if (object == nullptr) return;
    if (dataInfo != nullptr) {
        dataInfo->garbage.push_back(object);
    } else {
        object->release();
    }
}

// A container releases the object it replaces. The extra reference taken here puts the last
// release off until destroyResult(). A synchronous read needs none of this and lets the container
// release it.
void CCDataReaderHelper::keepReplaced(CCObject* replaced, _DataInfo* dataInfo) {
    if (replaced == nullptr || dataInfo == nullptr) return;
    replaced->retain();
    dataInfo->garbage.push_back(replaced);
}

// The search, the message and keepReplaced() all come before addBone(), which puts the new bone
// under the same name and so drops the container's reference to the old one.
void CCDataReaderHelper::addDecodedBone(CCArmatureData* armature, CCBoneData* bone, _DataInfo* dataInfo) {
    if (CCObject* replaced = armature->bones.objectForKey(bone->name)) {
        reportMistake(dataInfo, "armature \"%s\": bone \"%s\" is defined twice; the later definition is used",
                      armature->name.c_str(), bone->name.c_str());
        keepReplaced(replaced, dataInfo);
    }
    armature->addBone(bone);
}

void CCDataReaderHelper::addDecodedMovement(CCAnimationData* animation, CCMovementData* movement,
                                            _DataInfo* dataInfo) {
    // As with bones, the old movement must be found and kept before addMovement() replaces it.
    if (CCObject* replaced = animation->movements.objectForKey(movement->name)) {
        reportMistake(dataInfo, "animation \"%s\": movement \"%s\" is defined twice; the later definition is used",
                      animation->name.c_str(), movement->name.c_str());
        keepReplaced(replaced, dataInfo);
    }
    animation->addMovement(movement);
}

// Returns a reference, so that a version assigned through it lasts: for the rest of the request,
// or, in a synchronous read, in the static that later reads and requests start from.
float& CCDataReaderHelper::xmlVersionFor(_DataInfo* dataInfo) {
    return dataInfo != nullptr ? dataInfo->xmlVersion : s_xmlDataVersion;
}

float& CCDataReaderHelper::jsonVersionFor(_DataInfo* dataInfo) {
    return dataInfo != nullptr ? dataInfo->jsonVersion : s_jsonDataVersion;
}

const std::string& CCDataReaderHelper::baseFilePathFor(_DataInfo* dataInfo) {
    return dataInfo != nullptr ? dataInfo->baseFilePath : s_baseFilePath;
}

const std::string& CCDataReaderHelper::resourceRootFor(_DataInfo* dataInfo) {
    return dataInfo != nullptr ? dataInfo->resourceRoot : s_resourceRoot;
}

void CCDataReaderHelper::reportMistake(_DataInfo* dataInfo, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char text[1024];
    // Cuts the text at 1023 characters; the file's path is put in front afterwards and does not
    // count towards that.
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    const std::string& path = dataInfo != nullptr ? dataInfo->sourcePath : s_sourcePath;
    const std::string line = (path.empty() ? std::string("armature data: ") : "armature export " + path + ": ") + text;
    if (dataInfo != nullptr) {
        dataInfo->mistakes.push_back(line);
    } else {
        CCLogCallOnce("%s", line.c_str());
    }
}

// True once checkAnimation() has recorded the index in a synchronous read, or once the result that
// recorded it has been delivered. Main thread only, like the set itself.
bool CCDataReaderHelper::isDisplayIndexReported(const std::string& armature, const std::string& bone, int index) {
    return reportedDisplayIndices().contains(displayIndexKey(armature, bone, index));
}

// Needs the complete armature: a parent may be defined after its child, so checking while bones
// are still being added would report parents that are yet to come.
void CCDataReaderHelper::checkParents(CCArmatureData* armature, _DataInfo* dataInfo) {
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(&armature->bones, element) {
        const CCBoneData* bone = static_cast<CCBoneData*>(element->getObject());
        // An empty parent name marks an intended root bone and is not reported.
        if (bone->parentName.empty() || armature->bones.objectForKey(bone->parentName) != nullptr) continue;
        reportMistake(dataInfo, "armature \"%s\", bone \"%s\": its parent \"%s\" does not exist; it is a root bone",
                      armature->name.c_str(), bone->name.c_str(), bone->parentName.c_str());
    }
    for (const std::vector<std::string>& loop : armature->parentLoops()) {
        std::string chain;
        // The first name is added again at the end by the message: the loop a, b is written as "a,
        // b, a".
        for (const std::string& name : loop) chain += name + ", ";
        reportMistake(dataInfo, "armature \"%s\", bone \"%s\": it is its own ancestor (%s%s); it is a root bone",
                      armature->name.c_str(), loop.front().c_str(), chain.c_str(), loop.front().c_str());
    }
}

void CCDataReaderHelper::reportMissingBone(const std::string& armature, const std::string& movement,
                                           const std::string& bone, _DataInfo* dataInfo) {
    reportMistake(dataInfo, "armature \"%s\", movement \"%s\": a track for bone \"%s\", which the armature lacks; "
                  "not played", armature.c_str(), movement.c_str(), bone.c_str());
}

// Compares each track with the armature it is to move: the bone must exist, and its displays must
// include the ones the key frames show. Without an armature there is nothing to compare with, so
// nothing is reported.
void CCDataReaderHelper::checkAnimation(CCAnimationData* animation, CCArmatureData* armature,
                                        _DataInfo* dataInfo) {
    if (armature == nullptr) return;
    // In the file's order, so that the lines read along with it.
    forEachTrack(animation, [&](CCMovementData* movement, CCMovementBoneData* track) {
        CCBoneData* bone = armature->getBone(track->name.c_str());
        if (bone == nullptr) {
            reportMissingBone(armature->name, movement->name, track->name, dataInfo);
            // Leaves only the function called for this track; forEachTrack() goes on with the next
            // one.
            return;
        }
        const int count = static_cast<int>(bone->displays.count());
        CCObject* object = nullptr;
        CCARRAY_FOREACH(&track->frames, object) {
            const CCFrameData* frame = static_cast<CCFrameData*>(object);
            const int index = frame->displayIndex;
            // Index 0, the default, on a bone with nothing to show is no mistake.
            if (index < count || (index == 0 && count == 0)) continue;
            reportMistake(dataInfo,
                          "armature \"%s\", movement \"%s\", bone \"%s\": the key frame at frame %d shows "
                          "display %d, but the bone has %s; it shows nothing there",
                          armature->name.c_str(), movement->name.c_str(), bone->name.c_str(),
                          frame->frameIndex, index, displayCount(count).c_str());
            // The message names the movement but the key does not, so the same index on the same
            // bone in another movement gives the same key.
            const std::string key = displayIndexKey(armature->name, bone->name, index);
            if (dataInfo != nullptr) {
                dataInfo->reportedDisplayIndices.push_back(key);
            } else {
                reportedDisplayIndices().firstTime(key);
            }
            break;  // one line a track
        }
    });
}

// Puts the key frames of each track in ascending frame order. A track already in order is left
// untouched.
void CCDataReaderHelper::sortKeyFrames(CCAnimationData* animation, _DataInfo* dataInfo) {
    forEachTrack(animation, [&](CCMovementData* movement, CCMovementBoneData* track) {
        std::vector<CCFrameData*> frames;
        CCObject* object = nullptr;
        CCARRAY_FOREACH(&track->frames, object) frames.push_back(static_cast<CCFrameData*>(object));
        auto earlier = [](const CCFrameData* a, const CCFrameData* b) { return a->frameIndex < b->frameIndex; };
        // Finds the first frame that lies before its predecessor: with frames 0, 10, 5 it is the
        // 5, reported as coming after the 10. It cannot be the first element, so the one before it
        // exists. Two key frames at the same frame count as in order.
        const auto broken = std::is_sorted_until(frames.begin(), frames.end(), earlier);
        if (broken == frames.end()) return;
        reportMistake(dataInfo,
                      "armature \"%s\", movement \"%s\", bone \"%s\": the key frame at frame %d comes after the "
                      "one at frame %d; the key frames are played in frame order",
                      animation->name.c_str(), movement->name.c_str(), track->name.c_str(), (*broken)->frameIndex,
                      (*(broken - 1))->frameIndex);
        // Comes after the message, which needs the old order. The stable sort leaves key frames at
        // the same frame in the file's order.
        std::stable_sort(frames.begin(), frames.end(), earlier);
        // The track's array may hold the only reference to a frame, so each is retained before the
        // array is emptied and released once it has been added again.
        for (CCFrameData* frame : frames) frame->retain();
        track->frames.removeAllObjects();
        for (CCFrameData* frame : frames) {
            track->frames.addObject(frame);
            frame->release();
        }
    });
}

void CCDataReaderHelper::checkDurations(CCAnimationData* animation, _DataInfo* dataInfo) {
    forEachTrack(animation, [&](CCMovementData* movement, CCMovementBoneData* track) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(&track->frames, object) {
            const CCFrameData* frame = static_cast<CCFrameData*>(object);
            // A duration of 0 is accepted; only negative ones are reported. The data itself is not
            // changed here.
            if (frame->duration >= 0) continue;
            reportMistake(dataInfo,
                          "armature \"%s\", movement \"%s\", bone \"%s\": the key frame at frame %d lasts %d frames; "
                          "the key frames after it start before it",
                          animation->name.c_str(), movement->name.c_str(), track->name.c_str(), frame->frameIndex,
                          frame->duration);
            break;  // one line a track
        }
    });
}

// Finds the armature an animation is checked against. A synchronous read asks the manager. A
// request looks first among its own armatures, then in results not yet delivered, then in the
// manager, from the newest definition to the oldest. Null when none of them has the name. The
// caller must not release the result.
CCArmatureData* CCDataReaderHelper::armatureForAnimation(const std::string& name, _DataInfo* dataInfo) {
    if (dataInfo == nullptr) {
        return CCArmatureDataManager::sharedArmatureDataManager()->getArmatureData(name.c_str());
    }
    // The latest of the request's own armatures of that name is the one that
    // will be stored.
    const auto own = dataInfo->latestArmatures.find(name);
    if (own != dataInfo->latestArmatures.end()) return own->second;
    CCArmatureData* copy = nullptr;
    if (dataInfo->reader != nullptr) {
        // Held over both searches, so that delivery cannot take a result out of the queue while
        // its armatures are read. The registry lock is taken inside it, in the same order as in
        // deliverLoadedData().
        std::lock_guard<std::mutex> lock(dataInfo->reader->m_resultMutex);
        copy = dataInfo->reader->copyUndeliveredArmature(name);
        if (copy == nullptr) copy = CCArmatureDataManager::copyArmatureBones(name.c_str());
    } else {
        copy = CCArmatureDataManager::copyArmatureBones(name.c_str());
    }
    // The copy goes to the request's garbage with its one reference, so the pointer returned below
    // stays valid until the result is destroyed.
    dispose(copy, dataInfo);
    return copy;
}

// The caller must hold m_resultMutex, since both the queue and the records in it are read here. If
// two waiting results define "hero", the one queued last is copied.
CCArmatureData* CCDataReaderHelper::copyUndeliveredArmature(const std::string& name) {
    // The newest first: delivery stores them in queue order, so it is the one
    // the data manager will hold.
    for (auto result = m_resultQueue.rbegin(); result != m_resultQueue.rend(); ++result) {
        const auto found = (*result)->latestArmatures.find(name);
        // Gives a copy, because the record itself goes to the main thread as soon as the lock is
        // released.
        if (found != (*result)->latestArmatures.end()) return CCArmatureDataManager::copyBonesOf(found->second);
    }
    return nullptr;
}

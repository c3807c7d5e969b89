// AsyncLoadingTsanTest.cpp: the loader thread under ThreadSanitizer. The main
// thread reads and writes the data manager, reads files at once and changes the
// reader's rules while the loader decodes; readers come and go with requests in
// flight. Any unguarded sharing is a sanitizer report; a lost wake-up is a
// time-out.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ArmatureTestSupport.h"
#include "armature/datas/CCDatas.h"
#include "armature/utils/ArmatureScheduler.h"
#include "armature/utils/CCArmatureDataManager.h"
#include "armature/utils/CCDataReaderHelper.h"
#include "base/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "scheduler/CCScheduler.h"
#include "tsan/TsanStandIns.h"

using armature_test::ProgressRecorder;

namespace {

// Generates small XML and JSON exports in a temporary folder, queues them on a reader's loader
// thread, and runs scheduler frames on the test thread, where the results are delivered. The usual
// order is to write the files, queue them with the recorder as target, disturb something, and step
// until the pending count is zero before looking at the manager. Results are looked up only after
// that wait, because queuing a file does not yet store its data. The recorder keeps one value per
// callback, so a lost or doubled request shows in its size.
std::string skeletonXml(const std::string& name, int bones) {
    std::string text = "<skeleton version=\"2.0\"><armatures><armature name=\"" + name + "\">";
    for (int b = 0; b < bones; ++b) {
        text += "<b name=\"b" + std::to_string(b) + "\"" +
                (b > 0 ? " parent=\"b" + std::to_string(b - 1) + "\"" : std::string()) + "><d name=\"i.png\"/></b>";
    }
    return text + "</armature></armatures></skeleton>";
}

// Animations of an armature stored elsewhere: the loader must consult it.
std::string animationXml(const std::string& name, int bones) {
    // A track has two key frames of 3, which together fill the 6 that its movement declares. The
    // bones are named as in skeletonXml, so with the same bone count every track finds its bone
    // there.
    std::string text = "<skeleton version=\"2.0\"><animations><animation name=\"" + name + "\">";
    for (int m = 0; m < 3; ++m) {
        text += "<mov name=\"m" + std::to_string(m) + "\" dr=\"6\">";
        for (int b = 0; b < bones; ++b) {
            text += "<b name=\"b" + std::to_string(b) + "\"><f engine_x=\"" + std::to_string(b) +
                    "\" kX=\"30\" dr=\"3\"/><f kX=\"-170\" dr=\"3\"/></b>";
        }
        text += "</mov>";
    }
    return text + "</animation></animations></skeleton>";
}

// The raw literals break off right after a JSON quote, so the name lands between quotes. The
// particle file and the sheet are named without a folder: the reader has to put the export's own
// folder in front, and an export in q/ is expected to yield q/p.plist and q/sheet.plist. Its
// version, 0.2, differs from the 1.0 of the files read at once in the first test.
std::string exportJson(const std::string& name) {
    return R"({"armature_data":[{"name":")" + name +
           R"(","version":0.2,"bone_data":[{"name":"b0","display_data":[{"displayType":2,"plist":"p.plist"}]}]}],)"
           R"("animation_data":[{"name":")" + name +
           R"(","mov_data":[{"name":"m","mov_bone_data":[{"name":"b0","frame_data":[{"dr":2},{"dr":1}]}]}]}],)"
           R"("config_file_path":["sheet.png"]})";
}

class AsyncLoadingTsanTest : public ::testing::Test {
protected:
    // The sheet requests are a global list and the first test counts them, so they are emptied
    // here, just as the manager is purged of earlier records. The recorder starts with the one
    // reference held by the test, and a later check of its retain count relies on that.
    void SetUp() override {
        CCPoolManager::sharedPoolManager()->push();
        m_dir = armature_test::makeTempDir("tsan");
        CCFileUtils::sharedFileUtils()->setSearchPaths(std::vector<std::string>{m_dir});
        CCArmatureDataManager::purge();
        tsan_stand_ins::sheetRequests().clear();
        recorder = new ProgressRecorder();
    }

    // This also runs after a failed ASSERT, when requests may still be in flight. They are drained
    // first, while the recorder and the search path still exist, and only then does the test give
    // up its reference. The pool goes last, so that objects autoreleased during the test or this
    // clean-up live until everything else is done.
    void TearDown() override {
        CCDataReaderHelper* reader = CCDataReaderHelper::sharedDataReaderHelper();
        armature_test::stepUntil([reader] { return reader->getPendingCount() == 0; });
        CCArmatureDataManager::purge();
        CCFileUtils::sharedFileUtils()->setSearchPaths(std::vector<std::string>());
        recorder->release();
        CCPoolManager::sharedPoolManager()->pop();
    }

    void write(const std::string& relative, const std::string& text) {
        armature_test::writeText(m_dir, relative, text);
    }

    CCArmatureDataManager* manager() { return CCArmatureDataManager::sharedArmatureDataManager(); }

    std::string m_dir;
    ProgressRecorder* recorder = nullptr;
};

TEST_F(AsyncLoadingTsanTest, MainThreadWorksTheManagerWhileTheLoaderDecodes) {
    const int kFiles = 8;
    for (int i = 0; i < kFiles; ++i) {
        const std::string n = std::to_string(i);
        write("sk" + n + ".xml", skeletonXml("hero" + n, 6));
        write("q/anim" + n + ".xml", animationXml("hero" + n, 6));
        write("q/export" + n + ".ExportJson", exportJson("mage" + n));
        write("sync" + n + ".json", R"({"armature_data":[{"name":"s)" + n + R"(","version":1.0}]})");
    }
    // The armature hero0 is stored before its animation is queued, while hero1 to hero7 are added
    // after theirs. The animation has to end up in the manager in both cases.
    manager()->addArmatureFileInfo("sk0.xml");
    CCDataReaderHelper* reader = CCDataReaderHelper::sharedDataReaderHelper();
    for (int i = 0; i < kFiles; ++i) {
        const std::string n = std::to_string(i);
        manager()->addArmatureFileInfoAsync(("q/anim" + n + ".xml").c_str(), recorder,
                                            schedule_selector(ProgressRecorder::onProgress));
        manager()->addArmatureFileInfoAsync(("q/export" + n + ".ExportJson").c_str(), recorder,
                                            schedule_selector(ProgressRecorder::onProgress));
    }
    // While the loader works: armatures it consults come and go, files are
    // read at once (changing the base path and data versions), records are
    // looked up and removed.
    for (int i = 1; i < kFiles; ++i) {
        const std::string n = std::to_string(i);
        manager()->addArmatureFileInfo(("sk" + n + ".xml").c_str());
        reader->addDataFromFile(("sync" + n + ".json").c_str());
        manager()->getArmatureData(("hero" + std::to_string(i - 1)).c_str());
        // The loop begins with sync1, so at i = 1 there is no "s0" and the removal finds nothing.
        // From i = 2 on it removes the record that the previous round stored.
        manager()->removeArmatureData(("s" + std::to_string(i - 1)).c_str());
        manager()->getAnimationData("hero0");
        // The numbers run from -7 at i = 1 to -1 at i = 7. They have to rise, and stay below those
        // that follow, for the strict comparison of frames further down to hold.
        ProgressRecorder::s_currentFrame = i - kFiles;  // before stepUntil's frames
        armatureScheduler()->update(1.0f / 60);
    }
    ASSERT_NE(armature_test::stepUntil([reader] { return reader->getPendingCount() == 0; }), -1);

    // Two requests for each of the 8 numbers make 16 callbacks, whether they came in the loop
    // above or while stepping.
    ASSERT_EQ(recorder->values.size(), static_cast<size_t>(2 * kFiles));
    EXPECT_FLOAT_EQ(recorder->values.back(), 1.0f);
    // A strict rise means that no two callbacks shared a frame, so deliveries are spread out one
    // to a frame.
    for (size_t i = 1; i < recorder->frames.size(); ++i) EXPECT_LT(recorder->frames[i - 1], recorder->frames[i]);
    for (int i = 0; i < kFiles; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_NE(manager()->getAnimationData(("hero" + n).c_str()), nullptr) << i;
        CCArmatureData* mage = manager()->getArmatureData(("mage" + n).c_str());
        ASSERT_NE(mage, nullptr) << i;
        auto* particle = static_cast<CCParticleDisplayData*>(mage->getBone("b0")->displays.objectAtIndex(0));
        EXPECT_EQ(particle->plist, "q/p.plist");
    }
    // Only the exports name a sheet, so 8 of the 16 files ask for one. The thread check shows that
    // sheets are requested during frames on the test's own thread, not by the loader.
    ASSERT_EQ(tsan_stand_ins::sheetRequests().size(), static_cast<size_t>(kFiles));
    for (const tsan_stand_ins::SheetRequest& request : tsan_stand_ins::sheetRequests()) {
        EXPECT_EQ(request.thread, std::this_thread::get_id());
        EXPECT_EQ(request.plist, "q/sheet.plist");
    }
}

TEST_F(AsyncLoadingTsanTest, AnimationsQueuedWithTheirArmaturesFindThem) {
    const int kPairs = 8;
    for (int i = 0; i < kPairs; ++i) {
        const std::string n = std::to_string(i);
        write("p/arm" + n + ".xml", skeletonXml("pair" + n, 6));
        write("p/anim" + n + ".xml", animationXml("pair" + n, 6));
    }
    // No armature is loaded at once here. It is queued just ahead of its animation, so the loader
    // can reach the animation before the armature has been delivered to the manager, and must
    // still find the bones.
    for (int i = 0; i < kPairs; ++i) {
        const std::string n = std::to_string(i);
        manager()->addArmatureFileInfoAsync(("p/arm" + n + ".xml").c_str(), recorder,
                                            schedule_selector(ProgressRecorder::onProgress));
        manager()->addArmatureFileInfoAsync(("p/anim" + n + ".xml").c_str(), recorder,
                                            schedule_selector(ProgressRecorder::onProgress));
    }
    // Deliveries start at once, while the loader is still decoding.
    CCDataReaderHelper* reader = CCDataReaderHelper::sharedDataReaderHelper();
    ASSERT_NE(armature_test::stepUntil([reader] { return reader->getPendingCount() == 0; }), -1);
    ASSERT_EQ(recorder->values.size(), static_cast<size_t>(2 * kPairs));
    for (int i = 0; i < kPairs; ++i) {
        CCAnimationData* animation = manager()->getAnimationData(("pair" + std::to_string(i)).c_str());
        ASSERT_NE(animation, nullptr) << i;
        ASSERT_NE(animation->getMovement("m0"), nullptr) << i;
        // Six tracks, one for each bone that animationXml wrote into the movement.
        EXPECT_EQ(animation->getMovement("m0")->movementBones.count(), 6u) << i;
    }
}

TEST_F(AsyncLoadingTsanTest, ReadersComeAndGoWithRequestsInFlight) {
    for (int i = 0; i < 4; ++i) write("f" + std::to_string(i) + ".xml", skeletonXml("a" + std::to_string(i), 30));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // This is a separate reader, not the shared one, so that it can be destroyed in each
        // round.
        CCDataReaderHelper* reader = new CCDataReaderHelper();
        for (int i = 0; i < 4; ++i) {
            reader->addDataFromFileAsync(("f" + std::to_string(i) + ".xml").c_str(), recorder,
                                         schedule_selector(ProgressRecorder::onProgress));
        }
        if (round % 2 == 0) {
            // Delivered in full, then the reader goes with an idle thread.
            ASSERT_NE(armature_test::stepUntil([reader] { return reader->getPendingCount() == 0; }), -1);
        } else {
            // Gone mid-load: the destructor waits for the loader and cleans up.
            armatureScheduler()->unscheduleAllForTarget(reader);
        }
        // In odd rounds the scheduler has already let go of the reader, so this release runs the
        // destructor while files may still be decoding.
        reader->release();
    }
    EXPECT_EQ(recorder->retainCount(), 1u);  // every request let go of its target
    // The 10 even rounds deliver 4 files each, which makes 40. The odd rounds run no frame, so
    // their requests must add nothing.
    EXPECT_EQ(recorder->values.size(), 10u * 4);
}

TEST_F(AsyncLoadingTsanTest, PurgeWithRequestsPendingDeliversThemAll) {
    for (int i = 0; i < 6; ++i) write("p" + std::to_string(i) + ".json", exportJson("p" + std::to_string(i)));
    CCDataReaderHelper* old = CCDataReaderHelper::sharedDataReaderHelper();
    // This reference keeps the pointer valid for the polling below, even after the purge and once
    // the scheduler has dropped the reader.
    old->retain();
    for (int i = 0; i < 6; ++i) {
        manager()->addArmatureFileInfoAsync(("p" + std::to_string(i) + ".json").c_str(), recorder,
                                            schedule_selector(ProgressRecorder::onProgress));
    }
    // A file that does not exist still has to report progress and leave the pending count, hence 6
    // + 1 = 7 values below.
    manager()->addArmatureFileInfoAsync("missing.json", recorder, schedule_selector(ProgressRecorder::onProgress));
    CCArmatureDataManager::purge();  // reader and manager go; the scheduler keeps the reader
    ASSERT_NE(armature_test::stepUntil([old] { return old->getPendingCount() == 0; }), -1);
    EXPECT_EQ(recorder->values.size(), 7u);
    EXPECT_NE(manager()->getArmatureData("p5"), nullptr);  // delivered into a new manager
    old->release();
}

}  // namespace

// The director's end purges the file utilities while the loader may still be
// reading what was queued: the loader never goes through them, and every file
// queued before the purge is read where it was found.
TEST_F(AsyncLoadingTsanTest, FileUtilitiesPurgedWhileTheLoaderReads) {
    const int kFiles = 12;
    for (int i = 0; i < kFiles; ++i) write("e" + std::to_string(i) + ".xml", skeletonXml("e" + std::to_string(i), 30));
    for (int i = 0; i < kFiles; ++i) {
        manager()->addArmatureFileInfoAsync(("e" + std::to_string(i) + ".xml").c_str(), recorder,
                                            schedule_selector(ProgressRecorder::onProgress));
    }
    CCFileUtils::purgeFileUtils();
    CCFileUtils::sharedFileUtils();  // made again at once, as the next user of it would
    CCDataReaderHelper* reader = CCDataReaderHelper::sharedDataReaderHelper();
    ASSERT_NE(armature_test::stepUntil([reader] { return reader->getPendingCount() == 0; }), -1);
    EXPECT_EQ(recorder->values.size(), static_cast<size_t>(kFiles));
    // A callback comes for an unreadable file too, as the test with missing.json shows. The 12
    // values alone would not prove that the files were read, but the stored armatures do.
    for (int i = 0; i < kFiles; ++i) EXPECT_NE(manager()->getArmatureData(("e" + std::to_string(i)).c_str()), nullptr) << i;
}

// AsyncLoadingTest.cpp: loading on the loader thread: the same records as a
// synchronous load, progress once per frame, duplicates, sprite sheets on the
// main thread, per-request base paths and version rules, and purging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ArmatureFixture.h"
#include "armature/datas/CCDatas.h"
#include "armature/utils/ArmatureScheduler.h"
#include "base/CCDictionary.h"
#include "scheduler/CCScheduler.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/SpecialFiles.h"

extern char** environ;

using armature_test::ProgressRecorder;

namespace {

// An XML export of one armature with a parent-relative animation and a texture.
std::string xmlExport(const std::string& name) {
    return R"(<skeleton version="2.0"><armatures><armature name=")" + name +
           R"("><b name="root"><d name="r.png"/></b><b name="child" parent="root" z="1"><d name="c.png"/></b>)"
           R"(</armature></armatures><animations><animation name=")" + name +
           R"("><mov name="walk" dr="4" lp="1"><b name="root"><f engine_x="5" kX="30" dr="2"/><f dr="2" kX="-170"/></b>)"
           R"(<b name="child"><f engine_x="3" engine_y="1" dr="4"><colorTransform aM="20"/></f></b></mov></animation>)"
           R"(</animations><TextureAtlas><SubTexture name=")" + name +
           R"(.png" engine_pX="1" engine_pY="2" width="4" height="8"><con><con_vt x="1" y="1"/></con></SubTexture>)"
           R"(</TextureAtlas></skeleton>)";
}

std::string jsonExport(const std::string& name) {
    return R"({"armature_data":[{"name":")" + name +
           R"(","version":0.2,"bone_data":[{"name":"root","x":1,"kX":0.5,"display_data":[)"
           R"({"displayType":2,"plist":"p.plist"},{"name":"r.png","skin_data":[{"x":2}]}]}]}],)"
           R"("animation_data":[{"name":")" + name +
           R"(","mov_data":[{"name":"m","dr":3,"mov_bone_data":[{"name":"root","frame_data":[)"
           R"({"dr":1,"kX":3},{"dr":2,"kX":-3,"color":[{"a":9}]}]}]}]}],)"
           R"("texture_data":[{"name":")" + name + R"(.png","width":3,"height":4,"pX":0.5,)"
           R"("contour_data":[{"vertex":[{"x":1,"y":2},{"x":3,"y":4}]}]}]})";
}

std::string sheet(const std::string& frame) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict><key>" + frame +
           "</key><dict><key>frame</key><string>{{0,0},{2,2}}</string><key>offset</key>"
           "<string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{2,2}</string>"
           "</dict></dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>";
}

class AsyncLoadingTest : public ArmatureTest {
protected:
    void SetUp() override {
        ArmatureTest::SetUp();
        recorder = new ProgressRecorder();
    }
    void TearDown() override {
        ArmatureTest::TearDown();
        recorder->release();
    }

    bool isScheduled() {
        return armatureScheduler()->isScheduled(
            schedule_selector(CCDataReaderHelper::deliverLoadedData), reader());
    }

    int drain() {
        CCDataReaderHelper* r = reader();
        return armature_test::stepUntil([r] { return r->getPendingCount() == 0; });
    }

    void loadAsync(const char* path) {
        reader()->addDataFromFileAsync(path, recorder, schedule_selector(ProgressRecorder::onProgress));
    }

    ProgressRecorder* recorder = nullptr;
};

TEST_F(AsyncLoadingTest, GivesTheSameRecordsAsASynchronousLoad) {
    write("anim/a.xml", xmlExport("hero"));
    write("anim/b.ExportJson", jsonExport("mage"));
    // Same starting rules for both loads.
    CCDataReaderHelper::addDataFromXml("<s version=\"2.0\"/>", 18);

    manager()->addArmatureFileInfo("anim/a.xml");
    manager()->addArmatureFileInfo("anim/b.ExportJson");
    const std::string synchronous = armature_test::dumpManager(manager());
    ASSERT_NE(synchronous.find("armature hero"), std::string::npos);
    ASSERT_NE(synchronous.find("armature mage"), std::string::npos);
    ASSERT_NE(synchronous.find("particle anim/p.plist"), std::string::npos);

    CCArmatureDataManager::purge();
    CCDataReaderHelper::addDataFromXml("<s version=\"2.0\"/>", 18);
    manager()->addArmatureFileInfoAsync("anim/a.xml", recorder, schedule_selector(ProgressRecorder::onProgress));
    manager()->addArmatureFileInfoAsync("anim/b.ExportJson", recorder,
                                        schedule_selector(ProgressRecorder::onProgress));
    ASSERT_GE(drain(), 2);
    EXPECT_EQ(armature_test::dumpManager(manager()), synchronous);
    EXPECT_EQ(recorder->values.size(), 2u);
}

TEST_F(AsyncLoadingTest, ProgressOncePerFrameInRequestOrder) {
    for (const char* name : {"one", "two", "three"}) write(std::string(name) + ".xml", xmlExport(name));
    loadAsync("one.xml");
    loadAsync("two.xml");
    loadAsync("three.xml");
    EXPECT_TRUE(isScheduled());
    EXPECT_EQ(reader()->getPendingCount(), 3u);
    EXPECT_EQ(manager()->getArmatureData("one"), nullptr);  // nothing is stored before delivery

    ASSERT_GE(drain(), 3);
    ASSERT_EQ(recorder->values.size(), 3u);
    EXPECT_FLOAT_EQ(recorder->values[0], 1.0f / 3);
    EXPECT_FLOAT_EQ(recorder->values[1], 2.0f / 3);
    EXPECT_FLOAT_EQ(recorder->values[2], 1.0f);
    EXPECT_LT(recorder->frames[0], recorder->frames[1]);
    EXPECT_LT(recorder->frames[1], recorder->frames[2]);
    EXPECT_FALSE(isScheduled());
    EXPECT_NE(manager()->getArmatureData("three"), nullptr);

    // A later batch counts from zero again.
    write("four.xml", xmlExport("four"));
    loadAsync("four.xml");
    ASSERT_GE(drain(), 1);
    ASSERT_EQ(recorder->values.size(), 4u);
    EXPECT_FLOAT_EQ(recorder->values[3], 1.0f);
}

TEST_F(AsyncLoadingTest, ADuplicatePathIsAnsweredAtOnce) {
    write("one.xml", xmlExport("one"));
    write("two.xml", xmlExport("two"));
    loadAsync("one.xml");
    loadAsync("two.xml");
    loadAsync("one.xml");  // pending: the current fraction, now
    ASSERT_EQ(recorder->values.size(), 1u);
    EXPECT_FLOAT_EQ(recorder->values[0], 0.0f);
    EXPECT_EQ(reader()->getPendingCount(), 2u);
    ASSERT_GE(drain(), 2);
    ASSERT_EQ(recorder->values.size(), 3u);

    loadAsync("two.xml");  // idle: 1.0, and nothing later
    ASSERT_EQ(recorder->values.size(), 4u);
    EXPECT_FLOAT_EQ(recorder->values[3], 1.0f);
    EXPECT_EQ(reader()->getPendingCount(), 0u);
    EXPECT_FALSE(isScheduled());
    reader()->addDataFromFileAsync("two.xml", recorder, nullptr);  // no selector: no call
    EXPECT_EQ(recorder->values.size(), 4u);
}

TEST_F(AsyncLoadingTest, TargetsAreHeldUntilDeliveryAndSelectorsAreOptional) {
    write("one.xml", xmlExport("one"));
    write("two.txt", xmlExport("two"));  // not a known extension: decoded as XML
    const unsigned int before = recorder->retainCount();
    reader()->addDataFromFileAsync("one.xml", recorder, nullptr);
    reader()->addDataFromFileAsync("two.txt", nullptr, schedule_selector(ProgressRecorder::onProgress));
    EXPECT_EQ(recorder->retainCount(), before + 1);
    ASSERT_GE(drain(), 2);
    EXPECT_EQ(recorder->retainCount(), before);
    EXPECT_TRUE(recorder->values.empty());
    EXPECT_NE(manager()->getArmatureData("one"), nullptr);
    EXPECT_NE(manager()->getArmatureData("two"), nullptr);

    reader()->addDataFromFileAsync("missing.json", recorder, schedule_selector(ProgressRecorder::onProgress));
    ASSERT_GE(drain(), 1);  // a file that cannot be read still counts
    EXPECT_EQ(recorder->values.size(), 1u);
}

TEST_F(AsyncLoadingTest, SpriteSheetsLoadAtDeliveryFromTheRequestsFolder) {
    const render_test::Bytes image =
        render_test::encodePng(2, 2, 4, render_test::solidPixels(2, 2, ccc4(1, 2, 3, 255)));
    write("anim/s1.plist", sheet("s1_frame"));
    write("anim/s1.png", std::string(image.begin(), image.end()));
    write("anim/sub/s2.plist", sheet("s2_frame"));
    write("anim/sub/s2.png", std::string(image.begin(), image.end()));
    write("anim/hero.json", R"({"config_file_path":["s1.png","sub/s2.png"]})");
    write("anim/off.json", R"({"config_file_path":["s1.png"]})");
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();

    manager()->addArmatureFileInfoAsync("anim/hero.json", recorder, schedule_selector(ProgressRecorder::onProgress));
    // Another file from another folder, read at once, changes the reader's
    // base path; the queued request keeps its own.
    write("elsewhere/x.json", "{}");
    manager()->addArmatureFileInfo("elsewhere/x.json");
    EXPECT_EQ(CCDataReaderHelper::getBaseFilePath(), "elsewhere/");
    EXPECT_EQ(frames->spriteFrameByName("s1_frame"), nullptr);
    ASSERT_GE(drain(), 1);
    EXPECT_NE(frames->spriteFrameByName("s1_frame"), nullptr);
    EXPECT_NE(frames->spriteFrameByName("s2_frame"), nullptr);

    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    manager()->addArmatureFileInfoAsync("", "", "anim/off.json", recorder,
                                        schedule_selector(ProgressRecorder::onProgress));
    ASSERT_GE(drain(), 1);
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("s1_frame"), nullptr);
}

TEST_F(AsyncLoadingTest, EachRequestKeepsTheRulesItWasMadeWith) {
    // The particle path and the key-frame rules of a queued JSON file are those
    // of its request, whatever synchronous reads do before it is delivered.
    write("a/anim.json", R"({"animation_data":[{"name":"solo","mov_data":[{"name":"m","mov_bone_data":[)"
                         R"({"name":"b","frame_data":[{"dr":2,"fi":4},{"dr":3,"fi":8}]}]}]}],)"
                         R"("armature_data":[]})");
    write("a/fx.json", R"({"armature_data":[{"name":"fx","version":0.1,"bone_data":[{"name":"b",)"
                       R"("display_data":[{"displayType":2,"plist":"p.plist"}]}]}]})");
    const std::string old = R"({"armature_data":[{"name":"v","version":0.1}]})";
    CCDataReaderHelper::addDataFromJson(old.data(), old.size());
    reader()->addDataFromFileAsync("a/anim.json", nullptr, nullptr);
    write("b/newer.json", R"({"armature_data":[{"name":"v2","version":1.0}]})");
    reader()->addDataFromFile("b/newer.json");
    ASSERT_GE(drain(), 1);
    CCMovementBoneData* track = manager()->getAnimationData("solo")->getMovement("m")->getMovementBone("b");
    ASSERT_EQ(track->frames.count(), 3u);  // the 0.1 rules
    EXPECT_FLOAT_EQ(track->duration, 5);
    EXPECT_FLOAT_EQ(CCDataReaderHelper::getJsonDataVersion(), 1.0f);  // untouched by the queued file

    reader()->addDataFromFileAsync("a/fx.json", nullptr, nullptr);
    reader()->addDataFromFile("b/other.json");
    ASSERT_GE(drain(), 1);
    CCBoneData* bone = manager()->getArmatureData("fx")->getBone("b");
    EXPECT_EQ(static_cast<CCParticleDisplayData*>(bone->displays.objectAtIndex(0))->plist, "a/p.plist");
}

TEST_F(AsyncLoadingTest, XmlAnimationsFindArmaturesStoredEarlier) {
    const std::string whole = xmlExport("hero");
    const std::size_t split = whole.find("<animations>");
    write("arm.xml", whole.substr(0, split) + "</skeleton>");
    write("anim.xml", "<skeleton version=\"2.0\">" + whole.substr(split));
    manager()->addArmatureFileInfo("arm.xml");
    loadAsync("anim.xml");
    ASSERT_GE(drain(), 1);
    CCMovementData* walk = manager()->getAnimationData("hero")->getMovement("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->movementBones.count(), 2u);
}

TEST_F(AsyncLoadingTest, AnAnimationQueuedWithItsArmatureFindsIt) {
    // An export split in two, both queued in one frame: whenever the first is
    // delivered, the second decodes against its armature.
    write("pair_arm.xml",
          "<skeleton version=\"2.0\"><armatures><armature name=\"pair\"><b name=\"root\"/></armature>"
          "</armatures></skeleton>");
    write("pair_anim.xml",
          "<skeleton version=\"2.0\"><animations><animation name=\"pair\"><mov name=\"walk\" dr=\"2\">"
          "<b name=\"root\"><f dr=\"2\"/></b></mov></animation></animations></skeleton>");
    for (int sleepMs : {0, 50}) {
        SCOPED_TRACE(testing::Message() << "first frame after " << sleepMs << " ms");
        CCArmatureDataManager::purge();
        recorder->values.clear();
        loadAsync("pair_arm.xml");
        loadAsync("pair_anim.xml");
        // Give the loader time to decode both before the first delivery.
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        ASSERT_GE(drain(), 2);
        ASSERT_EQ(recorder->values.size(), 2u);
        CCAnimationData* animation = manager()->getAnimationData("pair");
        ASSERT_NE(animation, nullptr);
        CCMovementData* walk = animation->getMovement("walk");
        ASSERT_NE(walk, nullptr);
        EXPECT_NE(walk->getMovementBone("root"), nullptr);
    }
    // The same files read one after the other at once.
    CCArmatureDataManager::purge();
    manager()->addArmatureFileInfo("pair_arm.xml");
    manager()->addArmatureFileInfo("pair_anim.xml");
    EXPECT_NE(manager()->getAnimationData("pair")->getMovement("walk")->getMovementBone("root"), nullptr);
}

TEST_F(AsyncLoadingTest, PurgingWhilePendingStillDeliversEverything) {
    for (const char* name : {"one", "two", "three"}) write(std::string(name) + ".xml", xmlExport(name));
    CCDataReaderHelper* old = reader();
    old->retain();  // to watch it
    loadAsync("one.xml");
    loadAsync("two.xml");
    loadAsync("three.xml");
    CCDataReaderHelper::purge();
    EXPECT_EQ(old->retainCount(), 2u);  // ours and the scheduler's
    ASSERT_NE(armature_test::stepUntil([old] { return old->getPendingCount() == 0; }), -1);
    EXPECT_EQ(recorder->values.size(), 3u);
    EXPECT_NE(manager()->getArmatureData("three"), nullptr);
    EXPECT_EQ(old->retainCount(), 1u);  // the scheduler let go
    EXPECT_NE(reader(), old);           // a new reader with an empty file list
    loadAsync("one.xml");
    EXPECT_EQ(reader()->getPendingCount(), 1u);
    old->release();
    ASSERT_GE(drain(), 1);
    EXPECT_EQ(recorder->values.size(), 4u);
}

// A FIFO where an export should be: the loader thread must not wait on it,
// or purging (which joins that thread) would never return. It is refused and
// logged like every other special file, and the requests after it load.
TEST_F(AsyncLoadingTest, ASpecialFileIsRefusedWithoutBlockingTheLoaderOrPurge) {
    for (const SpecialFileKind& kind : specialFileKinds()) {
        SCOPED_TRACE(kind.name);
        const std::string name = std::string("special-") + kind.name + ".ExportJson";
        const std::string path = m_dir + "/" + name;  // m_dir may end with "/" already
        ASSERT_TRUE(makeSpecialFile(kind, path));
        write("after.xml", xmlExport("after"));
        FifoHangGuard guard({path});
        testing::internal::CaptureStdout();
        loadAsync(name.c_str());
        loadAsync("after.xml");
        EXPECT_NE(drain(), -1);
        CCArmatureDataManager::purge();  // joins the loader thread
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(guard.released()) << "the loader waited on the FIFO";
        const std::string read = CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
        EXPECT_NE(log.find(specialFileRefusal(read, kind)), std::string::npos) << log;
        EXPECT_EQ(recorder->values.size(), 2u);
        recorder->values.clear();
    }
}

TEST_F(AsyncLoadingTest, AProgressCallMayQueueMore) {
    write("one.xml", xmlExport("one"));
    write("two.xml", xmlExport("two"));
    struct Chainer : public ProgressRecorder {
        void onChained(float percent) {
            onProgress(percent);
            if (values.size() == 1) {
                CCDataReaderHelper::sharedDataReaderHelper()->addDataFromFileAsync(
                    "two.xml", this, schedule_selector(Chainer::onChained));
            }
        }
    };
    Chainer* chainer = new Chainer();
    reader()->addDataFromFileAsync("one.xml", chainer, schedule_selector(Chainer::onChained));
    ASSERT_GE(drain(), 2);
    ASSERT_EQ(chainer->values.size(), 2u);
    EXPECT_FLOAT_EQ(chainer->values[0], 1.0f);
    EXPECT_FLOAT_EQ(chainer->values[1], 1.0f);
    EXPECT_FALSE(isScheduled());
    EXPECT_NE(manager()->getArmatureData("two"), nullptr);
    chainer->release();
}

// Runs one test of this executable in `count` child processes, `parallel` at
// a time, their standard output discarded. The exit status of each: 128 + the
// signal that ended it, or -1 when it still ran at the deadline (and was killed):
// the deadline of each batch guards a child hung at exit, and allows for sanitized
// starts on a busy machine.
std::vector<int> runChildren(const std::string& test, int count, int parallel, std::chrono::seconds deadline) {
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::vector<char*> argv = {program.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<int> statuses;
    while (static_cast<int>(statuses.size()) < count) {
        std::vector<pid_t> running;
        for (int i = 0; i < parallel && static_cast<int>(statuses.size() + running.size()) < count; ++i) {
            pid_t pid = 0;
            if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
                statuses.push_back(-2);
                continue;
            }
            running.push_back(pid);
        }
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!running.empty()) {
            for (auto it = running.begin(); it != running.end();) {
                int status = 0;
                const bool late = std::chrono::steady_clock::now() > end;
                if (late) kill(*it, SIGKILL);
                if (waitpid(*it, &status, late ? 0 : WNOHANG) != *it) {
                    ++it;
                    continue;
                }
                statuses.push_back(late                  ? -1
                                   : WIFEXITED(status) ? WEXITSTATUS(status)
                                                       : 128 + WTERMSIG(status));
                it = running.erase(it);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return statuses;
}

// The child half: a native caller queues requests for the loader thread and
// leaves the process (as a return from main does) while the loader still has
// files to read, having purged the data manager first or not. Missing files
// are read through the resource root, like any relative name.
void queueRequestsAndExit(bool purgeFirst) {
    CCFileUtils::sharedFileUtils()->setPopupNotify(false);
    CCDataReaderHelper* reader = CCDataReaderHelper::sharedDataReaderHelper();
    for (int i = 0; i < 200; ++i) {
        reader->addDataFromFileAsync(("no-such-folder/part" + std::to_string(i) + ".xml").c_str(), nullptr, nullptr);
    }
    if (purgeFirst) CCArmatureDataManager::purge();
    std::exit(0);
}

TEST(AsyncLoadingAtExit, DISABLED_QueueThenExit) { queueRequestsAndExit(false); }
TEST(AsyncLoadingAtExit, DISABLED_QueuePurgeThenExit) { queueRequestsAndExit(true); }

TEST(AsyncLoadingAtExit, TheLoaderThreadEndsBeforeTheProcessTearsDown) {
    // The fault is a race with the exit handlers: many short runs.
    for (const char* child :
         {"AsyncLoadingAtExit.DISABLED_QueueThenExit", "AsyncLoadingAtExit.DISABLED_QueuePurgeThenExit"}) {
        SCOPED_TRACE(child);
        const std::vector<int> statuses = runChildren(child, 6, 3, std::chrono::seconds(90));
        for (std::size_t run = 0; run < statuses.size(); ++run) {
            EXPECT_EQ(statuses[run], 0) << "run " << run << (statuses[run] == -1 ? ": hung at exit" : "");
        }
    }
}

}  // namespace


// Each animation of a file read on the loader thread is checked against its
// armature: an export of tens of thousands of each is read at the pace of its
// size, not of its size squared, and the manager ends up with all of them.
TEST_F(AsyncLoadingTest, AnExportOfManyArmaturesIsReadWithoutStalling) {
    const int count = 40000;
    std::string armatures;
    std::string animations;
    for (int i = 0; i < count; ++i) {
        const std::string entry = std::string(i > 0 ? "," : "") + R"({"name":"a)" + std::to_string(i) + R"("})";
        armatures += entry;
        animations += entry;
    }
    write("many.json", R"({"armature_data":[)" + armatures + R"(],"animation_data":[)" + animations + "]}");
    const auto start = std::chrono::steady_clock::now();
    manager()->addArmatureFileInfoAsync("many.json", nullptr, nullptr);
    ASSERT_GE(drain(), 1);
    // A bound against a stall of minutes, far above the read's own time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(manager()->getArmatureDatas()->count(), static_cast<unsigned int>(count));
    EXPECT_EQ(manager()->getAnimationDatas()->count(), static_cast<unsigned int>(count));
}

// A file queued that gave nothing to read is not kept as read: asked for
// again once it has arrived (a hot update), it is read.
TEST_F(AsyncLoadingTest, AMissingFileIsLookedForAgainOnceDelivered) {
    testing::internal::CaptureStdout();  // the line about the missing file
    loadAsync("late.xml");
    const int frames = drain();
    testing::internal::GetCapturedStdout();
    ASSERT_GE(frames, 1);
    EXPECT_EQ(manager()->getArmatureData("late"), nullptr);
    write("late.xml", xmlExport("late"));
    loadAsync("late.xml");
    ASSERT_GE(drain(), 1);
    EXPECT_NE(manager()->getArmatureData("late"), nullptr);
    EXPECT_EQ(recorder->values.size(), 2u);
}

// A queued read of a file not there yet, overtaken by the data manager's
// removeAll (which lets every file be read again) and then by a read of the
// file once it had arrived: the stale delivery let go of the newer read's
// entry in the list of files read, so the export was read a second time when
// asked for again. The queued read looks for the name as given (not in the
// resource folder), so it reads nothing whenever the loader gets to it.
TEST_F(AsyncLoadingTest, AStaleDeliveryOfNothingKeepsAFileReadSinceAsRead) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "asked for again queued" : "asked for again at once");
        const std::string name = std::string("stale-") + (again ? "queued" : "sync") + ".xml";
        const std::string armature = name.substr(0, name.size() - 4);
        testing::internal::CaptureStdout();  // the line about the missing file
        loadAsync(name.c_str());
        manager()->removeAll();
        write(name, xmlExport(armature));
        if (again) {
            loadAsync(name.c_str());
        } else {
            reader()->addDataFromFile(name.c_str());
        }
        ASSERT_GE(drain(), 1);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(manager()->getArmatureData(armature.c_str()), nullptr);

        manager()->removeArmatureData(armature.c_str());
        reader()->addDataFromFile(name.c_str());  // read once already
        EXPECT_EQ(manager()->getArmatureData(armature.c_str()), nullptr);
    }
}

// CommonApiTest.cpp: the utility API's commands with good and malformed input,
// its replies, text cutting, the file operations and the video state.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <json/json.h>

#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCString.h"
#include "common/CommonApi.h"
#include "common/MoviePlayerViewController.h"
#include "director/CCDirector.h"
#include "nodes/CCNode.h"
#include "platform/CCDirectorCaller.h"
#include "platform/CCFileUtils.h"
#include "support/AnimationIntervalCases.h"

namespace fs = std::filesystem;

namespace {

// A parse error is recorded as a non-fatal failure with the text and the reader's message, so the
// test goes on with whatever was read into the root by then. The checks after a call can therefore
// fail too, as a consequence of the first.
Json::Value parseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors))
        << text << ": " << errors;
    return root;
}

std::string replyAt(unsigned int i) {
    CCArray* replies = CommonApi::getAsyncResponse();
    if (i >= replies->count()) return "<none>";
    return static_cast<CCString*>(replies->objectAtIndex(i))->getCString();
}

// The API is called through static functions, and its reply queue, measurer, player factory and
// video state carry over from one test to the next in the same process. SetUp and TearDown keep
// the tests independent of their order, and give each one a pool and a scratch folder of its own.
class CommonApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Objects autoreleased during a test gather in this pool and are let go by the matching
        // pop in TearDown.
        CCPoolManager::sharedPoolManager()->push();
        CommonApi::purgeAsyncResponse();
        char pattern[] = "/tmp/commonapi-XXXXXX";
        // mkdtemp writes the generated name over the six X's, which is why the pattern is a local
        // array and not a pointer to a literal. If it fails, the test body is skipped.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override {
        CommonApi::purgeAsyncResponse();
        // Null does not bring the system fonts back: it turns measuring off, and cutText then
        // returns its text whole. A test that needs cutting has to install its own measurer.
        CommonApi::setTextMeasurer(nullptr);
        // The video test's factory captures locals by reference, so it must not stay installed
        // once that test's body has returned. With null, playVideo goes back to the default
        // player.
        CommonApi::setMoviePlayerFactory(nullptr);
        CommonApi::resetVideo();
        CCPoolManager::sharedPoolManager()->pop();
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete before the next line looks at it. An existing file is overwritten.
    static void writeFile(const fs::path& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
    }

    fs::path dir;
};

TEST_F(CommonApiTest, SyncRequestAnswersEachTypeAndRefusesMalformedCommands) {
    struct Case {
        const char* json;
        const char* reply;
    };
    // A reply of value 0 stands for every refusal, whether the text is no JSON, the root is no
    // object, or the type is missing, unknown or no number. Numbers must also fit: 4294967298 is
    // 2^32 + 2, which cut down to 32 bits would be 2 and pass for a valid command, so its refusal
    // shows that the range is checked before the conversion.
    const Case cases[] = {
        {R"({"type":2})", R"({"value":1,"isAvailable":true})"},
        {R"({"type":3})", R"({"value":1,"memAvail":0,"memLimit":0,"memTotal":0})"},
        {R"({"type":5})",
         R"({"value":2,"color":true,"r":255,"g":255,"b":255,"a":255,"second":3,"file":"sdk.png"})"},
        {R"({"type":2.9})", R"({"value":1,"isAvailable":true})"},  // integer conversion truncates
        {R"({"type":4})", R"({"value":0})"},
        {R"({"type":-7})", R"({"value":0})"},
        {"not json", R"({"value":0})"},
        {"", R"({"value":0})"},
        {R"({"kind":2})", R"({"value":0})"},
        {R"({"type":"2"})", R"({"value":0})"},
        {R"({"type":true})", R"({"value":0})"},
        {R"({"type":null})", R"({"value":0})"},
        {R"({"type":[2]})", R"({"value":0})"},
        {R"({"type":1e300})", R"({"value":0})"},
        {R"({"type":4294967298})", R"({"value":0})"},
        {R"([2])", R"({"value":0})"},
        {R"("type")", R"({"value":0})"},
        {R"({"type":2)", R"({"value":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_STREQ(CommonApi::syncRequest(c.json), c.reply);
    }
    EXPECT_STREQ(CommonApi::syncRequest(nullptr), R"({"value":0})");

    // Nesting deeper than the parser goes is malformed like the rest, for both
    // entry points (the parser reports it by an exception).
    for (int depth : {999, 1001, 5000}) {
        SCOPED_TRACE(depth);
        const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
        const std::string objects = R"({"type":2,"a":)" + arrays + "}";
        EXPECT_STREQ(CommonApi::syncRequest(arrays.c_str()), R"({"value":0})");
        EXPECT_STREQ(CommonApi::syncRequest((std::string(depth, '[') + "2").c_str()), R"({"value":0})");
        // Nothing is asserted about the queue here. The point is that no parser exception leaves
        // asyncRequest; a reply that does get queued is purged in TearDown.
        CommonApi::asyncRequest(arrays.c_str());
        CommonApi::asyncRequest((R"({"type":10,"a":)" + arrays + "}").c_str());
        // The object around the brackets adds a level: 999 of them make 1000 in all, which still
        // parses, and the unknown member "a" is ignored. 1001 make 1002, and the whole command is
        // refused although its type is valid.
        if (depth < 1000) {
            EXPECT_STREQ(CommonApi::syncRequest(objects.c_str()), R"({"value":1,"isAvailable":true})");
        } else {
            EXPECT_STREQ(CommonApi::syncRequest(objects.c_str()), R"({"value":0})");
        }
    }
}

TEST_F(CommonApiTest, DeviceInfoIsValidJsonWithTheWritablePathQuoted) {
    const std::string text = CommonApi::syncRequest(R"({"type":1})");
    // Searching backwards from position 0 can only match at the start, so this is a "starts with"
    // test. The head and tail are compared as text because the parsed object would not show the
    // order of the members.
    EXPECT_EQ(text.rfind(R"({"value":1,"version":"ios","model":"iphone","udid":"udid","jiqian":"13",)", 0), 0u)
        << text;
    const std::string tail = R"(,"sdAvailaleSize":1048576,"name":"zq","channel":"1017","loginid":1017,)"
                             R"("payid":1017,"userCenter":true})";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    const Json::Value root = parseJson(text);
    // Reading the path back through a parser shows that it was escaped properly, whatever
    // characters the folder's name holds.
    EXPECT_EQ(root["sdPath"].asString(), CCFileUtils::sharedFileUtils()->getWritablePath());
    EXPECT_EQ(root["width"].asInt(), 320);
    EXPECT_EQ(root["height"].asInt(), 480);
    EXPECT_EQ(root.size(), 18u);  // "value" and the seventeen facts
}

// Each answered command gets a reply whose type is one higher, 10 giving 11 and 50 giving 51, and
// a repeated command is answered again, not merged. The ignored inputs come after the valid ones,
// so the count of 3 covers them all, the two null calls included.
TEST_F(CommonApiTest, AsyncRequestQueuesFixedRepliesInOrderAndIgnoresOthers) {
    CommonApi::asyncRequest(R"({"type":10})");
    CommonApi::asyncRequest(R"({"type":50})");
    CommonApi::asyncRequest(R"({"type":10})");
    for (const char* other : {R"({"type":30})", R"({"type":60})", R"({"type":61})", "{", R"({"type":"10"})",
                              R"({"type":{}})", ""}) {
        CommonApi::asyncRequest(other);
    }
    CommonApi::asyncRequest(nullptr);
    CommonApi::pushAsyncResponse(nullptr);
    ASSERT_EQ(CommonApi::getAsyncResponse()->count(), 3u);
    EXPECT_EQ(replyAt(0), R"({"type":11,"value":true})");
    EXPECT_EQ(replyAt(1), R"({"type":51,"value":0})");
    EXPECT_EQ(replyAt(2), R"({"type":11,"value":true})");
    // The queue is the scripts' to empty.
    CommonApi::getAsyncResponse()->removeAllObjects();
    EXPECT_EQ(CommonApi::getAsyncResponse()->count(), 0u);
}

TEST_F(CommonApiTest, LoginReplyKeepsAnyTokenInsideItsString) {
    const std::string tokens[] = {
        "abc123",
        R"(tok"en)",
        R"(a"],"type":99,"x":[")",  // would forge a second member if inserted raw
        "back\\slash\nnew line\t\x01",
        "登录令牌",
        std::string("bad\xff\xfe utf8"),
        "",
    };
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        CommonApi::purgeAsyncResponse();
        CommonApi::pushLoginResponse(token);
        ASSERT_EQ(CommonApi::getAsyncResponse()->count(), 1u);
        const std::string reply = replyAt(0);
        EXPECT_EQ(reply.rfind(R"({"type":21,"value":["13",")", 0), 0u) << reply;
        EXPECT_EQ(reply.substr(reply.size() - 3), "\"]}");
        const Json::Value root = parseJson(reply);
        // The two text checks above are not enough. Inserted raw, the third token would give
        // {"type":21,"value":["13","a"],"type":99,"x":[""]}, which has the right start and end,
        // but three members and a type of 99.
        EXPECT_EQ(root.size(), 2u);
        EXPECT_EQ(root["type"].asInt(), 21);
        ASSERT_EQ(root["value"].size(), 2u);
        EXPECT_EQ(root["value"][0].asString(), "13");
        // Bytes that are no UTF-8 cannot come back as they were. Each of the two becomes a U+FFFD
        // of its own (EF BF BD), which keeps the reply valid; every other token must survive
        // unchanged.
        if (token.find('\xff') == std::string::npos) {
            EXPECT_EQ(root["value"][1].asString(), token);
        } else {
            EXPECT_EQ(root["value"][1].asString(), "bad\xEF\xBF\xBD\xEF\xBF\xBD utf8");
        }
    }
    // Without special characters the reply is exactly the documented text.
    CommonApi::purgeAsyncResponse();
    CommonApi::pushLoginResponse("T0K3N");
    EXPECT_EQ(replyAt(0), R"({"type":21,"value":["13","T0K3N"]})");
}

TEST_F(CommonApiTest, CutTextReturnsTheFirstPrefixWiderThanTheLimitInWholeCharacters) {
    // Every character is 10 points wide, whatever its byte length.
    CommonApi::setTextMeasurer([](const std::string& text, const char*, int) {
        int chars = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
        // characters.
        for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
        return static_cast<float>(chars * 10);
    });
    // The limit is the width less 10. For 50 that is 40: "abcd" measures exactly 40 and passes,
    // "abcde" measures 50 and is the first prefix over it, so the crossing character is kept.
    EXPECT_STREQ(CommonApi::cutText("abcdefgh", 50, "Arial", 20), "abcde");  // 50 > 40
    EXPECT_STREQ(CommonApi::cutText("abc", 50, "Arial", 20), "abc");
    EXPECT_STREQ(CommonApi::cutText("abcd", 50, "Arial", 20), "abcd");  // 40 is not wider than 40
    // The limit is 30 here. Three characters measure 30 and are not wider, the fourth makes 40, so
    // four whole characters of three bytes each come back.
    EXPECT_STREQ(CommonApi::cutText("你好世界再见", 40, "Arial", 20), "你好世界");
    EXPECT_STREQ(CommonApi::cutText("", 40, "Arial", 20), "");
    // Even a negative limit, here -110, leaves one character, since a prefix is weighed only once
    // it holds one.
    EXPECT_STREQ(CommonApi::cutText("xyz", -100, "Arial", 20), "x");
    EXPECT_EQ(CommonApi::cutText(nullptr, 40, "Arial", 20), nullptr);

    // A font that cannot be measured leaves the text whole, as does no measurer.
    CommonApi::setTextMeasurer([](const std::string&, const char*, int) { return -1.0f; });
    EXPECT_STREQ(CommonApi::cutText("abcdefgh", 50, "Nope", 20), "abcdefgh");
    CommonApi::setTextMeasurer(nullptr);
    EXPECT_STREQ(CommonApi::cutText("abcdefgh", 50, "Arial", 20), "abcdefgh");
}

// The font name comes from the script: a control character in it (a line
// break, for one) shows as '?' in the line saying the text cannot be measured,
// so the line stays one line and the name cannot forge one.
TEST_F(CommonApiTest, AFontNameCannotBreakTheLineSayingItCannotBeMeasured) {
    // Returning false is how a measurer says that it found no widths. cutText then logs the font
    // and size and hands the text back whole.
    CommonApi::setPrefixMeasurer([](const std::string&, const std::vector<std::size_t>&, const char*, int, float,
                                    std::vector<float>*) { return false; });
    testing::internal::CaptureStdout();
    EXPECT_STREQ(CommonApi::cutText("abc", 50, "bad\nEngine: forged\r\x1b", 20), "abc");
    const std::string log = testing::internal::GetCapturedStdout();
    // The whole captured output is compared, so a second line would fail the test as well. The
    // line break gives the first '?', the carriage return and the escape character the last two.
    EXPECT_EQ(log,
              "Engine: CommonApi.cutText: cannot measure in font \"bad?Engine: forged??\" at size 20; text is not "
              "cut\n");
}

// The arguments have no influence on the result: null pointers and a negative size give the same
// 100, so the number says nothing about the text's real width.
TEST_F(CommonApiTest, CalTextLenIsAlwaysAHundred) {
    EXPECT_EQ(CommonApi::calTextLen("some text", "Arial", 20), 100);
    EXPECT_EQ(CommonApi::calTextLen("", "", 0), 100);
    EXPECT_EQ(CommonApi::calTextLen(nullptr, nullptr, -5), 100);
}

TEST_F(CommonApiTest, FileInfoReportsExistenceAndSizeOfRegularFilesOnly) {
    writeFile(dir / "ten", "0123456789");
    writeFile(dir / "empty", "");
    fs::create_directory(dir / "sub");
    EXPECT_STREQ(CommonApi::getFileInfo((dir / "ten").c_str()), R"({"value":1,"exists":true,"size":10})");
    EXPECT_STREQ(CommonApi::getFileInfo((dir / "empty").c_str()), R"({"value":1,"exists":true,"size":0})");
    // A folder counts as existing, but its size is given as 0 and not as what the file system
    // reports for it.
    EXPECT_STREQ(CommonApi::getFileInfo((dir / "sub").c_str()), R"({"value":1,"exists":true,"size":0})");
    // A missing file is still an answered question, with value 1 and exists false. Value 0 is kept
    // for a call without a path.
    EXPECT_STREQ(CommonApi::getFileInfo((dir / "missing").c_str()), R"({"value":1,"exists":false,"size":0})");
    EXPECT_STREQ(CommonApi::getFileInfo(nullptr), R"({"value":0})");
}

// The flag chooses between a file and a folder, and the two treat an existing path differently: a
// file is emptied and reported as success, a folder is a failure. Missing parent folders are not
// created in either case.
TEST_F(CommonApiTest, CreateFileMakesDirectoriesAndEmptiesFiles) {
    writeFile(dir / "full", "contents");
    EXPECT_STREQ(CommonApi::createFile((dir / "full").c_str(), false), R"({"value":1})");
    EXPECT_EQ(fs::file_size(dir / "full"), 0u);
    EXPECT_STREQ(CommonApi::createFile((dir / "new").c_str(), false), R"({"value":1})");
    EXPECT_TRUE(fs::is_regular_file(dir / "new"));
    EXPECT_STREQ(CommonApi::createFile((dir / "d").c_str(), true), R"({"value":1})");
    EXPECT_TRUE(fs::is_directory(dir / "d"));
    EXPECT_STREQ(CommonApi::createFile((dir / "d").c_str(), true), R"({"value":0})");  // exists
    EXPECT_STREQ(CommonApi::createFile((dir / "no/such/file").c_str(), false), R"({"value":0})");
    EXPECT_STREQ(CommonApi::createFile((dir / "no/such/dir").c_str(), true), R"({"value":0})");
    EXPECT_STREQ(CommonApi::createFile(nullptr, false), R"({"value":0})");

    // Only regular files: a FIFO without a reader would block the main
    // thread in the open, a device is no file; a folder is not emptied.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const std::string& special : {(dir / "fifo").string(), std::string("/dev/zero"), dir.string()}) {
        SCOPED_TRACE(special);
        EXPECT_STREQ(CommonApi::createFile(special.c_str(), false), R"({"value":0})");
    }
    // The refusal must also leave the FIFO in place, not replace it with a regular file.
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

TEST_F(CommonApiTest, RenameFileMovesAndReportsFailure) {
    writeFile(dir / "a", "x");
    EXPECT_STREQ(CommonApi::renameFile((dir / "a").c_str(), (dir / "b").c_str()), R"({"value":1})");
    EXPECT_TRUE(fs::exists(dir / "b"));
    EXPECT_FALSE(fs::exists(dir / "a"));
    // The first rename has already moved "a" away, so this one fails for want of a source. "b"
    // still exists for the last call, which leaves the null target as its only reason to fail.
    EXPECT_STREQ(CommonApi::renameFile((dir / "a").c_str(), (dir / "c").c_str()), R"({"value":0})");
    EXPECT_STREQ(CommonApi::renameFile(nullptr, (dir / "c").c_str()), R"({"value":0})");
    EXPECT_STREQ(CommonApi::renameFile((dir / "b").c_str(), nullptr), R"({"value":0})");
}

TEST_F(CommonApiTest, DeleteFileRemovesWholeTreesWithOrWithoutTrailingSlash) {
    // The first pass has to remove the tree completely, as the second builds it again under the
    // same name. The hidden file checks that names starting with a dot are found too: one left
    // behind would keep its folder from being removed.
    for (const char* suffix : {"/", ""}) {
        SCOPED_TRACE(suffix);
        const fs::path tree = dir / "tree";
        fs::create_directories(tree / "a/b/c");
        writeFile(tree / "top.txt", "1");
        writeFile(tree / "a/b/c/deep.txt", "2");
        writeFile(tree / "a/.hidden", "3");
        const std::string arg = tree.string() + suffix;
        EXPECT_STREQ(CommonApi::deleteFile(arg.c_str()), R"({"value":1})");
        EXPECT_FALSE(fs::exists(tree));
    }
}

TEST_F(CommonApiTest, DeleteFileRemovesPlainFilesAndTreatsMissingPathsAsGone) {
    writeFile(dir / "plain", "data");
    EXPECT_STREQ(CommonApi::deleteFile((dir / "plain").c_str()), R"({"value":1})");
    EXPECT_FALSE(fs::exists(dir / "plain"));
    // The result tells whether the path is gone afterwards, not whether something was deleted, so
    // a path that never existed is a success. An empty path names nothing and is refused.
    EXPECT_STREQ(CommonApi::deleteFile((dir / "never").c_str()), R"({"value":1})");
    EXPECT_STREQ(CommonApi::deleteFile(""), R"({"value":0})");
    EXPECT_STREQ(CommonApi::deleteFile(nullptr), R"({"value":0})");
}

TEST_F(CommonApiTest, DeleteFileNeverFollowsSymbolicLinksOutOfTheTree) {
    const fs::path outside = dir / "outside";
    fs::create_directories(outside / "inner");
    writeFile(outside / "keep.txt", "precious");
    writeFile(outside / "inner/keep2.txt", "precious");
    const fs::path tree = dir / "tree";
    fs::create_directories(tree / "sub");
    fs::create_directory_symlink(outside, tree / "linkdir");
    fs::create_directory_symlink(outside, tree / "sub/linkdir2");
    fs::create_symlink(outside / "keep.txt", tree / "linkfile");
    // A dangling link looks absent to a check that follows links. It still has to be unlinked, or
    // the folder holding it would not be empty and could not be removed.
    fs::create_symlink(dir / "dangling-target", tree / "dangling");

    EXPECT_STREQ(CommonApi::deleteFile((tree.string() + "/").c_str()), R"({"value":1})");
    // symlink_status looks at the entry itself, where exists on the plain path would look at a
    // link's target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "inner/keep2.txt"));

    // A link given as the path itself goes, not what it points at, even with "/".
    fs::create_directory_symlink(outside, dir / "toplink");
    // With a trailing slash the system resolves the link to the folder behind it, so passing the
    // path on unchanged would reach the contents of "outside".
    EXPECT_STREQ(CommonApi::deleteFile((dir / "toplink").string().append("/").c_str()), R"({"value":1})");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "toplink")));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "inner/keep2.txt"));
}

TEST_F(CommonApiTest, DeleteFileReportsFailureWhenATreeIsTooDeepToRemove) {
    fs::path deepest = dir / "deep";
    // The 140 levels add only 280 characters to the path, well within the usual path limit, so it
    // is the depth that makes deleteFile give up and not the length of the name.
    for (int i = 0; i < 140; ++i) deepest /= "d";
    fs::create_directories(deepest);
    writeFile(deepest / "bottom.txt", "x");
    EXPECT_STREQ(CommonApi::deleteFile((dir / "deep").c_str()), R"({"value":0})");
    EXPECT_TRUE(fs::exists(dir / "deep"));
    EXPECT_TRUE(fs::exists(deepest / "bottom.txt"));
}

TEST_F(CommonApiTest, DeleteFileReportsFailureWhenTheTreeStays) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
    const fs::path tree = dir / "tree";
    fs::create_directories(tree / "locked");
    writeFile(tree / "locked/file", "x");
    // Removing an entry needs write permission on the folder that holds it, so without it on
    // "locked" the file inside cannot be unlinked, and neither folder above it can be emptied.
    chmod((tree / "locked").c_str(), 0500);
    EXPECT_STREQ(CommonApi::deleteFile(tree.c_str()), R"({"value":0})");
    // The permission has to come back, or TearDown could not remove the scratch folder. The check
    // before it is an EXPECT, so this line runs even when that check fails.
    chmod((tree / "locked").c_str(), 0700);
    EXPECT_TRUE(fs::exists(tree / "locked/file"));
}

// A player that shows nothing: play only counts, and the movie lasts until the test calls
// finishNow, which sets the flag that getVideoState's answer depends on. The counter belongs to
// the test, so it can be read after the player is gone.
class FakePlayer : public MoviePlayerViewController {
public:
    explicit FakePlayer(int* plays) : m_plays(plays) {}
    void play() override { ++*m_plays; }
    void finishNow() { m_playEnd = true; }

private:
    int* m_plays;
};

TEST_F(CommonApiTest, VideoStateMovesToEndedOnceThePlayerReportsIt) {
    EXPECT_EQ(CommonApi::getVideoState(), 0);
    int plays = 0;
    FakePlayer* player = nullptr;
    // The API takes over the player the factory makes. The test keeps a bare pointer only to end
    // the movie, and must not use it after the state has become 1.
    CommonApi::setMoviePlayerFactory([&]() {
        player = new FakePlayer(&plays);
        return player;
    });
    CommonApi::playVideo(7);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(CommonApi::getVideoState(), 0);
    // Asking again while the movie runs changes nothing.
    EXPECT_EQ(CommonApi::getVideoState(), 0);
    player->finishNow();
    EXPECT_EQ(CommonApi::getVideoState(), 1);  // the player is released here
    // The player no longer exists at this point, so the ended state has to be remembered apart
    // from it. It lasts until the next playVideo, which asks the factory for a new player and puts
    // the state back to 0.
    EXPECT_EQ(CommonApi::getVideoState(), 1);
    CommonApi::playVideo(0);
    EXPECT_EQ(plays, 2);
    EXPECT_EQ(CommonApi::getVideoState(), 0);
}

// This relies on no factory being installed, which TearDown sees to after each test.
TEST_F(CommonApiTest, AMovieThatCannotPlayEndsAtOnce) {
    // No view here (and no start.mp4): the default player ends at once.
    CommonApi::playVideo(0);
    EXPECT_EQ(CommonApi::getVideoState(), 1);
}

// Both calls act only on a change of state: leaving a node that is not running and entering one
// that already runs have no effect, and null is ignored.
TEST_F(CommonApiTest, OnEnterAndOnExitFollowTheNodesRunningState) {
    CCNode* node = CCNode::create();
    EXPECT_FALSE(node->isRunning());
    CommonApi::onExit(node);
    EXPECT_FALSE(node->isRunning());
    CommonApi::onEnter(node);
    EXPECT_TRUE(node->isRunning());
    CommonApi::onEnter(node);
    EXPECT_TRUE(node->isRunning());
    CommonApi::onExit(node);
    EXPECT_FALSE(node->isRunning());
    CommonApi::onEnter(nullptr);
    CommonApi::onExit(nullptr);
}

TEST_F(CommonApiTest, CurrentTimeMillisFollowsTheClockModuloAMillionSeconds) {
    const int a = CommonApi::currentTimeMillis();
    usleep(20000);
    const int b = CommonApi::currentTimeMillis();
    EXPECT_GE(a, 0);
    // The remainder keeps the count at 999,999,999 or less, which fits an int; the full number of
    // milliseconds since 1970 would not.
    EXPECT_LT(b, 1000000 * 1000);
    // Unless the clock wrapped between the two reads.
    if (b >= a) {
        // The sleep lasts 20 ms and the check asks for 15, which leaves room for rounding. There
        // is no upper bound, because a busy machine may wake the test much later.
        EXPECT_GE(b - a, 15);
    }
}

TEST_F(CommonApiTest, AnimationIntervalRefusesWhatIsNoFrameInterval) {
    CCDirector* director = CCDirector::sharedDirector();
    director->startAnimation();
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    CommonApi::setAnimationInterval(1.0 / 30);
    // The caller counts in sixtieths of a second: 1/30 s is 2 of them, and the longest interval
    // below comes to 60.
    EXPECT_EQ(caller->interval(), 2);
    for (double refused : kRefusedAnimationIntervals) {
        SCOPED_TRACE(refused);
        testing::internal::CaptureStdout();
        CommonApi::setAnimationInterval(refused);
        const std::string log = testing::internal::GetCapturedStdout();
        // A refusal must be logged and must leave both the director's interval and the caller's
        // count at the last accepted value.
        EXPECT_EQ(log.rfind("Engine: CommonApi.setAnimationInterval: refused interval ", 0), 0u) << log;
        EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
        EXPECT_EQ(caller->interval(), 2);
    }
    // The maximum itself is still accepted.
    CommonApi::setAnimationInterval(CCDirectorCaller::kMaxAnimationInterval);
    EXPECT_EQ(caller->interval(), 60);
    // In cocos2d-x, end only marks the director for purging and the next mainLoop carries it out,
    // so both calls are needed, in this order. The caller goes last, and the long interval does
    // not stay behind for later tests.
    director->end();
    director->mainLoop();
    CCDirectorCaller::destroy();
}

}  // namespace
